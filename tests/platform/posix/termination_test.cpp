#include "platform/termination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

using namespace platform;

// Each case runs in a fresh process (a death test that starts the program again), so that the
// requests are taken by that process alone and end it.
class Termination : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Tells when the notice observer has seen a held request.
class NoticeSeen {
  public:
    NoticeSeen() {
        SetTerminationNoticeObserver([this](const std::string&) {
            std::lock_guard lock(m_mutex);
            m_seen = true;
            m_told.notify_all();
        });
    }
    void Wait() {
        std::unique_lock lock(m_mutex);
        m_told.wait(lock, [this] { return m_seen; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_told;
    bool m_seen = false;
};

[[noreturn]] void WaitToBeEnded() {
    for (;;) {
        ::pause();
    }
}

TEST_F(Termination, ARequestOutsideAHoldEndsTheProgramAsTheSignalWould) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                StartTerminationRequests();
                ::kill(::getpid(), signal);
                WaitToBeEnded();
            },
            ::testing::KilledBySignal(signal), "");
    }
}

// A held request is told on standard error and ends the program only when the hold ends.
TEST_F(Termination, AHeldRequestIsToldAndActedOnAtTheEndOfTheHold) {
    EXPECT_EXIT(
        {
            StartTerminationRequests();
            NoticeSeen notice;
            HoldTermination("update running: cannot be interrupted now");
            ::kill(::getpid(), SIGTERM);
            notice.Wait();
            std::fprintf(stderr, "still running after the request\n");
            ReleaseTermination();
            std::fprintf(stderr, "not reached\n");
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM),
        "^update running: cannot be interrupted now\nstill running after the request\n$");
}

TEST_F(Termination, AHoldWithoutRequestsEndsQuietly) {
    EXPECT_EXIT(
        {
            StartTerminationRequests();
            HoldTermination("not shown");
            ReleaseTermination();
            std::fprintf(stderr, "on after the hold\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "^on after the hold\n$");
}

// A caller that must tell what happened first takes the held request instead: the program goes
// on, and a request that comes after the hold acts at once again.
TEST_F(Termination, EndingTheHoldHandsTheRequestOverWithoutActingOnIt) {
    EXPECT_EXIT(
        {
            StartTerminationRequests();
            NoticeSeen notice;
            HoldTermination("held");
            ::kill(::getpid(), SIGHUP);
            notice.Wait();
            const std::optional<int> seen = HeldTerminationRequest();
            const std::optional<int> taken = EndTerminationHold();
            std::fprintf(stderr, "%s %s %s\n", TerminationRequestName(seen.value_or(0)).c_str(),
                         TerminationRequestName(taken.value_or(0)).c_str(),
                         EndTerminationHold().has_value() ? "again" : "once");
            ::kill(::getpid(), SIGTERM);
            WaitToBeEnded();
        },
        ::testing::KilledBySignal(SIGTERM), "^held\nSIGHUP SIGHUP once\n$");
}

}  // namespace
