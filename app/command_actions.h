#pragma once
// The person a subcommand stands in for, as the headless backend's source of actions: for each
// drive to check or update it selects the drive, opens the file when one was named, presses
// Start, confirms and waits; once the worker has ended it hands the drive's outcome over.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/action_source.h"

// A drive of the dialog's list: its position and letter.
struct ListedDrive {
    int position = 0;
    char letter = 0;
};

struct CommandPlan {
    std::vector<ListedDrive> drives;  // in the order they are run
    std::string file;                 // opened before each Start; empty: the dialog's own choice
};

// plan: called once, on the first action asked for (the dialog has listed its drives by then),
// with the drives listed; returns the drives to run (none: the dialog is closed at once).
// collect: called on the user-interface thread once each drive's Start has come to its end.
// started: called as each drive's Start is pressed.
std::unique_ptr<platform::headless::ActionSource> MakeCommandActions(
    std::function<CommandPlan(const std::vector<ListedDrive>& listed)> plan,
    std::function<void(const ListedDrive& drive)> started,
    std::function<void(const ListedDrive& drive)> collect);
