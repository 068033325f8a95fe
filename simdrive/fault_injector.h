#pragma once
// Applies a profile's fault rules to the commands that reach the drive. Every rule counts the
// commands it matches on its own; the first rule in the list whose window (after `skip`, for
// `count`) holds the command decides how it fails.

#include <cstdint>
#include <vector>

#include "simdrive/cdb_fields.h"
#include "simdrive/drive_profile.h"

namespace simdrive {

class FaultInjector {
  public:
    explicit FaultInjector(std::vector<FaultRule> rules);
    // The rule that fails this command, or null. Counts the command for every matching rule.
    const FaultRule* Check(const CdbFields& command);

  private:
    std::vector<FaultRule> rules_;
    std::vector<std::uint64_t> seen_;
};

}  // namespace simdrive
