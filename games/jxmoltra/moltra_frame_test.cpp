// JXMOLTRA's picture on the sample world: golden 8-bit frames of the star
// field, the floor band in its three modes, the HUD, the bonus letters and
// the play texts (JX_GOLDEN_UPDATE=1 rewrites them; pcxtoppm shows them),
// the floor band's cells, stars replaced, and the exact texts of a level
// that lacks what the picture needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "games/jxmoltra/moltra_test_util.h"
#include "platform/base/jx_base.h"
#include "tests/jx_golden.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_render.h"
#include "tools/mkdata/mk_moltra.h"

namespace {

using moltra::demo;
using moltra::flow;

using namespace moltra;
using twshell::tws;

enum { W = 320, H = 200 };

std::vector<int> g_samples;

class MoltraFrame : public moltra_test::FileTest {
 protected:
  std::vector<uint8_t> screen = std::vector<uint8_t>(size_t(W) * H);
  std::vector<uint8_t> keys = std::vector<uint8_t>(jxframe::KEY_MAP_SIZE);
  std::vector<Star> star_table = std::vector<Star>(STARS);

  void SetUp() override {
    FileTest::SetUp();
    jxframe::attach_key_map(keys.data());
    flow.level = 1;
    flow.score = 0;
    flow.lives = 3;
    demo.playback = flow.paused = flow.menu_open = tws.level_view = tws.name_entry = false;
    tws.game_over_countdown = 0;
    player = Player{};
    camera = Camera{};
    bonus = Bonus{};
    state = Play{};
    floor_mode = 1;
    stars = 1;
    star_field = star_table.data();
    jx_rand_seed(1);
    g_samples.clear();
    tw_set_play_sample([](int32_t effect) { g_samples.push_back(effect); });
    jx_test::write_file("MESSAGES.TXT", mk::moltra_messages(0));
    twshell::Load_Game_Messages("MESSAGES.TXT");
    jx_test::write_file("DATA/LEVELS.TXT", mk::moltra_levels_txt());
    Levels_Init();
    ASSERT_TRUE(world_files(mk::moltra_level()));
  }
  void TearDown() override {
    unload_level_files();
    free_editor_font();
    twshell::free_game_messages();
    star_field = nullptr;
    jxframe::attach_key_map(nullptr);
    tw_view.screen = nullptr;
    tw_set_play_sample(nullptr);
    tw_view.shift = 0;
    FileTest::TearDown();
  }
  // The world's files and the transparency tables, then the level loaded as
  // the game loads it, onto this screen.
  bool world_files(const mk::Level& level) {
    if (!level.write(".", "level\\moltra.def", "level\\moltra.map")) return false;
    if (!mk::write_file("data/transp.tab", mk::transp_tab(mk::render_tables()))) return false;
    return true;
  }
  void load() {
    unload_level_files();
    tw_view.screen = screen.data();
    tw_view.max_x = W - 1;
    tw_view.max_y = H - 1;
    load_level_files("level\\moltra.def", "level\\moltra.map");
    ASSERT_TRUE(boxes().empty());
    set_play_field();
    // Playing: the camera over the ship left of the middle.
    camera.x = camera.target = camera.reference_x = field.mx - 10;
    tw_view.shift = camera.tilt * -22 / 50;  // as the view keys set it
    player.ship_x = float(camera.x);
    player.ship_z = float(field.zb + 2.5);
    position_object(play.ship, player.ship_x, player.ship_y, player.ship_z);
    floor_dirty = true;
    build_floor();
  }
  void clear() { std::fill(screen.begin(), screen.end(), 0); }
  void frame() {
    clear();
    draw_frame();
  }
  testing::AssertionResult golden(const std::string& name) const {
    static const mk::Palette palette = mk::palette_spectrum();
    return jx_golden::match_indexed("jxmoltra/" + name + ".pcx", screen.data(), W, H, W,
                                    reinterpret_cast<const uint8_t(*)[3]>(palette.data()));
  }
  static int tile(int row, int column) { return tw_cell(row, column)->tile; }
};

TEST_F(MoltraFrame, StarField) {
  ASSERT_NO_FATAL_FAILURE(load());
  tws.level_view = true;  // the background and the stars alone
  frame();
  EXPECT_TRUE(golden("stars"));
  EXPECT_TRUE(std::all_of(star_table.begin(), star_table.end(), [](const Star& s) { return s.active || s.depth == 0; }));
  // Stars off: the background alone.
  const std::vector<uint8_t> with = screen;
  stars = 0;
  frame();
  EXPECT_NE(screen, with);
}

TEST_F(MoltraFrame, AStarLeavingTheScreenIsReplacedInTheNextFrame) {
  ASSERT_NO_FATAL_FAILURE(load());
  tws.level_view = true;
  // Every star in the middle of the view, star 0 far out at the side: it goes out.
  std::fill(star_table.begin(), star_table.end(), Star{1, 0, 0, 30, 0});
  star_table[0] = Star{1, 40, 0, 9, 3};
  const uint32_t before = jx_rand_state();
  frame();
  EXPECT_EQ(jx_rand_state(), before);  // nothing was placed
  EXPECT_EQ(star_table[0].active, 0);
  EXPECT_EQ(star_table[0].depth, 0);
  // The next frame places it again from the standard generator.
  uint32_t r = jx_rand_state();
  const double a = (jx_rand_step(&r) % 628) * 0.01, radius = (jx_rand_step(&r) % 3200 + 100) * 0.01;
  const int depth = jx_rand_step(&r) % 15 + 25, colour = jx_rand_step(&r) % 170;
  frame();
  EXPECT_EQ(jx_rand_state(), r);
  EXPECT_FLOAT_EQ(star_table[0].x, float(sin(a) * radius));
  EXPECT_FLOAT_EQ(star_table[0].y, float(cos(a) * radius));
  EXPECT_EQ(star_table[0].colour, colour);
  // Still on the screen it stays active at its depth; off it, out again.
  const bool on = std::abs(tw_view.scale_x * star_table[0].x / depth) < tw_view.center_x &&
                  std::abs(tw_view.scale_y * star_table[0].y / depth) < tw_view.center_y - 1;
  EXPECT_EQ(star_table[0].depth, on ? float(depth) : 0.0f);
  // A star nearer than 8 is placed again in the same frame.
  star_table[1] = Star{1, 1, 1, 7.9f, 3};
  frame();
  EXPECT_GE(star_table[1].depth, 25);
  // A star projects at the centre plus scale x x / depth: pixel 181 - colour.
  star_table[3] = Star{1, 2, -1, 20, 11};
  frame();
  const int column = tw_view.center_x + int(tw_view.scale_x * 2.0 / 20);
  const int row = tw_view.center_y - int(tw_view.scale_y * -1.0 / 20);
  EXPECT_EQ(screen[size_t(row) * W + size_t(column)], 170);
}

TEST_F(MoltraFrame, FloorBandInItsThreeModes) {
  ASSERT_NO_FATAL_FAILURE(load());
  const int r = world_rows;
  struct Mode {
    int mode;
    const char* golden;
  } modes[] = {{1, "floor_full"}, {0, "floor_edges"}, {2, "floor_near"}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.golden);
    floor_mode = m.mode;
    floor_dirty = true;
    build_floor();
    EXPECT_FALSE(floor_dirty);
    // Line 3 of the band ("AC..........CA", row R - 5): the letters where the
    // mode shows them, a hole at '.' in every mode.
    for (int j = 31; j <= 44; ++j) {
      const bool shown = m.mode == 1 || (m.mode == 0 && (j == 31 || j == 44));
      const int expected = j == 31 || j == 44 ? 1 : (j == 32 || j == 43) ? 3 : 0;
      EXPECT_EQ(tile(r - 5, j), shown ? expected : 0) << j;
    }
    // Row R - 4 ("ACCDDDDDDDDCCA") shows in Floor 2 too.
    EXPECT_EQ(tile(r - 4, 35), m.mode == 0 ? 0 : 4);
    EXPECT_EQ(tile(r - 4, 31), 1);
    EXPECT_EQ(tile(r - 9, 31), 0);
    EXPECT_EQ(tile(r - 3, 30), 0);
    frame();
    EXPECT_TRUE(golden(m.golden));
  }
  // Heights: the far rows lower, the near ones higher, a step down at R - 5.
  const World_Cell& far = *tw_cell(r - 8, 35);
  const World_Cell& step = *tw_cell(r - 5, 35);
  const World_Cell& outside = *tw_cell(2, 2);
  EXPECT_EQ(far.up_near_left, -13);
  EXPECT_EQ(far.down_far_right, -15);
  EXPECT_EQ(step.up_near_left, -10);
  EXPECT_EQ(step.up_far_left, -13);
  EXPECT_EQ(step.down_near_right, -12);
  EXPECT_EQ(step.down_far_right, -15);
  EXPECT_EQ(outside.up_far_left, -11);
  EXPECT_EQ(outside.tile, 0);
  // Only when it is dirty.
  tw_cell(r - 3, 35)->tile = 0;
  build_floor();
  EXPECT_EQ(tile(r - 3, 35), 0);
}

TEST_F(MoltraFrame, FloorLettersNeedTheirTiles) {
  struct Case {
    char letter;
    int row;  // the floor line it replaces
    std::string box;
  } cases[] = {
      {'E', 5, "Error: Tile not defined: 5, for floor type E in level 1"},
      {'@', 0, "Error: Tile not defined: 0, for floor type @ in level 1"},
      {'z', 2, "Error: Tile not defined: 58, for floor type z in level 1"},
  };
  // The world without tile 5.
  mk::Level l = mk::moltra_level();
  std::erase_if(l.def.lines, [](const std::string& s) { return s.rfind("%5=", 0) == 0; });
  ASSERT_TRUE(world_files(l));
  ASSERT_NO_FATAL_FAILURE(load());
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Tile not defined: 5, for floor type E in level 1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    std::fill_n(levels[1].floors[c.row], FLOOR_LENGTH, c.letter);
    floor_dirty = true;
    build_floor();
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(exit_code(), 1);
    std::fill_n(levels[1].floors[c.row], FLOOR_LENGTH, 'A');
  }
}

TEST_F(MoltraFrame, Hud) {
  ASSERT_NO_FATAL_FAILURE(load());
  flow.score = 1234560;
  flow.lives = 3;
  player.jumps = 5;
  player.weapon = 2;
  player.ammunition = 57;
  clear();
  draw_hud();
  EXPECT_TRUE(golden("hud"));
  // Weapon 0: the icon of sprite 70 and no ammunition; no lives: no number.
  player.weapon = 0;
  flow.lives = 0;
  player.jumps = 12;
  clear();
  draw_hud();
  EXPECT_TRUE(golden("hud_weapon0_no_lives"));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(MoltraFrame, HudSpritesTheLevelMustDefine) {
  ASSERT_NO_FATAL_FAILURE(load());
  const struct {
    int sprite;
    const char* what;
  } cases[] = {{298, "score word"}, {297, "jumps"}, {296, "lives word"}, {294, "weapon icon"}};
  for (const auto& c : cases) {
    // As a definition without it.
    sprites[c.sprite].defined = 0;
    draw_hud();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Error: you must define sprite number " + std::to_string(c.sprite) +
                                                " (" + c.what + ")"});
    sprites[c.sprite].defined = 1;
  }
}

TEST_F(MoltraFrame, BonusLetters) {
  ASSERT_NO_FATAL_FAILURE(load());
  // "10000" arrived on line 1 (x = 87 - 7n + 14i), a letter of line 2 on its way.
  const char* text = "10000";
  for (int i = 0; i < 5; ++i) bonus.letters[i] = BonusLetter{text[i], 0, int16_t(87 - 35 + 14 * i), 49};
  bonus.letters[5] = BonusLetter{'B', 50, 59, 65};  // size 28
  bonus.letters[6] = BonusLetter{'X', -1, 80, 30};  // an empty slot
  bonus.timer = 100;
  clear();
  draw_bonus_text();
  EXPECT_TRUE(golden("bonus_letters"));
  bonus.timer = 15;
  clear();
  draw_bonus_text();
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t p) { return p == 0; }));
}

TEST_F(MoltraFrame, LevelCaptionDuringTheEntryFlight) {
  ASSERT_NO_FATAL_FAILURE(load());
  demo.playback = true;  // no HUD: the texts alone
  player.entry = 1;
  clear();
  screen_texts(1);
  EXPECT_TRUE(golden("caption_level"));
  // A loop shows its number instead; a bonus stage adds its line and sounds once a flight.
  player.loop = 2;
  state.level = 2;
  clear();
  screen_texts(1);
  EXPECT_TRUE(golden("caption_bonus_loop"));
  screen_texts(1);
  EXPECT_EQ(g_samples, std::vector<int>{29});
  player.entry = 0;
  clear();
  screen_texts(1);
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t p) { return p == 0; }));
  player.entry = 1;
  screen_texts(1);
  EXPECT_EQ(g_samples, (std::vector<int>{29, 29}));
  // Paused or under the menu: no caption.
  flow.paused = true;
  clear();
  screen_texts(1);
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t p) { return p == 0; }));
}

TEST_F(MoltraFrame, WaveDestroyedAndExtraLife) {
  ASSERT_NO_FATAL_FAILURE(load());
  player.wave_destroyed_timer = 2;
  clear();
  late_screen_texts(1.5);
  EXPECT_TRUE(golden("wave_destroyed"));
  EXPECT_FLOAT_EQ(player.wave_destroyed_timer, 0.5f);
  late_screen_texts(1);
  clear();
  late_screen_texts(1);
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](uint8_t p) { return p == 0; }));
  // The extra-life message runs its timer down to 0.
  player.extra_life_timer = 80;
  for (int i = 0; i < 79; ++i) late_screen_texts(1);
  EXPECT_DOUBLE_EQ(player.extra_life_timer, 1);
  clear();
  late_screen_texts(3);
  EXPECT_EQ(player.extra_life_timer, 0);
  EXPECT_TRUE(golden("extra_life"));
}

}  // namespace
