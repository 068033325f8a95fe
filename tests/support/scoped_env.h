#pragma once
// Sets or unsets environment variables for one test and puts the old values back at the end.

#include <map>
#include <optional>
#include <string>

namespace testsupport {

// VELM_DRIVES for a run without drives. Blank, not empty: on Windows an empty value removes the
// variable, and the program then takes the machine's own drives.
inline constexpr char kNoDrives[] = " ";

class ScopedEnv {
  public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // value nullopt unsets the variable.
    void Set(const std::string& name, const std::optional<std::string>& value);
    // Leaves the language to LC_ALL alone: LC_MESSAGES, LC_CTYPE and LANG unset, LC_ALL set to
    // lcAll (nullopt unsets it too, for the program's default language).
    void SetLocaleByLcAll(const std::optional<std::string>& lcAll);

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace testsupport
