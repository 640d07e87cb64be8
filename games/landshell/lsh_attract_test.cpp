// The attract sequence on a clock of the test's own, with hooks that write
// down what the game is asked to do: the list plays in order and loops,
// music and pictures alone while the menu is shown, missing files pass at
// once, a demo ends when its steps run out, activation restarts the music
// and a demo, a wrapped clock never stalls the list; bad lists.
#include "games/landshell/lsh_attract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "games/landshell/lsh_test_util.h"
#include "platform/bit/jx_bit.h"
#include "tools/mkdata/mk_flic.h"
#include "tools/mkdata/mk_tileworld.h"

namespace {

uint32_t g_now = 0;
bool g_menu = false;
bool g_movie = false;
std::vector<std::string> g_calls;
PCX_BITMAP g_screen{};
int g_movie_frames = 0;

landshell::AttractHooks hooks() {
  landshell::AttractHooks h{};
  h.now = [] { return g_now; };
  h.menu_shown = [] { return g_menu; };
  h.loading_screen = [] { g_calls.push_back("loading"); };
  h.music_load = [](const char* f) { g_calls.push_back(std::string("music ") + f); };
  h.music_stop = [] { g_calls.push_back("music stop"); };
  h.demo_start = [](const char* f, bool credits) {
    g_calls.push_back(std::string("demo ") + f + (credits ? " credits" : ""));
  };
  h.demo_end = [] { g_calls.push_back("demo end"); };
  h.draw_movie = [](const uint8_t*, int32_t, int32_t) { ++g_movie_frames; };
  h.screen = [] { return &g_screen; };
  h.movie_playing = &g_movie;
  return h;
}

std::string list_text(const std::vector<std::tuple<std::string, int, int>>& items) {
  std::string s = "[Demos]\r\nNumDemos=" + std::to_string(items.size()) + "\r\n";
  int n = 0;
  for (const auto& [file, type, time] : items) {
    char two[16];
    snprintf(two, sizeof two, "%02d", ++n % 100);
    s += std::string("Demo_") + two + "=" + file + "\r\nType_" + two + "=" + std::to_string(type) + "\r\nTime_" +
         two + "=" + std::to_string(time) + "\r\n";
  }
  return s;
}

class Attract : public lsh_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    g_now = 1000;
    g_menu = g_movie = false;
    g_calls.clear();
    g_movie_frames = 0;
    const JX_RECT r = {0, 0, 320, 240};
    ASSERT_EQ(jx_bit_alloc(&g_screen, &r, 8), 1);
    mk::write_file("PIC.PCX", mk::pcx_bytes(mk::picture_fn(320, 240, [](int x, int y) { return uint8_t(x ^ y); })));
    mk::write_file("MOVIE.FLC", mk::flic_sample(true, 32, 24, 5));
  }
  void TearDown() override {
    landshell::demo_list_free(list_);
    jx_bit_free(&g_screen);
    ShellTest::TearDown();
  }
  void load(const std::vector<std::tuple<std::string, int, int>>& items) {
    jx_test::write_file("DEMOS.INI", list_text(items));
    list_ = landshell::demo_list_load("DEMOS.INI", "Demos", hooks());
    ASSERT_NE(list_, nullptr);
  }
  // Updates every `step` ms until `until`; the calls made on the way.
  std::vector<std::string> run_to(uint32_t until, uint32_t step = 10) {
    g_calls.clear();
    for (; g_now < until; g_now += step) landshell::demo_list_update(list_);
    return g_calls;
  }
  landshell::DemoList* list_ = nullptr;
};

TEST_F(Attract, TheListPlaysInOrderAndLoops) {
  load({{"SONG.S3M", 1, 0}, {"PIC.PCX", 2, 500}, {"D1.DAT", 4, 300}, {"D2.DAT", 4, 9999998}});
  landshell::demo_list_update(list_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"music stop", "music SONG.S3M"}));
  EXPECT_EQ(run_to(1020), (std::vector<std::string>{"loading"}));  // the picture after 1 ms
  EXPECT_TRUE(list_->picture_loaded);
  EXPECT_NE(g_screen.pixels[5 * 320 + 7], 0);  // drawn on the screen
  EXPECT_EQ(run_to(1600), (std::vector<std::string>{"loading", "demo D1.DAT"}));
  EXPECT_FALSE(list_->picture_loaded);
  EXPECT_EQ(run_to(1920), (std::vector<std::string>{"demo end", "loading", "demo D2.DAT credits"}));
  // The credits demo holds until its steps run out; then the list starts again
  // (the same music is not started again).
  EXPECT_TRUE(run_to(200000, 1000).empty());
  landshell::demo_list_end_item(list_);
  g_calls.clear();
  landshell::demo_list_update(list_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"demo end"}));
  EXPECT_EQ(list_->current, 0);
  EXPECT_EQ(run_to(g_now + 20), (std::vector<std::string>{"loading"}));
  EXPECT_EQ(list_->current, 1);
}

TEST_F(Attract, UnderTheMenuOnlyMusicAndPicturesPlay) {
  load({{"D1.DAT", 4, 100}, {"SONG.S3M", 1, 0}, {"D2.DAT", 4, 100}, {"PIC.PCX", 2, 100}});
  g_menu = true;
  const std::vector<std::string> calls = run_to(1500);
  for (const std::string& c : calls) EXPECT_EQ(c.find("demo"), std::string::npos) << c;
  EXPECT_GE(std::count(calls.begin(), calls.end(), "loading"), 3);  // the picture, again and again
  // A list of demos alone under the menu starts nothing.
  landshell::demo_list_free(list_);
  load({{"D1.DAT", 4, 100}, {"D2.DAT", 4, 100}});
  EXPECT_TRUE(run_to(2500).empty());
  g_menu = false;
  EXPECT_EQ(run_to(2510), (std::vector<std::string>{"loading", "demo D1.DAT"}));
}

TEST_F(Attract, AMissingPictureOrMoviePassesAtOnce) {
  load({{"NONE.PCX", 2, 5000}, {"NONE.FLC", 3, 5000}, {"D1.DAT", 4, 100}});
  landshell::demo_list_update(list_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"loading", "loading", "loading", "demo D1.DAT"}));
  EXPECT_FALSE(g_movie);
}

TEST_F(Attract, TheMovieRunsNoTicksThenFadesAndTheNextItemFollows) {
  load({{"MOVIE.FLC", 3, 60000}, {"D1.DAT", 4, 100}});
  landshell::demo_list_update(list_);
  EXPECT_TRUE(g_movie);
  g_calls.clear();
  // Frames at 20 ms (flic_sample's speed), then the fade, then the next item.
  std::vector<std::string> calls;
  for (int i = 0; i < 400 && calls.empty(); ++i) {
    g_now += 10;
    jx_flic_set_clock([] { return g_now; });
    landshell::demo_list_update(list_);
    calls = g_calls;
    g_calls.erase(g_calls.begin(), g_calls.end());
  }
  jx_flic_set_clock(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"loading", "demo D1.DAT"}));
  EXPECT_FALSE(g_movie);
  EXPECT_GT(g_movie_frames, 5 + 236 / 10);  // the frames and the fade's steps
  EXPECT_LT(g_now, 1000u + 60000u);
}

TEST_F(Attract, ActivationRestartsTheMusicAndTheDemo) {
  load({{"SONG.S3M", 1, 0}, {"D1.DAT", 4, 1000}});
  run_to(1100);
  g_calls.clear();
  landshell::demo_list_activate(list_, false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"music stop", "demo end"}));
  EXPECT_FALSE(landshell::demo_list_active(list_));
  g_calls.clear();
  landshell::demo_list_update(list_);  // inactive: nothing
  EXPECT_TRUE(g_calls.empty());
  landshell::demo_list_activate(list_, true);
  // The music from its start; the list then moves on from the ended demo to
  // the music item, which keeps the same tune playing.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"music stop", "music SONG.S3M"}));
  EXPECT_EQ(list_->current, 0);
}

TEST_F(Attract, ADemoUnderWayStartsAgainOnActivation) {
  load({{"D1.DAT", 4, 1000}});
  landshell::demo_list_update(list_);
  g_calls.clear();
  landshell::demo_list_activate(list_, true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"loading", "demo D1.DAT"}));
}

TEST_F(Attract, AWrappedClockNeverStallsTheList) {
  g_now = 0xFFFFFF00u;
  load({{"D1.DAT", 4, 0x200}, {"D2.DAT", 4, 100}});
  landshell::demo_list_update(list_);
  EXPECT_EQ(run_to(0xFFFFFFF0u), std::vector<std::string>{});
  g_now = 0x150;  // past the wrap, 0x250 ms after the start
  g_calls.clear();
  landshell::demo_list_update(list_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"demo end", "loading", "demo D2.DAT"}));
}

TEST_F(Attract, APictureUnder320WideDrawsWhatItHas) {
  mk::write_file("SMALL.PCX", mk::pcx_bytes(mk::picture_fn(100, 50, [](int, int) { return uint8_t(9); })));
  load({{"SMALL.PCX", 2, 1000}});
  landshell::demo_list_update(list_);
  ASSERT_TRUE(list_->picture_loaded);
  EXPECT_EQ(list_->left_have.w, 100);
  EXPECT_EQ(list_->left_have.h, 50);
  EXPECT_EQ(list_->right_have.w, 0);
  EXPECT_EQ(g_screen.pixels[0], 9);
}

struct BadList {
  const char* name;
  std::string text;
  bool has_list;
  std::vector<std::string> boxes;
};

TEST_F(Attract, BadListsAsOneTable) {
  const BadList rows[] = {
      {"no NumDemos", "[Demos]\r\nDemo_01=A\r\n", false, {}},
      {"NumDemos -1", "[Demos]\r\nNumDemos=-1\r\n", false, {}},
      {"NumDemos 1000", "[Demos]\r\nNumDemos=1000\r\n", false, {}},
      {"a missing Demo key", "[Demos]\r\nNumDemos=2\r\nDemo_02=D.DAT\r\nType_02=4\r\n", true,
       {"Sorry, I can't find key Demo_01 in DEMOS.INI"}},
      {"a type past 4", "[Demos]\r\nNumDemos=1\r\nDemo_01=D.DAT\r\nType_01=5\r\n", true, {"Invalid demo type"}},
      {"a negative time", "[Demos]\r\nNumDemos=1\r\nDemo_01=D.DAT\r\nType_01=4\r\nTime_01=-5\r\n", true, {}},
  };
  for (const BadList& row : rows) {
    SCOPED_TRACE(row.name);
    boxes();
    jx_test::write_file("DEMOS.INI", row.text);
    landshell::DemoList* l = landshell::demo_list_load("DEMOS.INI", "Demos", hooks());
    EXPECT_EQ(l != nullptr, row.has_list);
    std::vector<std::string> seen;
    for (const std::string& b : boxes()) seen.push_back(b.substr(b.find(": ") == std::string::npos ? 0 : b.find(": ") + 2));
    EXPECT_EQ(seen, row.boxes);
    if (l) {
      for (int32_t i = 0; i < l->count; ++i) EXPECT_GE(l->items[i].time, 0);
      // An empty item passes at once.
      g_calls.clear();
      landshell::demo_list_update(l);
    }
    landshell::demo_list_free(l);
  }
  EXPECT_EQ(landshell::demo_list_load("NONE.INI", "Demos", hooks()), nullptr);
  EXPECT_EQ(landshell::demo_list_load(nullptr, "Demos", hooks()), nullptr);
}

}  // namespace
