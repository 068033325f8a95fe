#include "platform/locale.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

// The first of the variables that is set and not empty decides.
bool FirstSetIsJapanese(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            return std::strncmp(value, "ja", 2) == 0;
        }
    }
    return false;
}

}  // namespace

UINT GetOEMCP() {
    return FirstSetIsJapanese({"LC_ALL", "LC_CTYPE", "LANG"}) ? 932 : 437;
}

LANGID GetResourceLanguage() {
    return FirstSetIsJapanese({"LC_ALL", "LC_MESSAGES", "LANG"}) ? LANG_JAPANESE : LANG_ENGLISH_US;
}

}  // namespace platform
