#pragma once
// The system's own requests to end the program, behind platform/termination.cpp, which decides
// what they do. Implemented once per system (posix/, win32/).

#include <string>

namespace platform::native {

// Hands each request to onRequest on a thread of its own (never inside a signal handler). A
// request that the program's starter chose to ignore stays ignored. Called once, before any other
// thread is made.
void ListenForTerminationRequests(void (*onRequest)(int request));

// The request's name as people know it ("SIGTERM", "Ctrl-C").
std::string TerminationRequestName(int request);

// Ends the program as the request would have ended it had nobody listened.
[[noreturn]] void EndByTerminationRequest(int request);

}  // namespace platform::native
