/*
 * Changes environment variables for a test and remembers, for each name, its value before the
 * first change. The destructor puts those values back and unsets names that were unset.
 */
#include "tests/support/scoped_env.h"

#include <cstdlib>

#include "tests/support/environment_variable.h"

namespace testsupport {

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
        PutEnvironmentVariable(name, value);
    }
}

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name saves its value, so setting a name twice still restores the
    // original.
    if (!saved_.contains(name)) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    PutEnvironmentVariable(name, value);
}

void ScopedEnv::SetLocaleByLcAll(const std::optional<std::string>& lcAll) {
    for (const char* name : {"LC_MESSAGES", "LC_CTYPE", "LANG"}) {
        Set(name, std::nullopt);
    }
    Set("LC_ALL", lcAll);
}

}  // namespace testsupport
