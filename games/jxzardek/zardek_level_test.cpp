// Level loading, level start and the level mechanisms on levels of the
// sample set's definition, in-process: the engine's exit and wait hooks
// recorded, the boxes read from the sink, ticks run by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "games/jxzardek/zardek.h"
#include "games/jxzardek/zardek_world.h"
#include "platform/base/jx_base.h"
#include "platform/mem/jx_mem.h"
#include "tileworld/tw_anim.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_test_util.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

using zardek::demo;
using zardek::flow;

using twshell::tws;
using zardek::zk;

// A layout of ZARDEK_ROWS rows of air with the given rows put in.
std::vector<std::string> layout(const std::vector<std::pair<int, std::string>>& rows) {
  // Rows not listed hold a single "#". The row number is not checked, so it must lie below
  // ZARDEK_ROWS; a later entry for the same row wins.
  std::vector<std::string> l(mk::ZARDEK_ROWS, "#");
  for (const auto& [row, text] : rows) l[size_t(row)] = text;
  return l;
}

// The ground row with a start tile at column 1 and `rest` after it.
std::string ground(const std::string& rest = "") { return "#S" + rest; }

// Gives each test its own memory manager, a fresh game state and the data files a load reads.
// Tests write a level first, load it, then drive the mechanisms by direct calls instead of the
// game loop.
class ZardekLevel : public TwTest {
 protected:
  void SetUp() override {
    TwTest::SetUp();
    JX_MEM_INIT init{0, 0};
    ASSERT_EQ(jx_mem_init(&init), 1);
    // The whole state is replaced, so no level flag, pool index or water phase carries over from
    // the test before.
    zk = zardek::State{};
    flow.level = 1;
    flow.world = 0;
    flow.score = 0;
    demo.playback = false;
    tws.background_kept = false;
    jxframe::set_pending_ticks(0);
    // Tests that count ticks rest on this step: a door 40 units from its target needs 40 / 0.3 =
    // 133.3, so 134 ticks.
    jxframe::set_time_step(0.3);
    tws.end_countdown = 0;
    // The table is filled by hand with the same values in each row, so whichever level a test
    // picks has picture 1 and the same shading. Tests that need another picture change their own
    // row.
    for (int i = 0; i < zardek::LEVELS; i++) {
      zardek::level_table.background[i] = 1;
      zardek::level_table.shade_start[i] = 5;
      zardek::level_table.shade_step[i] = 2;
    }
    std::filesystem::create_directories("data");
    jx_test::write_bytes("data/font.dat", mk::editor_font());
    jx_test::write_bytes("data/transp.tab", mk::transp_tab(mk::zardek_tables(mk::palette_spectrum())));
  }
  void TearDown() override {
    // The level and the background go back while the memory manager still runs; jx_mem_deinit must
    // come last.
    zardek::unload_level_files();
    free_background();
    TwTest::TearDown();
    jx_mem_deinit();
  }

  // The sample definition with `map` as level\level<n>.map (and its pictures).
  static void write_level(mk::Level level, int n = 1) {
    // A failed assertion in a helper leaves only the helper, so the test itself would go on to its
    // own load.
    ASSERT_TRUE(level.write(jx_test::work_dir(), "LEVEL\\ZARDEK.DEF", "LEVEL\\LEVEL" + std::to_string(n) + ".MAP"));
  }
  // Keeps the definition of sample level 1 and replaces only its map, so sprite and tile names
  // still resolve.
  static mk::Level level_with(const std::vector<std::string>& rows) {
    mk::Level l = mk::zardek_level(1);
    l.map = mk::zardek_map(rows);
    return l;
  }
  static bool load() { return zardek::load_level_files("level\\Zardek.def", "level\\level1.map"); }
  // The reference points into the loaded grid and must not be used after another load or an
  // unload.
  static const World_Cell& cell(int row, int column) { return *tw_cell(row, column); }
};

// ---- Level start ----

TEST_F(ZardekLevel, PlacePlayerPutsThePlayerOnTheStartTileAndBeginsTheEntryFlight) {
  // The start tile is at column 1 of row 19, with four ground tiles after it.
  write_level(level_with(layout({{19, ground("====")}})));
  ASSERT_TRUE(load());
  // Score and flags get values that differ from the reset state, so the checks below show that
  // place_player took over the one and cleared the others.
  flow.score = 1234;
  flow.dying = flow.life_lost = true;
  ASSERT_TRUE(zardek::place_player());
  EXPECT_TRUE(boxes().empty());
  // Column 1, row 19 of 12-unit cells; the ground of row 19 stands at 12.
  EXPECT_EQ(zk.start_x, 18.0f);
  EXPECT_EQ(zk.start_z, 234.0f);
  EXPECT_EQ(zk.start_y, 12.0f);
  EXPECT_EQ(zk.camera_x, 18.0);
  EXPECT_EQ(zk.camera_y, 18.0);
  // The camera stands two and a half cells behind the start: 234 + 2.5 x 12 = 264.
  EXPECT_EQ(zk.camera_z, 264.0);
  // 275 steps of (-0.15, 0.5, 0.5) away; the flight back starts at zoom 25.
  const World_Object& p = objects[zk.player];
  // The unary plus makes a plain value of the field, so gtest binds its reference to a temporary
  // and not to the struct's member. The x expected here is 18 - 41.25 = -23.25.
  EXPECT_NEAR(+p.x, 18 - 275 * 0.15, 1e-9);
  EXPECT_NEAR(+p.y, 12 + 275 * 0.5, 1e-9);
  EXPECT_NEAR(+p.z, 234 + 275 * 0.5, 1e-9);
  EXPECT_EQ(zk.zoom, 25.0);
  EXPECT_EQ(zk.level_entry, 1);
  // The 1 in the fourth place is the ground state; the other five words are cleared.
  const int16_t words[] = {0, 0, 0, 1, 0, 0};
  for (int i = 0; i < 6; i++) EXPECT_EQ(+p.words[i], words[i]) << i;
  EXPECT_EQ(tws.end_countdown, -1);
  EXPECT_EQ(zk.fire_cooldown, 0);
  EXPECT_EQ(zk.last_seen_score, 1234);
  EXPECT_EQ(zk.next_extra_life, zardek::NO_EXTRA_LIFE);
  EXPECT_FALSE(flow.dying || flow.life_lost);
  char left[] = "player_left";
  EXPECT_EQ(zk.player_left, float(find_animated_sprite_bitmap(left)));
  // The entry animation runs endlessly from its first frame on both objects.
  char enter[] = "player_enter_level";
  // The definition's own entry serves as the model for what both objects should be playing.
  const Anim_Bitmap& a = animated_bitmap_index[find_animated_sprite_bitmap(enter)];
  for (int16_t o : {zk.player, zk.player_shadow}) {
    const Object_Extra& e = Object_EStuff[o];
    ASSERT_GE(e.anim_bitmap, 0) << o;
    const Anim_Bitmap& own = animated_bitmap_index[e.anim_bitmap];
    // Frames are compared by content and not by index, so the test holds even if an object plays
    // from its own entry.
    EXPECT_EQ(own.frames[0], a.frames[0]);
    EXPECT_EQ(own.frame_count, a.frame_count);
    EXPECT_EQ(own.frame, 0);
    EXPECT_EQ(own.repeat, -1);
  }
}

TEST_F(ZardekLevel, ALevelNeedsExactlyOneStartTile) {
  // The first layout has two start tiles, written S and T, and the second has none.
  const struct {
    std::vector<std::string> rows;
    const char* box;
  } cases[] = {
      {layout({{19, "#S==T=="}}), "Error: Player start tile is defined more than one time in this level"},
      {layout({{19, "#===="}}), "Error: You have to define a player start tile"},
  };
  for (const auto& c : cases) {
    // Boxes and exits pile up across cases, so both are cleared to keep the second case from
    // seeing the first one's message.
    os_msgbox_sink_clear();
    exits().clear();
    write_level(level_with(c.rows));
    // Loading accepts both maps; the start tile is looked for only when the player is placed.
    ASSERT_TRUE(load());
    EXPECT_FALSE(zardek::place_player());
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
    // The exit hook records the code, so a fatal error can be checked without ending the test
    // process.
    EXPECT_EQ(exits(), std::vector<int>{1});
  }
}

TEST_F(ZardekLevel, ASecondLoadGivesTheFirstLevelBackFirst) {
  write_level(mk::zardek_level(1));
  // The used bytes before the first load are the level that an unload must return to.
  const int32_t before = jx_mem_get_used();
  ASSERT_TRUE(load());
  const int32_t loaded = jx_mem_get_used();
  EXPECT_GT(loaded, before);
  ASSERT_TRUE(load());
  // If the first level were not freed before the second load, the used bytes would be higher here.
  EXPECT_EQ(jx_mem_get_used(), loaded);
  EXPECT_STREQ(tws.level_map, "level\\level1.map");
  zardek::unload_level_files();
  EXPECT_EQ(jx_mem_get_used(), before);
  zardek::unload_level_files();  // nothing left to unload
  EXPECT_EQ(jx_mem_get_used(), before);
  // The attract sequence's level view loads from the level-name buffers themselves.
  ASSERT_TRUE(zardek::load_level_files(tws.level_def, tws.level_map));
  EXPECT_STREQ(tws.level_def, "level\\Zardek.def");
  EXPECT_STREQ(tws.level_map, "level\\level1.map");
  zardek::unload_level_files();
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ZardekLevel, LevelMusicCyclesThroughSevenPieces) {
  // World 3 shifts level 2 to (2 + 3 - 1) % 7 = 4, so piece 5; level 8 in world 0 comes back to
  // remainder 0 and piece 1.
  const struct {
    int level, world;
    const char* file;
  } cases[] = {{1, 0, "SND\\1.s3m"}, {7, 0, "SND\\7.s3m"}, {8, 0, "SND\\1.s3m"}, {2, 3, "SND\\5.s3m"},
               {48, 1, "SND\\7.s3m"}};
  for (const auto& c : cases) {
    char name[30];
    zardek::level_music_file(c.level, c.world, name, sizeof name);
    EXPECT_STREQ(name, c.file) << c.level << " " << c.world;
  }
}

TEST_F(ZardekLevel, StartLevelLoadsItsMapAndPictureAndStartsWithoutPendingTicks) {
  mk::Level l = mk::zardek_level(2);
  write_level(l, 2);
  // Both pictures must exist, since the table's row for level 2 is switched between them further
  // down.
  for (int n = 1; n <= 2; n++) {
    std::filesystem::create_directories("GFX/BACKGROU");
    ASSERT_TRUE(mk::write_pcx("GFX/BACKGROU/" + std::to_string(n) + ".PCX", mk::zardek_background(n)));
  }
  zardek::level_table.background[2] = 2;
  flow.level = 2;
  // This and the next lines leave traces of an earlier level, so the zeroes and the start tilt
  // checked below can only come from start_level.
  jxframe::set_pending_ticks(7);
  zk.level_finished = 1;
  zk.view_tilt = 3;
  zk.sky_offset_x = zk.sky_offset_z = 5;
  ASSERT_TRUE(zardek::start_level());
  EXPECT_TRUE(boxes().empty());
  EXPECT_STREQ(tws.level_map, "level\\level2.map");
  EXPECT_EQ(jxframe::pending_ticks(), 0);
  EXPECT_EQ(zk.level_finished, 0);
  EXPECT_EQ(zk.view_tilt, 85);
  EXPECT_EQ(zk.sky_offset_x + zk.sky_offset_z, 0);
  EXPECT_EQ(zk.level_entry, 1);
  // Spawn objects not in use are parked at x 9999, which is also how a free one is recognised.
  for (int16_t o : zk.spawn_pool.objects) EXPECT_EQ(+objects[o].x, 9999.0);
  // Level 2's picture; a level view's picture stays through the next start.
  ASSERT_TRUE(tw_background.loaded);
  // A copy is needed, because the picture's pixels can be freed by the next start.
  const std::vector<uint8_t> second(tw_background.picture.pixels,
                                    tw_background.picture.pixels + tw_background.picture.width * tw_background.picture.rows);
  // The table now asks for picture 1, so pixels that still match the second picture prove that it
  // was kept and not loaded again.
  zardek::level_table.background[2] = 1;
  tws.background_kept = true;
  ASSERT_TRUE(zardek::start_level());
  EXPECT_TRUE(std::equal(second.begin(), second.end(), tw_background.picture.pixels));
  // With the flag off again the same start follows the table, and picture 1 replaces the kept one.
  tws.background_kept = false;
  ASSERT_TRUE(zardek::start_level());
  EXPECT_FALSE(std::equal(second.begin(), second.end(), tw_background.picture.pixels));
}

// ---- Level objects ----

TEST_F(ZardekLevel, CreaturesGetShadowsHomeHeightsAndBobPhasesAndCountAsEnemies) {
  mk::Level l = level_with(layout({{19, ground("==========")}}));
  mk::zardek_add_object(l.map, 60, 19, 4);     // stompable and burnable
  mk::zardek_add_object(l.map, 62, 19, 6, 4);  // burnable, bobs from the bottom
  mk::zardek_add_object(l.map, 25, 19, 7);     // a gem
  mk::zardek_add_object(l.map, 66, 19, 8);     // neither, bobs from the top: no enemy
  write_level(l);
  ASSERT_TRUE(load());
  // Four objects are on the map, but the gem and the creature that can be neither stomped nor
  // burned are not counted.
  EXPECT_EQ(zk.enemy_count, 2);
  // Shadows are handed out in map order to creatures alone: object 3 is the gem, so object 4 takes
  // the third shadow, entry 2.
  const struct {
    int object, home, phase, shadow;
  } expected[] = {{1, 1300, 785, 0}, {2, 1700, 2355, 1}, {4, 1300, 785, 2}};
  for (const auto& e : expected) {
    const World_Object& o = objects[e.object];
    EXPECT_EQ(+o.words[6], e.home) << e.object;
    EXPECT_EQ(+o.words[5], e.phase) << e.object;
    EXPECT_EQ(+o.words[7], zk.shadow_pool[e.shadow]) << e.object;
    // A shadow in use waits at 9968 and a free one at 9999, so the position alone tells them apart
    // before the first update.
    EXPECT_EQ(+objects[zk.shadow_pool[e.shadow]].x, 9968.0);
  }
  EXPECT_EQ(+objects[3].words[7], 0);  // the gem's word as the map gives it
  EXPECT_EQ(+objects[zk.shadow_pool[3]].x, 9999.0);
  // The player's objects and the pools follow the map's objects.
  EXPECT_EQ(zk.player, 5);
  EXPECT_EQ(zk.player_shadow, 6);
  EXPECT_EQ(zk.flame, 7);
  EXPECT_EQ(+objects[zk.flame].sprite, 2);
  EXPECT_EQ(zk.spawn_pool.objects[0], 8);
  // Thirty spawn objects start at 8, thirty more follow, and the forty bursts come last, ending at
  // 107, which is also last_object.
  EXPECT_EQ(zk.burst_pool[39], 8 + 30 + 30 + 39);
  EXPECT_EQ(last_object, 8 + 99);
}

TEST_F(ZardekLevel, EnemyCountIsMinusOneWithoutEnemiesAndAThirtyFirstCreatureIsFatal) {
  mk::Level l = level_with(layout({{19, ground("==========")}}));
  mk::zardek_add_object(l.map, 66, 19, 4);
  write_level(l);
  ASSERT_TRUE(load());
  // A level without enemies is marked by -1 and not 0. The one creature here has a shadow but does
  // not count.
  EXPECT_EQ(zk.enemy_count, -1);

  // Thirty more join the creature already on the map, making 31 for a pool of 30 shadows.
  for (int i = 0; i < 30; i++) mk::zardek_add_object(l.map, 60 + i % 8, 19, 2 + i % 9);
  write_level(l);
  EXPECT_FALSE(load());
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Not enough shadows for all objects!"});
}

TEST_F(ZardekLevel, ShadowsAreDroppedOnlyFromThePool) {
  mk::Level l = level_with(layout({{19, ground("==========")}}));
  mk::zardek_add_object(l.map, 60, 19, 4);
  write_level(l);
  ASSERT_TRUE(load());
  // Word 7 of a creature holds the index of its shadow's object.
  const int16_t shadow = objects[1].words[7];
  zardek::drop_shadow(1);
  EXPECT_EQ(+objects[shadow].x, 9999.0);
  // The dropped shadow is the pool's first entry, so once it is free the search finds it again.
  EXPECT_EQ(zardek::take_shadow(), shadow);
  // The player's index is not in the shadow pool, so dropping it must be reported.
  objects[1].words[7] = zk.player;
  zardek::drop_shadow(1);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Cant destroy shadow number " + std::to_string(zk.player)});
}

TEST_F(ZardekLevel, ABurstTakesThePoolsFirstFreeObjectAndAShadow) {
  mk::Level l = level_with(layout({{19, ground("==========")}}));
  mk::zardek_add_object(l.map, 60, 19, 4);
  write_level(l);
  ASSERT_TRUE(load());
  zardek::spawn_burst(1);
  const World_Object& b = objects[zk.burst_pool[0]];
  EXPECT_EQ(+b.sprite, 100);
  EXPECT_EQ(+b.x, +objects[1].x);
  EXPECT_EQ(+b.z, objects[1].z - 0.1);
  // The creature already holds the first shadow, so the burst gets the second.
  EXPECT_EQ(+b.words[7], zk.shadow_pool[1]);
  // The first burst is still in use, so the next one must take the second entry of the pool.
  zardek::spawn_burst(1);
  EXPECT_EQ(+objects[zk.burst_pool[1]].sprite, 100);
}

// ---- Doors and elevators ----

TEST_F(ZardekLevel, DoorsOfEveryKindStopExactlyOnTheirTarget) {
  // After the wall and the start tile, the door digits fall on the odd columns 3, 5, 7, 9 and 11.
  write_level(level_with(layout({{19, ground("=0=1=2=3=4=")}})));
  ASSERT_TRUE(load());
  // Kinds 0-2 stand 40 above the ground of 12 and sink to it; 3-4 stand 40
  // below and rise to it. 0.3 units a tick in whole steps: 134 ticks.
  for (int kind = 0; kind < 5; kind++) {
    const World_Cell& c = cell(19, 3 + 2 * kind);
    // Both heights are read before the door moves, because the cell reference shows the live
    // values.
    const int start = c.up_near_left, down_start = c.down_far_right;
    EXPECT_EQ(zk.doors[kind].count, 1);
    EXPECT_EQ(zk.doors[kind].target[0], 12);
    zk.doors[kind].moving = 1;
    int ticks = 0;
    // The limit turns a door that never stops into a failed check instead of an endless loop.
    while (zk.doors[kind].moving && ticks < 1000) {
      zardek::update_doors();
      ticks++;
    }
    EXPECT_EQ(ticks, 134) << kind;
    // 134 steps of 0.3 make 40.2, more than the 40 to go, so the last step has to end on the
    // target and not pass it.
    EXPECT_EQ(+c.up_near_left, 12) << kind;
    EXPECT_EQ(+c.up_far_right, 12) << kind;
    // The lower surface moves by the same amount as the upper one: down 40 for kinds 0 to 2, up 40
    // for 3 and 4.
    EXPECT_EQ(+c.down_far_right, down_start + 12 - start) << kind;
    zardek::update_doors();  // stopped: nothing moves
    EXPECT_EQ(+c.up_near_left, 12) << kind;
  }
}

TEST_F(ZardekLevel, SixDoorsOfAKindLoadAndASeventhIsFatal) {
  write_level(level_with(layout({{19, ground("=1=1=1=1=1=1=")}})));
  ASSERT_TRUE(load());
  EXPECT_EQ(zk.doors[1].count, 6);
  // One door more than the six that just loaded; the message names the tile, not the kind.
  write_level(level_with(layout({{19, ground("=1=1=1=1=1=1=1")}})));
  EXPECT_FALSE(load());
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: TOO MUCH DOORS OF TILE 141"});
}

TEST_F(ZardekLevel, AnElevatorRidesFortyUnitsRestsAHundredTicksAndRidesBack) {
  mk::Level l = level_with(layout({{19, ground("====")}}));
  // A single elevator cell with its top at 0 and its underside at -12, so heights in the table
  // below equal the distance ridden.
  l.map.cell(19, 4) = mk::flat_cell(132, 0, -12);
  write_level(l);
  ASSERT_TRUE(load());
  ASSERT_EQ(zk.elevator_count, 1);
  const World_Cell& c = cell(19, 4);
  const struct {
    // Pairs of tick and height on both sides of each turn: up by tick 40, at rest through 140,
    // down by 180, at rest through 280, then up again.
    int tick, height;
  } ride[] = {{1, 1}, {39, 39}, {40, 40}, {140, 40}, {141, 39}, {180, 0}, {280, 0}, {281, 1}, {320, 40}};
  int tick = 0;
  for (const auto& r : ride) {
    // The tick count runs on from row to row, so each row adds only the ticks since the one
    // before.
    while (tick < r.tick) {
      zardek::update_elevators();
      tick++;
    }
    EXPECT_EQ(+c.up_near_left, r.height) << "tick " << r.tick;
    EXPECT_EQ(+c.up_far_right, r.height) << "tick " << r.tick;
    EXPECT_EQ(+c.down_near_left, r.height - 12) << "tick " << r.tick;
  }
}

TEST_F(ZardekLevel, ATwentyFirstElevatorIsFatal) {
  // Ten rising and ten sinking elevators fill the list exactly, in column order, so entry 10 is
  // the first sinking one.
  write_level(level_with(layout({{19, ground("UUUUUUUUUUDDDDDDDDDD")}})));
  ASSERT_TRUE(load());
  EXPECT_EQ(zk.elevator_count, 20);
  EXPECT_EQ(zk.elevators[10].target, 52 - 40);  // sinking first from 52
  EXPECT_EQ(zk.elevators[0].target, 12 + 40);
  write_level(level_with(layout({{19, ground("UUUUUUUUUUDDDDDDDDDDU")}})));
  EXPECT_FALSE(load());
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Too many elevators in level"});
}

// ---- Water ----

TEST_F(ZardekLevel, WaterRowsAreTheOriginalsRotatedByTheWaves) {
  write_level(mk::zardek_level(1));
  ASSERT_TRUE(load());
  char original_name[] = "water_original", shown_name[] = "water_bitmap";
  // Writable, since the test puts its own pattern into the source bitmap that animate_water reads.
  uint8_t* original = tile_buffer + bitmap_index[find_bitmap(original_name)].offset;
  const uint8_t* shown = tile_buffer + bitmap_index[find_bitmap(shown_name)].offset;
  // Each pixel of a row holds its column number, so a shown pixel tells directly how far its row
  // was rotated. Rows lie 256 bytes apart in the tile buffer.
  for (int i = 0; i < 32; i++)
    for (int j = 0; j < 32; j++) original[i * 256 + j] = uint8_t(j);
  // One call at 0.5: phases 0.0125 and 0.04, drift 0.1; rows 0, 8 and 31
  // move by 15, 21 and 25.
  ASSERT_TRUE(zardek::animate_water(0.5));
  const struct {
    int row, offset;
  } rows[] = {{0, 15}, {8, 21}, {31, 25}};
  for (const auto& r : rows)
    for (int j = 0; j < 32; j++) ASSERT_EQ(shown[r.row * 256 + j], (j + r.offset) % 32) << r.row << " " << j;
  // A drift of 17 takes row 0 to an offset of 32: no rotation.
  zk.water_phase_a = zk.water_phase_b = 0;
  // The call adds 0.1 to give 17.05, and together with row 0's 15 from the first check that makes
  // a full turn of 32.
  zk.water_drift = 16.95;
  ASSERT_TRUE(zardek::animate_water(0.5));
  for (int j = 0; j < 32; j++) ASSERT_EQ(shown[j], j);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ZardekLevel, WaterNeedsBothFloorBitmaps) {
  // The first case renames the bitmap; the second keeps the name but changes the sign before it,
  // so the lookup must miss on that alone.
  const struct {
    const char* from;
    const char* to;
    const char* box;
  } cases[] = {
      {"#water_original=", "#other_water=", "Error: Cant find floor bitmap 'water_original'"},
      {"#water_bitmap=", "$water_bitmap=", "Error: Cant find floor bitmap 'water_bitmap'"},
  };
  for (const auto& c : cases) {
    zardek::unload_level_files();
    os_msgbox_sink_clear();
    mk::Level l = mk::zardek_level(1);
    // Only the start of the matching line is replaced; the rest of the definition stays valid.
    for (std::string& line : l.def.lines)
      if (line.rfind(c.from, 0) == 0) line = c.to + line.substr(strlen(c.from));
    write_level(l);
    // The load does not notice the lacking bitmap; only the water animation asks for it by name.
    ASSERT_TRUE(load()) << last_box();
    EXPECT_FALSE(zardek::animate_water(0.5));
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
  }
}

// ---- Spawned objects and points ----

TEST_F(ZardekLevel, ASpawnedBubbleGrowsFadesRisesAndFreesItself) {
  write_level(mk::zardek_level(1));
  ASSERT_TRUE(load());
  // The height of 50.7 is kept in a whole-number word, so it loses its fraction and the bubble
  // starts from 50.
  const int32_t n = zardek::spawn_object(0, 1, 14, 15, 100, 50.7, 200, 0);
  ASSERT_EQ(n, zk.spawn_pool.objects[0]);
  const World_Object& o = objects[n];
  EXPECT_EQ(+o.sprite, 170);
  EXPECT_EQ(+o.words[2], 50);
  // Age, size (sin(age / 100) x 0.7 + 0.3) x 14 of the age before, blend, y.
  const struct {
    int tick, size, blend;
    double y;
  } ticks[] = {{1, 4, 3, 48}, {40, 7, 0, 52.85}, {100, 12, 1, 58.85}, {150, 13, 3, 66.35}};
  int tick = 0;
  for (const auto& t : ticks) {
    // Ticks run on between rows, so the ages in the table are absolute.
    while (tick < t.tick) {
      zardek::update_spawned_objects();
      tick++;
    }
    EXPECT_EQ(+o.words[0], t.tick);
    EXPECT_EQ(+o.height, t.size) << t.tick;
    EXPECT_EQ(+o.width, t.size) << t.tick;
    EXPECT_EQ(o.blend, t.blend) << t.tick;
    // At tick 40 the age before is 39: 50 + 39 x 0.15 - 3 = 52.85, where 3 is half the size of 7
    // in whole units.
    EXPECT_NEAR(+o.y, t.y, 1e-9) << t.tick;
    EXPECT_EQ(+o.x, 100.0);
  }
  zardek::update_spawned_objects();
  EXPECT_EQ(+o.x, 9999.0);  // past age 150: free again
}

TEST_F(ZardekLevel, AFastSpawnDriftsAwayAtHalfItsWidth) {
  write_level(mk::zardek_level(1));
  ASSERT_TRUE(load());
  const int32_t n = zardek::spawn_object(3, 2, 20, 100, 10, 20, 30, 2);
  const World_Object& o = objects[n];
  zardek::update_spawned_objects();
  EXPECT_EQ(+o.width, 6);  // 0.3 x 20
  EXPECT_EQ(+o.height, 3);
  EXPECT_EQ(o.blend, 2);
  // The speed of 100 goes into z, 0.02 in one tick, while y stays at exactly 20 with no half
  // height taken off.
  EXPECT_DOUBLE_EQ(+o.z, 30 + 100 * 0.0002);
  EXPECT_EQ(+o.y, 20.0);
}

TEST_F(ZardekLevel, ASpawnWithBlendMinusOneNeedsTenFreeObjects) {
  write_level(mk::zardek_level(1));
  ASSERT_TRUE(load());
  // Twenty of the thirty objects are taken, which leaves exactly the ten that the next call
  // requires.
  for (int i = 0; i < 20; i++) ASSERT_GE(zardek::spawn_object(1, 1, 10, 15, 50, 50, 50, 0), 0);
  const int32_t twenty_first = zardek::spawn_object(1, 1, 10, 15, 50, 50, 50, -1);  // 10 free
  ASSERT_EQ(twenty_first, zk.spawn_pool.objects[20]);
  EXPECT_EQ(+objects[twenty_first].words[7], 0);
  // One free object fewer and blend -1 is refused, while the call after it with blend 0 still gets
  // the next object.
  EXPECT_EQ(zardek::spawn_object(1, 1, 10, 15, 50, 50, 50, -1), -1);  // 9 free
  EXPECT_EQ(zardek::spawn_object(1, 1, 10, 15, 50, 50, 50, 0), zk.spawn_pool.objects[21]);
  // Takes the remaining eight, entries 22 to 29, so that the pool is full.
  for (int i = 22; i < 30; i++) zardek::spawn_object(1, 1, 10, 15, 50, 50, 50, 0);
  EXPECT_EQ(zardek::spawn_object(1, 1, 10, 15, 50, 50, 50, 0), -1);  // full
}

TEST_F(ZardekLevel, PointsShowAsTextOnlyWhenAScoreSpriteHoldsThem) {
  write_level(mk::zardek_level(1));
  ASSERT_TRUE(load());
  flow.score = 100;
  // Starting from 100, the score grows by 250 and the first spawn object becomes the text.
  zardek::add_points_with_text(250, 40, 50, 60);
  EXPECT_EQ(flow.score, 350);
  const World_Object& text = objects[zk.spawn_pool.objects[0]];
  EXPECT_EQ(+text.sprite, 180);
  EXPECT_EQ(+text.words[1], 28);
  EXPECT_EQ(+text.words[4], 35);
  EXPECT_EQ(+text.words[5], 2);
  // The sprite is picked by the points it stands for, so 750 shows a different one from 250.
  zardek::add_points_with_text(750, 40, 50, 60);
  EXPECT_EQ(+objects[zk.spawn_pool.objects[1]].sprite, 186);
  // No sprite of 180-189 worth 250: only the score changes.
  sprites[180].words[0] = 999;
  zardek::add_points_with_text(250, 40, 50, 60);
  // 350 + 750 + 250 = 1350: the points count even when no text can be shown.
  EXPECT_EQ(flow.score, 1350);
  // The third spawn object is still parked, so no text was started.
  EXPECT_EQ(+objects[zk.spawn_pool.objects[2]].x, 9999.0);
}

TEST_F(ZardekLevel, LavaSendsUpBubblesFromTheGeneratorsDraws) {
  // A lone lava cell (column 3) and a run of three (columns 6-8).
  write_level(level_with(layout({{19, ground("=L==LLL====")}})));
  ASSERT_TRUE(load());
  jx_rand_seed(2024);
  // A private copy of the generator's state lets the test make the same draws ahead of the game
  // without disturbing it.
  uint32_t state = jx_rand_state();
  int spawned = 0;
  for (int tick = 0; tick < 400; tick++) {
    // What the cells draw: a chance each, then x and z for a bubble.
    struct Bubble {
      double x, z;
    };
    std::vector<Bubble> expected;
    // The order of the cells matters: each draw moves the generator on, so another order would
    // hand the numbers to the wrong cells.
    for (int column : {3, 6, 7, 8}) {
      // A cell passes in 5 of 1000 draws. One that fails uses up a single draw, one that passes
      // uses three.
      if (jx_rand_step(&state) % 1000 >= 5) continue;
      // A side without neighbouring lava is drawn in by 6. The lone cell keeps a width of 0,
      // raised to 1; columns 6 and 8 keep 6, and column 7 the full 12.
      const int left = column == 3 || column == 6 ? 6 : 0, right = column == 3 || column == 8 ? 6 : 0;
      const int width = std::max(1, 12 - left - right);
      const double x = column * 12 + left + jx_rand_step(&state) % width;
      // The remainder by 1 is always 0, but the draw must still be made to stay in step with the
      // game.
      const double z = 19 * 12 + 6 + jx_rand_step(&state) % 1;  // rows 18 and 20 hold no lava
      expected.push_back({x, z});
    }
    int32_t before = 0;
    for (int16_t o : zk.spawn_pool.objects) before += objects[o].x != 9999;
    zardek::spawn_lava_bubbles();
    int32_t after = 0;
    for (int16_t o : zk.spawn_pool.objects) after += objects[o].x != 9999;
    ASSERT_EQ(after - before, int32_t(expected.size())) << tick;
    for (size_t k = 0; k < expected.size(); k++) {
      // New bubbles take the free objects in pool order, so the k-th expected one sits k places
      // after those already in use.
      const World_Object& b = objects[zk.spawn_pool.objects[before + int32_t(k)]];
      EXPECT_EQ(+b.x, expected[k].x);
      EXPECT_EQ(+b.z, expected[k].z);
      EXPECT_EQ(+b.y, 12 - 2.0);  // the lava's floor
      EXPECT_EQ(+b.sprite, 170);
    }
    spawned += int(expected.size());
    // Parking the pool after each tick keeps it from filling up over the 400 ticks, which would
    // stop bubbles that the draws call for.
    for (int16_t o : zk.spawn_pool.objects) position_object(o, 9999, 9999, 9999);
  }
  // Guards against a run in which no bubble came up and the comparisons above checked nothing.
  EXPECT_GT(spawned, 0);
  // Equal states at the end mean that the game made exactly the draws foreseen here, not one more
  // or less.
  EXPECT_EQ(jx_rand_state(), state);
}

}  // namespace
