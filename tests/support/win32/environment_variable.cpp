/*
 * Sets a variable with _putenv_s; nullopt passes an empty value, which removes the variable on
 * Windows.
 */
#include "tests/support/environment_variable.h"

#include <stdlib.h>

namespace testsupport {

void PutEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    ::_putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace testsupport
