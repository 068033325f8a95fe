#include "app/exit_status.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array kSeverity = {EXIT_USAGE,    EXIT_FAILED, EXIT_UNEXPECTED_REVISION,
                                  EXIT_NO_DRIVE, EXIT_BUSY,   EXIT_REFUSED,
                                  EXIT_DONE,     EXIT_CURRENT};

std::size_t Rank(int status) {
    return static_cast<std::size_t>(std::find(kSeverity.begin(), kSeverity.end(), status) -
                                    kSeverity.begin());
}

}  // namespace

int MostSevereStatus(std::span<const int> statuses) {
    if (statuses.empty()) {
        return EXIT_NO_DRIVE;
    }
    return *std::min_element(statuses.begin(), statuses.end(),
                             [](int a, int b) { return Rank(a) < Rank(b); });
}
