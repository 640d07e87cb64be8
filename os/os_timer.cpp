#include "os/os_timer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "os/os_clock_local.h"
#include "os/os_test.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

// A timer's entry stays until one party takes its thread: a stop from another
// thread (it joins, waiting out a running callback), or the timer's own thread
// when it ends after a stop from its own callback (it detaches itself).
// A timer started while the virtual clock runs: no thread, only its next
// deadline on that clock.
struct VirtualTimer {
  uint32_t period;
  uint32_t due;
  OS_TIMER_CALLBACK callback;
  void* user;
};

struct Registry {
  std::mutex lock;
  std::map<uint32_t, std::shared_ptr<Timer>> timers;
  std::map<uint32_t, VirtualTimer> virtuals;
  uint32_t next_id = 1;
};

Registry& reg() {
  static Registry r;
  return r;
}

bool stopped(Timer& t) {
  std::lock_guard<std::mutex> g(t.lock);
  return t.stop;
}

void run(std::shared_ptr<Timer> t, uint32_t id, uint32_t period_ms, OS_TIMER_CALLBACK cb, void* user) {
  const auto period = std::chrono::milliseconds(period_ms);
  auto deadline = Clock::now() + period;
  for (;;) {
    {
      std::unique_lock<std::mutex> g(t->lock);
      if (t->wake.wait_until(g, deadline, [&] { return t->stop; })) break;
    }
    cb(id, user);
    deadline += period;
    const auto now = Clock::now();
    if (now - deadline > period * 100) deadline = now + period;
  }
  Registry& r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.timers.find(id);
  if (it != r.timers.end() && it->second == t) {
    r.timers.erase(it);  // stopped from its own callback: nobody joins it
    t->thread.detach();
  }
}

}  // namespace

uint32_t os_timer_min_period() { return 1; }

uint32_t os_timer_start(uint32_t period_ms, OS_TIMER_CALLBACK cb, void* user) {
  if (!cb) return 0;
  if (period_ms < os_timer_min_period()) period_ms = os_timer_min_period();
  Registry& r = reg();
  auto t = std::make_shared<Timer>();
  std::lock_guard<std::mutex> g(r.lock);
  uint32_t id = r.next_id++;
  if (id == 0) id = r.next_id++;
  if (os_clock_is_virtual()) {
    r.virtuals[id] = VirtualTimer{period_ms, os_clock_virtual_now() + period_ms, cb, user};
    return id;
  }
  try {
    t->thread = std::thread(run, t, id, period_ms, cb, user);
  } catch (const std::system_error&) {
    return 0;
  }
  r.timers[id] = t;
  return id;
}

void os_timer_stop(uint32_t id) {
  Registry& r = reg();
  std::shared_ptr<Timer> t;
  bool own = false;
  {
    std::lock_guard<std::mutex> g(r.lock);
    if (r.virtuals.erase(id)) return;
    auto it = r.timers.find(id);
    if (it == r.timers.end()) return;
    t = it->second;
    own = t->thread.get_id() == std::this_thread::get_id();
    if (!own) r.timers.erase(it);  // this stop takes the thread
  }
  {
    std::lock_guard<std::mutex> g(t->lock);
    t->stop = true;
  }
  t->wake.notify_all();
  // From its own callback the timer ends when the callback returns; any other
  // caller waits for a running callback, even one that stopped its own timer.
  if (!own) t->thread.join();
}

int os_timer_count() {
  Registry& r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  int n = int(r.virtuals.size());
  for (auto& entry : r.timers) n += stopped(*entry.second) ? 0 : 1;
  return n;
}

bool os_timer_next_due(uint32_t* at) {
  Registry& r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  const uint32_t now = os_clock_virtual_now();
  bool any = false;
  for (auto& [id, v] : r.virtuals)
    if (!any || int32_t(v.due - now) < int32_t(*at - now)) *at = v.due, any = true;
  return any;
}

void os_timer_drop_virtual() {
  Registry& r = reg();
  std::lock_guard<std::mutex> g(r.lock);
  r.virtuals.clear();
}

bool os_timer_fire_one(uint32_t now) {
  Registry& r = reg();
  OS_TIMER_CALLBACK cb = nullptr;
  void* user = nullptr;
  uint32_t fired = 0;
  {
    std::lock_guard<std::mutex> g(r.lock);
    VirtualTimer* best = nullptr;
    for (auto& [id, v] : r.virtuals) {
      if (int32_t(now - v.due) < 0) continue;
      if (!best || int32_t(v.due - best->due) < 0) best = &v, fired = id;
    }
    if (!best) return false;
    best->due += best->period;
    cb = best->callback;
    user = best->user;
  }
  // Outside the lock: the callback may start or stop timers, its own too.
  cb(fired, user);
  return true;
}
