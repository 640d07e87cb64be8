// The ship's side of the tick on the sample world under fixed random
// numbers: the five weapons, shots and their hits with armour and points,
// pickups, the jump, alien bullets, ramming, player_hit and enemy_fire.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra_rules_test_util.h"

namespace {

using moltra::demo;
using moltra::flow;

using namespace moltra;
using moltra_test::count;
using moltra_test::numbers;
using moltra_test::Rules;
using moltra_test::samples;
using twshell::tws;

// Each test sets up the shared rules state, runs tick() or calls one rule directly, then reads the
// objects left in the shot, bullet and enemy pools. The set-up keeps the level quiet, so what
// happens in a test comes from what the test put there. Random draws are scripted through numbers
// and sounds are counted from samples, which lets the expected values be exact. Tests that go
// through several rows on one level must empty the pools and reset the player themselves.
class Ship : public Rules {
 protected:
  void SetUp() override {
    // The order matters: the overrides below come last so that neither the base set-up nor the
    // skipped entry can replace them.
    Rules::SetUp();
    skip_entry();
    player.drop_timer = 1000;  // no pickups unless a test wants them
    enemies.in_play = 1;       // one enemy elsewhere: the level does not end
    enemies.attack_time = 1e6f;  // and no enemy starts an attack
  }
  // One tick with fire held.
  void fire_tick() {
    // The key goes up again right after the tick, so a plain tick() that follows is one with fire
    // let go.
    keys[57] = 1;
    tick();
    keys[57] = 0;
  }
  // The list is a copy taken at the call; ask again after a tick, since shots may have ended or
  // been added.
  static std::vector<int16_t> shots() { return in_use(play.shots, SHOT_POOL); }
  // A press of fire with `weapon` and `rounds` left; the shots in flight.
  std::vector<int16_t> fire(uint8_t weapon, int32_t rounds) {
    player.weapon = weapon;
    player.ammunition = rounds;
    // Cleared so that the press fires at once, whatever cooldown an earlier shot left.
    player.fire_cooldown = 0;
    fire_tick();
    return shots();
  }
  static std::vector<int16_t> bullets() { return in_use(play.bullets, BULLET_POOL); }
  // In a shot, word 0 is the kind, 1 the life left and 7 the speed; in a bullet, word 0 is the
  // kind, 2 the x speed and 3 the z speed.
  static int16_t w(int16_t o, int n) { return objects[o].words[n]; }
};

// One press per row. A double fighter fires the whole pattern from both ships and pays a round for
// each: weapon 3 makes 2 x 3 shots and goes from 5 rounds to 3. Weapon 0 takes no rounds, and
// using up the last round of another weapon falls back to weapon 0 in the same tick.
TEST_F(Ship, EachWeaponFires) {
  const struct {
    uint8_t weapon;
    bool double_fighter;
    int32_t ammunition;
    size_t shots;
    std::vector<int16_t> kinds;
    int16_t speed, life;
    float cooldown;  // after the press (one tick of 0.3 taken)
    uint8_t weapon_after;
    int32_t ammunition_after;
  } cases[] = {
      {0, false, 0, 1, {0}, 80, 0, 18, 0, 0},
      {1, false, 5, 1, {1}, 80, 0, 24, 1, 4},
      {2, false, 5, 1, {2}, 55, 64, 2, 2, 4},  // the flame's life dropped once
      {3, false, 5, 3, {10, 11, 12}, 80, 0, 18, 3, 4},
      {3, true, 5, 6, {10, 11, 12, 10, 11, 12}, 80, 0, 18, 3, 3},
      {4, false, 1, 1, {5}, 60, 67, 35, 0, 0},  // the last round leaves weapon 0
      {1, true, 5, 2, {1, 1}, 80, 0, 24, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "weapon " << int(c.weapon) << (c.double_fighter ? " double" : ""));
    // The rows share one level: without this, shots and sounds of the row before would be counted
    // again.
    twshell::park_objects(play.shots, SHOT_POOL);
    samples.clear();
    player.weapon = c.weapon;
    player.ammunition = c.ammunition;
    player.double_fighter = c.double_fighter;
    player.fire_cooldown = 0;
    fire_tick();
    const std::vector<int16_t> s = shots();
    ASSERT_EQ(s.size(), c.shots);
    for (size_t i = 0; i < s.size(); ++i) {
      EXPECT_EQ(w(s[i], 0), c.kinds[i]);
      EXPECT_EQ(w(s[i], 7), c.speed);
      // A life of 0 in the table means the row makes no claim about word 1.
      if (c.life) {
        EXPECT_EQ(w(s[i], 1), c.life);
      }
      // The flame's sprite changes with its life, so a range is accepted; the three kinds of
      // weapon 3 share sprite 23.
      const int16_t sprite = objects[s[i]].sprite;
      if (c.weapon == 2)
        EXPECT_TRUE(sprite >= 80 && sprite <= 84);
      else
        EXPECT_EQ(sprite, 20 + c.weapon);
      // From ship k: 4 k to the right.
      const double ship = i < c.shots / (c.double_fighter ? 2 : 1) ? 0 : 4;
      // Positions are read after one tick of flight, in which kind 10 has already moved left and
      // kind 12 right, while 11 flies straight.
      const double drift = c.kinds[i] == 10 ? -0.15 : c.kinds[i] == 12 ? 0.15 : 0;
      EXPECT_NEAR(objects[s[i]].x, player.ship_x + ship + drift, 1e-4);
      // A shot starts 0.5 ahead of the ship and has flown one tick: at speed 80 that is 0.24, so
      // it stands 0.74 ahead.
      EXPECT_NEAR(objects[s[i]].z, player.ship_z - 0.5 - c.speed * 0.003, 1e-4);
      EXPECT_NEAR(objects[s[i]].y, -9.5, 1e-9);
    }
    EXPECT_EQ(player.fire_cooldown, c.cooldown);
    EXPECT_EQ(player.weapon, c.weapon_after);
    EXPECT_EQ(player.ammunition, c.ammunition_after);
    // The sound is played once for each ship, not for each shot: six shots of weapon 3 from a
    // double fighter make two.
    EXPECT_EQ(count(1 + c.weapon), c.double_fighter ? 2u : 1u);
  }
}

// Weapon 4 suits this test because its cooldown of 35 lies above the release value of 20; weapon
// 0's 18 is already below it and would show no drop.
TEST_F(Ship, CooldownReleasedByLettingGoAndNoShotWhileJumping) {
  player.weapon = 4;
  player.ammunition = 10;
  fire_tick();
  EXPECT_EQ(player.fire_cooldown, 35);
  tick();  // fire let go: down to the release value
  EXPECT_EQ(player.fire_cooldown, 20);
  // With the cooldown at zero, only the jump can hold the second shot back. The one shot counted
  // below is the first, still in flight.
  player.fire_cooldown = 0;
  player.jumping = 1;
  fire_tick();
  EXPECT_EQ(shots().size(), 1u) << "no second shot while jumping";
}

TEST_F(Ship, ShotsFlyFollowFlameAndLeaveTheTop) {
  ASSERT_EQ(fire(1, 5).size(), 1u);
  const int16_t s = shots()[0];
  // The ship is moved by hand; the shot has to pick up the new x in the next tick.
  player.ship_x += 6;
  tick();
  EXPECT_EQ(objects[s].x, player.ship_x) << "weapon 1 follows its ship";
  // A shot ends above the field's top row (z 36 here).
  EXPECT_GT(run_until([&] { return object_free(s); }), 0);
  EXPECT_LT(objects[s].z, 9999.5);

  // The flame grows and fades, then ends after 51 ticks.
  ASSERT_EQ(fire(2, 5).size(), 1u);
  const int16_t f = shots()[0];
  EXPECT_EQ(objects[f].height, 2);
  EXPECT_EQ(objects[f].blend, 0);
  tick(20);
  EXPECT_EQ(objects[f].height, 3) << "life 44: v 2";
  EXPECT_EQ(objects[f].blend, 1);
  // The life drops by one a tick: 64 after the press, 44 after 20 ticks and 15 after these 29,
  // which still keeps the flame. The next tick makes it 14 and ends it, the 51st counting the
  // press.
  tick(29);
  EXPECT_FALSE(object_free(f));
  tick();
  EXPECT_TRUE(object_free(f)) << "life 14: v 0 ends it";
}

// The enemies stand in one column, 6 apart, so a single shot meets them one after the other and
// must survive each hit.
TEST_F(Ship, PiercingShotDestroysSeveralEnemies) {
  const double x = player.ship_x;
  for (int i = 0; i < 3; ++i) enemy(i, 'A', IN_FORMATION, x, field.zb - 4 - 6 * i);
  ASSERT_EQ(fire(4, 3).size(), 1u);
  const int16_t s = shots()[0];
  int destroyed = 0;
  for (int t = 0; t < 1000 && !object_free(s); ++t) {
    for (int i = 0; i < 3; ++i) {
      const int16_t o = play.enemies[i];
      if (!object_free(o)) position_object(o, x, -10, field.zb - 4 - 6 * i);  // hold them still
    }
    tick();
    // A destroyed enemy gives its object back, so the free ones among the first three slots are
    // the hits so far.
    destroyed = count_free(play.enemies, 3);
  }
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(flow.score, 300);
  // It began at 1, enemy() counted three in and the three hits took them out again.
  EXPECT_EQ(enemies.in_play, 1);
}

// Armour is kept in color_block, where 0 on a D, F or G means not hit yet. The first hit sets 8,
// 13 or 5 and gives 175 points; G goes 5, 4 and is destroyed by the third hit, D by the second. A
// kill gives 100 in formation or while settling and 300 during an attack.
TEST_F(Ship, ArmourPointsAndStates) {
  const struct {
    const char* name;
    char letter;
    int16_t state;
    uint8_t armour;
    int32_t revenge;
    bool destroyed;
    uint8_t armour_after;
    int32_t points, in_play_change;
    int32_t sample;
  } cases[] = {
      {"D first hit", 'D', IN_FORMATION, 0, 0, false, 8, 175, 0, 28},
      {"F first hit", 'F', IN_FORMATION, 0, 0, false, 13, 175, 0, 28},
      {"G first hit", 'G', IN_FORMATION, 0, 0, false, 5, 175, 0, 28},
      {"G second hit", 'G', IN_FORMATION, 5, 0, false, 4, 175, 0, 28},
      {"G third hit", 'G', IN_FORMATION, 4, 0, true, 0, 100, -1, 13},
      {"D second hit", 'D', DIVE, 8, 0, true, 0, 300, -1, 13},
      {"in formation", 'A', IN_FORMATION, 0, 0, true, 0, 100, -1, 13},
      {"settling", 'A', SETTLING, 0, 0, true, 0, 100, -1, 13},
      {"attacking", 'A', SWEEP, 0, 0, true, 0, 300, -1, 13},
      {"capturing", 'D', BEAM, 8, 0, true, 0, 300, -1, 13},
      {"captured ship", 0, CAPTURED_RISING, 0, 0, true, 0, 1000, 0, 26},
      {"revenge wreck", 'A', IN_FORMATION, 0, 100, true, 0, 150, -1, 17},
      {"no wreck on a dive", 'A', DIVE, 0, 100, true, 0, 300, -1, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    twshell::park_objects(play.enemies, ENEMY_POOL);
    twshell::park_objects(play.shots, SHOT_POOL);
    twshell::park_objects(play.bullets, BULLET_POOL);
    samples.clear();
    flow.score = 0;
    enemies.in_play = 5;
    enemies.revenge_chance = c.revenge;
    // A draw of 50 lies under a revenge chance of 100 and over one of 0, so only the rows with 100
    // can leave a wreck.
    numbers = {50};
    const int16_t o = enemy(0, c.letter ? c.letter : 'A', c.state, player.ship_x, player.ship_z - 3);
    // enemy() counts the new enemy in; taking it out again leaves 5, so the difference checked
    // below is the hit's alone.
    --enemies.in_play;
    // The captured ship has letter 0, so it is made as an 'A' and relabelled here.
    objects[o].words[W_LETTER] = c.letter;
    objects[o].color_block = c.armour;
    if (c.state == CAPTURED_RISING) {
      // Its captor waits far away.
      objects[o].words[W_DIVE] = enemy(1, 'D', IN_FORMATION, field.lx, field.za);
      --enemies.in_play;
    }
    // A death or a rescue left over from one row would otherwise carry into the next.
    player.dead = 0;
    player.ship_y = -10;
    player.rescue = RESCUE_NONE;
    ASSERT_EQ(fire(0, 0).size(), 1u);
    // Hold the enemy where the shot meets it.
    for (int t = 0; t < 40 && !shots().empty(); ++t) {
      // Attacking enemies would fly out of the shot's path. The loop stops when the shot is gone,
      // so each row takes exactly one hit.
      if (!object_free(o)) position_object(o, player.ship_x, -10, player.ship_z - 3);
      tick();
    }
    EXPECT_TRUE(shots().empty()) << "the shot ends at its hit";
    EXPECT_EQ(object_free(o), c.destroyed);
    if (!c.destroyed) {
      EXPECT_EQ(objects[o].color_block, c.armour_after);
    }
    EXPECT_EQ(flow.score, c.points);
    EXPECT_EQ(enemies.in_play - 5, c.in_play_change);
    EXPECT_EQ(count(c.sample), 1u);
    // A diving enemy may have fired; only a wreck counts here.
    std::vector<int16_t> wrecks;
    for (int16_t b : bullets())
      if (w(b, 0) == 20) wrecks.push_back(b);
    const bool wreck = c.sample == 17;
    ASSERT_EQ(wrecks.size(), wreck ? 1u : 0u);
    if (wreck) {
      const int16_t b = wrecks[0];
      EXPECT_EQ(w(b, 0), 20);
      EXPECT_EQ(w(b, 3), 45);
      // The wreck's sprite follows the letter: 'A' is 65, which gives sprite 40.
      EXPECT_EQ(objects[b].sprite, 'A' - 25);
    }
  }
}

// A formation enemy is shot with the drop timer run out, and its pickup is followed down to the
// ship. The drop uses up one of drops_left and sets the timer to 250 again.
TEST_F(Ship, PickupFallsAndGivesItsWeapon) {
  const struct {
    int32_t draw;  // rand for the pickup's kind
    int16_t sprite;
    uint8_t weapon;
    int32_t ammunition;
  } cases[] = {{0, 73, 1, 20}, {1, 75, 2, 80}, {2, 77, 3, 10}, {3, 79, 4, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.weapon));
    twshell::park_objects(play.bullets, BULLET_POOL);
    player.drop_timer = 0;
    player.drops_left = 3;
    player.weapon = 0;
    samples.clear();
    // Revenge 0 draws 0; 69 < 70 drops; then the kind.
    enemies.revenge_chance = 0;
    numbers = {0, 69, c.draw};
    // Starts the scripted draws from the first number again for this row.
    moltra_test::drawn = 0;
    const int16_t o = enemy(0, 'A', IN_FORMATION, player.ship_x + 1, player.ship_z - 3);
    player.fire_cooldown = 0;
    fire_tick();
    for (int t = 0; t < 40 && !object_free(o); ++t) {
      if (!object_free(o)) position_object(o, player.ship_x + 1, -10, player.ship_z - 3);
      tick();
    }
    ASSERT_TRUE(object_free(o));
    ASSERT_EQ(bullets().size(), 1u);
    const int16_t b = bullets()[0];
    EXPECT_EQ(objects[b].sprite, c.sprite);
    EXPECT_EQ(w(b, 0), 50 + c.weapon);
    EXPECT_EQ(player.drops_left, 2);
    EXPECT_NEAR(player.drop_timer, 250, 0.5);
    EXPECT_GT(run_until([&] { return object_free(b); }, 200), 0);
    // A freed object could also have left the field; the new weapon, its rounds and the sound show
    // that the ship took the pickup.
    EXPECT_EQ(player.weapon, c.weapon);
    EXPECT_EQ(player.ammunition, c.ammunition);
    EXPECT_EQ(count(16), 1u);
  }
}

// A jump costs one of the jumps left and needs at least one, but a recorded jump is always carried
// out, which takes the count from 0 to -1.
TEST_F(Ship, JumpNeedsJumpsExceptInPlayback) {
  const struct {
    int32_t jumps;
    bool playback;
    bool jumps_now;
    int32_t jumps_after;
  } cases[] = {{2, false, true, 1}, {0, false, false, 0}, {0, true, true, -1}};
  for (const auto& c : cases) {
    // Puts the ship back on the ground for each row. The last row's jump is left running, and the
    // checks after the loop follow it to its end.
    player.jumping = 0;
    player.jump_offset = 0;
    player.jumps = c.jumps;
    demo.playback = c.playback;
    if (c.playback) {
      // The recorded byte jumps.
      static uint8_t table[twshell::DEMO_SIZES.moves];
      table[0] = 32;
      demo.movement_table = table;
      demo.demo_length = 1;
      demo.movement_position = 0;
    } else {
      keys[28] = 1;
    }
    tick();
    keys[28] = 0;
    // The table is taken away before the later ticks, so the rest of the jump runs outside
    // playback.
    demo.movement_table = nullptr;
    demo.playback = false;
    EXPECT_EQ(player.jumping, c.jumps_now ? 1 : 0);
    EXPECT_EQ(player.jumps, c.jumps_after);
  }
  // The jump: up along 7 sin(phase), down again after 3.14 / 0.015 ticks.
  EXPECT_NEAR(player.jump_offset, 7 * std::sin(0.015f), 1e-5);
  // 3.14 / 0.015 is about 209 ticks, so more than 200 must still be to come after the first.
  EXPECT_GT(run_until([] { return player.jumping == 0; }), 200);
  tick();
  EXPECT_EQ(player.jump_offset, 0);
}

TEST_F(Ship, BulletPassesUnderAJumpAndHitsOtherwise) {
  const int16_t e = enemy(0, 'A', IN_FORMATION, player.ship_x, player.ship_z - 8);
  numbers = {0, 0, 0};  // sprite 30, z speed 32, spread 80: 78 ticks to the ship
  enemy_fire(e);
  ASSERT_EQ(bullets().size(), 1u);
  const int16_t b = bullets()[0];
  EXPECT_EQ(w(b, 0), 1);
  EXPECT_EQ(w(b, 3), 32);
  // The ship is put in mid-jump. In the 78 ticks the bullet needs, the phase goes from 1 to about
  // 2.17, where 7 sin(phase) is still near 5.8.
  player.jumping = 1;
  player.jump_phase = 1;
  const int passed = run_until([&] { return objects[b].z > player.ship_z + 1.2; }, 400);
  EXPECT_GT(passed, 0);
  EXPECT_FALSE(object_free(b));
  EXPECT_EQ(player.dead, 0);
  // It flies on until it leaves the field, as enemies do, and ends there.
  double last = 0;
  EXPECT_GT(run_until(
                [&] {
                  // Read only while the bullet is in use, because a freed object's z no longer
                  // tells where it left. At about 0.1 a tick, the last value lies just short of
                  // the limit.
                  if (!object_free(b)) last = objects[b].z;
                  return object_free(b);
                },
                400),
            0);
  EXPECT_LE(last, field.zb + 10);
  EXPECT_GT(last, field.zb + 9.5);
  tick(300);  // the jump ends
  ASSERT_EQ(player.jumping, 0);
  // The same shot from the same place, now with the ship on the ground, so the jump is the only
  // difference.
  position_object(e, player.ship_x, -10, player.ship_z - 8);
  enemy_fire(e);
  EXPECT_GT(run_until([] { return player.dead == 1; }, 400), 0);
  EXPECT_EQ(count(15), 1u);
}

// The draws give sprite 30 + the first, z speed 32 + the second and spread 80 + the third. The x
// speed aims at the ship over the depth left, which is 30 for an enemy at -30.5 since the bullet
// starts 0.5 nearer. The far left enemy would need 200 x 41 / 10 = 820 and is held to 35; with no
// depth left the x speed is 0.
TEST_F(Ship, EnemyFireAimsAtTheShip) {
  const struct {
    const char* name;
    double dx, dz;  // enemy from the ship
    std::vector<int32_t> draws;  // sprite, r, spread
    int16_t sprite, z_speed, x_speed;
  } cases[] = {
      {"straight", 0, -30.5, {0, 0, 0}, 30, 32, 0},
      {"right", 10, -30.5, {2, 8, 39}, 32, 40, -15},  // -10 x (119 x 40 / 100 = 47) / 30
      {"far left clamped", -200, -10.5, {1, 9, 20}, 31, 41, 35},
      {"at the ship's depth", 10, -0.5, {0, 0, 0}, 30, 32, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    twshell::park_objects(play.bullets, BULLET_POOL);
    numbers = c.draws;
    moltra_test::drawn = 0;
    const int16_t e = enemy(0, 'A', IN_FORMATION, player.ship_x + c.dx, player.ship_z + c.dz);
    enemy_fire(e);
    ASSERT_EQ(bullets().size(), 1u);
    const int16_t b = bullets()[0];
    EXPECT_EQ(objects[b].sprite, c.sprite);
    EXPECT_EQ(w(b, 3), c.z_speed);
    EXPECT_EQ(w(b, 2), c.x_speed);
    EXPECT_EQ(objects[b].z, player.ship_z + c.dz + 0.5);
  }
  // Five aimed bullets at most; none in a bonus stage or during a rescue.
  twshell::park_objects(play.bullets, BULLET_POOL);
  const int16_t e = enemy(0, 'A', IN_FORMATION, player.ship_x, 60);
  for (int i = 0; i < 7; ++i) enemy_fire(e);
  EXPECT_EQ(bullets().size(), 5u);
  // Emptied first, so that the limit of five cannot be what refuses the next bullet.
  twshell::park_objects(play.bullets, BULLET_POOL);
  player.rescue = RESCUE_SPINNING;
  enemy_fire(e);
  EXPECT_TRUE(bullets().empty());
}

// Three outcomes: enemy and ship both go, only the enemy goes (cheat, playback, bonus stage,
// double fighter), or nothing happens (invulnerable, freed ship). The double fighter loses its
// left ship, so ship_x moves 4 right to the other, which gets 30 of invulnerability.
TEST_F(Ship, RammingAndPlayerHit) {
  const struct {
    const char* name;
    int16_t state;
    uint8_t cheat, double_fighter;
    float invulnerable;
    bool playback, bonus;
    bool enemy_explodes, dead;
    float ship_x_change;
  } cases[] = {
      {"rams", DIVE, 0, 0, 0, false, false, true, true, 0},
      {"cheat", DIVE, 1, 0, 0, false, false, true, false, 0},
      {"invulnerable", DIVE, 0, 0, 10, false, false, false, false, 0},
      {"playback", DIVE, 0, 0, 0, true, false, true, false, 0},
      {"bonus stage", DIVE, 0, 0, 0, false, true, true, false, 0},
      {"double fighter", DIVE, 0, 1, 0, false, false, true, false, 4},
      {"freed ship", FREED_DOWN, 0, 0, 0, false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flow.level = c.bonus ? bonus_level() : 1;
    // The level number must be set before this call, and the player's flags after it, so that
    // starting the level cannot undo them.
    start_level();
    skip_entry();
    demo.playback = c.playback;
    cheat = c.cheat;
    player.double_fighter = c.double_fighter;
    player.invulnerable = c.invulnerable;
    // enemy() makes this 1 and an explosion brings it back to 0. ram_test is called without a
    // tick, so the emptied level has no chance to end.
    enemies.in_play = 0;
    const float x = player.ship_x;
    const int16_t o = enemy(0, 'A', c.state, x + 1, player.ship_z - 0.5);
    ram_test(o);
    demo.playback = false;
    EXPECT_EQ(object_free(o), c.enemy_explodes);
    EXPECT_EQ(enemies.in_play, c.enemy_explodes ? 0 : 1);
    EXPECT_EQ(player.dead, c.dead ? 1 : 0);
    EXPECT_EQ(player.ship_x - x, c.ship_x_change);
    if (c.double_fighter) {
      EXPECT_EQ(player.double_fighter, 0);
      EXPECT_EQ(player.invulnerable, 30);
    }
  }
  cheat = 0;
}

}  // namespace
