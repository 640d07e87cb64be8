/*
 * Checks what os_timer promises about threads: callbacks run on the timer's own thread, a stop
 * from outside waits for a running callback, and a callback can stop its own timer. The tests pass
 * a struct to the callback as `user`, and both sides meet through its mutex, condition variable
 * and atomics. os_timer_count covers the whole process, so a timer left running elsewhere would
 * fail them.
 */
#include "os/os_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "os/os_test.h"
#include "tests/jx_test_util.h"

namespace {

struct Probe {
  std::mutex lock;
  std::condition_variable ticked;
  int count = 0;
  std::thread::id thread;
  std::atomic<bool> stopped{false};
  std::atomic<int> late{0};  // callbacks seen after the stop call returned
};

void on_tick(uint32_t, void* user) {
  Probe* p = static_cast<Probe*>(user);
  if (p->stopped) p->late++;
  std::lock_guard<std::mutex> g(p->lock);
  p->thread = std::this_thread::get_id();
  p->count++;
  p->ticked.notify_all();
}

// Returns false when the deadline passes first, so a timer that never ticks fails the test instead
// of hanging it.
bool wait_for_ticks(Probe& p, int n) {
  std::unique_lock<std::mutex> g(p.lock);
  return p.ticked.wait_for(g, jx_test::kWaitDeadline, [&] { return p.count >= n; });
}

TEST(TimerThreads, CallsBackOnItsOwnThreadAndNeverAfterStopReturns) {
  for (int round = 0; round < 20; ++round) {
    Probe p;
    const uint32_t id = os_timer_start(1, on_tick, &p);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(wait_for_ticks(p, 3));
    os_timer_stop(id);
    p.stopped = true;
    // The stop has joined the timer's thread, so the count is read without the lock and must not
    // change any more.
    const int after = p.count;
    EXPECT_NE(p.thread, std::this_thread::get_id());
    EXPECT_EQ(os_timer_count(), 0);
    os_timer_stop(id);  // a second stop is harmless
    EXPECT_EQ(p.count, after);
    EXPECT_EQ(p.late, 0);
  }
}

struct SelfStop {
  std::atomic<uint32_t> id{0};
  std::atomic<int> calls{0};
  bool stopped = false;
  std::mutex lock;
  std::condition_variable done;
};

TEST(TimerThreads, ACallbackMayStopItsOwnTimer) {
  SelfStop s;
  const uint32_t id = os_timer_start(
      1,
      [](uint32_t id, void* user) {
        SelfStop* s = static_cast<SelfStop*>(user);
        if (s->calls++ == 0) {
          os_timer_stop(id);
          std::lock_guard<std::mutex> g(s->lock);
          s->stopped = true;
          s->done.notify_all();
        }
      },
      &s);
  ASSERT_NE(id, 0u);
  std::unique_lock<std::mutex> g(s.lock);
  ASSERT_TRUE(s.done.wait_for(g, jx_test::kWaitDeadline, [&] { return s.stopped; }));
  // The timer's thread may still be finishing; os_timer_count leaves out timers whose stop flag is
  // set.
  EXPECT_EQ(os_timer_count(), 0);
  EXPECT_EQ(os_timer_start(1, nullptr, nullptr), 0u);
}

// A callback stops its own timer and stays a while; the main thread's stop of
// the same timer comes meanwhile and must not return before the callback has.
struct Race {
  std::mutex lock;
  std::condition_variable cv;
  std::atomic<int> calls{0};
  std::atomic<bool> in_callback{false};
  bool self_stopped = false;
  bool main_returned = false;
};

TEST(TimerThreads, StopWaitsForACallbackThatStoppedItsOwnTimer) {
  static Race r;  // outlives a callback that a faulty stop left running
  const uint32_t id = os_timer_start(
      1,
      [](uint32_t id, void* user) {
        Race* r = static_cast<Race*>(user);
        if (r->calls++ != 0) return;
        r->in_callback = true;
        os_timer_stop(id);
        // The wait below gives up this lock, which lets the main thread see self_stopped.
        std::unique_lock<std::mutex> g(r->lock);
        r->self_stopped = true;
        r->cv.notify_all();
        // Long enough for a stop that does not wait to return first.
        r->cv.wait_for(g, std::chrono::milliseconds(100), [&] { return r->main_returned; });
        r->in_callback = false;
      },
      &r);
  ASSERT_NE(id, 0u);
  {
    std::unique_lock<std::mutex> g(r.lock);
    ASSERT_TRUE(r.cv.wait_for(g, jx_test::kWaitDeadline, [&] { return r.self_stopped; }));
  }
  // A stop from the callback leaves the timer registered until its thread ends, so this one can
  // still find the thread and join it.
  os_timer_stop(id);
  EXPECT_FALSE(r.in_callback);
  {
    std::lock_guard<std::mutex> g(r.lock);
    // Releases a callback that is still waiting because the stop returned too early.
    r.main_returned = true;
    r.cv.notify_all();
  }
  // Many 1 ms periods fit into the callback's wait, yet the stop flag must prevent a second call.
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(os_timer_count(), 0);
}

}  // namespace
