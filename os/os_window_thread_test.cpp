// Messages posted from another thread (as the timer's callbacks do) while the
// main thread waits, dispatches and destroys the window. Runs under
// ThreadSanitizer in CI (suite name ending in Threads).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "os/os_window.h"
#include "tests/jx_test_util.h"

namespace {

std::vector<OS_WPARAM> g_user;  // wparams of WM_USER, in dispatch order (main thread)

OS_LRESULT recording_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  if (m == WM_USER) g_user.push_back(wp);
  return os_def_window_proc(w, m, wp, lp);
}

TEST(WindowThreads, PostsFromAnotherThreadArriveInOrderAndStopAtDestroy) {
  g_user.clear();
  OS_WINDOW_CLASS c{};
  c.proc = recording_proc;
  c.class_name = "ThreadPostClass";
  ASSERT_TRUE(os_register_class(&c));
  OS_WINDOW* w = os_create_window("ThreadPostClass", "Posts", WS_OVERLAPPEDWINDOW, 0, 0, 160, 120, nullptr);
  ASSERT_NE(w, nullptr);

  constexpr int kPosts = 2000;
  std::atomic<int> refused{0};
  std::atomic<bool> all_seen{false};
  std::thread poster([&] {
    for (int i = 0; i < kPosts; ++i)
      if (!os_post_message(w, WM_USER, OS_WPARAM(i), 0)) refused++;
    // Then post into the main thread's destroy until it refuses the window.
    while (!all_seen) std::this_thread::yield();
    while (os_post_message(w, WM_USER + 1, 0, 0)) std::this_thread::yield();
  });

  const auto deadline = std::chrono::steady_clock::now() + jx_test::kWaitDeadline;
  OS_MSG m;
  while (int(g_user.size()) < kPosts && std::chrono::steady_clock::now() < deadline) {
    if (os_wait_message(&m, 50)) os_dispatch_message(&m);
  }
  all_seen = true;
  os_destroy_window(w);  // also on a time-out, so the poster ends
  poster.join();
  // What the poster queued before the destroy went with the window.
  while (os_peek_message(&m, nullptr, PM_REMOVE)) EXPECT_NE(m.window, w);

  EXPECT_EQ(refused, 0);
  ASSERT_EQ(int(g_user.size()), kPosts);
  for (int i = 0; i < kPosts; ++i) ASSERT_EQ(g_user[size_t(i)], OS_WPARAM(i)) << "out of order at " << i;
  EXPECT_EQ(os_post_message(w, WM_USER, 0, 0), 0);
}

}  // namespace
