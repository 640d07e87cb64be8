/*
 * Checks the window layer through its public calls, with a window procedure that records the
 * messages reaching it in g_seen and then passes them to the default procedure. A test can
 * therefore check both what arrived and what the default handling did with it. Input is mostly
 * scripted on a virtual clock: key and window_event push events, and pump turns those now due into
 * messages and dispatches them. Two tests switch scripting off to go through SDL's own queue. The
 * recorded list and the message queue are shared by the tests, so set-up clears the one and
 * tear-down drains the other.
 */
#include "os/os_window.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/os_sys.h"
#include "os/os_test.h"

namespace {

struct Seen {
  uint32_t message;
  OS_WPARAM wparam;
  OS_LPARAM lparam;
};
std::vector<Seen> g_seen;

// Records before calling on, so messages sent from inside the default handling stand after the one
// that caused them: WM_CLOSE comes before its WM_DESTROY.
OS_LRESULT recording_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  g_seen.push_back({m, wp, lp});
  return os_def_window_proc(w, m, wp, lp);
}

// Picks out one kind of message in arrival order, so a test need not know what else came in
// between. The result is a copy and does not follow later messages.
std::vector<Seen> seen(uint32_t message) {
  std::vector<Seen> out;
  for (const Seen& s : g_seen)
    if (s.message == message) out.push_back(s);
  return out;
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the window is made, so a test starts with the creation messages already in
    // the list; tests that count messages clear it again after their own set-up.
    g_seen.clear();
    os_script_enable(1);
    OS_WINDOW_CLASS c{};
    c.proc = recording_proc;
    c.class_name = "TestClass";
    ASSERT_TRUE(os_register_class(&c));
    w_ = os_create_window("TestClass", "Test", WS_OVERLAPPEDWINDOW, 100, 50, 328, 263, nullptr);
    ASSERT_NE(w_, nullptr);
  }
  // The queue outlives the window. Draining it without dispatching keeps a leftover message, such
  // as a WM_QUIT with no window, from reaching the next test.
  void TearDown() override {
    os_destroy_window(w_);
    os_script_enable(0);
    OS_MSG m;
    while (os_peek_message(&m, nullptr, PM_REMOVE)) {
    }
  }
  // Dispatches every message due now.
  void pump() {
    OS_MSG m;
    while (os_peek_message(&m, nullptr, PM_REMOVE)) os_dispatch_message(&m);
  }
  // Here scan is a set-1 scan code, with 0x80 added for an extended key: Right is 205, that is
  // 0x80 + 0x4D.
  void key(uint32_t at, int scan, int down, uint32_t flags = 0) {
    OS_SCRIPT_EVENT e{};
    e.kind = OS_SE_KEY;
    e.window = w_;
    e.code = scan;
    e.down = down;
    e.flags = flags;
    os_script_push(at, &e);
  }
  // The meaning of x and y depends on the kind: the client size for OS_SE_SIZE, the client
  // position on the screen for OS_SE_MOVE. The other kinds used here leave them 0.
  void window_event(uint32_t at, OS_SCRIPT_KIND kind, int32_t x = 0, int32_t y = 0) {
    OS_SCRIPT_EVENT e{};
    e.kind = kind;
    e.window = w_;
    e.x = x;
    e.y = y;
    os_script_push(at, &e);
  }
  // Some tests end with this window already destroyed, so TearDown may pass on a handle that names
  // no window.
  OS_WINDOW* w_ = nullptr;
};

TEST_F(WindowTest, OuterRectangleLeavesTheClientAreaItsStyleAllows) {
  OS_RECT r{0, 0, 320, 240};
  os_adjust_window_rect(&r, WS_OVERLAPPEDWINDOW, 0);
  EXPECT_EQ(r.left, -4);
  // The top loses the frame and the caption, 4 + 19 = 23; the other sides lose the frame alone.
  EXPECT_EQ(r.top, -23);
  EXPECT_EQ(r.right, 324);
  EXPECT_EQ(r.bottom, 244);
  OS_RECT c;
  ASSERT_TRUE(os_get_client_rect(w_, &c));
  EXPECT_EQ(c.right, 320);
  // From the outer 328 x 263 of SetUp: 328 - 2 * 4 = 320 wide and 263 - 2 * 4 - 19 = 236 high.
  EXPECT_EQ(c.bottom, 236);
  int32_t x = 0, y = 0;
  os_client_to_screen(w_, &x, &y);
  EXPECT_EQ(x, 104);
  EXPECT_EQ(y, 73);

  // Moving and sizing sends WM_MOVE and WM_SIZE with the client values.
  g_seen.clear();
  os_set_window_pos(w_, 10, 20, 408, 323, SWP_NOZORDER);
  ASSERT_EQ(seen(WM_SIZE).size(), 1u);
  // Height in the high word, width in the low one: 323 - 27 = 296 rows and 408 - 8 = 400 columns.
  // WM_MOVE packs y and x the same way.
  EXPECT_EQ(seen(WM_SIZE)[0].lparam, (236 + 60) << 16 | 400);
  ASSERT_EQ(seen(WM_MOVE).size(), 1u);
  EXPECT_EQ(seen(WM_MOVE)[0].lparam, (20 + 23) << 16 | 14);
  // Only what changed is reported.
  g_seen.clear();
  // With SWP_NOSIZE the zero width and height are ignored, so the window keeps its size.
  os_set_window_pos(w_, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(seen(WM_SIZE).size(), 0u);
  EXPECT_EQ(seen(WM_MOVE).size(), 1u);
}

TEST_F(WindowTest, EchoesOfOwnChangesDoNotComeBackAsSizeMessages) {
  os_script_enable(0);  // real SDL events this time
  os_show_window(w_, SW_SHOW);
  os_set_window_pos(w_, 10, 10, 500, 400, SWP_NOZORDER);
  os_set_window_pos(w_, 20, 30, 408, 323, SWP_NOZORDER);
  os_show_window(w_, SW_MINIMIZE);
  os_show_window(w_, SW_RESTORE);
  // The calls above sent their messages at once. Clearing here leaves only what SDL reports back
  // afterwards, which must not be taken for a change made by the user.
  g_seen.clear();
  pump();
  EXPECT_TRUE(seen(WM_SIZE).empty());
  EXPECT_TRUE(seen(WM_MOVE).empty());
  EXPECT_TRUE(seen(WM_SYSCOMMAND).empty());
  OS_RECT c;
  os_get_client_rect(w_, &c);
  EXPECT_EQ(c.right, 400);
  EXPECT_EQ(c.bottom, 296);
  EXPECT_FALSE(os_is_iconic(w_));
}

TEST_F(WindowTest, QueueDeliversInOrderAndQuitCarriesItsCode) {
  EXPECT_TRUE(os_post_message(w_, WM_USER + 1, 7, 8));
  EXPECT_TRUE(os_post_message(w_, WM_USER + 2, 0, 0));
  os_post_quit_message(3);
  OS_MSG m;
  // PM_NOREMOVE leaves the message in place, so the next call must return the same one.
  ASSERT_TRUE(os_peek_message(&m, nullptr, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 1u);
  ASSERT_TRUE(os_peek_message(&m, nullptr, PM_REMOVE));
  os_dispatch_message(&m);
  ASSERT_EQ(g_seen.back().message, WM_USER + 1u);
  EXPECT_EQ(g_seen.back().wparam, 7u);
  EXPECT_EQ(g_seen.back().lparam, 8);
  ASSERT_TRUE(os_peek_message(&m, nullptr, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  ASSERT_TRUE(os_peek_message(&m, nullptr, PM_REMOVE));
  EXPECT_EQ(m.message, uint32_t(WM_QUIT));
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_EQ(m.window, nullptr);
  EXPECT_FALSE(os_peek_message(&m, nullptr, PM_REMOVE));
}

TEST_F(WindowTest, MessagesToADestroyedWindowAreDropped) {
  OS_WINDOW* other = os_create_window("TestClass", "Other", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr);
  ASSERT_NE(other, nullptr);
  os_post_message(other, WM_USER, 0, 0);
  os_post_message(w_, WM_USER + 5, 0, 0);
  // Drops the messages recorded while the second window was made, so the one WM_DESTROY counted
  // below comes from the close.
  g_seen.clear();
  // WM_CLOSE reaches the default procedure, which destroys the window.
  os_send_message(other, WM_CLOSE, 0, 0);
  EXPECT_FALSE(os_is_window(other));
  EXPECT_EQ(seen(WM_DESTROY).size(), 1u);
  EXPECT_EQ(os_post_message(other, WM_USER, 0, 0), 0);
  EXPECT_EQ(os_send_message(other, WM_USER, 0, 0), 0);
  OS_MSG m;
  // The message for the destroyed window was posted first, yet the first one out is that of w_:
  // the destroy took the other from the queue.
  ASSERT_TRUE(os_peek_message(&m, nullptr, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 5u);
  EXPECT_FALSE(os_peek_message(&m, nullptr, PM_REMOVE));
}

TEST_F(WindowTest, ADestroyedWindowsHandleNeverNamesALaterWindow) {
  OS_WINDOW* first = os_create_window("TestClass", "First", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr);
  ASSERT_NE(first, nullptr);
  os_destroy_window(first);
  // Several rounds, because memory freed by one window could be handed out again for a later one,
  // and the old handle would then seem alive.
  for (int i = 0; i < 3; ++i) {
    OS_WINDOW* later = os_create_window("TestClass", "Later", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_NE(later, first);
    EXPECT_FALSE(os_is_window(first));
    EXPECT_EQ(os_post_message(first, WM_USER, 0, 0), 0);
    EXPECT_EQ(os_get_window_title(first), nullptr);
    os_destroy_window(later);
  }
}

// The procedure that the test's own one replaced. A window procedure is a plain function pointer
// and can carry no state, so this is kept in a global.
OS_WNDPROC g_previous;
OS_LRESULT swallow_f2(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  if (m == WM_KEYDOWN && wp == VK_F2) return 0;
  return os_call_window_proc(g_previous, w, m, wp, lp);
}

// The recording procedure now sits behind swallow_f2, so it sees F3 but not F2.
TEST_F(WindowTest, AProcedureEarlierInTheChainSwallowsWhatItHandles) {
  g_previous = os_window_set_proc(w_, swallow_f2);
  EXPECT_EQ(g_previous, recording_proc);
  os_send_message(w_, WM_KEYDOWN, VK_F2, 0);
  os_send_message(w_, WM_KEYDOWN, VK_F3, 0);
  ASSERT_EQ(seen(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(seen(WM_KEYDOWN)[0].wparam, uint32_t(VK_F3));
}

TEST_F(WindowTest, KeysBecomeKeyMessagesWithScanCodesAndRepeatBits) {
  key(0, 0x1E, 1);  // A
  key(0, 0x1E, 1, OS_SE_REPEAT);
  key(0, 0x1E, 0);
  key(10, 205, 1);  // Right (extended)
  // F10 comes as a WM_SYSKEYDOWN even without Alt, which is why three system keys are expected
  // below.
  key(10, 0x44, 1);  // F10
  key(10, 0x38, 1, OS_SE_ALT);  // Left Alt
  key(10, 0x1C, 1, OS_SE_ALT);  // Return

  pump();
  auto downs = seen(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].wparam, uint32_t('A'));
  // Repeat count 1 in the low word and scan code 0x1E in bits 16-23. The repeat adds bit 30
  // (0x40000000); the release sets bits 30 and 31, giving 0xC01E0001.
  EXPECT_EQ(downs[0].lparam, 0x001E0001);
  EXPECT_EQ(downs[1].lparam, 0x401E0001);  // auto-repeat: was down before
  ASSERT_EQ(seen(WM_KEYUP).size(), 1u);
  EXPECT_EQ(uint32_t(seen(WM_KEYUP)[0].lparam), 0xC01E0001u);
  EXPECT_EQ(os_script_pending(), 4);  // the rest is due at 10 ms

  g_seen.clear();
  // Events due at 10 ms stay out of the queue until the virtual clock gets there, however often
  // pump runs.
  os_script_advance(10);
  pump();
  downs = seen(WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].wparam, uint32_t(VK_RIGHT));
  // Code 205 is split into scan code 0x4D and the extended bit 24, 0x01000000.
  EXPECT_EQ(downs[0].lparam, 0x014D0001);  // extended
  auto sys = seen(WM_SYSKEYDOWN);
  ASSERT_EQ(sys.size(), 3u);
  EXPECT_EQ(sys[0].wparam, uint32_t(VK_F10));
  EXPECT_EQ(sys[1].wparam, uint32_t(VK_MENU));
  // Bit 29 (0x20000000) says that Alt is held; 0x38 is the scan code of Alt itself.
  EXPECT_EQ(sys[1].lparam, 0x20380001);
  EXPECT_EQ(sys[2].wparam, uint32_t(VK_RETURN));
  EXPECT_EQ(sys[2].lparam, 0x201C0001);
}

// All events but the close are due at once and are pumped together, so the indexes below follow
// the order in which they were pushed.
TEST_F(WindowTest, WindowEventsBecomeActivationSizeMoveCloseAndMouseMessages) {
  window_event(0, OS_SE_FOCUS_GAINED);
  window_event(0, OS_SE_SIZE, 400, 300);
  window_event(0, OS_SE_MOVE, 204, 123);
  OS_SCRIPT_EVENT e{};
  e.kind = OS_SE_MOUSE_BUTTON;
  e.window = w_;
  e.code = 0;  // left
  e.down = 1;
  e.x = 12;
  e.y = 34;
  os_script_push(0, &e);
  window_event(0, OS_SE_FOCUS_LOST);
  window_event(0, OS_SE_MINIMIZED);
  window_event(0, OS_SE_RESTORED);
  window_event(5, OS_SE_CLOSE);
  pump();

  auto act = seen(WM_ACTIVATE);
  ASSERT_GE(act.size(), 2u);
  EXPECT_EQ(act[0].wparam, uint32_t(WA_ACTIVE));
  EXPECT_EQ(act[1].wparam, uint32_t(WA_INACTIVE));
  EXPECT_EQ(seen(WM_SETFOCUS).size() >= 1, true);
  auto size = seen(WM_SIZE);
  ASSERT_GE(size.size(), 3u);
  EXPECT_EQ(size[0].lparam, 300 << 16 | 400);
  EXPECT_EQ(size[1].wparam, uint32_t(SIZE_MINIMIZED));
  EXPECT_EQ(size[2].wparam, uint32_t(SIZE_RESTORED));
  EXPECT_EQ(size[2].lparam, 300 << 16 | 400);
  ASSERT_EQ(seen(WM_MOVE).size(), 1u);
  EXPECT_EQ(seen(WM_MOVE)[0].lparam, 123 << 16 | 204);
  OS_RECT r;
  os_get_window_rect(w_, &r);
  // The event gave the client position 204, 123; the outer corner lies a frame to the left and a
  // frame and caption above: 204 - 4 = 200, 123 - 23 = 100.
  EXPECT_EQ(r.left, 200);
  EXPECT_EQ(r.top, 100);
  auto sc = seen(WM_SYSCOMMAND);
  ASSERT_EQ(sc.size(), 2u);
  // Minimizing and restoring pass through the procedure chain as WM_SYSCOMMAND first, so a
  // procedure can refuse them.
  EXPECT_EQ(sc[0].wparam, uint32_t(SC_MINIMIZE));
  EXPECT_EQ(sc[1].wparam, uint32_t(SC_RESTORE));
  ASSERT_EQ(seen(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(seen(WM_LBUTTONDOWN)[0].lparam, 34 << 16 | 12);
  EXPECT_TRUE(seen(WM_CLOSE).empty());
  os_script_advance(5);
  pump();
  EXPECT_EQ(seen(WM_CLOSE).size(), 1u);
  EXPECT_FALSE(os_is_window(w_));  // the default procedure closed it
}

TEST_F(WindowTest, AQuitRequestClosesTheWindows) {
  os_script_enable(0);  // SDL's own queue: Ctrl+C in the terminal comes as its quit event
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
  g_seen.clear();
  pump();
  EXPECT_EQ(seen(WM_CLOSE).size(), 1u);
  EXPECT_FALSE(os_is_window(w_));
}

// The window becomes minimized only when WM_SYSCOMMAND reaches the default procedure. The lambda
// captures nothing, as it must to serve as a plain function pointer.
TEST_F(WindowTest, MinimizeRefusedByTheChainLeavesTheWindowAsItWas) {
  g_previous = os_window_set_proc(w_, [](OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) -> OS_LRESULT {
    if (m == WM_SYSCOMMAND && wp == SC_MINIMIZE) return 0;
    return os_call_window_proc(g_previous, w, m, wp, lp);
  });
  window_event(0, OS_SE_MINIMIZED);
  pump();
  EXPECT_FALSE(os_is_iconic(w_));
  EXPECT_TRUE(seen(WM_SIZE).empty());
}

TEST_F(WindowTest, ASecondInstanceAsksTheFirstToComeToTheFrontAndIsRefused) {
  ASSERT_EQ(os_instance_claim("TestClass"), 1);
  os_show_window(w_, SW_SHOW);
  os_show_window(w_, SW_MINIMIZE);
  ASSERT_TRUE(os_is_iconic(w_));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves by _exit, so it runs none of the exit handlers copied from the test process.
  // Its exit status 0 means that the claim was refused.
  if (child == 0) _exit(os_instance_claim("TestClass") == 0 ? 0 : 1);
  int status = 0;
  // Waiting for the child first means its request has been made before pump looks for it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  g_seen.clear();
  pump();
  EXPECT_FALSE(os_is_iconic(w_));
  EXPECT_EQ(os_get_foreground_window(), w_);
  ASSERT_FALSE(seen(WM_ACTIVATE).empty());
  EXPECT_EQ(seen(WM_ACTIVATE).back().wparam, uint32_t(WA_ACTIVE));
  os_instance_release();
}

TEST(Instance, KeysNeverBecomeRawPathsAndSocketPathsFitTheirLimit) {
  const std::string hostile = "../../etc/passwd" + std::string(300, 'x');
  const std::string path = os_instance_socket_path(hostile.c_str());
  ASSERT_FALSE(path.empty());
  // A Unix socket address on Linux has room for 108 bytes, including the final zero.
  EXPECT_LT(path.size(), 108u);
  const std::string dir = getenv("JX_RUNTIME_DIR");
  EXPECT_EQ(path.compare(0, dir.size() + 1, dir + "/"), 0);
  // No slash after the folder's own: the whole key has become a single file name.
  EXPECT_EQ(path.find('/', dir.size() + 1), std::string::npos);
  EXPECT_EQ(path.find(".."), std::string::npos);
  // Different keys that sanitise alike still get their own names.
  EXPECT_NE(os_instance_socket_path("a/b"), os_instance_socket_path("a_b"));
  // A runtime folder too deep for a socket falls back to a short one.
  const std::string deep = dir + "/" + std::string(100, 'd');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  setenv("JX_RUNTIME_DIR", deep.c_str(), 1);
  const std::string fallback = os_instance_socket_path("Game");
  // Puts the folder back before the checks, so a failure there cannot leave the deep one set for
  // later tests.
  setenv("JX_RUNTIME_DIR", dir.c_str(), 1);
  ASSERT_FALSE(fallback.empty());
  EXPECT_LT(fallback.size(), 108u);
}

}  // namespace
