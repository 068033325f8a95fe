#pragma once
// The program's catalog texts, for comparing with what its windows show. Kept apart from the
// Win32 headers, whose macros clash with the toolkit's names.

#include <string>

namespace wintest {

// The UTF-8 text of a catalog id in English or Japanese; empty for an unknown id.
std::string CatalogText(unsigned id, bool japanese);

}  // namespace wintest
