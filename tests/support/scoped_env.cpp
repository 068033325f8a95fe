#include "tests/support/scoped_env.h"

#include <stdlib.h>

namespace testsupport {

namespace {
void Apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}
}  // namespace

ScopedEnv::~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
        Apply(name, value);
    }
}

void ScopedEnv::Set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
        const char* old = ::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    Apply(name, value);
}

}  // namespace testsupport
