// Test fixture of the tile-world engine: the exit and wait hooks recorded
// instead of ending or sleeping, the boxes read from the message-box sink, a
// fresh engine state for each test, and a small level written by the fixture
// builder.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_test.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_world.h"
#include "tools/mkdata/mk_tileworld.h"

class TwTest : public testing::Test {
 protected:
  static std::vector<int>& exits() {
    static std::vector<int> codes;
    return codes;
  }
  static std::vector<int>& waits() {
    static std::vector<int> ms;
    return ms;
  }
  void SetUp() override {
    exits().clear();
    waits().clear();
    os_msgbox_sink_clear();
    tw_set_exit_hook([](int code) { exits().push_back(code); });
    tw_set_wait_hook([](int32_t ms) { waits().push_back(ms); });
    tw_settings = TW_SETTINGS{};
    tw_view = TW_VIEW{};
    tw_shading = TW_SHADING{};
  }
  void TearDown() override {
    free_level();
    free_background();
    free_transparency_tables();
    tw_background = TW_BACKGROUND{};
    tw_set_exit_hook(nullptr);
    tw_set_wait_hook(nullptr);
  }
  // Texts of the boxes shown so far.
  static std::vector<std::string> boxes() {
    std::vector<std::string> texts;
    for (const OS_MSGBOX_ENTRY& e : os_msgbox_sink_log()) texts.push_back(e.text);
    return texts;
  }
  static std::string last_box() {
    std::vector<std::string> b = boxes();
    return b.empty() ? "" : b.back();
  }

  // A small level: an 8 x 6 world of 12-unit cells with two floor bitmaps, a
  // wall bitmap with transparent pixels, two sprite bitmaps, an animated
  // bitmap and an animated sprite bitmap, two tiles, two sprites, a moving cell
  // and an animated object; the map has a floor of tile 1, a raised block of
  // tile 2 and two objects.
  static mk::Level small_level() {
    mk::Level l;
    l.pictures = {
        {"F1.PCX", mk::picture_checker(32, 32, 4, 1, 2)},
        {"F2.PCX", mk::picture_fill(32, 32, 3)},
        {"W1.PCX", mk::picture_fn(32, 64, [](int x, int y) { return uint8_t(x < 4 ? 0 : 10 + (y & 7)); })},
        {"S1.PCX", mk::picture_fill(16, 32, 5)},
        {"S2.PCX", mk::picture_fill(16, 32, 6)},
    };
    l.def.line("; a small test level")
        .setting('a', 8)
        .setting('b', 6)
        .setting('c', 12)
        .setting('d', 32)
        .setting('e', 32)
        .setting('f', 64)
        .floor("floor1", "F1.PCX")
        .floor("floor2", "F2.PCX")
        .wall("wall1", "W1.PCX%1#")
        .sprite_bitmap("man", "S1.PCX")
        .sprite_bitmap("man2", "S2.PCX%7")
        .animated("flicker", {{"FLOOR1", 5}, {"floor2", 5}})
        .animated_sprite("walk", {{"man", 3}, {"man2", 3}}, true)
        .tile(1, "floor1", "NULL", "wall1", "wall1!", "NULL", "wall1")
        .tile(2, "flicker", "floor2", "wall1", "wall1", "wall1!", "wall1")
        .sprite(0, "man", -100, -50, 0, {1, 2, 3, 4, 5, 6, 7, 8})
        .sprite(1, "walk", 20, 10, 2)
        .moving_cell(1, 1, 2, 24, 0, 0, {{0, 10, 5}, {24, 10, 5}})
        .animated_object(1, {{6, 0, 6, 2, 0}, {30, 0, 6, 4, 3}});
    l.map = mk::MapFile(6, 8);
    for (mk::MapCell& c : l.map.cells) c = mk::flat_cell(1, 0);
    l.map.cell(2, 3) = mk::flat_cell(2, 24, 0, 9);
    l.map.add_object(0, 50, 0, 30);
    l.map.add_object(1, 80, 24, 30);
    return l;
  }
  // Writes the level into the working folder as LEVEL.DEF and LEVEL.MAP.
  static void write_level(const mk::Level& level) {
    ASSERT_TRUE(level.write(jx_test::work_dir(), "LEVEL.DEF", "LEVEL.MAP"));
  }
};
