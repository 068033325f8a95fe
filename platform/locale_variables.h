#pragma once
// The locale variables of the environment: the first of a list that is set and not empty decides,
// and a value starting with "ja" means Japanese. Empty when no variable of the list is set.

#include <optional>

namespace platform {

// LC_ALL, LC_MESSAGES, LANG: the language of the catalog and the dialog layouts.
std::optional<bool> MessageVariablesSayJapanese();

// LC_ALL, LC_CTYPE, LANG: the OEM code page.
std::optional<bool> CodePageVariablesSayJapanese();

}  // namespace platform
