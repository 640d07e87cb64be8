// The virtual clock (tick count, timers, waits), script files, the key-state
// query, traces, the box log's lines and the desktop opener.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "os/os_sys.h"
#include "os/os_test.h"
#include "os/os_timer.h"
#include "os/os_window.h"
#include "tests/jx_test_util.h"

namespace {

std::vector<uint32_t> g_fired;  // os_tick_count at each callback

// Gives each test a window class whose procedure records messages before passing them on. The
// window itself is opened only by tests that call open_window.
class ScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    g_fired.clear();
    g_messages.clear();
    OS_WINDOW_CLASS c{};
    c.proc = [](OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) -> OS_LRESULT {
      g_messages.push_back({m, wp});
      return os_def_window_proc(w, m, wp, lp);
    };
    c.class_name = "ScriptTest";
    ASSERT_TRUE(os_register_class(&c));
  }
  // Destroys the window and turns the script off first, then drains the queue, so that messages
  // left by either don't reach the next test.
  void TearDown() override {
    if (w_) os_destroy_window(w_);
    os_script_enable(0);
    OS_MSG m;
    while (os_peek_message(&m, nullptr, PM_REMOVE)) {
    }
  }
  void open_window() {
    w_ = os_create_window("ScriptTest", "Script", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr);
    ASSERT_NE(w_, nullptr);
    os_show_window(w_, SW_SHOW);
  }
  void pump() {
    OS_MSG m;
    while (os_peek_message(&m, nullptr, PM_REMOVE)) os_dispatch_message(&m);
  }
  // The wParam of each recorded message of one kind, in order of arrival.
  static std::vector<uint32_t> messages(uint32_t message) {
    std::vector<uint32_t> out;
    for (const auto& [m, wp] : g_messages)
      if (m == message) out.push_back(uint32_t(wp));
    return out;
  }
  // Static because the window procedure is a lambda without captures and can't reach the fixture
  // object. SetUp empties it for each test.
  static inline std::vector<std::pair<uint32_t, OS_WPARAM>> g_messages;
  OS_WINDOW* w_ = nullptr;
};

void record_tick(uint32_t, void*) { g_fired.push_back(os_tick_count()); }

TEST_F(ScriptTest, TimersFollowTheVirtualClockOnTheCallersThread) {
  os_script_enable(1);
  EXPECT_EQ(os_tick_count(), 0u);
  std::thread::id caller = std::this_thread::get_id(), seen;
  const uint32_t id = os_timer_start(
      10, [](uint32_t, void* user) { *static_cast<std::thread::id*>(user) = std::this_thread::get_id(); }, &seen);
  const uint32_t counter = os_timer_start(10, record_tick, nullptr);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(os_timer_count(), 2);
  // One tick short of the first deadline, so nothing may fire yet.
  os_script_advance(9);
  EXPECT_TRUE(g_fired.empty());
  os_script_advance(26);  // to 35: deadlines 10, 20 and 30, each read at its own time
  EXPECT_EQ(g_fired, (std::vector<uint32_t>{10, 20, 30}));
  EXPECT_EQ(os_tick_count(), 35u);
  EXPECT_EQ(seen, caller);
  os_timer_stop(id);
  os_timer_stop(counter);
  // Both timers are stopped, so another 100 ticks must add nothing to the three recorded.
  os_script_advance(100);
  EXPECT_EQ(g_fired.size(), 3u);
  EXPECT_EQ(os_timer_count(), 0);
}

TEST_F(ScriptTest, ACallbackMayStopItsOwnVirtualTimer) {
  os_script_enable(1);
  os_timer_start(
      5,
      [](uint32_t id, void*) {
        g_fired.push_back(os_tick_count());
        // Stops the timer from inside its second callback, at 10. Without that, advancing to 50
        // would reach eight more deadlines.
        if (g_fired.size() == 2) os_timer_stop(id);
      },
      nullptr);
  os_script_advance(50);
  EXPECT_EQ(g_fired, (std::vector<uint32_t>{5, 10}));
  EXPECT_EQ(os_timer_count(), 0);
}

TEST_F(ScriptTest, WaitingMovesTheClockToTheNextEventOrDeadline) {
  open_window();
  os_script_enable(1);
  // Takes out the messages left from opening the window, which would otherwise end the wait below
  // at once.
  pump();
  // Nothing due: the clock moves by the timeout and the wait gives 0.
  OS_MSG m{};
  EXPECT_EQ(os_wait_message(&m, 40), 0);
  EXPECT_EQ(os_tick_count(), 40u);
  // A scripted key at 500 with a timer ticking meanwhile: the timer fires at
  // each of its deadlines on the way, and the key arrives at 500.
  OS_SCRIPT_EVENT key{};
  key.kind = OS_SE_KEY;
  key.code = 0x1E;
  key.down = 1;
  os_script_push(500, &key);
  // Started at 40, so its deadlines are 140, 240, 340 and 440; the next, 540, lies beyond the key
  // at 500.
  const uint32_t id = os_timer_start(100, record_tick, nullptr);
  ASSERT_EQ(os_wait_message(&m, 1000), 1);
  EXPECT_EQ(m.message, uint32_t(WM_KEYDOWN));
  EXPECT_EQ(m.time, 500u);
  EXPECT_EQ(g_fired, (std::vector<uint32_t>{140, 240, 340, 440}));
  // A timer whose callback asks the waiter to look again ends the wait at its deadline.
  os_timer_stop(id);
  // Starts at 500, where the last wait ended, so its first deadline is 510.
  const uint32_t waker = os_timer_start(
      10,
      [](uint32_t, void*) {
        g_fired.push_back(os_tick_count());
        os_wake_message_wait();
      },
      nullptr);
  // Drops the four ticks recorded above, leaving only those of the waker.
  g_fired.clear();
  EXPECT_EQ(os_wait_message(&m, 1000), 0);
  EXPECT_EQ(g_fired, (std::vector<uint32_t>{510}));
  EXPECT_EQ(os_tick_count(), 510u);
  os_timer_stop(waker);
}

TEST(WindowThreads, AWakeFromAnotherThreadEndsARealWait) {
  // Turns the virtual clock off, so that the wait below takes real time and needs the other thread
  // to end it.
  os_script_enable(0);
  std::atomic<bool> started{false};
  std::thread waker([&] {
    while (!started) std::this_thread::yield();
    os_wake_message_wait();
  });
  started = true;
  OS_MSG m{};
  const auto t0 = std::chrono::steady_clock::now();
  // Within the deadline the wake ends it (a wake made before the wait counts too).
  EXPECT_EQ(os_wait_message(&m, uint32_t(std::chrono::milliseconds(jx_test::kWaitDeadline).count())), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, jx_test::kWaitDeadline);
  waker.join();
}

TEST_F(ScriptTest, ScriptFilesTurnIntoTheSameEventsAndRefuseBadLines) {
  open_window();
  std::string error;
  // The script mixes a comment, an empty line and one CRLF ending with plain lines, all of which
  // must load.
  ASSERT_TRUE(os_script_load_text("# a comment\n\n"
                                  "0 key 29 down\r\n"
                                  "0 key 42 down\n"
                                  "5 key 38 down\n"
                                  "5 key 38 up repeat\n"
                                  "7 command 40005\n"
                                  "9 text hi\n"
                                  "answer 6\n",
                                  &error))
      << error;
  EXPECT_EQ(os_script_now(), 0u);
  // Six events were loaded; the two at time 0 no longer count as pending, which leaves those at 5,
  // 5, 7 and 9. The answer line goes to the message box queue and isn't an event.
  EXPECT_EQ(os_script_pending(), 4);
  pump();
  // Ctrl and Shift are down, and the query says so; L comes at 5.
  EXPECT_NE(os_get_async_key_state(VK_CONTROL) & 0x8000, 0);
  EXPECT_NE(os_get_async_key_state(VK_SHIFT) & 0x8000, 0);
  EXPECT_EQ(os_get_async_key_state('L'), 0);
  // Reaches the last event's time exactly, so an event due at the current tick must be delivered
  // as well.
  os_script_advance(9);
  pump();
  EXPECT_EQ(messages(WM_KEYDOWN), (std::vector<uint32_t>{VK_CONTROL, VK_SHIFT, 'L'}));
  EXPECT_EQ(messages(WM_COMMAND), (std::vector<uint32_t>{40005}));
  EXPECT_EQ(messages(WM_CHAR), (std::vector<uint32_t>{'h', 'i'}));
  // Takes the scripted answer 6 that the file queued.
  EXPECT_EQ(os_message_box(nullptr, "?", "Q", OS_MB_YESNO), OS_IDYES);

  // Each line breaks one rule: a time that isn't a number or is negative, a wrong key state, a
  // code out of range, an unknown flag, an extra or missing argument, an unknown event, or a
  // button above 3.
  const char* bad[] = {"x key 29 down", "-1 close", "0 key 29 sideways", "0 key 300 down", "0 key 29 down twice",
                       "0 close now",   "0 fly",    "0 command",         "answer",         "0 mouse_button 5 down 1 2"};
  for (const char* line : bad) {
    os_script_enable(0);
    // The valid first line shows that events before the bad one are held back too, and makes the
    // reported line number 2.
    EXPECT_FALSE(os_script_load_text(std::string("0 close\n") + line + "\n", &error)) << line;
    EXPECT_EQ(error, std::string("script line 2: ") + line);
    EXPECT_EQ(os_script_pending(), 0) << "nothing is pushed from a bad file";
  }
}

TEST_F(ScriptTest, EitherShiftKeyHoldsShiftUntilBothAreUp) {
  open_window();
  os_script_enable(1);
  const int kLeft = 0x2A, kRight = 0x36, kRightCtrl = 0x9D;
  // What the query must report after each step. In the third, the left key is up but Shift still
  // counts as down, because the right one is held.
  const struct {
    int scan, down;
    bool shift, control;
  } steps[] = {
      {kLeft, 1, true, false}, {kRight, 1, true, false}, {kLeft, 0, true, false},
      {kRight, 0, false, false}, {kRightCtrl, 1, false, true}, {kRightCtrl, 0, false, false},
  };
  for (const auto& s : steps) {
    OS_SCRIPT_EVENT e{};
    e.kind = OS_SE_KEY;
    e.code = s.scan;
    e.down = s.down;
    // Pushed at the current time, so pump can deliver it without moving the clock.
    os_script_push(os_script_now(), &e);
    pump();
    EXPECT_EQ((os_get_async_key_state(VK_SHIFT) & 0x8000) != 0, s.shift) << s.scan << " " << s.down;
    EXPECT_EQ((os_get_async_key_state(VK_CONTROL) & 0x8000) != 0, s.control) << s.scan << " " << s.down;
  }
}

TEST(Trace, LinesGoToTheHookElseToTheFileNamedByTheEnvironment) {
  std::vector<std::string> lines;
  os_trace_set_hook([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                    &lines);
  EXPECT_TRUE(os_trace_enabled());
  os_trace_line("1 abc");
  // Removes the hook, since lines would otherwise keep going to it instead of the file.
  os_trace_set_hook(nullptr, nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"1 abc"}));
  unsetenv("JX_TRACE");
  EXPECT_FALSE(os_trace_enabled());
  // With neither a hook nor a path, the line is discarded; the file check at the end shows that it
  // wasn't kept for later.
  os_trace_line("dropped");
  setenv("JX_TRACE", "trace.txt", 1);
  os_trace_line("2 def");
  os_trace_line("3 012");
  // Closes the file before it is read, and keeps later lines from going to trace.txt through a
  // handle left open.
  os_trace_close();
  unsetenv("JX_TRACE");
  EXPECT_EQ(jx_test::read_file("trace.txt"), "2 def\n3 012\n");
}

TEST(MsgboxLog, EntriesSurviveTheirLineWhateverTheText) {
  OS_MSGBOX_ENTRY box;
  box.caption = "Error";
  // Holds a newline, a tab and a backslash, the characters that would break the line format if
  // written unescaped.
  box.text = "Error: two\nlines\twith \\ a tab";
  // Written in decimal, so the encoded line starts with "box", a tab and 4144.
  box.type = 0x1030;
  OS_MSGBOX_ENTRY dialog;
  dialog.dialog = "AboutBox";
  // A dialog's line has no place for the type, so only 0 comes back equal.
  dialog.type = 0;
  dialog.caption = "About";
  dialog.text = "JXZARDEK\n1.0";
  for (const OS_MSGBOX_ENTRY& e : {box, dialog}) {
    const std::string line = os_msgbox_entry_encode(e);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    OS_MSGBOX_ENTRY back;
    ASSERT_TRUE(os_msgbox_entry_decode(line, &back)) << line;
    EXPECT_EQ(back.caption, e.caption);
    EXPECT_EQ(back.text, e.text);
    EXPECT_EQ(back.type, e.type);
    EXPECT_EQ(back.dialog, e.dialog);
  }
  OS_MSGBOX_ENTRY out;
  // In order: too few fields, twice; an unknown kind; a type that isn't a number; and an escape
  // the decoder doesn't know.
  for (const char* bad : {"", "box\t1\tcaption", "window\tx\ty\tz", "box\tone\tc\tt", "box\t1\tc\tbad \\q"})
    EXPECT_FALSE(os_msgbox_entry_decode(bad, &out)) << bad;
}

TEST(ShellOpen, AReadableFileGoesToTheLauncherAsOneArgument) {
  // Static so that the hook, a lambda without captures, can reach it; it is cleared next because
  // it would keep its contents if the test ran again.
  static std::vector<std::string> opened;
  opened.clear();
  os_shell_open_set_hook([](const char* path) {
    opened.push_back(path);
    return 1;
  });
  // The space in the name shows whether the path arrives whole or is split into two arguments.
  jx_test::write_file("help page.htm", "<p>help</p>");
  EXPECT_EQ(os_shell_open("help page.htm"), 1);
  EXPECT_EQ(os_shell_open("missing.htm"), 0);
  EXPECT_EQ(os_shell_open(""), 0);
  os_shell_open_set_hook(nullptr);
  // The missing file and the empty path must not have reached the hook, so a single entry is
  // expected.
  EXPECT_EQ(opened, (std::vector<std::string>{"help page.htm"}));
}

}  // namespace
