// The player: jumps, pickups, keys, hits, lava, slopes, the idle camera,
// the last life.
#include <cmath>

#include "games/vornkel2/vornkel2_rules_test_util.h"

namespace {

using v2_test::flat_map;
using vornkel2::player;
using vornkel2::state;

// Each case builds a small map, loads it as level 0 and drives the real player rules one tick at a
// time. Input goes in through the key vector or the host's key log, and results are read back from
// the player, the object records and the logged sounds. A map has to be complete before it is
// loaded, and lives or headings set by hand have to come after, since loading resets the player.
// Most cases begin on the very tick the player lands.
class V2Player : public V2Test {
 protected:
  // Loads the map, leaves the briefing and lets the player fall onto the ground.
  void start(const mk::Map& map, int type = 0) {
    load(map, type);
    vornkel2::set_game_active();
    keys({});
    for (int i = 0; i < 400 && player().airborne; i++) tick();
    ASSERT_EQ(player().airborne, 0);
  }
};

TEST_F(V2Player, AJumpStartsAt2Point0833AndLandsWithDust) {
  mk::Map m = flat_map();
  load(m);
  vornkel2::set_game_active();
  keys({});
  // The fall from 120 above ends in a landing fast enough for dust.
  int landed_at = -1;
  // The loop stops on the landing tick itself, so the dust is counted before it can fade.
  for (int i = 0; i < 400 && landed_at < 0; i++) {
    tick();
    if (!player().airborne) landed_at = i;
  }
  ASSERT_GE(landed_at, 0);
  EXPECT_EQ(count(15), 8);
  EXPECT_NEAR(player().y, 11.0, 1e-4);  // terrain 10 + feet 1
  const double ground = player().y;
  keys({vornkel2::SCAN_SPACE});
  tick();
  // One tick of the jump raises the player by 2.5 * 0.8333 = 2.08325.
  EXPECT_NEAR(player().y - ground, 2.5 * 0.8333, 1e-4);
  EXPECT_EQ(sounds(vornkel2::SND_JUMP), 1);
  EXPECT_EQ(+object(player().object).animation, 1);
  // Holding Space does not jump again on landing.
  for (int i = 0; i < 200; i++) tick();
  EXPECT_EQ(sounds(vornkel2::SND_JUMP), 1);
  EXPECT_EQ(player().airborne, 0);
}

TEST_F(V2Player, ALifePickupCountsOnlyBelowThreeLives) {
  struct Case {
    int type, lives_before, lives_after;
    bool taken;
  };
  // Type 297 adds one life (1 to 2) but stays on the ground at three, while type 298 takes 1
  // straight to 3.
  for (const Case c : {Case{297, 3, 3, false}, Case{297, 1, 2, true}, Case{298, 1, 3, true}}) {
    SCOPED_TRACE(c.type * 10 + c.lives_before);
    mk::Map m = flat_map();
    m.objects.push_back(v2_test::object(m, c.type, 640, 660));
    start(m);
    player().lives = c.lives_before;
    // The log lasts for the whole test, so the pickup sound of the previous case would be counted
    // again.
    v2_test::log().sounds.clear();
    keys({vornkel2::SCAN_UP});  // walk into it (north is -z, it lies south: turn first)
    player().heading = player().walk_direction = 3.14159f;
    for (int i = 0; i < 30; i++) tick();
    EXPECT_EQ(player().lives, c.lives_after);
    // A taken pickup stays live and is only moved to x = -100000, so the search finds it in every
    // case.
    const int32_t pickup = find(c.type);
    ASSERT_GE(pickup, 0);
    EXPECT_EQ(+object(pickup).x == -100000.0, c.taken);
    EXPECT_EQ(sounds(vornkel2::SND_LIFE_FOUND), c.taken ? 1 : 0);
    EXPECT_EQ(count(16) > 0, c.taken);
    // SetUp and TearDown run once around all the cases, so each one frees its own level.
    vornkel2::level_free();
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Player, TheLastKeyOpensTheGatesWithItsOwnSound) {
  mk::Map m = flat_map();
  // This key lies at the start, so landing takes it without a step; the second is 140 further
  // north.
  m.objects.push_back(v2_test::object(m, 299, 640, 640));
  m.objects.push_back(v2_test::object(m, 299, 640, 500));
  m.objects.push_back(v2_test::object(m, 70, 800, 800, 0, 50));
  load(m);
  vornkel2::set_game_active();
  // Read before the first tick, while neither key can have been taken.
  EXPECT_EQ(player().keys_left, 2);
  keys({});
  for (int i = 0; i < 200; i++) tick();
  EXPECT_EQ(player().keys_left, 1);
  EXPECT_EQ(sounds(vornkel2::SND_KEY_FOUND), 1);
  EXPECT_EQ(sounds(vornkel2::SND_LAST_KEY), 0);
  EXPECT_NE(+object(find(70)).x, -100000.0);
  // Walk north to the second.
  keys({vornkel2::SCAN_UP});
  for (int i = 0; i < 120; i++) tick();
  EXPECT_EQ(player().keys_left, 0);
  // The last key plays its own sound instead of the usual one, so this count stays at 1.
  EXPECT_EQ(sounds(vornkel2::SND_KEY_FOUND), 1);
  EXPECT_EQ(sounds(vornkel2::SND_LAST_KEY), 1);
  EXPECT_EQ(+object(find(70)).x, -100000.0);
  EXPECT_EQ(count(17), 8);  // the first ring has faded out
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Player, HitsWaitForTheHurtTimeAndMissTheInvisible) {
  start(flat_map());
  vornkel2::player_damage(1);
  EXPECT_EQ(player().lives, 2);
  EXPECT_EQ(player().hurt_timer, 150);
  EXPECT_EQ(player().life_timer, 220);
  EXPECT_EQ(sounds(vornkel2::SND_PLAYER_HIT), 1);
  // 150 - 149 leaves one tick of hurt time, enough to refuse the next hit.
  tick(149);
  vornkel2::player_damage(1);  // still hurt
  EXPECT_EQ(player().lives, 2);
  tick();
  // Invisible by Shift + Ctrl + I: immune.
  gen_keyb_set(vornkel2::SCAN_SHIFT, 1);
  v2_test::log().input_keys = {vornkel2::SCAN_CTRL, vornkel2::SCAN_I};
  tick();
  EXPECT_EQ(state().invisible, 1);
  EXPECT_EQ(+object(player().object).red_factor, 0.0f);
  tick(10);  // the cool-down holds the toggle
  EXPECT_EQ(state().invisible, 1);
  v2_test::log().input_keys.clear();
  // The hurt time ran out long before this, so only invisibility can refuse the hit.
  vornkel2::player_damage(1);
  EXPECT_EQ(player().lives, 2);
  state().invisible = 0;
  // This hit lands at once, which shows that the refused one started no new hurt time.
  vornkel2::player_damage(1);
  EXPECT_EQ(player().lives, 1);
}

TEST_F(V2Player, LavaTakesALifeEachHurtTimeToTheRestartMenu) {
  mk::Map m = flat_map();
  m.cells[size_t(16 * 32 + 16)].texture = 1;  // LAVA under the start
  start(m);
  // The landing tick already costs the first life; the others follow 150 ticks apart.
  EXPECT_EQ(player().lives, 2);
  tick(150);
  EXPECT_EQ(player().lives, 1);
  tick(150);
  EXPECT_EQ(player().lives, 0);
  EXPECT_EQ(player().dying_timer, 349);
  EXPECT_EQ(player().frozen, 1);
  EXPECT_EQ(sounds(vornkel2::SND_PLAYER_DIES), 1);
  // Frozen: keys do nothing.
  keys({vornkel2::SCAN_UP});
  const double x = player().x, z = player().z;
  // From 349, 348 ticks leave 1, so the player is not dead yet. The next tick sets dead and the
  // one after it restart_due.
  tick(348);
  EXPECT_EQ(player().x, x);
  EXPECT_EQ(player().z, z);
  EXPECT_EQ(player().dead, 0);
  EXPECT_EQ(player().camera_rise, 90);
  EXPECT_NEAR(player().dying_progress, 1.99f, 1e-6);
  tick();
  EXPECT_EQ(player().dead, 1);
  EXPECT_EQ(player().restart_due, 0);
  tick();
  EXPECT_EQ(player().restart_due, 1);
  // This is the copy the frame reads, separate from the player's own field checked above.
  EXPECT_TRUE(state().player.restart_due);
  // Dead on the lava: no more lives lost, no second dying.
  tick(200);
  EXPECT_EQ(player().lives, 0);
  EXPECT_EQ(player().dying_timer, 0);
  EXPECT_EQ(player().dead, 1);
  EXPECT_EQ(sounds(vornkel2::SND_PLAYER_DIES), 1);
  // Restart (the Restart menu's 11004): the level again, three lives, its briefing.
  vornkel2::restart_level();
  EXPECT_EQ(state().level_loaded, 1);
  EXPECT_EQ(state().briefing, 1);
  EXPECT_EQ(player().lives, 3);
  EXPECT_EQ(player().dead, 0);
  EXPECT_FALSE(state().player.restart_due);
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Player, ASteepSlopePushesThePlayerBack) {
  mk::Map m = flat_map();
  // Raising the vertices from column 17 on leaves one slope between x = 640 and 680, climbing from
  // 10 to 110.
  for (int z = 0; z <= 32; z++)
    for (int x = 17; x <= 32; x++) m.altitudes[size_t(z * 33 + x)] = 110;
  m.objects[0] = v2_test::object(m, 1, 560, 640, 3.14159f / 2);  // looking east, toward the step
  start(m);
  keys({vornkel2::SCAN_UP});
  double furthest = 0;
  for (int i = 0; i < 200; i++) {
    tick();
    // The slope pushes the player back, so the final position alone would not show how far he got.
    furthest = std::max(furthest, player().x);
  }
  EXPECT_GT(furthest, 620);
  EXPECT_LT(furthest, 640);
  EXPECT_EQ(errors(), "");
}

TEST_F(V2Player, StandingStillTurnsTheCameraBehindTheWalkAfterOneSecond) {
  start(flat_map());
  keys({vornkel2::SCAN_RIGHT});
  tick(5);
  keys({});
  // Taken after the side-step, because walking sideways can itself turn the heading in a type 0
  // level.
  const float heading = player().heading;
  EXPECT_NEAR(player().walk_direction, heading + 3.14159f / 2, 1e-5);
  // 99 idle ticks stay just under the one-second wait, so the heading must match exactly.
  tick(99);
  EXPECT_EQ(player().heading, heading);
  tick(10);
  EXPECT_GT(player().heading, heading);
  EXPECT_GT(player().follow_step, 0.0f);
  tick(400);
  EXPECT_NEAR(player().heading, player().walk_direction, 1e-3);
  // The camera stands 70 behind the heading.
  EXPECT_NEAR(gen_global_var_get(LNDVAR_CAMERA_X), player().x - std::sin(player().heading) * 70, 1e-2);
  EXPECT_NEAR(gen_global_var_get(LNDVAR_CAMERA_ANGLE_Y), player().heading, 1e-5);
}

TEST_F(V2Player, ALevelOfTypeOneKeepsTheHeadingAndWalksStraightBack) {
  start(flat_map(), 1);
  keys({vornkel2::SCAN_RIGHT});
  tick(20);
  EXPECT_EQ(player().heading, 0.0f);
  keys({vornkel2::SCAN_DOWN});
  // Heading 0 looks along -z, so walking back raises z, by about 1.39 a tick.
  const double z = player().z;
  tick(10);
  EXPECT_NEAR(player().z - z, 13.9, 0.05);
}

}  // namespace
