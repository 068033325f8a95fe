#pragma once
// Sets or removes one variable of the process's environment, as std::getenv then reads it.

#include <optional>
#include <string>

namespace testsupport {

// value nullopt removes the variable. On Windows an empty value removes it too: the C library
// there keeps no variable with an empty value.
void PutEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

}  // namespace testsupport
