// Helpers of the menu tests: the modules a menu needs (errors, fonts with
// the tiny test font, menus at a 320 x 240 design), the test menu file in the
// working folder, a fake clock, and a log of the game's callbacks.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_test.h"
#include "platform/font/jx_font.h"
#include "platform/font/jx_font_test_util.h"
#include "platform/menu/jx_menu.h"
#include "tests/jx_test_util.h"

namespace menu_test {

inline uint32_t g_now = 0;
inline uint32_t fake_clock() { return g_now; }

struct Call {
  int32_t value, event;
  const JX_MENU_LINE* line;
  bool operator==(const Call& o) const { return value == o.value && event == o.event && line == o.line; }
};
inline std::vector<Call> g_calls;
inline int action(int32_t value, int32_t event, JX_MENU_LINE* line) {
  g_calls.push_back({value, event, line});
  return 1;
}

// The error, font and menu modules with the tiny font loaded; the io module
// is the caller's (the display rig starts its own).
struct World {
  JX_MODULE_INIT font_init{1};
  JX_MENU_INIT menu_init{1, 320, 240, nullptr};
  JX_FONT font{};

  void start() {
    ASSERT_EQ(jx_font_init(&font_init), 1);
    font_test::write_tiny_font();
    ASSERT_EQ(jx_font_load(&font, "fonts/tiny.fnt", 3), 1);
    ASSERT_EQ(jx_menu_init(&menu_init), 1);
    jx_test::write_file("menus.mnu", jx_test::read_file(jx_test::fixture("menu/menus.mnu")));
    g_now = 1000;
    g_calls.clear();
    jx_menu_set_clock(fake_clock);
    os_msgbox_sink_clear();
  }
  void stop() {
    jx_menu_set_clock(nullptr);
    jx_font_free(&font);
    jx_font_deinit();
  }
};

inline std::vector<std::string> boxes() {
  std::vector<std::string> t;
  for (const auto& b : os_msgbox_sink_log()) t.push_back(b.text);
  os_msgbox_sink_clear();
  return t;
}

inline std::string rect_text(const JX_RECT& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h);
}

// The rectangles of every option of every line, "x,y,w,h" (null lines and
// options as "-").
inline std::vector<std::string> layout_of(const JX_MENU& m) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < m.line_count; ++i) {
    const JX_MENU_LINE* line = m.lines[i];
    if (!line) {
      out.push_back("-");
      continue;
    }
    for (int32_t k = 0; k < line->option_count; ++k)
      out.push_back(line->options[k] ? rect_text(line->options[k]->rect) : "-");
  }
  return out;
}

}  // namespace menu_test
