// Test fixture of JXZARDEK's rules: a small level made by the fixture
// builder (a flat floor of 12-unit cells, a start tile, lava, a door and its
// key, a gem, creatures of every kind, the player's animations, water, two
// skies and the HUD sprites), loaded through load_level_files with the
// engine's exit and wait hooks recorded, and a key map for the tick.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "games/jxzardek/zardek_rules.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_anim.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_test_util.h"

namespace zardek_test {

using zardek::demo;
using zardek::flow;

// The world's size and the map places of the level's features (row START_ROW).
enum {
  COLUMNS = 24, ROWS = 12, CELL = 12, START_ROW = 5, START_COLUMN = 3,
  LAVA_COLUMN = 12, DOOR_COLUMN = 20, ELEVATOR_COLUMN = 22,
};

// Player frames: colour 100 + frame; sprite 1 is 16 high, 12 wide.
inline mk::Picture frame_picture(int frame) { return mk::picture_fill(12, 16, uint8_t(100 + frame)); }

// The 3D text's letters (200..225) and digits (226..235).
inline void add_glyphs(mk::Level& l) {
  auto glyph = [&l](int sprite, char art) {
    const std::string name = "G" + std::to_string(sprite);
    l.pictures.push_back({name + ".PCX", mk::glyph_picture(art, uint8_t(60 + sprite % 3))});
    l.def.sprite_bitmap(name, name + ".PCX").sprite(sprite, name, 16, 12);
  };
  for (int i = 0; i < 26; i++) glyph(200 + i, char('A' + i));
  for (int i = 0; i < 10; i++) glyph(226 + i, char('0' + i));
}

// Creature types: sprite 60 + 2t (+1 facing right) with its words.
struct Creature {
  int type;
  std::array<int, 8> words;  // speed, bob, margin, flags, points, phase, home, shadow
};
inline const std::vector<Creature>& creatures() {
  static const std::vector<Creature> c = {
      {0, {50, 0, 10, 6, 500, 0, 0, 0}},    // stompable and burnable
      {1, {50, 0, 10, 0, 700, 0, 0, 0}},    // neither: hurts from every side
      {2, {0, 0, 10, 4, 300, 0, 0, 0}},     // burnable only, standing still
      {3, {40, 20, 0, 3, 400, 0, 0, 0}},    // stompable, bobbing from the bottom
      {4, {60, -1, 0, 2, 600, 0, 0, 0}},    // stompable, turns at drops
  };
  return c;
}

inline mk::Level level() {
  mk::Level l;
  l.pictures = {
      {"F.PCX", mk::picture_checker(32, 32, 8, 20, 21)},
      {"W.PCX", mk::picture_fn(32, 64, [](int x, int y) { return uint8_t(30 + ((x / 8 + y / 8) & 1)); })},
      {"WATER.PCX", mk::picture_fn(32, 32, [](int x, int) { return uint8_t(40 + x % 8); })},
      {"FLAME.PCX", mk::picture_fill(16, 8, 200)},
      {"KEY.PCX", mk::picture_fill(8, 8, 210)},
      {"GEM.PCX", mk::picture_fill(8, 8, 211)},
      {"BEAST.PCX", mk::picture_fill(12, 12, 212)},
      {"HUSK.PCX", mk::picture_fill(12, 6, 213)},
      {"BURST.PCX", mk::picture_fill(12, 12, 214)},
      {"BUBBLE.PCX", mk::picture_fill(8, 8, 215)},
      {"HUD.PCX", mk::picture_checker(16, 16, 4, 220, 221)},
      {"SKY1.PCX", mk::picture_fn(256, 256, [](int x, int y) { return uint8_t(128 + (x / 16 + y / 32) % 16); })},
      {"SKY2.PCX", mk::picture_fill(256, 128, 150)},
  };
  for (int f = 0; f < 10; f++) l.pictures.push_back({"P" + std::to_string(f) + ".PCX", frame_picture(f)});
  mk::DefFile& d = l.def;
  d.line("; the rules' test level")
      .setting('a', COLUMNS)
      .setting('b', ROWS)
      .setting('c', CELL)
      .setting('d', 32)
      .setting('e', 32)
      .setting('f', 64)
      .floor("floor", "F.PCX")
      .floor("water_original", "WATER.PCX")
      .floor("water_bitmap", "WATER.PCX")
      .wall("wall", "W.PCX");
  for (int f = 0; f < 10; f++) d.sprite_bitmap("p" + std::to_string(f), "P" + std::to_string(f) + ".PCX");
  const char* bitmaps[][2] = {{"flame", "FLAME.PCX"}, {"key", "KEY.PCX"},       {"gem", "GEM.PCX"},
                              {"beast", "BEAST.PCX"}, {"husk", "HUSK.PCX"},     {"burst", "BURST.PCX"},
                              {"bubble", "BUBBLE.PCX"}, {"hud", "HUD.PCX"},     {"sky1", "SKY1.PCX"},
                              {"sky2", "SKY2.PCX"}};
  for (const auto& b : bitmaps) d.sprite_bitmap(b[0], b[1]);
  auto frames = [](int first, int count) {
    mk::DefFile::Frames f;
    for (int i = 0; i < count; i++) f.push_back({"p" + std::to_string((first + i) % 10), 3});
    return f;
  };
  d.animated_sprite("player_left", frames(0, 8))
      .animated_sprite("player_left_walking", frames(1, 8))
      .animated_sprite("player_right", frames(2, 8))
      .animated_sprite("player_right_walking", frames(3, 8))
      .animated_sprite("player_enter_level", frames(4, 4))
      .animated_sprite("player_leave_level", frames(5, 4))
      .animated_sprite("player_die1", frames(0, 9));
  // Tiles: floor, a block, one without an up face, elevator, door, lava, start.
  d.tile(1, "floor", "floor", "wall", "wall", "wall", "wall")
      .tile(2, "floor", "floor", "wall", "wall", "wall", "wall")
      .tile(3, "NULL", "floor", "wall", "wall", "wall", "wall")
      .tile(130, "floor", "floor", "wall", "wall", "wall", "wall")
      .tile(141, "floor", "floor", "wall", "wall", "wall", "wall")
      .tile(175, "water_bitmap", "floor", "wall", "wall", "wall", "wall")
      .tile(190, "floor", "floor", "wall", "wall", "wall", "wall");
  d.sprite(1, "player_left", 16, 12)
      .sprite(2, "flame", 8, 16)
      .sprite(21, "key", 8, 8)
      .sprite(25, "gem", 8, 8);
  for (int k = 0; k < 10; k++) d.sprite(50 + k, "husk", 6, 12, 0, {100 * (k + 1)});
  for (const Creature& c : creatures()) {
    d.sprite(60 + 2 * c.type, "beast", 12, 12, 0, c.words);
    d.sprite(61 + 2 * c.type, "beast", 12, 12, 0, c.words);
  }
  d.sprite(100, "burst", 12, 12);
  for (int k = 0; k < 20; k++) d.sprite(170 + k, "bubble", 8, 8, 0, {k == 10 ? 250 : k == 11 ? 500 : 0});
  add_glyphs(l);
  d.sprite(294, "hud", 10, 10, 0, {4, 4, 18, 4, 10, 8, 7})
      .sprite(295, "hud", 10, 10)
      .sprite(296, "hud", 10, 10, 0, {4, 20, 18, 20, 10, 8, 7})
      .sprite(297, "hud", 10, 10, 0, {140, 20})
      .sprite(298, "hud", 10, 10, 0, {0, 0, 110, 4, 10, 8, 7});

  l.map = mk::MapFile(ROWS, COLUMNS);
  for (mk::MapCell& c : l.map.cells) c = mk::flat_cell(1, 0, -24);
  l.map.cell(START_ROW, START_COLUMN) = mk::flat_cell(190, 0, -24);
  l.map.cell(START_ROW, LAVA_COLUMN) = mk::flat_cell(175, 0, -24);
  l.map.cell(START_ROW, DOOR_COLUMN) = mk::flat_cell(141, 40, -24);
  l.map.cell(START_ROW, ELEVATOR_COLUMN) = mk::flat_cell(130, 0, -24);
  return l;
}

// Where a level object stands on the play plane at column c (floor 0, row START_ROW).
inline double plane_z() { return START_ROW * CELL + CELL / 2 - 1; }

// The sound effects the rules asked for, in order.
inline std::vector<int> samples;

class Rules : public TwTest {
 protected:
  std::vector<uint8_t> keys = std::vector<uint8_t>(jxframe::KEY_MAP_SIZE, 0);
  std::vector<uint8_t> screen;

  void SetUp() override {
    TwTest::SetUp();
    jxframe::attach_key_map(keys.data());
    jxframe::set_time_step(0.3);
    flow.level = 1;
    demo.playback = false;
    flow.dying = false;
    flow.life_lost = false;
    flow.score = 0;
    flow.lives = 3;
    twshell::tws.end_countdown = -1;
    demo.movement_position = 0;
    flow.paused = twshell::tws.level_view = flow.menu_open = false;
    demo.recording = false;
    twshell::tws.key_delay = 0;
    zardek::zk = zardek::State{};
    use_screen(640, 480);
    // Two levels as the sample's levels file gives them: a scrolling sky.
    for (int n = 0; n < zardek::LEVELS; n++) {
      zardek::LevelTable& t = zardek::level_table;
      t.background[n] = 1;
      t.sky[n] = 1;
      t.sky_scroll_x[n] = 10;
      t.sky_scroll_z[n] = -5;
      t.sky_width[n] = 500;
      t.sky_depth[n] = 80;
      t.sky_altitude[n] = 15;
      t.sky_height[n] = 33;
      t.shade_start[n] = 5;
      t.shade_step[n] = 2;
    }
    zardek::level_count = 3;
    zardek::textured_sky = 1;
    jx_rand_seed(1);
    samples.clear();
    tw_set_play_sample([](int32_t effect) { samples.push_back(effect); });
  }
  void TearDown() override {
    zardek::unload_level_files();
    free_editor_font();
    jxframe::attach_key_map(nullptr);
    tw_set_play_sample(nullptr);
    TwTest::TearDown();
  }
  // The engine's screen of w x h and the viewport load_level_files sets.
  void use_screen(int w, int h) {
    screen.assign(size_t(w) * size_t(h), 0);
    tw_view.screen = screen.data();
    set_viewport(h - 1, w - 1);
  }
  // Writes `level` (and the transparency tables) and loads it as the game does.
  void load(const mk::Level& l = level()) {
    const std::string dir = jx_test::work_dir();
    std::filesystem::create_directories(dir + "/LEVEL");
    std::filesystem::create_directories(dir + "/DATA");
    for (const auto& [name, picture] : l.pictures) ASSERT_TRUE(mk::write_pcx(dir + "/" + name, picture)) << name;
    std::filesystem::create_directories(dir + "/GFX/BACKGROU");
    ASSERT_TRUE(l.def.write(dir + "/LEVEL/ZARDEK.DEF"));
    ASSERT_TRUE(l.map.write(dir + "/LEVEL/LEVEL1.MAP"));
    ASSERT_TRUE(l.map.write(dir + "/LEVEL/LEVEL2.MAP"));
    ASSERT_TRUE(mk::write_pcx(dir + "/GFX/BACKGROU/1.PCX", mk::picture_fill(64, 64, 70)));
    ASSERT_TRUE(mk::write_file(dir + "/DATA/TRANSP.TAB", mk::transp_tab(mk::render_tables())));
    zardek::load_level_files("level\\Zardek.def", "level\\level1.map");
    ASSERT_TRUE(boxes().empty()) << last_box();
  }
  // Loads the level and puts the player on its start tile, the flight over.
  void play(const mk::Level& l = level()) {
    load(l);
    zardek::place_player();
    ASSERT_TRUE(boxes().empty()) << last_box();
    for (int t = 0; t < 400 && zardek::zk.level_entry; t++) zardek::update_game();
    ASSERT_FALSE(zardek::zk.level_entry);
  }
  World_Object& player() { return objects[zardek::zk.player]; }
  // The player's game word i, by value.
  int16_t word(int i) { return objects[zardek::zk.player].words[i]; }
  void set_words(const std::array<int16_t, 6>& w) {
    for (int i = 0; i < 6; i++) objects[zardek::zk.player].words[i] = w[size_t(i)];
  }
  // A new level object with the sprite at (x, y) on the play plane.
  int32_t add(int sprite, double x, double y) {
    const double z = double(zardek::zk.start_y) + double(zardek::zk.start_z) - y;
    const int32_t n = create_object(int16_t(sprite), x, y, z);
    set_object_sprite(n);
    return n;
  }
  void hold(std::initializer_list<int> entries) {
    keys.assign(keys.size(), 0);
    for (int e : entries) keys[size_t(e)] = 1;
  }
};

}  // namespace zardek_test
