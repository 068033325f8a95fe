#pragma once
// Requests from outside to end the program: on Linux SIGINT, SIGTERM and SIGHUP (Ctrl-C, a closed
// terminal, kill), on Windows the console's control events. Outside a hold a request ends the
// program at once, after putting back what the layer changed on the machine; during a hold it
// waits for the hold's end. The system holds requests while a drive is being rewritten.

#include <functional>
#include <string>

namespace platform {

// Starts taking requests; called before any thread is made (StartPlatform does), once.
void StartTerminationRequests();

// Holds requests until ReleaseTermination. The first request held is announced once: notice as
// a line on standard error and to the notice observer. Any thread; holds do not nest.
void HoldTermination(const std::string& notice);

// Ends the hold. When a request came meanwhile, the program ends now and this does not return.
void ReleaseTermination();

// Whether requests are held now. Any thread.
bool TerminationIsHeld();

// Called, on the thread that takes requests, with the notice of a held request; one observer.
void SetTerminationNoticeObserver(std::function<void(const std::string&)> observer);

// Something to put back before a request ends the program (a drive's media polling); run on the
// thread that ends it.
void AddTerminationCleanup(void (*cleanup)());

}  // namespace platform
