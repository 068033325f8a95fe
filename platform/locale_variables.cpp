/*
 * Reads locale variables in their order of precedence and reports whether the first one with a
 * non-empty value names Japanese.
 */
#include "platform/locale_variables.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {
namespace {

std::optional<bool> FirstSetIsJapanese(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') {
            // Only the first two letters count: "ja_JP.UTF-8" gives true and "en_US" gives false.
            // Once a variable is found, the later ones are not looked at.
            return std::strncmp(value, "ja", 2) == 0;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> MessageVariablesSayJapanese() {
    return FirstSetIsJapanese({"LC_ALL", "LC_MESSAGES", "LANG"});
}

std::optional<bool> CodePageVariablesSayJapanese() {
    return FirstSetIsJapanese({"LC_ALL", "LC_CTYPE", "LANG"});
}

}  // namespace platform
