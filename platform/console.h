#pragma once
// Standard input, output and error for a program that the system may start without a console.

namespace platform {

// On Windows a program with a window of its own gets no console: where its starter has one,
// takes that console for each standard stream that was not handed over (as a file or a pipe).
// Elsewhere the streams are always there and nothing changes. Call first thing in main.
void ConnectStandardStreams();

// Whether standard error is a terminal (a console on Windows), where a progress bar can be
// redrawn in place.
bool StandardErrorIsTerminal();

}  // namespace platform
