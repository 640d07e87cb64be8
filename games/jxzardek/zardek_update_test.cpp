// The per-tick rules as tables of ticks on the rules' test level: extra
// lives, creatures stomped, burned and hurting, husks, the flame, lava, keys,
// the level's entry and leave flights, the game's end and the player's death.
#include <gtest/gtest.h>

#include "games/jxzardek/zardek_rules_test_util.h"

namespace {

using zardek::demo;
using zardek::flow;

using twshell::tws;
using zardek::zk;
using zardek_test::CELL;
using zardek_test::samples;
using zardek_test::START_ROW;

constexpr double kStartX = zardek_test::START_COLUMN * CELL + CELL / 2;  // 42

class ZardekUpdate : public zardek_test::Rules {
 protected:
  // The table is filled after the base set-up, in the ascending order that next_threshold relies
  // on.
  void SetUp() override {
    Rules::SetUp();
    const int32_t thresholds[] = {10000, 30000, 50000, 75000, 100000, 200000, 300000, 400000, 500000, 1000000, 5000000};
    std::copy(std::begin(thresholds), std::end(thresholds), zk.extra_lives);
  }
  // The level with creature or item objects on the plane (floor 0: y 1).
  static mk::Level with(std::initializer_list<std::array<double, 3>> objects) {
    // Each entry is sprite, x and y; z follows from y so that the object lies on the plane the
    // rules use.
    mk::Level l = zardek_test::level();
    const double plane = 0 + START_ROW * CELL + CELL / 2;
    for (const auto& o : objects) l.map.add_object(int(o[0]), o[1], o[2], plane - o[2]);
    return l;
  }
  void ticks(int n) {
    for (int t = 0; t < n; t++) zardek::update_game();
  }
  // Moves the player along the plane and sets its first six words: 0 and 1 are the speeds, 2 the
  // facing, 3 the state and 5 the beats.
  void put(double x, double y, std::array<int16_t, 6> w) {
    const double plane = double(zk.start_y) + double(zk.start_z);
    position_object(zk.player, x, y, plane - y);
    set_words(w);
  }
};

TEST_F(ZardekUpdate, EntryFlightTakes275TicksToTheStart) {
  ASSERT_NO_FATAL_FAILURE(load());
  zardek::place_player();
  int n = 0;
  while (zk.level_entry && n < 400) {
    zardek::update_game();
    n++;
  }
  // 275 steps of 0.2 cover the 55 between the flight's zoom of 25 and the 80 of play.
  EXPECT_EQ(n, 275);
  EXPECT_EQ(zk.zoom, 80);
  // Exact comparison works because entry_flight ends by putting the player on the start position
  // itself.
  EXPECT_EQ(+player().x, kStartX);
  EXPECT_EQ(+player().z, double(zk.start_z));
  EXPECT_EQ(zk.level_caption_timer, 129);  // 130, less this tick's
  ticks(10);
  EXPECT_EQ(zk.level_caption_timer, 119);
  EXPECT_EQ(+player().y, 1.0);  // landed
}

TEST_F(ZardekUpdate, ExtraLifeOnceAThreshold) {
  ASSERT_NO_FATAL_FAILURE(play());
  EXPECT_EQ(zk.next_extra_life, 10000);
  struct Tick {
    int32_t score;
    bool playback;
    // The steps build on each other, one tick each. Playback at 30240 moves the threshold to 50000
    // without a life, and the same score outside playback wins none either, since it has not
    // risen. 6000000 passes several thresholds at once but gives one life.
    int32_t lives, next;
  } steps[] = {
      {9990, false, 3, 10000},   {10240, false, 4, 30000}, {10490, false, 4, 30000}, {10490, false, 4, 30000},
      {29990, true, 4, 30000},   {30240, true, 4, 50000},  {30240, false, 4, 50000}, {49999, false, 4, 50000},
      {6000000, false, 5, 99999999},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.score);
    flow.score = s.score;
    demo.playback = s.playback;
    zardek::update_game();
    EXPECT_EQ(flow.lives, s.lives);
    EXPECT_EQ(zk.next_extra_life, s.next);
  }
  // Lives were won at 10240 and at 6000000 only.
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 9), 2);
  EXPECT_EQ(zk.extra_life_timer, 80);
  demo.playback = false;
}

TEST_F(ZardekUpdate, CreaturesHurtOrAreStomped) {
  struct Case {
    const char* what;
    int sprite;
    double player_y;  // the creature hovers at y 3, 12 high
    int16_t speed_x;
    bool dies;
  } cases[] = {
      {"stompable from above", 60, 9, -100, false},
      {"no flags from above", 62, 9, -100, true},
      {"stompable from below", 60, 1, -100, true},
      {"burnable only from above", 64, 9, -100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(play(with({{double(c.sprite), 100, 3}})));
    // Sprite 62 is not counted as an enemy here. The count of -1 is not zero, so the level goes
    // on.
    EXPECT_EQ(zk.enemy_count, c.sprite == 62 ? -1 : 1);
    // A copy, because the tick may turn the object itself into a husk.
    const World_Object creature = objects[1];
    put(creature.x, c.player_y, {c.speed_x, -10, 0, 0, 0, 0});
    samples.clear();
    const int32_t score = flow.score;
    zardek::update_game();
    EXPECT_EQ(flow.dying, c.dies);
    if (c.dies) {
      EXPECT_EQ(samples, (std::vector<int>{10}));
      EXPECT_EQ(word(0), 100);  // both speeds reversed
      EXPECT_EQ(+objects[1].sprite, c.sprite);
    } else {
      EXPECT_EQ(samples, (std::vector<int>{13}));
      // -100 is raised to -250 and then reversed; the husk below gets the opposite sign.
      EXPECT_EQ(word(0), 250);  // at least 250, reversed
      EXPECT_EQ(flow.score, score + 500);
      const World_Object& h = objects[1];
      EXPECT_GE(+h.sprite, 50);
      EXPECT_LE(+h.sprite, 59);
      EXPECT_EQ(+h.words[0], -250);
      EXPECT_EQ(+h.words[3], 1);
      EXPECT_EQ(+h.words[5], -1);
      EXPECT_EQ(+h.words[6], 100 * (h.sprite - 49));  // the husk sprite's value
      EXPECT_EQ(+h.height, 6);
      EXPECT_EQ(zk.enemy_count, 1);  // a husk still counts until it ends
    }
    // The cases share one fixture, so the death, the score and the level are cleared before the
    // next one loads.
    flow.dying = false;
    flow.score = 0;
    zardek::unload_level_files();
  }
}

TEST_F(ZardekUpdate, HuskGivesItsValueOnceAfterSeventyTicks) {
  ASSERT_NO_FATAL_FAILURE(play(with({{53, 60, 1}})));
  World_Object& h = objects[1];
  // The husk is placed directly, not made by a stomp, so its words are set by hand. Without a
  // shadow number play_tick would pass over it.
  h.words[7] = int16_t(zardek::take_shadow());
  h.words[0] = h.words[1] = 0;
  h.words[5] = -1;
  h.words[3] = 1;
  h.words[6] = 400;
  zk.enemy_count = 1;
  // The player stands on the husk from the start, so only its age delays the points.
  put(60, 1, {0, 0, 0, 1, 0, 0});
  std::vector<int> scored;
  for (int t = 1; t <= 72; t++) {
    zardek::update_game();
    if (flow.score) scored.push_back(t);
    if (flow.score) break;
  }
  // Tick t leaves the age at -1 - t, and -71 is the first value below -70.
  EXPECT_EQ(scored, std::vector<int>{70});
  EXPECT_EQ(flow.score, 400);
  EXPECT_EQ(+h.sprite, -1);
  EXPECT_EQ(+h.x, 9999.0);
  EXPECT_EQ(zk.enemy_count, 0);
  // The count is tested before the objects are ticked, so the level finishes one tick after the
  // husk is taken.
  zardek::update_game();
  EXPECT_EQ(flow.score, 400);
  EXPECT_TRUE(zk.level_finished);  // the last enemy gone
}

TEST_F(ZardekUpdate, HuskOnLavaBubblesAndEnds) {
  ASSERT_NO_FATAL_FAILURE(play(with({{53, zardek_test::LAVA_COLUMN * CELL + 6, 1}})));
  World_Object& h = objects[1];
  h.words[7] = int16_t(zardek::take_shadow());
  h.words[0] = h.words[1] = 0;
  h.words[5] = -1;
  h.words[3] = 1;
  // Two enemies, so that the end of this husk leaves one and does not finish the level.
  zk.enemy_count = 2;
  zardek::update_game();
  EXPECT_EQ(+h.sprite, -1);
  EXPECT_EQ(zk.enemy_count, 1);
  int bubbles = 0;
  // Counts pool objects that are in play and carry 24, the third argument husk_tick gives
  // spawn_object for its bubble.
  for (int16_t s : zk.spawn_pool.objects) bubbles += objects[s].x != 9999 && objects[s].words[1] == 24;
  EXPECT_EQ(bubbles, 1);
}

TEST_F(ZardekUpdate, FlameBurnsSixtyTicksThenRecharges) {
  ASSERT_NO_FATAL_FAILURE(play(with({{64, kStartX + 14, 1}})));
  put(kStartX, 1, {0, 0, 1, 1, 0, 0});  // facing right, the creature in the flame's place
  samples.clear();
  // 57 is the scan code of Space.
  hold({57});
  zardek::update_game();
  // Set to 60 by the shot and lowered once by place_flame in the same tick.
  EXPECT_EQ(zk.fire_cooldown, 59);
  EXPECT_EQ(samples.front(), 15);
  // Burned at once: no move, its points, its shadow freed.
  EXPECT_EQ(+objects[1].sprite, -1);
  EXPECT_NE(std::find(samples.begin(), samples.end(), 14), samples.end());
  EXPECT_EQ(zk.enemy_count, 0);
  EXPECT_EQ(flow.score, 300);
  const World_Object& f = objects[zk.flame];
  EXPECT_EQ(+f.x, kStartX + 14);
  EXPECT_EQ(+f.mirror_x, 0);
  // Space again while it burns or recharges does nothing.
  zk.enemy_count = 5;
  // With no enemies left the next tick would finish the level, and the cooldown would stop because
  // play_tick no longer runs.
  zk.level_finished = zk.leave_pending = 0;
  std::vector<int32_t> cooldowns;
  for (int t = 0; t < 212; t++) {
    // Space is down on even ticks only, so each press is a new one.
    hold(t % 2 ? std::initializer_list<int>{} : std::initializer_list<int>{57});
    zardek::update_game();
    cooldowns.push_back(zk.fire_cooldown);
  }
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 15), 2);
  EXPECT_EQ(cooldowns[0], 58);
  EXPECT_EQ(cooldowns[57], 1);
  // The tick after 1 goes straight to -150, and 150 more ticks lead to the zero at index 208.
  EXPECT_EQ(cooldowns[58], -150);
  EXPECT_EQ(cooldowns[59], -149);
  EXPECT_EQ(cooldowns[207], -1);
  EXPECT_EQ(cooldowns[208], 0);
  EXPECT_EQ(cooldowns[209], 0);  // odd tick: no Space
  // Index 209 is a tick without Space, so the second shot comes at 210, again reading 59 after its
  // first tick.
  EXPECT_EQ(cooldowns[210], 60 - 1);  // fired again
  EXPECT_EQ(+objects[zk.flame].blend, 0);
}

TEST_F(ZardekUpdate, FlameBlendFadesAndParks) {
  ASSERT_NO_FATAL_FAILURE(play());
  put(kStartX, 1, {0, 0, 0, 1, 0, 0});  // facing left: mirrored, on the left
  // One above the first row, since the tick lowers the value before the flame is placed.
  zk.fire_cooldown = 31;
  struct Row {
    int32_t cooldown;
    int blend;
    double x;
  } rows[] = {{30, 0, kStartX - 14}, {29, 1, kStartX - 14}, {20, 2, kStartX - 14}, {10, 3, kStartX - 14},
              {1, 3, kStartX - 14},  {-150, 3, 9999}};
  // 30 ticks bring the value down to 1 and the 31st begins the recharge. Parking leaves blend and
  // mirror_x alone, so the last row still expects 3 and 1.
  for (int t = 0; t < 31; t++) {
    zardek::update_game();
    for (const Row& r : rows)
      if (zk.fire_cooldown == r.cooldown) {
        EXPECT_EQ(+objects[zk.flame].blend, r.blend) << r.cooldown;
        EXPECT_EQ(+objects[zk.flame].x, r.x) << r.cooldown;
        EXPECT_EQ(+objects[zk.flame].mirror_x, 1);
      }
  }
}

TEST_F(ZardekUpdate, LavaKillsAStandingPlayer) {
  ASSERT_NO_FATAL_FAILURE(play());
  // State 1 is the ground state; in the air the player would pass over the lava unharmed.
  put(zardek_test::LAVA_COLUMN * CELL + 6, 1, {0, 0, 0, 1, 0, 0});
  samples.clear();
  zardek::update_game();
  EXPECT_TRUE(flow.dying);
  EXPECT_EQ(samples.front(), 10);
}

TEST_F(ZardekUpdate, KeyOpensItsDoors) {
  ASSERT_NO_FATAL_FAILURE(play(with({{21, 60, 1}})));
  const World_Cell* door = tw_cell(START_ROW, zardek_test::DOOR_COLUMN);
  EXPECT_EQ(door->up_near_left, 40);
  put(60, 1, {0, 0, 0, 1, 0, 0});
  samples.clear();
  zardek::update_game();
  EXPECT_EQ(samples.front(), 11);
  // Sprite 21 is the second key, hence door kind 1.
  EXPECT_EQ(zk.doors[1].moving, 1);
  EXPECT_EQ(+objects[1].x, 9999.0);
  ticks(200);
  EXPECT_EQ(door->up_near_left, 0);
  EXPECT_EQ(zk.doors[1].moving, 0);
}

TEST_F(ZardekUpdate, LevelEndsFliesOutAndStartsTheNext) {
  ASSERT_NO_FATAL_FAILURE(play());
  zk.enemy_count = 0;
  samples.clear();
  zardek::update_game();
  EXPECT_TRUE(zk.level_finished);
  // Already cleared, because leave_flight runs later in the same tick that play_tick finished the
  // level.
  EXPECT_FALSE(zk.leave_pending);
  EXPECT_EQ(samples, (std::vector<int>{2}));
  EXPECT_EQ(zk.level_end_caption_timer, 130);
  int n = 1;
  while (flow.level == 1 && n < 400) {
    zardek::update_game();
    n++;
  }
  // The finishing tick counts as the first, and 275 steps of 0.2 take the zoom from 80 to 25.
  EXPECT_EQ(n, 275);
  EXPECT_EQ(flow.level, 2);
  EXPECT_TRUE(zk.level_entry);
  EXPECT_FALSE(zk.level_finished);
  // The next entry flight starts from this zoom, since entry_flight had its turn earlier in the
  // tick.
  EXPECT_EQ(zk.zoom, 25);
}

TEST_F(ZardekUpdate, LastLevelCountsDownToTheGameEnd) {
  flow.level = 2;  // level_count - 1
  ASSERT_NO_FATAL_FAILURE(play());
  // 63 is the scan code of F5.
  hold({63});  // the level skip
  zardek::update_game();
  hold({});
  EXPECT_TRUE(zk.level_finished);
  int n = 1;
  while (tws.end_countdown < 0 && n < 400) {
    zardek::update_game();
    n++;
  }
  EXPECT_EQ(tws.end_countdown, 3000);
  EXPECT_EQ(flow.level, 2);
  // Stops one tick short of the end, to show that the life is lost at zero and not before.
  ticks(2999);
  EXPECT_EQ(tws.end_countdown, 1);
  EXPECT_FALSE(flow.life_lost);
  zardek::update_game();
  EXPECT_TRUE(flow.life_lost);
  EXPECT_EQ(flow.lives, 1);
  // A key ends it at once.
  flow.life_lost = false;
  tws.end_countdown = 2000;
  // 30 is the scan code of the A key, which sets the countdown to zero whatever is left.
  hold({30});
  zardek::update_game();
  EXPECT_TRUE(flow.life_lost);
  EXPECT_EQ(tws.end_countdown, 0);
}

TEST_F(ZardekUpdate, DeathRunsTwoStagesThenTheLifeIsLost) {
  ASSERT_NO_FATAL_FAILURE(play());
  zardek::kill_player();
  std::vector<int> stages;
  int n = 0;
  while (!flow.life_lost && n < 500) {
    zardek::update_game();
    n++;
    // Records a stage only when it changes, so the list shows the order and not the length of the
    // stages.
    if (stages.empty() || stages.back() != zk.death_stage) stages.push_back(zk.death_stage);
  }
  EXPECT_EQ(stages, (std::vector<int>{1, 2}));
  EXPECT_TRUE(flow.life_lost);
  // The zoom drops by 1.2 a tick and stops at 25, which it reaches from 80 after 46 ticks.
  EXPECT_NEAR(zk.zoom, std::max(25.0, 80 - 1.2 * n), 1e-9);
  EXPECT_LT(n, 100);
}

}  // namespace
