#include "platform/console.h"

namespace platform {

// A POSIX program always inherits its three streams.
void ConnectStandardStreams() {}

}  // namespace platform
