#include "platform/menu/jx_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/menu/jx_menu_test_util.h"

namespace {

using menu_test::boxes;
using menu_test::Call;
using menu_test::g_calls;
using menu_test::g_now;
using menu_test::layout_of;
using menu_test::rect_text;

// Menus without a display: rectangles stay in design pixels.
class Menu : public testing::Test {
 protected:
  void SetUp() override {
    jx_error_init(nullptr);
    ASSERT_EQ(jx_mem_init(&mem_), 1);
    jx_io_init(&io_);
    world_.start();
  }
  void TearDown() override {
    jx_menu_free(&menu_);
    world_.stop();
    jx_io_deinit();
    jx_dsp_force_hardware_gl(0);
    jx_profile_set(JX_PROFILE_MAIN);
    EXPECT_EQ(jx_mem_deinit(), 1);
  }
  int load(const char* section, int32_t flags = 0) {
    jx_menu_free(&menu_);
    return jx_menu_load(&menu_, "menus.mnu", section, nullptr, menu_test::action, &world_.font, flags);
  }
  int process(uint32_t at, int32_t event) {
    g_now = at;
    return jx_menu_process(&menu_, event);
  }

  JX_MEM_INIT mem_{0, 0};
  JX_IO_INIT io_{0, nullptr, nullptr};
  menu_test::World world_;
  JX_MENU menu_{};
};

TEST_F(Menu, LoadsTheLinesOfASection) {
  ASSERT_EQ(load("Small"), 1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_STREQ(menu_.name, "Small");
  EXPECT_EQ(menu_.line_count, 3);
  EXPECT_EQ(menu_.default_line, 1);
  EXPECT_EQ(menu_.current_line, 1);
  EXPECT_EQ(menu_.delay, 500);
  EXPECT_EQ(menu_.timeout, 10000);
  EXPECT_EQ(menu_.transparency, 30);
  EXPECT_EQ(menu_.escape, 1);
  EXPECT_EQ(menu_.armed, 0);
  const JX_MENU_LINE* l = menu_.lines[2];
  EXPECT_EQ(l->type, 8);
  EXPECT_EQ(l->value, 1002);
  EXPECT_EQ(l->notif, 48);
  EXPECT_EQ(l->font, 0);
  EXPECT_EQ(l->align, 3);
  ASSERT_EQ(l->option_count, 2);
  EXPECT_STREQ(l->options[1]->text, "AB");
  EXPECT_EQ(l->options[1]->length, 2);
  // A static line reads no Value or Notif.
  EXPECT_EQ(menu_.lines[0]->value, 0);
  EXPECT_EQ(menu_.lines[0]->notif, 0);
  // Rectangle 24 x 19, lines of (19 - 2 x 2) / 3 = 5 rows, each text as wide as
  // its cells at the font's height: left, centred, right.
  EXPECT_EQ(rect_text(menu_.rect), "0,0,24,19");
  EXPECT_EQ(layout_of(menu_), (std::vector<std::string>{"0,0,8,5", "8,7,8,5", "16,14,8,5", "16,14,8,5"}));
}

TEST_F(Menu, MissingKeysTakeTheirDefaults) {
  ASSERT_EQ(load("Defaults"), 1);
  EXPECT_EQ(rect_text(menu_.rect), "80,60,160,120");  // 25 %, 25 %, 50 %, 50 % of 320 x 240
  EXPECT_EQ(menu_.timeout, 10000);
  EXPECT_EQ(menu_.delay, 500);
  EXPECT_EQ(menu_.transparency, 50);
  EXPECT_EQ(menu_.space, 10000);
  EXPECT_EQ(menu_.default_line, -1);
  EXPECT_EQ(menu_.escape, 1);
  EXPECT_EQ(menu_.lines[0]->font, 1);
  EXPECT_EQ(menu_.lines[0]->align, 1);
  const auto texts = boxes();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "In module Menu \n\n Invalid menu position\n\nmenus.mnu [Defaults] Position");
  EXPECT_EQ(texts[1], "In module Menu \n\n Line not found\n\nmenus.mnu [Defaults] Font_01");
  EXPECT_EQ(texts[2], "In module Menu \n\n Line not found\n\nmenus.mnu [Defaults] Align_01");

  // Pixels for values of 0 or below, percentages above: 160 % of 320 is 512.
  ASSERT_EQ(load("Far"), 1);
  EXPECT_EQ(rect_text(menu_.rect), "10,20,512,120");
}

TEST_F(Menu, StretchingAndAspectLayouts) {
  // Stretched: the widest text (20 pixels) takes the menu's 200; "AB" (8) gets 80, centred.
  ASSERT_EQ(load("Stretch", JX_MENU_LOAD_STRETCH), 1);
  EXPECT_EQ(layout_of(menu_), (std::vector<std::string>{"20,10,200,20", "80,40,80,20"}));
  // Kept in shape: 80 pixels at 30 / 5 times the height is 480, held to the menu's 160.
  ASSERT_EQ(load("Wide"), 1);
  EXPECT_EQ(layout_of(menu_), (std::vector<std::string>{"10,10,160,30"}));
  // No Space: 10000 between lines leaves no height, error 6.
  boxes();
  ASSERT_EQ(load("NoSpace"), 1);
  EXPECT_EQ(layout_of(menu_), (std::vector<std::string>{"160,0,0,0", "160,10000,0,0", "160,20000,0,0"}));
  const auto texts = boxes();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "In module Menu \n\n Invalid menu size\n\nNoSpace");
}

struct Refused {
  const char* section;
  const char* box;
};

TEST_F(Menu, BadCountsFailTheMenuAndLeaveTheRecordEmpty) {
  const Refused cases[] = {
      {"NoLines", "In module Menu \n\n Invalid menu file format\n\nmenus.mnu [NoLines] NumLines=0"},
      {"ManyLines", "In module Menu \n\n Invalid menu file format\n\nmenus.mnu [ManyLines] NumLines=256"},
      {"NoCount", "In module Menu \n\n Line not found\n\nmenus.mnu [NoCount] NumLines"},
      {"Nowhere", nullptr},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.section);
    boxes();
    EXPECT_EQ(load(c.section), 0);
    EXPECT_EQ(menu_.name, nullptr);
    EXPECT_EQ(menu_.lines, nullptr);
    if (c.box) {
      const auto texts = boxes();
      ASSERT_FALSE(texts.empty());
      EXPECT_EQ(texts.back(), c.box);
    }
    // The kept-open mode was left.
    EXPECT_EQ(jx_io_ini_set_mode("menus.mnu", JX_INI_KEEP_OPEN), 1);
    EXPECT_EQ(jx_io_ini_set_mode("menus.mnu", JX_INI_KEEP_CLOSE), 1);
  }
  EXPECT_EQ(jx_menu_load(&menu_, "none.mnu", "Small", nullptr, nullptr, &world_.font, 0), 0);
  EXPECT_EQ(boxes().back(), "In module Menu \n\n Couldn't find the menu file\n\nnone.mnu");
  EXPECT_EQ(jx_menu_load(nullptr, "menus.mnu", "Small", nullptr, nullptr, &world_.font, 0), 0);
  EXPECT_EQ(boxes().back(), "In module Menu \n\n Invalid menu pointer\n\n");
}

TEST_F(Menu, LinesWithBadOptionCountsFailAloneAndMissingTextsStayEmpty) {
  ASSERT_EQ(load("Options"), 1);
  EXPECT_EQ(menu_.lines[0], nullptr);
  EXPECT_EQ(menu_.lines[1], nullptr);
  const JX_MENU_LINE* l = menu_.lines[2];
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(l->option_count, 3);
  EXPECT_STREQ(l->options[0]->text, "A");
  EXPECT_EQ(l->options[1], nullptr);
  EXPECT_EQ(l->options[2], nullptr);
  const auto texts = boxes();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "In module Menu \n\n Invalid menu file format\n\nmenus.mnu [Options] NumOptions_01=0");
  EXPECT_EQ(texts[1], "In module Menu \n\n Invalid menu file format\n\nmenus.mnu [Options] NumOptions_02=256");
  // Line 3 has no Notif_03 (its Value stays) and no Line_03_02; Line_03_03 is empty.
  EXPECT_EQ(texts[2], "In module Menu \n\n Invalid menu file format\n\nmenus.mnu [Options] Notif_03=");
  EXPECT_EQ(texts[3], "In module Menu \n\n Line not found\n\nmenus.mnu [Options] Line_03_02");
  EXPECT_EQ(l->value, 1003);
  EXPECT_EQ(l->notif, 0);
}

TEST_F(Menu, OptionCountsPastWhatTheFileCouldHoldEndQuickly) {
  // 255 lines of 255 options each, and no text at all: the texts a file of
  // this size could hold are looked for, the rest are missing at once.
  std::vector<std::string> lines = {"[Huge]", "NumLines=255", "Space=0"};
  for (int n = 1; n <= 255; ++n) {
    char line[64];
    snprintf(line, sizeof line, "Type_%02d=8", n);
    lines.push_back(line);
    snprintf(line, sizeof line, "NumOptions_%02d=255", n);
    lines.push_back(line);
  }
  jx_test::write_file("huge.mnu", font_test::crlf(lines));
  world_.menu_init.verbose = 0;
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(jx_menu_load(&menu_, "huge.mnu", "Huge", nullptr, nullptr, &world_.font, 0), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  ASSERT_NE(menu_.lines[254], nullptr);
  EXPECT_EQ(menu_.lines[254]->option_count, 255);
}

TEST_F(Menu, ADefaultLineThatFailedIsNoCurrentLine) {
  ASSERT_EQ(load("BadDefault"), 1);
  const auto texts = boxes();
  ASSERT_EQ(texts.size(), 3u);  // with the Position and Space it lacks
  EXPECT_EQ(texts[1], "In module Menu \n\n Invalid menu file format\n\nmenus.mnu [BadDefault] Type_01=3");
  EXPECT_EQ(menu_.lines[0], nullptr);
  EXPECT_EQ(menu_.default_line, 0);
  EXPECT_EQ(menu_.current_line, -1);
  // Activation takes the last item; up and down never stop on the null line.
  jx_menu_activate(&menu_, 1);
  EXPECT_EQ(menu_.current_line, 2);
  EXPECT_EQ(process(1000, JX_MENU_EVENT_DOWN), 1);
  EXPECT_EQ(menu_.current_line, 1);
  EXPECT_EQ(process(1000, JX_MENU_EVENT_UP), 1);
  EXPECT_EQ(menu_.current_line, 2);
  EXPECT_EQ(process(1000, JX_MENU_EVENT_SELECT), 1);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0], (Call{1003, JX_MENU_EVENT_SELECT, menu_.lines[2]}));
  // A current line outside the menu reports nothing and is not read.
  menu_.current_line = 7;
  EXPECT_EQ(process(1000, JX_MENU_EVENT_SELECT), 1);
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Menu, LinesForOneRendererOnly) {
  ASSERT_EQ(load("Hidden"), 1);
  jx_menu_activate(&menu_, 1);
  // Activation ignores the renderer flags: the last item is line 3 (only without hardware OpenGL).
  EXPECT_EQ(menu_.current_line, 2);
  EXPECT_EQ(process(1000, JX_MENU_EVENT_DOWN), 1);
  EXPECT_EQ(menu_.current_line, 3);  // the variable line is selectable
  EXPECT_EQ(process(1000, JX_MENU_EVENT_DOWN), 1);
  EXPECT_EQ(menu_.current_line, 2);  // line 1 exists only under hardware OpenGL
  jx_dsp_force_hardware_gl(1);
  EXPECT_EQ(process(1000, JX_MENU_EVENT_DOWN), 1);
  EXPECT_EQ(menu_.current_line, 3);
  EXPECT_EQ(process(1000, JX_MENU_EVENT_DOWN), 1);
  EXPECT_EQ(menu_.current_line, 0);
  EXPECT_EQ(process(1000, JX_MENU_EVENT_DOWN), 1);
  EXPECT_EQ(menu_.current_line, 3);  // line 3 hides under hardware OpenGL
  jx_dsp_force_hardware_gl(0);

  // The fourth game's build knows no variable lines.
  jx_profile_set(JX_PROFILE_VK);
  boxes();
  ASSERT_EQ(load("Hidden"), 1);
  EXPECT_EQ(menu_.lines[3], nullptr);
  EXPECT_EQ(boxes().back(), "In module Menu \n\n Invalid menu file format\n\nmenus.mnu [Hidden] Type_04=128");
}

TEST_F(Menu, AScriptedSessionOnTheFakeClock) {
  ASSERT_EQ(load("Small"), 1);
  EXPECT_EQ(jx_menu_process(&menu_, JX_MENU_EVENT_SELECT), 0);  // not armed yet
  EXPECT_EQ(jx_menu_activate(&menu_, 1), 1000u);
  EXPECT_EQ(menu_.current_line, 1);  // the default line
  JX_MENU_LINE* const play = menu_.lines[1];
  JX_MENU_LINE* const level = menu_.lines[2];
  struct Step {
    uint32_t at;
    int32_t event;
    int result;
    int32_t current;
    int32_t armed;
  };
  const Step steps[] = {
      {1100, JX_MENU_EVENT_UP, 0, 1, 1},       // within the 500 ms delay: ignored
      {1499, JX_MENU_EVENT_TICK, 0, 1, 1},     // ticks wait for the delay too
      {1500, JX_MENU_EVENT_UP, 1, 2, 1},       // up past the static line wraps to the last
      {2000, JX_MENU_EVENT_UP, 1, 1, 1},
      {2500, JX_MENU_EVENT_DOWN, 1, 2, 1},
      {3000, JX_MENU_EVENT_DOWN, 1, 1, 1},     // down wraps past the static line
      {3500, JX_MENU_EVENT_SELECT, 1, 1, 1},   // reports 1001
      {4000, JX_MENU_EVENT_DOWN, 1, 2, 1},
      {4500, JX_MENU_EVENT_RIGHT, 1, 2, 1},    // reports 1002
      {5000, JX_MENU_EVENT_LEFT, 1, 2, 1},     // reports 1002
      {5500, JX_MENU_EVENT_SELECT, 1, 2, 1},   // Notif 48 has no select: handled, nothing reported
      {6000, JX_MENU_EVENT_ESCAPE, 1, 2, 0},   // Escape 1 closes
      {6500, JX_MENU_EVENT_SELECT, 0, 2, 0},   // a closed menu takes only escape
      {7000, JX_MENU_EVENT_TICK, 0, 2, 0},
      {7500, JX_MENU_EVENT_ESCAPE, 1, 2, 1},   // and reopens
      {17499, JX_MENU_EVENT_TICK, 0, 2, 1},
      {17500, JX_MENU_EVENT_TICK, 1, 2, 0},    // 10 s without input: the Escape action
      {18000, 99, 0, 2, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "at " << s.at << " event " << s.event);
    EXPECT_EQ(process(s.at, s.event), s.result);
    EXPECT_EQ(menu_.current_line, s.current);
    EXPECT_EQ(menu_.armed, s.armed);
  }
  EXPECT_EQ(g_calls, (std::vector<Call>{{1001, JX_MENU_EVENT_SELECT, play},
                                        {1002, JX_MENU_EVENT_RIGHT, level},
                                        {1002, JX_MENU_EVENT_LEFT, level}}));

  // Across the wrap of the tick counter: the delay and the timeout still hold.
  g_now = 0xFFFFFF00u;
  jx_menu_activate(&menu_, 1);
  EXPECT_EQ(process(0xFFFFFF00u + 400, JX_MENU_EVENT_DOWN), 0);
  EXPECT_EQ(process(0x00000100u, JX_MENU_EVENT_DOWN), 1);  // 512 ms later
  EXPECT_EQ(process(0x00000100u + 9999, JX_MENU_EVENT_TICK), 0);
  EXPECT_EQ(process(0x00000100u + 10000, JX_MENU_EVENT_TICK), 1);
  EXPECT_EQ(menu_.armed, 0);
}

TEST_F(Menu, EscapeValuesFromOneThousandReachTheGame) {
  ASSERT_EQ(load("Screen"), 1);
  jx_menu_activate(&menu_, 1);
  EXPECT_EQ(menu_.current_line, 3);  // no Default: the last item
  EXPECT_EQ(process(2000, JX_MENU_EVENT_ESCAPE), 1);
  EXPECT_EQ(process(2500, JX_MENU_EVENT_SELECT), 1);  // line 4 reports 1: closes
  EXPECT_EQ(menu_.armed, 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{1000, JX_MENU_EVENT_ESCAPE, menu_.lines[3]}}));
}

int set_variable(JX_MENU_LINE* line) {
  static const char* const texts[] = {"CC", "CCCCC"};
  static int n = 0;
  if (line->type == JX_MENU_VARIABLE) jx_menu_set_text(line, texts[n++ % 2]);
  return 1;
}

TEST_F(Menu, VariableTextsAreSetWithinTheirLength) {
  ASSERT_EQ(load("Hidden"), 1);
  JX_MENU_LINE* v = menu_.lines[3];
  EXPECT_EQ(jx_menu_set_text(v, "CC"), 1);
  EXPECT_STREQ(jx_menu_line_text(v), "CC");
  boxes();
  EXPECT_EQ(jx_menu_set_text(v, "CCCCCC"), 0);
  EXPECT_STREQ(jx_menu_line_text(v), "CCCC");
  EXPECT_EQ(boxes()[0], "In module Menu \n\n Variable line is too long\n\nCCCCCC");
  // Through the state callback while drawing.
  menu_.state_callback = set_variable;
  jx_menu_activate(&menu_, 1);
  PCX_BITMAP dst = font_test::blank(320, 240);
  jx_menu_draw(&menu_, &world_.font, &dst, nullptr, 0, 0);
  EXPECT_STREQ(jx_menu_line_text(v), "CC");
  jx_menu_draw(&menu_, &world_.font, &dst, nullptr, 0, 0);
  EXPECT_STREQ(jx_menu_line_text(v), "CCCC");
  jx_bit_free(&dst);
  // Options outside the line read as none.
  v->current_option = 3;
  EXPECT_EQ(jx_menu_line_text(v), nullptr);
  EXPECT_EQ(jx_menu_set_text(v, "C"), 0);
  v->current_option = -1;
  EXPECT_EQ(jx_menu_line_text(v), nullptr);
}

TEST_F(Menu, TextsAreShownAsTheyStandNeverAsFormats) {
  ASSERT_EQ(load("Percent"), 1);
  // "%s%s%n%%" shows as 7 characters ("%%" as "%"): 28 pixels at the font's height.
  EXPECT_EQ(layout_of(menu_), (std::vector<std::string>{"10,20,56,10"}));
  jx_menu_activate(&menu_, 1);
  PCX_BITMAP dst = font_test::blank(80, 40);
  jx_menu_draw(&menu_, &world_.font, &dst, nullptr, 0, JX_MENU_DRAW_HIGHLIGHT);
  jx_bit_free(&dst);
}

TEST_F(Menu, FreeGivesEverythingBack) {
  // Names given to blocks stay with the memory manager.
  world_.menu_init.verbose = 0;
  world_.font_init.verbose = 0;
  const char* const sections[] = {"Small", "Options", "BadDefault", "Hidden"};
  // A first round grows the font module's decode buffer, which stays.
  for (const char* s : sections) ASSERT_EQ(load(s), 1) << s;
  jx_menu_free(&menu_);
  const int32_t before = jx_mem_get_used();
  for (const char* s : sections) {
    ASSERT_EQ(load(s), 1) << s;
    jx_menu_free(&menu_);
    EXPECT_EQ(jx_mem_get_used(), before) << s;
  }
  EXPECT_EQ(jx_menu_free_line(nullptr), 0);
  jx_menu_free(nullptr);
}

}  // namespace
