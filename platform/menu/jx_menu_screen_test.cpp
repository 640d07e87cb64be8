// Menus on a screen: drawn into an 8-bit bitmap, and laid out on the
// display's virtual screen as it changes size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_test.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_test_rig.h"
#include "platform/io/jx_io.h"
#include "platform/list/jx_list.h"
#include "platform/menu/jx_menu.h"
#include "platform/menu/jx_menu_test_util.h"

namespace {

using font_test::Art;
using font_test::art_of;
using font_test::joined;
using menu_test::layout_of;
using menu_test::rect_text;

class MenuDraw : public testing::Test {
 protected:
  void SetUp() override {
    jx_error_init(nullptr);
    jx_io_init(&io_);
    world_.start();
    ASSERT_EQ(jx_menu_load(&menu_, "menus.mnu", "Small", nullptr, menu_test::action, &world_.font, 0), 1);
    cursor_ = font_test::bitmap_of({"7..", "77.", "777", "77.", "7.."});
    jx_bit_bounding_box(&cursor_, nullptr);
  }
  void TearDown() override {
    jx_bit_free(&cursor_);
    jx_menu_free(&menu_);
    world_.stop();
    jx_io_deinit();
  }
  Art draw(int32_t flags) {
    PCX_BITMAP dst = font_test::blank(24, 19);
    jx_menu_draw(&menu_, &world_.font, &dst, &cursor_, 9, flags);
    Art a = art_of(dst);
    jx_bit_free(&dst);
    return a;
  }

  JX_IO_INIT io_{0, nullptr, nullptr};
  menu_test::World world_;
  JX_MENU menu_{};
  PCX_BITMAP cursor_{};
};

// The lines' rectangles: "AB" left at 0,0; "IC" centred at 8,7; "BA" / "AB" right at 16,14; 8 x 5 each.
const Art kTop = {".1..22..................", "1.1.2.2.................", "111.22..................",
                  "1.1.2.2.................", "1.1.22..................", "........................"};

Art with(Art a, const Art& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

TEST_F(MenuDraw, HighlightBoxAndLeftCursorOnTheCurrentLine) {
  EXPECT_EQ(joined(draw(JX_MENU_DRAW_HIGHLIGHT)), joined(Art(19, std::string(24, '.'))));  // not armed
  jx_menu_activate(&menu_, 1);
  const Art want = with(kTop, {".......9999999999.......", "...7...9939999999.......", "...77..9939994499.......",
                               "...777.9939949999.......", "...77..9939949999.......", "...7...9939994499.......",
                               ".......9999999999.......", "........................", "................22...1..",
                               "................2.2.1.1.", "................22..111.", "................2.2.1.1.",
                               "................22..1.1."});
  EXPECT_EQ(joined(draw(JX_MENU_DRAW_HIGHLIGHT | JX_MENU_DRAW_CURSOR_LEFT)), joined(want));
  EXPECT_TRUE(menu_test::boxes().empty());
}

int second_option(JX_MENU_LINE* line) {
  line->current_option = 1;
  return 1;
}

TEST_F(MenuDraw, TheStateCallbackChoosesTheTextAndTheRightCursor) {
  jx_menu_activate(&menu_, 1);
  menu_.state_callback = second_option;
  const Art want = with(kTop, {"........................", ".........3........7.....", ".........3...44...77....",
                               ".........3..4.....777...", ".........3..4.....77....", ".........3...44...7.....",
                               "........................", "........................", ".................1..22..",
                               "................1.1.2.2.", "................111.22..", "................1.1.2.2.",
                               "................1.1.22.."});
  EXPECT_EQ(joined(draw(JX_MENU_DRAW_CURSOR_RIGHT)), joined(want));
  // Translucent mode fills no box: in software the lines look the same.
  EXPECT_EQ(joined(draw(JX_MENU_DRAW_HIGHLIGHT | JX_MENU_DRAW_TRANSLUCENT)),
            joined(with(kTop, {"........................", ".........3..............", ".........3...44.........",
                               ".........3..4...........", ".........3..4...........", ".........3...44.........",
                               "........................", "........................", ".................1..22..",
                               "................1.1.2.2.", "................111.22..", "................1.1.2.2.",
                               "................1.1.22.."})));
  // A line whose chosen option does not exist is left out.
  menu_.state_callback = [](JX_MENU_LINE* line) {
    line->current_option = 9;
    return 1;
  };
  const Art drawn = draw(0);
  EXPECT_EQ(drawn[14], "........................");
}

// Layout on the display's virtual screen (the display test rig: a 320 x 240
// design; the screen resized through the display's hook).
class MenuScreen : public JxDspRig {
 protected:
  void SetUp() override {
    jx_error_init(nullptr);
    jx_dsp_hooks_reset();
    rig_install_doubles();
    rig_setup("JXMENU", "Menu Test", resolutions_, proc, nullptr);
    world_.start();
    ASSERT_EQ(jx_dsp_window_init(&c_), 1);
    inited_ = true;
    ASSERT_EQ(jx_dsp_start(&s_), 1);
    resize(320, 240);
  }
  void TearDown() override {
    jx_menu_free(&menu_);
    world_.stop();
    if (inited_) jx_dsp_deinit();
    if (c_.window) os_destroy_window(c_.window);
    rig_teardown();
  }
  static void resize(int w, int h) {
    ASSERT_TRUE(g_dsp_hooks.screen_resize(w - g_dsp.screen.line_width, h - g_dsp.screen.line_count, 0));
  }
  static OS_LRESULT proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
    return os_def_window_proc(w, m, wp, lp);
  }

  JX_RESOLUTION resolutions_[3] = {{320, 240, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {0, 0, 0}};
  menu_test::World world_;
  JX_MENU menu_{};
};

TEST_F(MenuScreen, RectanglesFollowTheVirtualScreen) {
  const int32_t before = jx_list_count(g_dsp.rects);
  ASSERT_EQ(jx_menu_load(&menu_, "menus.mnu", "Screen", nullptr, nullptr, &world_.font, 0), 1);
  // Lines of (240 - 3 x 10) / 4 = 52 rows, 62 apart; each text as wide as its
  // cells at 52 / 5 times their size: centred, left, right, and full width
  // (left in this layout).
  const std::vector<std::string> at320 = {"98,0,124,52", "0,62,62,52", "237,124,83,52", "0,186,41,52"};
  EXPECT_EQ(layout_of(menu_), at320);
  EXPECT_EQ(rect_text(menu_.rect), "0,0,320,240");
  EXPECT_EQ(jx_list_count(g_dsp.rects), before + 5);

  resize(640, 480);
  const std::vector<std::string> at640 = {"196,0,248,104", "0,124,124,104", "474,248,166,104", "0,372,82,104"};
  EXPECT_EQ(layout_of(menu_), at640);
  EXPECT_EQ(rect_text(menu_.rect), "0,0,640,480");

  // Loaded again at this size, it comes out the same: the layout is in design pixels.
  jx_menu_free(&menu_);
  EXPECT_EQ(jx_list_count(g_dsp.rects), before);
  ASSERT_EQ(jx_menu_load(&menu_, "menus.mnu", "Screen", nullptr, nullptr, &world_.font, 0), 1);
  EXPECT_EQ(layout_of(menu_), at640);

  // Freed, nothing of it is left in the list for a later resize to touch.
  jx_menu_free(&menu_);
  EXPECT_EQ(jx_list_count(g_dsp.rects), before);
  resize(320, 240);
}

}  // namespace
