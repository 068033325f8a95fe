#pragma once
// The progress log text and the rule for texts held in the code.

#include <string>

#include "platform/types.h"

extern std::string g_strLog;
extern platform::UINT g_nOemCodePage;

constexpr platform::UINT OEM_CODE_PAGE_JAPANESE = 932;

// True when texts held in the code are to be shown in Japanese (the OEM code page is 932).
inline bool UseJapaneseLiterals() {
    return g_nOemCodePage == OEM_CODE_PAGE_JAPANESE;
}

// The last 12 bytes of a path (the whole path when it is shorter): how messages name a file.
std::string PathTail(const std::string& path);
