// sim-drive: shows a simulated drive's state, or resets it to its profile.

#include <cstdio>
#include <string>

#include "tools/sim_drive_report.h"

// Both commands need exactly one argument after them; any other count, or an unknown command,
// prints the usage and exits 2. A failed show or reset falls through to print the error it set and
// exits 1.
int main(int argc, char** argv) {
    const std::string command = argc == 3 ? argv[1] : "";
    std::string error;
    if (command == "show") {
        const std::string report = tools::DescribeSimulatedDrive(argv[2], error);
        // An empty report is how DescribeSimulatedDrive signals failure.
        if (!report.empty()) {
            std::fputs(report.c_str(), stdout);
            return 0;
        }
    } else if (command == "reset") {
        if (tools::ResetSimulatedDrive(argv[2], error)) {
            std::printf("%s: state forgotten\n", argv[2]);
            return 0;
        }
    } else {
        std::fputs("usage: sim-drive show PROFILE.json\n       sim-drive reset PROFILE.json\n",
                   stderr);
        return 2;
    }
    std::fprintf(stderr, "sim-drive: %s\n", error.c_str());
    return 1;
}
