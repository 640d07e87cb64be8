// The whole program in-process on a copy of its sample set, left alone: its
// attract sequence plays the list's music, the picture, the movie (no tick
// while it plays, then the fade) and both recorded demos, the second under
// the credits, and starts the list again; frames of each against goldens.
// Music whose waveforms are random leaves the rules' generator alone. The
// built program left alone runs on through the whole list and more.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "games/landshell/lsh_attract.h"
#include "games/landshell/lsh_test_util.h"
#include "games/vk/vk.h"
#include "games/vk/vk_demo.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_run_test_util.h"
#include "os/os_sys.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp_splash.h"
#include "sound/mod_local.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_s3m.h"

namespace {

namespace h = jx_harness;
using vk::state;

void (*g_after)() = nullptr;
std::function<void()> g_after_pass;

void wrapped_after() {
  g_after();
  if (g_after_pass) g_after_pass();
}

// The snapshot F9 would write, taken by the test (a key would bring up the
// menu), moved into `folder`/Snap0000.tga.
void snapshot_into(const std::string& folder) {
  ASSERT_EQ(jx_dsp_snapshot(), 1);
  std::filesystem::create_directories(folder);
  std::filesystem::rename("Snap0000.tga", folder + "/Snap0000.tga");
}

TEST(VkAttract, LeftAloneItPlaysMusicPictureMovieAndTheDemosWithCredits) {
  struct {
    std::vector<int> items;  // list positions in the order they ran
    bool music = false;
    int movie_passes = 0, fade_passes = 0;
    uint32_t ticks_in_movie = 0, last_ticks = 0;
    bool picture = false, movie = false, aimed = false, hit = false, credits = false;
    int demo_levels[2] = {0, 0};
    int32_t demo1_score = 0;
    int after_hit = 0;
  } seen;
  g_after_pass = [&seen] {
    const landshell::DemoList* l = vk::demo_list();
    const int item = l && l->running ? l->current : -1;
    if (item >= 0 && (seen.items.empty() || seen.items.back() != item)) seen.items.push_back(item);
    if (state().music_loaded && jxframe::music_on()) seen.music = true;
    const int type = item >= 0 ? l->items[item].type : 0;
    if (type == landshell::DEMO_PICTURE && os_tick_count() - l->start >= 1000 && !seen.picture) {
      seen.picture = true;
      snapshot_into("picture");
    }
    if (vk::flow().movie_playing) {
      const JX_FLIC& m = l->movie;
      seen.movie_passes++;
      if (m.current_frame >= m.frame_count) seen.fade_passes++;
      if (jxframe::ticks_run() != seen.last_ticks && seen.movie_passes > 1) seen.ticks_in_movie++;
      if (m.current_frame >= 30 && !seen.movie) {
        seen.movie = true;
        snapshot_into("movie");
      }
    }
    seen.last_ticks = jxframe::ticks_run();
    if (state().playback && (item == 3 || item == 4)) seen.demo_levels[item - 3] = state().current_level;
    // The first demo's view closed in on the cross-hair, the bee of the
    // first wave coming in ahead.
    const vk::Player& p = state().player;
    float nearest = -1;
    vk::enemy_count(-1, &nearest);
    if (state().playback && item == 3 && p.score > seen.demo1_score) seen.demo1_score = p.score;
    // A tenth of a second after the bee is hit: its explosion.
    if (state().playback && item == 3 && p.score > 0 && ++seen.after_hit == 10) {
      seen.hit = true;
      snapshot_into("hit");
    }
    if (state().playback && item == 3 && p.aiming && p.camera_distance == 0 && nearest >= 0 && nearest < 1000 &&
        !seen.aimed) {
      seen.aimed = true;
      snapshot_into("aimed");
    }
    if (state().playback && item == 4 && landshell::credits().on && landshell::credits().current == 0 &&
        landshell::credits().timer > 100 && !seen.credits) {
      seen.credits = true;
      snapshot_into("credits");
    }
  };
  const h::Result r = vk_run::run(
      "attract", h::Script().command(75000, 40005), [](jxframe::Hooks& hooks) {
        g_after = hooks.after_frame;
        hooks.after_frame = wrapped_after;
      });
  g_after_pass = nullptr;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_FALSE(jx_test::file_exists("attract/error.txt")) << jx_test::read_file("attract/error.txt");
  EXPECT_TRUE(seen.music);
  // Music, picture, movie, the two demos, then the list from its start.
  ASSERT_GE(seen.items.size(), 6u);
  EXPECT_EQ(std::vector<int>(seen.items.begin(), seen.items.begin() + 6), (std::vector<int>{0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(seen.demo_levels[0], 1);
  EXPECT_EQ(seen.demo_levels[1], 2);
  EXPECT_GT(seen.demo1_score, 0);  // the bee is shot down
  EXPECT_GT(seen.fade_passes, 10);
  EXPECT_EQ(seen.ticks_in_movie, 0u);
  ASSERT_TRUE(seen.picture && seen.movie && seen.aimed && seen.hit && seen.credits);
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/picture", "vk/attract_picture.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/movie", "vk/attract_movie.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/aimed", "vk/attract_demo_aimed.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/hit", "vk/attract_demo_hit.tga"));
  EXPECT_TRUE(lsh_test::snapshot_matches("attract/credits", "vk/attract_credits.tga"));
}

// The list's music replaced by a tune whose vibrato and tremolo take the
// random waveform: while it plays over the picture and the movie (no level,
// nothing of the rules runs) the module player draws from its own generator
// and the rules' generator keeps its state.
TEST(VkAttract, RandomWaveformMusicLeavesTheRulesGeneratorAlone) {
  mk::S3mSong song;
  song.instruments.push_back(mk::s3m_tone("tone", 64, true));
  mk::S3mPattern& p = song.add_pattern();
  p.at(0, 0) = mk::S3mCell{mk::s3m_note(4, 0), 1, 64, 'S', 0x33};
  p.at(1, 0) = mk::S3mCell{mk::S3M_NONE, 0, mk::S3M_NONE, 'S', 0x43};
  for (int row = 2; row < 64; ++row) p.at(row, 0) = mk::S3mCell{mk::S3M_NONE, 0, mk::S3M_NONE, row % 2 ? 'R' : 'H', 0x48};
  song.orders = {0};
  const mk::Bytes tune = mk::s3m_write(song);
  struct {
    bool music = false;
    int passes = 0, moved = 0;
    uint32_t rules = 0, player = 0;
  } seen;
  g_after_pass = [&seen] {
    const landshell::DemoList* l = vk::demo_list();
    if (!l || !l->running || l->items[l->current].type == landshell::DEMO_RECORDED || state().level_loaded) return;
    if (state().music_loaded && jxframe::music_on()) seen.music = true;
    if (seen.passes++ == 0) {
      seen.rules = jx_rand_state();
      seen.player = g_mod.random_state;
    }
    if (jx_rand_state() != seen.rules) seen.moved++;
  };
  const h::Result r = vk_run::run(
      "music", h::Script().command(9000, 40005),
      [](jxframe::Hooks& hooks) {
        g_after = hooks.after_frame;
        hooks.after_frame = wrapped_after;
      },
      [&tune] { jx_test::write_file("SND/TITLE.S3M", std::string(tune.begin(), tune.end())); });
  const uint32_t player_after = g_mod.random_state;
  g_after_pass = nullptr;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(seen.music);
  EXPECT_GT(seen.passes, 100);
  EXPECT_NE(player_after, seen.player);  // the random waveforms drew
  EXPECT_EQ(seen.moved, 0);
}

// As ./run.sh starts it, headless: the built program in a copy of its sample
// set, left alone past the whole list (about a minute of its clock), still
// runs, and the close then ends it with 0, without a box or an error.txt.
TEST(VkAttract, TheBuiltProgramLeftAloneRunsOn) {
  const std::string dir = h::sample(VK_DATA, "alone");
  const h::Result r = h::run_child(VK_PROGRAM, dir, h::Script().command(70000, 40005), {}, std::chrono::seconds(150));
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty()) << (r.boxes.empty() ? "" : h::box_texts(r).front());
  EXPECT_FALSE(jx_test::file_exists(dir + "/error.txt")) << jx_test::read_file(dir + "/error.txt");
}

}  // namespace
