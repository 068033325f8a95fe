constexpr int DRIVE_INFO_BUFFER = 0xF1;           // found: a buffer ID
constexpr unsigned KERNEL_STATE_OFFSET = 0xFFF8u; // found: the kernel-state offset
constexpr unsigned char NEEDS_KERNEL = 0xbc;      // found: the kernel state's value
const char signature[] = "HALVERN MRX-K910";      // found: the mode-switch signature
void Send(unsigned value) {
    unsigned low = value & 0xFF;                  // a byte mask: not a buffer
    unsigned high = (value >> 8) & 0xff;          // neither
    low |= 0xF0;                                  // neither
    // buffer 0xF0 holds the normal image, "HALVERN MRX-K910" opens a download: comments
    /* the version at 144,
       the kind at 272 */
    const char* shown = "header bytes 144 to 147"; // a number in a text
    ReadBuffer(drive, 0xF0, protocol::MODE_DATA, 0); // found: a buffer ID as an argument
    if (buffer == 0xFE || buffer == 0xB0) {}       // found: two buffer IDs
    WriteBuffer(drive, protocol::BUFFER_MODE_SWITCH, 0xFF); // found: the mode switch buffer
}
