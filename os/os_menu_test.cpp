#include "os/os_menu.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "os/os_gl.h"
#include "os/os_surface.h"
#include "os/os_test.h"
#include "os/os_text_local.h"
#include "os/os_text_test_util.h"
#include "os/os_window_local.h"
#include "tests/jx_golden.h"
#include "tests/jx_test_util.h"

namespace {

// Menu "GAME": File(New 100, separator, Quit 101), View(Zoom > (In 200, Out 201), Grid 202 greyed).
const OS_MENU_DEF kRows[] = {
    {0, OS_MF_POPUP, 0, "File"}, {1, 0, 100, "New"}, {1, OS_MF_SEPARATOR, 0, nullptr}, {1, 0, 101, "Quit"},
    {0, OS_MF_POPUP, 0, "View"}, {1, OS_MF_POPUP, 0, "Zoom"}, {2, 0, 200, "In"}, {2, 0, 201, "Out"},
    {1, OS_MF_GRAYED, 202, "Grid"}, {-1, 0, 0, nullptr}};

TEST(MenuModel, LoadsTemplatesAndEditsItemsByCommandOrPosition) {
  os_menu_resource_clear();
  os_menu_resource_add("GAME", 0x0401, kRows);
  const OS_MENU_DEF bad[] = {{0, 0, 1, "a"}, {2, 0, 2, "skips a level"}, {-1, 0, 0, nullptr}};
  os_menu_resource_add("GAME", 0x0802, bad);
  std::vector<uint16_t> langs;
  EXPECT_EQ(os_menu_resource_enum_languages("game", [](const char*, uint16_t l, intptr_t u) {
              reinterpret_cast<std::vector<uint16_t>*>(u)->push_back(l);
              return 1;
            }, reinterpret_cast<intptr_t>(&langs)), 1);
  EXPECT_EQ(langs, (std::vector<uint16_t>{0x0401, 0x0802}));
  EXPECT_EQ(os_menu_resource_enum_languages("OTHER", nullptr, 0), 0);
  EXPECT_EQ(os_menu_load(os_menu_resource_find("GAME", 0x0802)), nullptr);

  OS_MENU* m = os_menu_load(os_menu_resource_find("GAME", 0x0401));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(os_menu_count(m), 2);
  OS_MENU* view = os_menu_submenu(m, 1);
  ASSERT_EQ(os_menu_count(view), 2);
  EXPECT_EQ(os_menu_count(os_menu_submenu(view, 0)), 2);
  EXPECT_EQ(os_menu_state(m, 202, OS_MF_BYCOMMAND), int(OS_MF_GRAYED));
  EXPECT_EQ(os_menu_check(m, 201, OS_MF_CHECKED), 0);  // found two levels down
  EXPECT_EQ(os_menu_state(m, 201, 0) & OS_MF_CHECKED, int(OS_MF_CHECKED));
  EXPECT_EQ(os_menu_enable(m, 202, OS_MF_ENABLED), int(OS_MF_GRAYED));
  EXPECT_EQ(os_menu_check(m, 999, OS_MF_CHECKED), -1);
  EXPECT_TRUE(os_menu_set_text(m, 101, 0, "Exit\tAlt+X"));
  char text[32];
  EXPECT_EQ(os_menu_text(m, 2, OS_MF_BYPOSITION, text, sizeof text), -1);
  EXPECT_EQ(os_menu_text(os_menu_submenu(m, 0), 2, OS_MF_BYPOSITION, text, sizeof text), 10);
  EXPECT_STREQ(text, "Exit\tAlt+X");
  EXPECT_EQ(os_menu_id(os_menu_submenu(m, 0), 1), -1);  // separator
  EXPECT_TRUE(os_menu_delete(view, 0));                 // the Zoom submenu goes with its item
  EXPECT_EQ(os_menu_state(m, 200, 0), -1);
  EXPECT_FALSE(os_menu_remove(view, 5));
  EXPECT_TRUE(os_menu_append(view, OS_MF_CHECKED, 203, "Fit"));
  EXPECT_EQ(os_menu_id(view, 1), 203);
  os_menu_destroy(m);
}

// A window whose procedure logs messages and hands them to the default procedure,
// unless told to swallow Alt.
struct Log {
  std::vector<uint32_t> messages;
  bool swallow_alt = false;
} g_log;

OS_LRESULT logging_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  g_log.messages.push_back(m);
  if (m == WM_SYSKEYDOWN && wp == VK_MENU && g_log.swallow_alt) return 1;
  return os_def_window_proc(w, m, wp, lp);
}

struct MenuLoop : testing::Test {
  OS_WINDOW* win = nullptr;
  void SetUp() override {
    g_log = Log{};
    OS_WINDOW_CLASS c{0, logging_proc, nullptr, nullptr, "menu-test"};
    ASSERT_TRUE(os_register_class(&c));
    win = os_create_window("menu-test", "t", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr);
    ASSERT_NE(win, nullptr);
    os_menu_attach(win, os_menu_load(kRows));
    OS_MSG msg;
    while (os_peek_message(&msg, nullptr, PM_REMOVE)) {
    }
    g_log.messages.clear();
  }
  void TearDown() override {
    OS_MENU* m = os_menu_attached(win);
    os_menu_attach(win, nullptr);
    os_menu_destroy(m);
    os_destroy_window(win);
  }
  // The WM_COMMAND ids waiting in the queue.
  std::vector<uintptr_t> commands() {
    std::vector<uintptr_t> ids;
    OS_MSG msg;
    while (os_peek_message(&msg, nullptr, PM_REMOVE))
      if (msg.message == WM_COMMAND) ids.push_back(msg.wparam);
    return ids;
  }
  void key(uint32_t vk) { os_send_message(win, WM_KEYDOWN, vk, 0); }
  // Alt pressed and let go alone.
  void alt() {
    os_send_message(win, WM_SYSKEYDOWN, VK_MENU, 0);
    os_send_message(win, WM_SYSKEYUP, VK_MENU, 0);
  }
  // Gives the window the menu of `rows` and presents a picture of one colour.
  OS_SURFACE* show(const OS_MENU_DEF* rows, uint32_t rgb) {
    OS_MENU* old = os_menu_attached(win);
    os_menu_attach(win, os_menu_load(rows));
    os_menu_destroy(old);
    os_display_set_mode(win, 320, 200, 32, 0);
    OS_SURFACE* p = os_surface_create(win, OS_SURFACE_PRIMARY, 0, 0);
    os_surface_fill(p, nullptr, rgb);
    return p;
  }
};

TEST_F(MenuLoop, AltOpensTheMenuOnlyFromTheDefaultProcedureAndKeysChooseAnItem) {
  g_log.swallow_alt = true;
  alt();
  EXPECT_FALSE(os_menu_is_open(win));
  g_log.swallow_alt = false;
  // Alt with another key between is that key's (Alt+Enter): no menu.
  os_send_message(win, WM_SYSKEYDOWN, VK_MENU, 0);
  EXPECT_FALSE(os_menu_is_open(win));
  os_send_message(win, WM_SYSKEYDOWN, VK_RETURN, 0);
  os_send_message(win, WM_SYSKEYUP, VK_MENU, 0);
  EXPECT_FALSE(os_menu_is_open(win));
  alt();
  ASSERT_TRUE(os_menu_is_open(win));
  EXPECT_EQ(std::count(g_log.messages.begin(), g_log.messages.end(), WM_ENTERMENULOOP), 1);
  // View > Zoom > Out: right to View, down opens it, Return opens Zoom, down, Return.
  for (uint32_t vk : {VK_RIGHT, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}) key(vk);
  EXPECT_FALSE(os_menu_is_open(win));
  EXPECT_EQ(std::count(g_log.messages.begin(), g_log.messages.end(), WM_EXITMENULOOP), 1);
  EXPECT_EQ(commands(), (std::vector<uintptr_t>{201}));

  // F10 opens too; the greyed Grid is skipped, Escape backs out level by level.
  os_send_message(win, WM_SYSKEYDOWN, VK_F10, 0);
  for (uint32_t vk : {VK_LEFT, VK_DOWN, VK_UP, VK_ESCAPE}) key(vk);
  EXPECT_TRUE(os_menu_is_open(win));
  key(VK_ESCAPE);
  EXPECT_FALSE(os_menu_is_open(win));
  EXPECT_TRUE(commands().empty());
}

// The window is taller by the bar: the picture keeps its client area whole
// below it; presses on the bar are the menu's, presses on the picture come
// in client coordinates.
TEST_F(MenuLoop, TheBarStandsAboveThePictureAndMousePressesComeInClientCoordinates) {
  OS_SURFACE* p = show(kRows, 0x102030);
  const int bar = os_menu_bar_height(win);
  ASSERT_GT(bar, 0);
  OS_RECT client;
  os_get_client_rect(win, &client);
  int w = 0, h = 0;
  const auto& frame = os_display_test_frame(&w, &h);
  EXPECT_EQ(std::pair(w, h), std::pair(int(client.right), int(client.bottom) + bar));
  int sw = 0, sh = 0;
  SDL_GetWindowSize(os_window_sdl_handle(win), &sw, &sh);
  EXPECT_EQ(std::pair(sw, sh), std::pair(w, h));
  EXPECT_EQ(frame[1 * w + 2], 0xF0F0F0u);          // the bar
  EXPECT_EQ(frame[size_t(bar * w + 2)], 0x102030u);  // the picture's first row, right below it
  int cw = 0, ch = 0;
  os_surface_client_size(p, &cw, &ch);
  EXPECT_EQ(std::pair(cw, ch), std::pair(int(client.right), int(client.bottom)));

  os_script_enable(1);
  auto press = [&](int x, int y) {
    OS_SCRIPT_EVENT e{};
    e.kind = OS_SE_MOUSE_BUTTON;
    e.window = win;
    e.code = 0;
    e.down = 1;
    e.x = x, e.y = y;
    os_script_push(os_script_now(), &e);
    e.down = 0;
    os_script_push(os_script_now(), &e);
    std::vector<OS_MSG> got;
    OS_MSG msg;
    while (os_peek_message(&msg, nullptr, PM_REMOVE)) {
      got.push_back(msg);
      os_dispatch_message(&msg);
    }
    return got;
  };
  // On the picture: client coordinates, the menu shut.
  std::vector<OS_MSG> got = press(30, bar + 40);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, uint32_t(WM_LBUTTONDOWN));
  EXPECT_EQ(got[0].lparam, OS_LPARAM(40 << 16 | 30));
  EXPECT_FALSE(os_menu_is_open(win));
  // On the bar: File opens; then New, the first row of its submenu.
  press(3, 3);
  ASSERT_TRUE(os_menu_is_open(win));
  EXPECT_EQ(frame[1 * w + 2], 0x3466C0u);  // the first bar item lit at once
  got = press(10, bar + 3);
  EXPECT_FALSE(os_menu_is_open(win));
  os_script_enable(0);
  std::vector<uintptr_t> ids;
  for (const OS_MSG& m : got)
    if (m.message == WM_COMMAND) ids.push_back(m.wparam);
  EXPECT_EQ(ids, (std::vector<uintptr_t>{100}));

  // Without the menu the window loses the bar's rows, not its client area.
  OS_MENU* m = os_menu_attached(win);
  os_menu_attach(win, nullptr);
  os_menu_destroy(m);
  OS_RECT after;
  os_get_client_rect(win, &after);
  SDL_GetWindowSize(os_window_sdl_handle(win), &sw, &sh);
  EXPECT_EQ(sh, int(after.bottom));
  os_surface_release(p);
  os_display_test_reset();
}

// Fullscreen: the bar has no rows of its own and shows over the picture only
// while the menu is open.
TEST_F(MenuLoop, InFullscreenTheBarShowsOnlyWhileTheMenuIsOpen) {
  OS_MENU* old = os_menu_attached(win);
  os_menu_attach(win, os_menu_load(kRows));
  os_menu_destroy(old);
  os_display_set_mode(win, 320, 200, 32, 1);
  OS_SURFACE* p = os_surface_create(win, OS_SURFACE_PRIMARY, 0, 0);
  os_surface_fill(p, nullptr, 0x102030);
  OS_RECT client;
  os_get_client_rect(win, &client);
  int w = 0, h = 0;
  const auto& frame = os_display_test_frame(&w, &h);
  EXPECT_EQ(h, int(client.bottom));
  const int middle = w / 2;  // the picture is scaled and centred
  EXPECT_EQ(frame[size_t(middle)], 0x102030u);
  ASSERT_TRUE(os_menu_open(win));
  EXPECT_EQ(frame[2], 0x3466C0u);
  os_menu_close(win);
  EXPECT_EQ(frame[size_t(middle)], 0x102030u);
  os_surface_release(p);
  os_display_test_reset();
}

// However the menu is left, the window hears WM_EXITMENULOOP once: Escape, a
// click outside it, a command, the focus going to another window.
TEST_F(MenuLoop, LeavingTheMenuInAnyWayEndsItsLoop) {
  OS_WINDOW* other = os_create_window("menu-test", "other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr);
  ASSERT_NE(other, nullptr);
  const int bar = os_menu_bar_height(win);
  const struct {
    const char* how;
    std::function<void()> leave;
    std::vector<uintptr_t> commands;
  } ways[] = {
      {"Escape", [&] { key(VK_ESCAPE); }, {}},
      {"a click on the picture", [&] { os_send_message(win, WM_LBUTTONDOWN, 0, OS_LPARAM((bar + 150) << 16 | 200)); }, {}},
      {"a command", [&] { for (uint32_t vk : {VK_DOWN, VK_RETURN}) key(vk); }, {100}},
      {"the focus going", [&] { os_set_foreground_window(other); }, {}},
  };
  for (const auto& way : ways) {
    os_set_foreground_window(win);
    commands();
    g_log.messages.clear();
    os_send_message(win, WM_SYSKEYDOWN, VK_F10, 0);
    ASSERT_TRUE(os_menu_is_open(win)) << way.how;
    way.leave();
    EXPECT_FALSE(os_menu_is_open(win)) << way.how;
    EXPECT_EQ(std::count(g_log.messages.begin(), g_log.messages.end(), WM_EXITMENULOOP), 1) << way.how;
    EXPECT_EQ(commands(), way.commands) << way.how;
  }
  os_destroy_window(other);
}

// The menu's text reads back glyph by glyph in the built-in font: mnemonic
// marks are not drawn, the accelerator stands apart from the item's name.
TEST_F(MenuLoop, TheBarAndAnOpenMenuReadBackInTheBuiltInFont) {
  const OS_MENU_DEF rows[] = {{0, OS_MF_POPUP, 0, "&File"}, {1, 0, 100, "&New"},
                              {1, OS_MF_SEPARATOR, 0, nullptr}, {1, 0, 101, "E&xit\tAlt+X"},
                              {0, OS_MF_POPUP, 0, "&View"},  {1, 0, 200, "&Zoom"},
                              {-1, 0, 0, nullptr}};
  os_test_text::BuiltInFont builtin;
  OS_SURFACE* p = show(rows, 0x102030);
  int w = 0, h = 0;
  const auto& frame = os_display_test_frame(&w, &h);
  ASSERT_GT(w, 0);
  const int bar = os_menu_bar_height(win);
  using os_test_text::read_text;
  EXPECT_EQ(read_text(frame, w, 0, 0, w, bar, 0x000000), (std::vector<std::string>{"FILE VIEW"}));

  // Alt, then Down: File opens with New lit.
  alt();
  key(VK_DOWN);
  EXPECT_EQ(read_text(frame, w, 0, 0, w, bar, 0xFFFFFF), (std::vector<std::string>{"FILE"}));
  EXPECT_EQ(read_text(frame, w, 0, 0, w, bar, 0x000000), (std::vector<std::string>{"VIEW"}));
  EXPECT_EQ(read_text(frame, w, 0, bar, w, h, 0xFFFFFF), (std::vector<std::string>{"NEW"}));
  EXPECT_EQ(read_text(frame, w, 0, bar, w, h, 0x000000), (std::vector<std::string>{"EXIT ALT+X"}));
  os_menu_close(win);
  os_surface_release(p);
  os_display_test_reset();
}


// A menu with every kind of row: accelerators, a separator, a check mark, a
// greyed item and a submenu.
const OS_MENU_DEF kFull[] = {{0, OS_MF_POPUP, 0, "&File"},
                             {1, 0, 100, "&New\tCtrl+N"},
                             {1, OS_MF_SEPARATOR, 0, nullptr},
                             {1, OS_MF_CHECKED, 102, "&Sound"},
                             {1, OS_MF_GRAYED, 103, "&Load game"},
                             {1, OS_MF_POPUP, 0, "&Recent"},
                             {2, 0, 110, "Level &1"},
                             {2, 0, 111, "Level &2"},
                             {1, 0, 101, "E&xit\tAlt+F4"},
                             {0, OS_MF_POPUP, 0, "&View"},
                             {1, 0, 200, "&Zoom"},
                             {0, 0, 300, "&Help"},
                             {-1, 0, 0, nullptr}};

// The top left `w` x `h` of a frame `width` words wide.
std::vector<uint32_t> crop(const std::vector<uint32_t>& frame, int width, int w, int h) {
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y) out.insert(out.end(), &frame[size_t(y * width)], &frame[size_t(y * width + w)]);
  return out;
}

// The frames of the overlay, shut and with File > Recent open, in DejaVu Sans
// and in the built-in font; the OpenGL presenter draws the same pixels.
// Regenerate with JX_GOLDEN_UPDATE=1 ./test.sh.
TEST_F(MenuLoop, GoldenFramesOfTheBarAndAnOpenMenu) {
  if (!jx_test::need(*os_text_font_file() != 0, "DejaVu Sans")) return;
  OS_SURFACE* p = show(kFull, 0x204060);
  int w = 0, h = 0;
  const auto& frame = os_display_test_frame(&w, &h);
  const int cw = 300, ch = 140;
  ASSERT_GE(w, cw);
  ASSERT_GE(h, ch);
  const int bar = os_menu_bar_height(win);
  EXPECT_TRUE(jx_golden::match_rgb("os/menu_bar.tga", crop(frame, w, cw, bar + 4), cw, bar + 4, 3));

  auto open_recent = [&] {
    alt();
    for (uint32_t vk : {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}) key(vk);  // New, Sound, (Load greyed) Recent
  };
  open_recent();
  EXPECT_TRUE(jx_golden::match_rgb("os/menu_open.tga", crop(frame, w, cw, ch), cw, ch, 3));
  {
    os_test_text::BuiltInFont builtin;
    os_menu_redraw(win);
    EXPECT_TRUE(jx_golden::match_rgb("os/menu_open_builtin.tga", crop(frame, w, cw, ch), cw, ch, 0));
  }

  // The same overlay through OpenGL over a frame of the picture's colour
  // (compared with what the software frame wrote, not written itself).
  OS_GL_CONTEXT* ctx = jx_golden::updating() ? nullptr : os_gl_create(win, 32, 16, 0, nullptr);
  if (!jx_golden::updating() && jx_test::need(ctx != nullptr, "an OpenGL context")) {
    glViewport(0, 0, w, h);
    glClearColor(0x20 / 255.0f, 0x40 / 255.0f, 0x60 / 255.0f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    os_menu_draw_gl(win);
    std::vector<uint32_t> gl(size_t(cw) * ch);
    std::vector<uint8_t> rgba(size_t(cw) * ch * 4);
    glReadPixels(0, h - ch, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        const uint8_t* q = &rgba[size_t((ch - 1 - y) * cw + x) * 4];
        gl[size_t(y * cw + x)] = uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
      }
    EXPECT_TRUE(jx_golden::match_rgb("os/menu_open.tga", gl, cw, ch, 3));
    os_gl_destroy(ctx);
  }
  os_menu_close(win);
  os_surface_release(p);
  os_display_test_reset();
}

// Text follows the window's scale: twice the scale, about twice the bar.
TEST_F(MenuLoop, TheBarGrowsWithTheScale) {
  const int one = os_menu_bar_height(win);
  os_text_test_set_scale(2);
  const int two = os_menu_bar_height(win);
  os_text_test_set_scale(0);
  EXPECT_GE(two, 2 * one - 2);
  EXPECT_LE(two, 2 * one + 2);
  EXPECT_EQ(os_menu_bar_height(win), one);
}

}  // namespace
