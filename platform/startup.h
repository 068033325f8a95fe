#pragma once
// Start-up of the layer: reads its configuration (VELM_DRIVES, VELM_CLOCK, VELM_TRACE) before
// any dialog opens. The window toolkit is chosen by app/main.cpp (VELM_UI).

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Reads the layer's configuration and sets up the drive map, the clock and the device trace.
// On bad configuration returns false and sets error to one line naming the variable and the fault.
bool StartPlatform(std::string& error);

// What a run's command line puts in place of the variables; an empty one leaves its variable in
// charge.
struct StartSettings {
    std::optional<std::string> drives;  // VELM_DRIVES's text (--drive)
    std::optional<std::string> trace;   // VELM_TRACE's file (--record)
    std::string traceName;              // what names that file in an error
};

// The same with settings standing for the variables they name, whatever those say.
bool StartPlatform(std::string& error, const StartSettings& settings);

// Lines for the user at start, one per drive that cannot carry every command or that had to be
// left out of the default drive map; empty when there is nothing to tell.
std::vector<std::string> PlatformStartupWarnings();

// Waits for the threads made by CreateThread to finish, then closes what StartPlatform opened
// (trace file, drives); safe to call more than once.
void StopPlatform();

}  // namespace platform
