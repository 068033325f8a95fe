#pragma once
// Requests from outside to end the program: on Linux SIGINT, SIGTERM and SIGHUP (Ctrl-C, a closed
// terminal, kill), on Windows the console's control events. Outside a hold a request ends the
// program at once, after putting back what the layer changed on the machine; during a hold it
// waits for the hold's end. The system holds requests while a drive is being rewritten.

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Starts taking requests; called before any thread is made (StartPlatform does), once.
void StartTerminationRequests();

// Holds requests until ReleaseTermination. The first request held is announced once: notice as
// a line on standard error and to the notice observer. Any thread; holds do not nest.
void HoldTermination(const std::string& notice);

// Ends the hold. When a request came meanwhile, the program ends now and this does not return.
void ReleaseTermination();

// The first request that came during the hold under way, if any; the hold goes on. Any thread.
std::optional<int> HeldTerminationRequest();

// Ends the hold and returns the request that came during it, if any, without acting on it: for a
// caller that tells what happened first and then ends as it sees fit. Any thread.
std::optional<int> EndTerminationHold();

// The request as people know it: "SIGTERM", "SIGINT", "SIGHUP"; "Ctrl-C", "Ctrl-Break", ... on
// Windows.
std::string TerminationRequestName(int request);

// Whether requests are held now. Any thread.
bool TerminationIsHeld();

// Called, on the thread that takes requests, with the notice of a held request; one observer.
void SetTerminationNoticeObserver(std::function<void(const std::string&)> observer);

// Something to put back before a request ends the program (a drive's media polling); run on the
// thread that ends it.
void AddTerminationCleanup(void (*cleanup)());

}  // namespace platform
