/*
 * Picks code page 932 or 437 and Japanese or US English resources from the locale variables,
 * English when unset.
 */
#include "platform/locale.h"

#include "platform/locale_variables.h"

namespace platform {

UINT GetOEMCP() {
    return CodePageVariablesSayJapanese().value_or(false) ? 932 : 437;
}

LANGID GetResourceLanguage() {
    return MessageVariablesSayJapanese().value_or(false) ? LANG_JAPANESE : LANG_ENGLISH_US;
}

}  // namespace platform
