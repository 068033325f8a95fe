/*
 * On POSIX, setenv replaces any existing value and keeps an empty value as empty, while nullopt
 * removes the variable through unsetenv.
 */
#include "tests/support/environment_variable.h"

#include <stdlib.h>

namespace testsupport {

void PutEnvironmentVariable(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace testsupport
