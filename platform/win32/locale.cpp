#include "platform/locale.h"

#include "platform/locale_variables.h"
#include "platform/win32/windows_api.h"

namespace platform {

// Windows fixes its languages per user, and Wine per process from the same variables when it
// starts the program. A locale variable set in the program's own environment still decides
// first, so that a rehearsal or a test can switch languages without another user account.

UINT GetOEMCP() {
    const bool japanese = CodePageVariablesSayJapanese().value_or(::GetOEMCP() == 932);
    return japanese ? 932 : 437;
}

LANGID GetResourceLanguage() {
    const bool japanese = MessageVariablesSayJapanese().value_or(
        PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE);
    // The layer's language numbers are the system's own.
    return japanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN)
                    : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

}  // namespace platform
