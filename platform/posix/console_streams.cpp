#include <unistd.h>

#include "platform/console.h"

namespace platform {

// A POSIX program always inherits its three streams.
void ConnectStandardStreams() {}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace platform
