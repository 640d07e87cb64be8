// Level load and free: the steps' effects on the game's state, levels that
// are refused with their reports, loading and freeing many times, the
// briefing by Game_Mode and playback, the help screen.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>

#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "games/vk/lnd_coll.h"
#include "games/vk/lnd_dlight.h"
#include "games/vk/vk_level_test_util.h"
#include "games/vk/vk_weather.h"
#include "platform/bit/jx_bit.h"
#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"
#include "tests/jx_golden.h"
#include "tools/mkdata/mk_vornkel2.h"

namespace {

class LevelLoad : public VkLevelTest {
 protected:
  JX_MODULE_INIT font_init_{0};
  PCX_BITMAP screen_{};
  void SetUp() override {
    VkLevelTest::SetUp();
    jx_font_init(&font_init_);
    const mk::Palette palette = mk::palette_spectrum();
    vk_test::write_files({{"DATA\\SMALL.FNT", mk::text_bytes(mk::vornkel2_font_ini("Small", "SMALL.PCX", 6, 8)), false},
                          {"DATA\\SMALL.PCX", mk::pcx_bytes(mk::vornkel2_font_sheet(1), palette), false}});
    ASSERT_EQ(jx_font_load(&vk::state().small_font, "DATA\\SMALL.FNT", 3), 1);
    const JX_RECT r = {0, 0, 320, 240};
    ASSERT_EQ(jx_bit_alloc(&screen_, &r, 8), 1);
    JX_PALETTE colours{};
    for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++) colours.colors[i][c] = palette[size_t(i * 3 + c)];
    screen_.palette = jx_pal_alloc(&colours);
  }
  void TearDown() override {
    vk::level_free();
    vk::state().screen = nullptr;
    jx_bit_free(&screen_);
    jx_font_free(&vk::state().small_font);
    jx_font_deinit();
    VkLevelTest::TearDown();
  }
  // The 8-bit screen drawn in software (without the display, as a golden).
  void draw_briefing(int level, int game_mode, int playback) {
    if (started_) stop_display();
    vk::State& s = vk::state();
    memset(screen_.pixels, 0, size_t(screen_.line_width) * size_t(screen_.line_count));
    s.screen = &screen_;
    s.current_level = level;
    s.preferences.game_mode = game_mode;
    s.playback = playback;
    vk::briefing_draw();
    s.playback = 0;
  }
  bool blank() const {
    for (int i = 0; i < screen_.line_width * screen_.line_count; i++)
      if (screen_.pixels[i]) return false;
    return true;
  }
};

TEST_F(LevelLoad, AGameModeOneLoadWaitsOnTheBriefing) {
  vk::State& s = vk::state();
  s.current_level = 1;
  s.preferences.game_mode = 1;
  vk::level_load(mk::vk_def_path(1).c_str(), mk::vk_map_path(1).c_str());
  EXPECT_EQ(first_error(), "");
  EXPECT_EQ(s.level_loaded, 1);
  EXPECT_EQ(s.briefing, 1);
  EXPECT_EQ(s.game_active, 0);
  EXPECT_EQ(s.player.coins_left, 17);
  EXPECT_EQ(int(of_type(vk::OBJ_COIN).size()), 17);
  // The start the builder made is the player's body, filed in the grid.
  const vk::Level& l = vk::level();
  ASSERT_EQ(of_type(vk::OBJ_PLAYER_START).size(), 1u);
  EXPECT_EQ(l.body_object, of_type(vk::OBJ_PLAYER_START)[0]);
  EXPECT_EQ(l.start_x, 3200.0f);
  EXPECT_EQ(l.start_z, 3200.0f);
  EXPECT_EQ(lnd_collision_cell_of(l.body_object), 32 * 64 + 32);
  EXPECT_EQ(s.sky_colour[2], 0.9);
  EXPECT_LE(l.seed, 0xffffu);
}

TEST_F(LevelLoad, PlaybackOrGameModeZeroPlaysAtOnce) {
  vk::State& s = vk::state();
  for (int mode : {0, 1}) {
    load(2, 99);  // playback
    EXPECT_EQ(s.briefing, 0);
    EXPECT_EQ(s.game_active, 1);
    vk::level_free();
    s.preferences.game_mode = mode;
    s.current_level = 2;
    if (mode == 0) {
      vk::level_load(mk::vk_def_path(2).c_str(), mk::vk_map_path(2).c_str());
      EXPECT_EQ(s.briefing, 0);
      EXPECT_EQ(s.game_active, 1);
    }
  }
  EXPECT_EQ(first_error(), "");
}

TEST_F(LevelLoad, TheCoinAreaTakesTheDefinitionsViewDistanceNotThePreferences) {
  load(1, 5);
  const uint32_t hash = vk_test::map_hash(map());
  gen_global_var_set(LNDVAR_VIEW_DISTANCE, 20);  // as the frame leaves it from View_distance 2
  load(1, 5);
  EXPECT_EQ(vk_test::map_hash(map()), hash);
  EXPECT_FLOAT_EQ(vk::map_build().coin_xmin, 1200.0f);
  // A definition without a view distance takes the variable's default (10).
  std::string def = mk::vk_def_text(1);
  def.erase(def.find("LNDVAR_VIEW_DISTANCE 12\r\n"), strlen("LNDVAR_VIEW_DISTANCE 12\r\n"));
  jx_test::write_file("NOVIEW.DEF", def);
  gen_global_var_set(LNDVAR_VIEW_DISTANCE, 20);
  load(1, 5, "NOVIEW.DEF");
  EXPECT_FLOAT_EQ(vk::map_build().coin_xmin, 1000.0f);
  EXPECT_EQ(first_error(), "");
}

TEST_F(LevelLoad, FreeingWithoutALevelDoesNothingNotEvenStopTheMusic) {
  vk::State& s = vk::state();
  s.playback = 1;
  s.recording = 1;
  s.music_loaded = 1;  // a tune as the attract sequence leaves it
  vk::level_free();
  EXPECT_EQ(s.playback, 1);  // untouched: nothing ran
  EXPECT_EQ(s.recording, 1);
  EXPECT_EQ(s.music_loaded, 1);
  // A level freed during a demo keeps the attract sequence's music.
  load(1, 7);
  s.music_loaded = 1;
  vk::level_free();
  EXPECT_EQ(s.music_loaded, 1);
  EXPECT_EQ(s.playback, 0);
  EXPECT_EQ(s.level_loaded, 0);
  s.music_loaded = 0;
  EXPECT_EQ(errors(), "");
}

TEST_F(LevelLoad, TwentyLoadsAndFreesKeepEveryTableAtItsBaseline) {
  const int32_t memory = gen_mem_live_count(), platform_memory = jx_mem_get_used();
  const int32_t textures = gen_tex_get_num_textures();
  // The light table grows once to the most lights a level holds (its
  // torches' and these), then stays.
  int32_t lights = -1;
  for (int i = 0; i < 20; i++) {
    if (i == 3) lights = gen_light_capacity();
    load(1 + i % 3, uint32_t(i));
    // Lights the level made: they go with it.
    for (int k = 0; k < 5; k++) {
      gen_light l{};
      l.x = 1000.0f + 300.0f * float(k);
      l.z = 2000.0f;
      l.radius = 500.0f;
      l.intensity = 1.0f;
      l.red = 1.0f;
      ASSERT_GE(lnd_dynamic_light_create(&map(), &l), 0);
    }
    vk::level_free();
  }
  EXPECT_EQ(gen_obj_count(), 0);
  EXPECT_EQ(gen_light_capacity(), lights);
  for (int32_t n = 0; n < gen_light_capacity(); n++) {
    gen_light l{};
    gen_light_get(n, &l);
    EXPECT_EQ(+l.in_use, 0);
  }
  EXPECT_EQ(gen_tex_get_num_textures(), textures);
  EXPECT_EQ(gen_mem_live_count(), memory);
  EXPECT_EQ(jx_mem_get_used(), platform_memory);
  EXPECT_EQ(first_error(), "");
}

TEST_F(LevelLoad, RefusedLevelsReportAndFreeWhole) {
  const int32_t memory = gen_mem_live_count();
  for (const mk::VkBadLevel& bad : mk::vk_bad_levels()) {
    SCOPED_TRACE(bad.name);
    gen_info_reset();
    jx_test::write_file("error.txt", "");
    jx_test::write_file("BAD.DEF", bad.def_text);
    mk::write_file("BAD.MAP", bad.map);
    load(1, 3, "BAD.DEF", "BAD.MAP");
    EXPECT_EQ(first_error(), bad.error);
    EXPECT_EQ(vk::state().level_loaded, 1);
    vk::level_free();
    EXPECT_EQ(gen_mem_live_count(), memory);
  }
}

TEST_F(LevelLoad, TheBriefingByGameModeAndPlayback) {
  draw_briefing(1, 1, 0);
  EXPECT_TRUE(jx_golden::match_bitmap("vk/briefing_level1_mode1.pcx", screen_, 0));
  draw_briefing(1, 0, 0);  // the default picture, no lines
  EXPECT_TRUE(jx_golden::match_bitmap("vk/briefing_level1_mode0.pcx", screen_, 0));
  draw_briefing(3, 1, 1);  // a demo of level 3: nothing at all
  EXPECT_TRUE(blank());
  EXPECT_EQ(errors(), "");
}

TEST_F(LevelLoad, TheHelpScreenShowsLevel49AndRestoresThreeValues) {
  stop_display();
  vk::State& s = vk::state();
  s.screen = &screen_;
  s.current_level = 2;
  s.playback = 1;
  s.preferences.game_mode = 0;
  vk::help_screen_draw();
  EXPECT_EQ(s.current_level, 2);
  EXPECT_EQ(s.playback, 1);
  EXPECT_EQ(s.preferences.game_mode, 0);
  EXPECT_TRUE(jx_golden::match_bitmap("vk/help_screen.pcx", screen_, 0));
  EXPECT_EQ(errors(), "");
}

TEST_F(LevelLoad, AMissingBriefingPictureNamesTheFileTried) {
  std::filesystem::remove("GFX/BRIEF2.PCX");
  draw_briefing(2, 1, 0);
  EXPECT_EQ(first_error(), "cant open file " + mk::vk_briefing_path(2));
}

TEST_F(LevelLoad, TheStateHashFollowsTheLevel) {
  load(1, 42);
  const uint32_t a = vk::level_state_hash(jxframe::HASH_START);
  load(1, 42);
  EXPECT_EQ(vk::level_state_hash(jxframe::HASH_START), a);
  gen_light l{};
  l.x = l.z = 3000.0f;
  l.radius = 400.0f;
  l.intensity = 1.0f;
  l.blue = 1.0f;
  const int32_t n = lnd_dynamic_light_create(&map(), &l);
  EXPECT_NE(vk::level_state_hash(jxframe::HASH_START), a);  // the vertex lights
  lnd_dynamic_light_destroy(&map(), n);
  jx_rand();
  EXPECT_NE(vk::level_state_hash(jxframe::HASH_START), a);  // the generator
}

}  // namespace

namespace {

// Level 1 as built from one seed, seen from above the start looking along
// the ground: terrain bands, roads, clearings, trees, coins, sky and fog.
TEST_F(VkLevelTest, LevelOneFromACameraOverTheStart) {
  load(1, 1234);
  const vk::Level& l = vk::level();
  render_from(l.start_x, lnd_get_height(__FILE__, __LINE__, &l.map, l.start_x, l.start_z) + 400.0, l.start_z + 1200.0,
              0.35);
  EXPECT_TRUE(jx_golden::match_rgb("vk/level1_view.tga", read_frame(), kWidth, kHeight, 8));
  EXPECT_EQ(errors(), "");
}

}  // namespace

namespace {

// The sky as the weather leaves it, level 1 from above the start looking a
// little up: a blue day, a dark night with stars, a grey rain. The frame is
// painted magenta first: whatever the landscape does not cover shows it.
TEST_F(VkLevelTest, TheSkyFollowsTheDayTheNightAndTheRain) {
  load(1, 1234);
  const vk::Level& l = vk::level();
  struct Case {
    const char* name;
    float time_of_day;
    bool rain;
  };
  static const Case kCases[3] = {{"day", 1.57f, false}, {"night", 4.71f, false}, {"rain", 1.57f, true}};
  uint32_t sky[3][3] = {};  // the top rows' average red, green, blue
  for (int c = 0; c < 3; c++) {
    SCOPED_TRACE(kCases[c].name);
    vk::Player& w = vk::state().player;
    w.time_of_day = kCases[c].time_of_day;
    w.night = kCases[c].time_of_day > 3.14f;  // no turn of the weather here
    w.raining = w.rain_next = kCases[c].rain;
    w.rain_strength = 0;
    vk::sky_weather_update();
    clear(0xFF00FF);
    render_from(l.start_x, lnd_get_height(__FILE__, __LINE__, &l.map, l.start_x, l.start_z) + 400.0,
                l.start_z + 1200.0, -0.3);
    const std::vector<uint32_t> frame = read_frame();
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xFFFF00FFu), 0) << "pixels left undrawn";
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < kWidth; x++)
        for (int k = 0; k < 3; k++) sky[c][k] += (frame[size_t(y) * kWidth + size_t(x)] >> (16 - 8 * k)) & 0xFF;
    for (uint32_t& v : sky[c]) v /= 40 * kWidth;
  }
  const auto sum = [](const uint32_t* rgb) { return rgb[0] + rgb[1] + rgb[2]; };
  EXPECT_GT(sky[0][2], sky[0][0] + 40) << "a blue day";
  EXPECT_LT(sum(sky[1]) * 4, sum(sky[0])) << "the night far darker than the day";
  EXPECT_LT(std::max({sky[2][0], sky[2][1], sky[2][2]}) - std::min({sky[2][0], sky[2][1], sky[2][2]}), 24u)
      << "a grey rain";
  EXPECT_LT(sum(sky[2]), sum(sky[0])) << "the rain darker than the clear day";
  EXPECT_EQ(errors(), "");
}

}  // namespace
