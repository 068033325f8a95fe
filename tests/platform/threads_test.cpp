/*
 * Tests the platform thread layer. With the virtual clock, `Sleep` advances a shared counter
 * instead of waiting, and a created thread both sees and moves that same counter. When a thread
 * ends, an observer runs after the running count has already dropped, and `WaitForThreadsToFinish`
 * lasts until that observer is through. A testing hook makes `CreateThread` fail. `Gate`, a
 * mutex-guarded pair of flags with one condition variable, orders the main thread against the
 * worker and the observer.
 */
#include "platform/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "platform/threads_testing.h"

namespace {

using namespace platform;

// Each test starts on a virtual clock reset to 0 and gets its previous clock kind back afterwards,
// so other tests keep the clock they expect.
class VirtualClockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = GetClockKind();
        SetClockKind(ClockKind::Virtual);
        platform::testing::ResetVirtualClock();
    }
    void TearDown() override { SetClockKind(previous_); }

  private:
    ClockKind previous_ = ClockKind::Real;
};

TEST_F(VirtualClockTest, SleepAdvancesTheSharedClockByExactlyItsTime) {
    // 0, then 3000 after the first sleep; `Sleep(0)` adds nothing and 4000 more makes 7000.
    EXPECT_EQ(ClockMillis(), 0u);
    Sleep(3000);
    EXPECT_EQ(ClockMillis(), 3000u);
    Sleep(0);
    Sleep(4000);
    EXPECT_EQ(ClockMillis(), 7000u);
}

// `open` is set by the main thread to release a waiter; `ended` is set by the end observer once
// the thread has finished.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool ended = false;
};

DWORD SleepAndWait(void* parameter) {
    auto* gate = static_cast<Gate*>(parameter);
    // The virtual sleep comes before the wait, so the shared clock reads 2500 by the end with no
    // real delay.
    Sleep(2500);
    std::unique_lock lock(gate->mutex);
    gate->changed.wait(lock, [gate] { return gate->open; });
    return 0;
}

TEST_F(VirtualClockTest, AThreadSeesAndAdvancesTheSameClock) {
    Gate gate;
    std::atomic<int> countSeenByObserver{-1};
    // The count is recorded inside the observer, before `ended` is signalled, so the value seen
    // later is the one the observer saw.
    SetThreadEndObserver([&] {
        countSeenByObserver = RunningThreadCount();
        std::lock_guard lock(gate.mutex);
        gate.ended = true;
        gate.changed.notify_all();
    });

    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, SleepAndWait, &gate, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // The thread cannot have ended yet, because the gate is still shut.
    EXPECT_EQ(RunningThreadCount(), 1);
    EXPECT_TRUE(CloseHandle(thread)) << "closing the handle does not touch the thread";
    {
        std::unique_lock lock(gate.mutex);
        gate.open = true;
        gate.changed.notify_all();
        // The gate is opened and the end awaited under one lock; the wait releases the mutex, so
        // the worker and the observer can take it.
        gate.changed.wait(lock, [&] { return gate.ended; });
    }
    EXPECT_EQ(countSeenByObserver, 0) << "the count drops before the observer runs";
    EXPECT_EQ(RunningThreadCount(), 0);
    EXPECT_EQ(ClockMillis(), 2500u);
    // The observer is reset only after the wait, so it is not swapped while it may still be
    // running.
    WaitForThreadsToFinish();
    SetThreadEndObserver(nullptr);
}

DWORD DoNothing(void*) {
    return 0;
}

// The count drops before the end observer runs, so a program that ends when the count is 0 could
// destroy what the observer still uses; the wait lasts until the observer is through.
TEST(CreateThreadTest, WaitingForThreadsLastsUntilTheEndObserverIsThrough) {
    Gate gate;
    std::atomic<bool> observerThrough{false};
    // The observer blocks until the gate opens, so the running count reaches 0 while the observer
    // is still inside.
    SetThreadEndObserver([&] {
        std::unique_lock lock(gate.mutex);
        gate.changed.wait(lock, [&] { return gate.open; });
        observerThrough = true;
    });
    ASSERT_NE(CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr), nullptr);
    // Spin until the count is 0, which here happens before the observer can finish.
    while (RunningThreadCount() != 0) {
        std::this_thread::yield();
    }
    {
        std::lock_guard lock(gate.mutex);
        gate.open = true;
    }
    // The gate opens before the wait; if `WaitForThreadsToFinish` returned on the count alone,
    // `observerThrough` could still be false.
    gate.changed.notify_all();
    WaitForThreadsToFinish();
    EXPECT_TRUE(observerThrough);
    SetThreadEndObserver(nullptr);
}

TEST(CreateThreadTest, TheTestingHookMakesItFail) {
    // The hook is on for one call only and turned off again so later tests can create threads; the
    // count of 0 shows that the failed call left no thread counted.
    platform::testing::FailCreateThread(true);
    EXPECT_EQ(CreateThread(nullptr, 0, DoNothing, nullptr, 0, nullptr), nullptr);
    platform::testing::FailCreateThread(false);
    EXPECT_EQ(RunningThreadCount(), 0);
}

}  // namespace
