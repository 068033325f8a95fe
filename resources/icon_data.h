#pragma once
// Icon 128 as the bytes of a whole .ico file, embedded at build time from resources/velmtool.ico.

#include <span>

std::span<const unsigned char> MainframeIconFile();
