// The one place the facts may be written: nothing here is reported.
namespace protocol {
constexpr unsigned char BUFFER_DRIVE_INFO = 0xF1;
constexpr unsigned KERNEL_STATE_OFFSET = 0xFFF8;
constexpr char MODE_SWITCH_SIGNATURE[] = "HALVERN MRX-K910";
constexpr unsigned long HEADER_VERSION_OFFSET = 144;
constexpr char FIRST_DRIVE_LETTER = 'C';
}  // namespace protocol
