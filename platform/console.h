#pragma once
// Standard input, output and error for a program that the system may start without a console.

namespace platform {

// On Windows a program with a window of its own gets no console: where its starter has one,
// takes that console for each standard stream that was not handed over (as a file or a pipe), and
// switches a console's output to UTF-8 until the program ends. Called only by a run that writes
// to the console (never while the window is open: a closed console would end the program); once
// is enough, later calls do nothing. Elsewhere the streams are always there and nothing changes.
void ConnectStandardStreams();

// Whether standard error is a terminal (a console on Windows), where a progress bar can be
// redrawn in place.
bool StandardErrorIsTerminal();

}  // namespace platform
