#include "platform/native/termination_requests.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace platform::native {

void ListenForTerminationRequests(void (*onRequest)(int request)) {
    // A reader of standard output that goes away (a closed pipe) must not end the program in the
    // middle of a write to a drive: writes to it fail instead.
    signal(SIGPIPE, SIG_IGN);
    sigset_t requests;
    sigemptyset(&requests);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // Started with nohup, or in the background by a shell: such a signal stays ignored.
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
            continue;
        }
        sigaddset(&requests, signal);
    }
    // Every thread made from now on inherits the mask, so the signals reach the listener alone.
    pthread_sigmask(SIG_BLOCK, &requests, nullptr);
    std::thread([requests, onRequest] {
        for (;;) {
            int signal = 0;
            if (sigwait(&requests, &signal) == 0) {
                onRequest(signal);
            }
        }
    }).detach();
}

std::string TerminationRequestName(int request) {
    switch (request) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(request);
    }
}

void EndByTerminationRequest(int request) {
    // The signal's own default action, so that whoever started the program sees how it ended.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigaction(request, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, request);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(request);
    _exit(128 + request);
}

}  // namespace platform::native
