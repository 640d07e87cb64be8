// Messages: the file's records (rectangles, flags, formats), what a message
// shows with its value, what is drawn while a menu is up; the credits' timing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "games/landshell/lsh_shell.h"
#include "games/landshell/lsh_test_util.h"
#include "platform/bit/jx_bit.h"
#include "platform/menu/jx_menu_test_util.h"

namespace {

using landshell::MessageValue;

class Messages : public lsh_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    world_.start();
    // Memory counts from here: the modules' registrations stay till the error module goes.
    jx_font_free(&world_.font);
    jx_font_deinit();
    rebase();
    ASSERT_EQ(jx_font_load(&world_.font, "fonts/tiny.fnt", 3), 1);
    const JX_RECT r = {0, 0, 320, 240};
    ASSERT_EQ(jx_bit_alloc(&screen_, &r, 8), 1);
  }
  void TearDown() override {
    landshell::messages_free(list_);
    jx_bit_free(&screen_);
    world_.stop();
    ShellTest::TearDown();
  }
  void load(const std::string& text) {
    jx_test::write_file("msg.eng", text);
    list_ = landshell::messages_load("msg.eng");
  }
  // Pixels of the screen that are not 0.
  int drawn() const {
    int n = 0;
    for (int i = 0; i < screen_.line_width * screen_.line_count; ++i) n += screen_.pixels[i] != 0;
    return n;
  }
  static std::string shown(const landshell::Message& m, MessageValue v) {
    char out[256];
    landshell::message_text(m, v, out, sizeof out);
    return out;
  }

  menu_test::World world_;
  PCX_BITMAP screen_{};
  landshell::MessageList* list_ = nullptr;
};

// NumMessages and a Message_nn key for each but `missing`.
std::string file_of(int count, const std::string& sections, int missing = 0) {
  std::string s = "[Messages]\r\nNumMessages=" + std::to_string(count) + "\r\n";
  for (int n = 1; n <= count; ++n)
    if (n != missing) s += "Message_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "=M" + std::to_string(n) + "\r\n";
  return s + sections;
}

TEST_F(Messages, RecordsFromTheFile) {
  load(file_of(4, "[M1]\r\nText=AB\r\nRect=50,-20,25,10\r\nFont=0\r\nTransparency=40\r\n"
                  "[M2]\r\nText=BA\r\nFormat= \r\n"
                  "[M3]\r\nText=IC\r\nRect=1,2,3\r\nFont=1\r\n", 4));
  ASSERT_NE(list_, nullptr);
  ASSERT_EQ(list_->count, 4);
  const landshell::Message& m1 = *list_->entries[0];
  EXPECT_EQ(m1.rect.x, 160);
  EXPECT_EQ(m1.rect.y, 20);
  EXPECT_EQ(m1.rect.w, 80);
  EXPECT_EQ(m1.rect.h, 24);
  EXPECT_EQ(m1.flags, 4 + 256);
  EXPECT_EQ(m1.translucency, 40);
  // A single blank is no format; a Rect that is not four numbers is the default.
  EXPECT_EQ(list_->entries[1]->format, nullptr);
  EXPECT_EQ(list_->entries[1]->flags, 12);
  const JX_RECT r3 = list_->entries[2]->rect;
  EXPECT_EQ(std::vector<int>({r3.x, r3.y, r3.w, r3.h}), std::vector<int>({10, 50, 300, 40}));
  // Message 4's key is missing: no entry, and a box says so.
  EXPECT_EQ(list_->entries[3], nullptr);
  EXPECT_EQ(boxes(), std::vector<std::string>({"Sorry, I can't find Message Message_04 in msg.eng"}));
  // Clamped to 16 bits.
  EXPECT_EQ(landshell::message_rect_value(-100000, 320), INT16_MAX);
  EXPECT_EQ(landshell::message_rect_value(2000000, 320), INT16_MAX);
}

TEST_F(Messages, CountsOutsideTheRangeGiveNoList) {
  for (const char* text : {"[Messages]\r\nNumMessages=1000\r\n", "[Messages]\r\nNumMessages=-1\r\n", "[Messages]\r\n"}) {
    jx_test::write_file("bad.eng", text);
    EXPECT_EQ(landshell::messages_load("bad.eng"), nullptr) << text;
  }
  EXPECT_EQ(landshell::messages_load(""), nullptr);
  EXPECT_EQ(landshell::messages_load("missing.eng"), nullptr);
}

TEST_F(Messages, FormatsAreUsedOnlyWhenTheyFitTheValue) {
  struct Case {
    const char* format;
    MessageValue value;
    const char* shown;
  } cases[] = {
      {"Level %d", {MessageValue::INTEGER, 3, nullptr}, "Level 3"},
      {"%s, the level", {MessageValue::TEXT, 0, "Hills"}, "Hills, the level"},
      {"%s%s", {MessageValue::TEXT, 0, "Hills"}, "TEXT"},
      {"%d keys", {MessageValue::TEXT, 0, "Hills"}, "TEXT"},
      {"%n%d", {MessageValue::INTEGER, 3, nullptr}, "TEXT"},
      {"Level %d", {}, "TEXT"},  // a message without a value keeps its text
      {"100%%", {MessageValue::INTEGER, 3, nullptr}, "100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    char text[] = "TEXT";
    char format[32];
    snprintf(format, sizeof format, "%s", c.format);
    const landshell::Message m{text, format, {}, 12, 0};
    EXPECT_EQ(shown(m, c.value), c.shown);
  }
  // Without a text nothing shows.
  const landshell::Message none{nullptr, nullptr, {}, 12, 0};
  EXPECT_EQ(shown(none, {}), "");
}

bool g_menu = false;
bool menu_up() { return g_menu; }

TEST_F(Messages, WithAMenuShownOnlyMessageOneIsDrawn) {
  load(file_of(2, "[M1]\r\nText=AB\r\nRect=0,0,-40,-10\r\n[M2]\r\nText=AB%s%n\r\nRect=0,-20,-40,-10\r\n"));
  ASSERT_NE(list_, nullptr);
  const landshell::MessageContext context{&world_.font, &screen_, menu_up, nullptr};
  g_menu = true;
  landshell::message_draw(list_, 2, context);
  EXPECT_EQ(drawn(), 0);
  landshell::message_draw(list_, 1, context);
  const int one = drawn();
  EXPECT_GT(one, 0);
  // Past the count, or below 1: nothing.
  landshell::message_draw(list_, 3, context);
  landshell::message_draw(list_, 0, context);
  EXPECT_EQ(drawn(), one);
  g_menu = false;
  // A text from data is drawn as it stands, never as a format.
  landshell::message_draw(list_, 2, context);
  EXPECT_GT(drawn(), one);
}

TEST_F(Messages, CreditsComeAfterTenSecondsThenEveryFive) {
  landshell::Credits& c = landshell::credits();
  landshell::credits_reset();
  int first = -1, second = -1;
  for (int tick = 1; tick <= 1600; ++tick) {
    landshell::credits_update();
    if (c.current == 0 && first < 0) first = tick;
    if (c.current == 1 && second < 0) second = tick;
  }
  EXPECT_EQ(first, 1000);
  EXPECT_EQ(second, 1500);
  // Drawn only while a credit of the list is current.
  jx_test::write_file("levels.txt", "CREDITS ab#@ba\r\n");
  landshell::init_levels_information(landshell::main_levels_format(), "levels.txt");
  landshell::credits_reset();
  landshell::credits_draw(&world_.font, &screen_);
  EXPECT_EQ(drawn(), 0);
  for (int i = 0; i < 1000; ++i) landshell::credits_update();
  landshell::credits_draw(&world_.font, &screen_);
  EXPECT_GT(drawn(), 0);
  for (int i = 0; i < 500; ++i) landshell::credits_update();
  memset(screen_.pixels, 0, size_t(screen_.line_width) * size_t(screen_.line_count));
  landshell::credits_draw(&world_.font, &screen_);
  EXPECT_EQ(drawn(), 0);
  landshell::free_levels_information();
  const JX_RECT r = landshell::scale_rect_to_screen(JX_RECT{10, 14, 80, 6}, screen_);
  EXPECT_EQ(std::vector<int>({r.x, r.y, r.w, r.h}), std::vector<int>({32, 33, 256, 14}));
}

}  // namespace
