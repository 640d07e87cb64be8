#include "os/os_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "os/os_test.h"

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

void wait_for_ticks(Probe& p, int n) {
  std::unique_lock<std::mutex> g(p.lock);
  p.ticked.wait(g, [&] { return p.count >= n; });
}

TEST(TimerThreads, CallsBackOnItsOwnThreadAndNeverAfterStopReturns) {
  for (int round = 0; round < 20; ++round) {
    Probe p;
    const uint32_t id = os_timer_start(1, on_tick, &p);
    ASSERT_NE(id, 0u);
    wait_for_ticks(p, 3);
    os_timer_stop(id);
    p.stopped = true;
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
  s.done.wait(g, [&] { return s.stopped; });
  EXPECT_EQ(os_timer_count(), 0);
  EXPECT_EQ(os_timer_start(1, nullptr, nullptr), 0u);
}

}  // namespace
