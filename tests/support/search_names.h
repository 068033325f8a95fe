#pragma once
// Every name that a directory search finds, through the layer's FindFirstFileA.

#include <string>
#include <vector>

namespace testsupport {

// The names found for pattern in the order the search gives them; empty when it finds nothing.
// Fails the test when the search cannot be closed.
std::vector<std::string> SearchNames(const std::string& pattern);

}  // namespace testsupport
