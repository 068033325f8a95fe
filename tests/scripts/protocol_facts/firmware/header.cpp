constexpr std::size_t HEADER_VERSION_OFFSET = 144;  // found: a header offset
void PutKind(unsigned char* image) { image[272] = 'K'; }  // found: a header offset in use
constexpr std::size_t SENSE_BUFFER_SIZE = 96;       // a kernel structure's size: not the drive's
constexpr std::size_t INQUIRY_DATA_SIZE = 96;       // found: named after INQUIRY
constexpr int kEntryRevision = 27;                  // found: a drive list offset
constexpr int kernelDigitFromEnd = 7;               // a file name's digit: not a mode
constexpr int WRITE_BUFFER_MODE_SAVE = 7;           // found: a mode
#define INFO_BLOCK_SIZE 48                          // found: the information block's size
constexpr char KIND_NORMAL = 'N';                   // found: an image kind
std::uint32_t inquiryLength = 96;                   // found: a default that is a fact
