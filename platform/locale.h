#pragma once
// Language choices, taken from the locale variables: the resource language (catalog and dialog
// layouts) from LC_ALL, LC_MESSAGES, LANG; the OEM code page from LC_ALL, LC_CTYPE, LANG. The
// first of each list that is set and not empty decides; a value starting with "ja" means Japanese.

#include "platform/types.h"

namespace platform {

// 932 for a Japanese locale, else 437.
UINT GetOEMCP();

// LANG_JAPANESE or LANG_ENGLISH_US.
LANGID GetResourceLanguage();

}  // namespace platform
