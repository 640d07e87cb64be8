// The whole program in-process on copies of its sample set, steered only by
// keys: left alone it plays its attract sequence (music, the picture, the
// movie, the recorded demos with the credits); level 1 played with
// recording on writes demo1.dat, which replays as the attract demo with the
// recording's state hashes, key step by key step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "games/landshell/lsh_test_util.h"
#include "games/vornkel2/vornkel2.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "games/vornkel2/vornkel2_run_test_util.h"
#include "os/os_sys.h"
#include "platform/dsp/jx_dsp_splash.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;
using vornkel2::state;

void (*g_tick)() = nullptr;
void (*g_after)() = nullptr;
void (*g_init)(int32_t, int32_t) = nullptr;
std::function<void()> g_before_tick, g_after_tick, g_after_pass;

void wrapped_tick() {
  if (g_before_tick) g_before_tick();
  g_tick();
  if (g_after_tick) g_after_tick();
}
void wrapped_after() {
  g_after();
  if (g_after_pass) g_after_pass();
}
bool g_record = false;
void wrapped_init(int32_t c, int32_t r) {
  g_init(c, r);
  // Recording on in memory after start-up (the settings always read it as 0).
  if (g_record) state().preferences.demo_save_activated = 1;
}

h::Result run(const std::string& folder, const h::Script& script, const std::function<void()>& edit = nullptr) {
  return v2_run::run(
      folder, script,
      [](jxframe::Hooks& hooks) {
        g_tick = hooks.tick;
        g_after = hooks.after_frame;
        g_init = hooks.init;
        hooks.tick = wrapped_tick;
        hooks.after_frame = wrapped_after;
        hooks.init = wrapped_init;
      },
      edit);
}

void reset_hooks() {
  g_before_tick = g_after_tick = g_after_pass = nullptr;
  g_record = false;
}

int current_type() {
  const landshell::DemoList* l = vornkel2::demo_list();
  return l && l->running ? l->items[l->current].type : 0;
}

// The snapshot F9 would write, taken by the test (a key would bring up the
// menu), moved into `folder`/Snap0000.tga.
void snapshot_into(const std::string& folder) {
  ASSERT_EQ(jx_dsp_snapshot(), 1);
  std::filesystem::create_directories(folder);
  std::filesystem::rename("Snap0000.tga", folder + "/Snap0000.tga");
}

TEST(Vornkel2Attract, LeftAloneItPlaysMusicPictureMovieAndTheDemosWithCredits) {
  reset_hooks();
  struct {
    std::vector<int> items;        // types in the order they ran
    bool music = false;            // the list's music played
    int movie_passes = 0, fade_passes = 0;
    uint32_t ticks_in_movie = 0;   // ticks run while the movie played
    bool picture = false, movie = false, credits = false, help = false;
    bool paused = false, menu_after_p = false;
    uint32_t last_ticks = 0;
  } seen;
  g_after_pass = [&seen] {
    const int type = current_type();
    if (type && (seen.items.empty() || seen.items.back() != type)) seen.items.push_back(type);
    if (state().music_loaded && jxframe::music_on()) seen.music = true;
    const uint32_t now = os_tick_count();
    if (type == landshell::DEMO_PICTURE && now >= 2000 && !seen.picture) {
      seen.picture = true;
      snapshot_into("picture");
    }
    if (vornkel2::flow().movie_playing) {
      const JX_FLIC& m = vornkel2::demo_list()->movie;
      seen.movie_passes++;
      if (m.current_frame >= m.frame_count) seen.fade_passes++;
      if (jxframe::ticks_run() != seen.last_ticks && seen.movie_passes > 1) seen.ticks_in_movie++;
      if (m.current_frame >= 24 && !seen.movie) {
        seen.movie = true;
        snapshot_into("movie");
      }
    }
    seen.last_ticks = jxframe::ticks_run();
    if (state().playback && state().current_level == 2 && landshell::credits().on &&
        landshell::credits().current == 0 && landshell::credits().timer > 100 && !seen.credits) {
      seen.credits = true;
      snapshot_into("credits");
    }
    if (now > 25400 && now < 25600) seen.paused = seen.paused || state().pause;
    if (now > 25600 && now < 26000) seen.menu_after_p = vornkel2::menu_shown();
    if (state().menus.help_screen && now > 26400 && !seen.help) {
      seen.help = true;
      snapshot_into("help");
    }
  };
  h::Script s;
  s.press(25400, h::KEY_P).press(26000, h::KEY_F1).command(26800, 40005);
  const h::Result r = run("attract", s);
  reset_hooks();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_FALSE(jx_test::file_exists("attract/error.txt")) << jx_test::read_file("attract/error.txt");
  EXPECT_TRUE(seen.music);
  EXPECT_EQ(seen.items, (std::vector<int>{1, 2, 3, 4}));  // the two demos follow each other
  EXPECT_GT(seen.fade_passes, 10);
  EXPECT_EQ(seen.ticks_in_movie, 0u);
  EXPECT_FALSE(seen.paused);
  EXPECT_TRUE(seen.menu_after_p);
  ASSERT_TRUE(seen.picture && seen.movie && seen.credits && seen.help);
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/picture", "vornkel2/attract_picture.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/movie", "vornkel2/attract_movie.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/credits", "vornkel2/attract_credits.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/help", "vornkel2/help_by_f1.tga"));
}

// Level 1's key script up to `until` ms.
h::Script level1_script(uint32_t until) {
  std::ifstream in(jx_test::fixture("vornkel2/level1_keys.script"));
  h::Script s;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#' && std::stoul(line) < until) s.line(line);
  return s;
}

using Steps = std::vector<std::pair<int32_t, uint64_t>>;  // key step, state hash after the tick

TEST(Vornkel2Attract, ARecordedLevelReplaysAsTheAttractDemoStepByStep) {
  reset_hooks();
  // Recording: the menus into mission 1, the level to its goal, Escape in the victory ticks.
  Steps recorded;
  int32_t step = 0;
  bool won_when_escaped = false;
  g_record = true;
  g_before_tick = [&step] { step = vornkel2::demo_key_step(); };
  g_after_tick = [&] {
    if (state().recording && vornkel2::demo_key_step() != step) recorded.emplace_back(step, vornkel2::state_hash());
  };
  g_after_pass = [&won_when_escaped] {
    if (vornkel2::menu_shown() && vornkel2::player().won && state().current_level == 1) won_when_escaped = true;
  };
  h::Script s = level1_script(18700);
  s.press(18800, h::KEY_ESCAPE).command(19400, 40005);
  const h::Result r = run("record", s);
  reset_hooks();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(won_when_escaped);
  const std::string demo = jx_test::read_file("record/demo1.dat");
  ASSERT_GT(demo.size(), 12u);
  auto word = [&demo](size_t at) { return int32_t(uint8_t(demo[at]) | uint8_t(demo[at + 1]) << 8 |
                                                  uint8_t(demo[at + 2]) << 16 | uint32_t(uint8_t(demo[at + 3])) << 24); };
  EXPECT_EQ(word(0), 1);
  const int32_t steps = word(4), numbers = word(8);
  EXPECT_EQ(demo.size(), 12u + size_t(steps) + 4u * size_t(numbers));
  ASSERT_EQ(recorded.size(), size_t(steps));
  EXPECT_GT(steps, 1000);

  // A fresh set whose list's recorded demo is that file.
  Steps replayed;
  std::vector<int> levels_after;  // levels the list played after the demo
  g_before_tick = [&step] { step = vornkel2::demo_key_step(); };
  g_after_tick = [&] {
    // A tick that ran the rules moved the key step on.
    if (state().playback && state().current_level == 1 && vornkel2::demo_key_step() != step)
      replayed.emplace_back(step, vornkel2::state_hash());
  };
  g_after_pass = [&] {
    if (!replayed.empty() && state().playback && state().current_level != 1 &&
        (levels_after.empty() || levels_after.back() != state().current_level))
      levels_after.push_back(state().current_level);
  };
  const uint32_t end = 8000 + uint32_t(steps) * 10 + 3000;
  const h::Result p = run("replay", h::Script().command(end, 40005),
                          [&demo] { jx_test::write_file("DEMOS/DEMO1.DAT", demo); });
  reset_hooks();
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_FALSE(jx_test::file_exists("replay/error.txt")) << jx_test::read_file("replay/error.txt");
  ASSERT_EQ(replayed.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) {
    ASSERT_EQ(replayed[i].first, recorded[i].first) << "tick " << i;
    ASSERT_EQ(replayed[i].second, recorded[i].second) << "key step " << recorded[i].first;
  }
  EXPECT_EQ(levels_after, std::vector<int>{2});  // the credits demo followed
}

}  // namespace
