#pragma once
// What the sim-drive tool does: describes a simulated drive as its profile and state file leave
// it, and forgets what was written to it.

#include <string>

namespace tools {

// Several lines: identity, reported revision, kernel state, the last images written. Empty with
// error set (one line naming the file and the fault) when the profile or its state cannot be read.
std::string DescribeSimulatedDrive(const std::string& profilePath, std::string& error);

// Removes the profile's state file, so that the next run starts from the profile's values.
// Returns false with error set when the profile cannot be read, names no state file, or the file
// cannot be removed. A state file that does not exist is not an error.
bool ResetSimulatedDrive(const std::string& profilePath, std::string& error);

}  // namespace tools
