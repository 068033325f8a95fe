#pragma once
// The program's version as its version block holds it, dotted ("1.0.0.1" for 1, 0, 0, 1).

#include <string>

std::string VersionText();
