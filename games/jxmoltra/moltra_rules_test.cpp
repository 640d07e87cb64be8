// The level start, the entry and exit flights with their camera, the level's
// end and the loop past the last level, extra lives, F6, the bonus stage
// result, the death countdown and the state hash, on the sample world and
// levels file under fixed random numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "games/jxmoltra/moltra_rules_test_util.h"

namespace {

using moltra::demo;
using moltra::flow;

using namespace moltra;
using moltra_test::count;
using moltra_test::drawn;
using moltra_test::numbers;
using moltra_test::Rules;
using twshell::tws;

// The world's cell size S and the play field's middle MX.
double cell() { return tw_settings.cell_size; }
double middle() { return field.mx; }

TEST_F(Rules, LevelStartSetsTheDifficultyFromLevelAndLoop) {
  const struct {
    int32_t level, loop;
    int32_t fire_chance, revenge_chance, attacker_limit;
    const char* music;
  } cases[] = {
      {1, 0, 22, 0, 2, "SND\\1.s3m"},  {2, 0, 24, 0, 2, "SND\\2.s3m"},  {3, 0, 26, 21, 2, "SND\\3.s3m"},
      {2, 3, 30, 25, 3, "SND\\5.s3m"}, {2, 12, 48, 43, 4, "SND\\7.s3m"}, {2, 22, 50, 63, 5, "SND\\3.s3m"},
      {1, 40, 50, 70, 5, "SND\\6.s3m"},
  };
  for (const auto& c : cases) {
    flow.level = c.level;
    player.loop = c.loop;
    start_level();
    SCOPED_TRACE(testing::Message() << "level " << c.level << " loop " << c.loop);
    EXPECT_EQ(enemies.fire_chance, c.fire_chance);
    EXPECT_EQ(enemies.revenge_chance, c.revenge_chance);
    EXPECT_EQ(enemies.attacker_limit, c.attacker_limit);
    EXPECT_EQ(enemies.max_attackers, float(c.attacker_limit));
    // The level's '#' and '$'; reset_player puts the fire countdown at the
    // interval, at least 35.
    const float interval = float(levels[c.level].fire_interval);
    EXPECT_EQ(enemies.fire_interval, interval);
    EXPECT_EQ(enemies.attack_time, float(levels[c.level].attack_time));
    EXPECT_EQ(enemies.fire_countdown, std::max(interval, 35.0f));
    char music[16];
    level_music_file(int64_t(c.level) + c.loop, music, sizeof music);
    EXPECT_STREQ(music, c.music);
  }
}

TEST_F(Rules, LevelStartAndResetPlayerPlaceShipAndCamera) {
  player.x_velocity = 9;
  player.keep_speed = 1;
  player.dead = player.jumping = 1;
  player.rescue = RESCUE_DOWN;
  player.invulnerable = 12;
  flow.score = 14900;
  bonus.kills = 7;
  bonus.timer = 50;
  player.captured = 1;
  floor_dirty = false;
  start_level();
  EXPECT_EQ(player.x_velocity, 9) << "the keep-speed flag keeps it once";
  EXPECT_EQ(player.keep_speed, 0);
  EXPECT_TRUE(floor_dirty);
  EXPECT_EQ(player.entry, 1);
  EXPECT_EQ(player.finished, 0);
  EXPECT_EQ(player.level_end, 9999);
  EXPECT_EQ(camera.reference_x, middle() - 1);
  EXPECT_EQ(camera.x, 24 * cell()) << "reset_player's flight starts at 24 cells";
  EXPECT_EQ(camera.y, 14);
  EXPECT_EQ(camera.z, 125);
  EXPECT_EQ(camera.tilt, 216);
  EXPECT_EQ(waves.counter, -1);
  EXPECT_EQ(player.ship_x, float(middle() - 1));
  EXPECT_EQ(player.ship_y, -10);
  EXPECT_EQ(player.ship_z, float(cell() * (tw_settings.rows - 4) + 2.5));
  EXPECT_EQ(player.dead + player.jumping + player.rescue + player.captured, 0);
  EXPECT_EQ(player.invulnerable, 0);
  EXPECT_EQ(player.last_score, 14900);
  EXPECT_EQ(player.next_extra_life, NO_EXTRA_LIFE);
  EXPECT_EQ(bonus.kills, 0);
  EXPECT_EQ(bonus.timer, 0);
  start_level();
  EXPECT_EQ(player.x_velocity, 0) << "without the flag the ship starts still";
}

// The ship's animation is the reloaded world's, not the one found before.
TEST_F(Rules, TheShipsAnimationIsLookedUpInAReloadedWorld) {
  update_game();
  ASSERT_TRUE(boxes().empty());
  unload_level_files();
  std::string def = jx_test::read_file("level/moltra.def");
  for (size_t at = def.find("PLAYER"); at != std::string::npos; at = def.find("PLAYER", at)) def.replace(at, 6, "PILOT");
  jx_test::write_file("level/moltra.def", def);
  start_level();
  ASSERT_TRUE(boxes().empty());
  update_game();
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Cant find animated sprite bitmap 'player'"});
}

TEST_F(Rules, EntryFlightCameraAndTheWavesStart) {
  // Camera x by tick from 22 S: 0.27 a tick until 10 short of the target,
  // then slowing; the ship's x velocity grows to 9 meanwhile.
  const struct {
    int tick;
    double moved;
  } at[] = {{1, 0.27}, {30, 8.1}, {100, 27.0}};
  ASSERT_LT(22 * cell() + 27, middle() - 11);
  start_level();
  camera.x = 22 * cell();  // as at a new game's level start, before reset_player's 24
  int n = 0;
  for (const auto& a : at) {
    tick(a.tick - n);
    n = a.tick;
    EXPECT_NEAR(camera.x, 22 * cell() + a.moved, 1e-6) << "tick " << a.tick;
    EXPECT_EQ(player.entry, 1);
  }
  EXPECT_EQ(player.x_velocity, 9);
  const int end = run_until([] { return player.entry == 0; });
  EXPECT_GT(end, 0);
  EXPECT_EQ(camera.x, middle() - 1);
  EXPECT_EQ(waves.counter, 0) << "the level's first entry starts its waves";
  EXPECT_EQ(player.drop_timer, 125);
  EXPECT_EQ(player.drops_left, 3);
  EXPECT_EQ(enemies.phase, 0);
  EXPECT_EQ(waves.next_group_clock, 0);
  // A later entry flight (after a death) reads no waves again.
  reset_player();
  waves.counter = 4;
  player.drops_left = 1;
  run_until([] { return player.entry == 0; });
  EXPECT_EQ(waves.counter, 4);
  EXPECT_EQ(player.drops_left, 1);
}

TEST_F(Rules, LevelEndCountdownExitFlightAndTheNextLevel) {
  skip_entry();  // no wave is read: no enemy comes
  const int finished = run_until([] { return player.finished == 1; });
  // 75 units at 0.3 a tick (float steps: 250 or one more).
  EXPECT_NEAR(finished, 250, 1);
  EXPECT_EQ(count(6), 1u);
  EXPECT_EQ(camera.reference_x, 58 * cell());
  const int next = run_until([] { return flow.level == 2; });
  EXPECT_GT(next, 0);
  EXPECT_EQ(player.entry, 1);
  EXPECT_EQ(player.finished, 0);
  EXPECT_EQ(state.level, 2);
  EXPECT_EQ(player.loop, 0);
  EXPECT_EQ(player.x_velocity, 9) << "the flight's speed carries into the next level";
  EXPECT_EQ(enemies.fire_chance, 24);

  // Jumping or a rescue holds the end back.
  start_level();
  skip_entry();
  player.level_end = 0.1f;
  player.rescue = RESCUE_SPINNING;
  tick(3);
  EXPECT_EQ(player.finished, 0);
}

TEST_F(Rules, PastTheLastLevelTheLoopCounts) {
  ASSERT_EQ(level_count, 4);  // two levels and the bonus stage
  const struct {
    int32_t level, loop;
    int32_t next_level, next_loop;
  } cases[] = {{2, 0, 3, 0}, {3, 0, 4, 1}, {4, 1, 4, 2}};
  for (const auto& c : cases) {
    flow.level = c.level;
    player.loop = c.loop;
    start_level();
    skip_entry();
    finish_level();
    ASSERT_GT(run_until([] { return player.finished == 0; }), 0);
    EXPECT_EQ(flow.level, c.next_level);
    EXPECT_EQ(player.loop, c.next_loop);
    EXPECT_EQ(player.entry, 1);
  }
}

TEST_F(Rules, ExtraLifeOncePerThreshold) {
  skip_entry();
  const struct {
    int32_t score;  // before the tick
    bool playback;
    int32_t lives_after, next_after;
  } steps[] = {
      {14900, false, 3, 15000},  // unchanged: the next threshold is found
      {15050, false, 4, 30000},  // passed: one life
      {15150, false, 4, 30000},  // more points the next tick: no second life
      {15150, false, 4, 30000},
      {80000, false, 5, 100000},  // two thresholds at once: one life
      {120000, true, 5, 200000},  // playback wins nothing
  };
  flow.score = 14900;
  player.last_score = 14900;
  for (const auto& s : steps) {
    flow.score = s.score;
    demo.playback = s.playback;
    tick();
    EXPECT_EQ(flow.lives, s.lives_after) << s.score;
    EXPECT_EQ(player.next_extra_life, s.next_after) << s.score;
  }
  EXPECT_EQ(count(18), 2u);
  EXPECT_EQ(player.extra_life_timer, 80);
}

TEST_F(Rules, F6ChangesTheWeaponWhenTheCooldownAllows) {
  skip_entry();
  keys[64] = 1;
  const struct {
    uint8_t weapon_before;
    float cooldown_before;
    uint8_t weapon_after;
    int32_t ammunition;
  } cases[] = {{0, 0, 1, 100}, {4, 0, 0, 100}, {2, 5, 2, 7}};
  for (const auto& c : cases) {
    player.weapon = c.weapon_before;
    player.fire_cooldown = c.cooldown_before;
    player.ammunition = 7;
    tick();
    EXPECT_EQ(player.weapon, c.weapon_after);
    EXPECT_EQ(player.ammunition, c.ammunition);
  }
}

// The bonus stage after all entered, with `escaped` enemies left in
// play and `kills` shot: the letters, the points and the level's end.
struct BonusCase {
  const char* name;
  int32_t escaped, kills;
  const char* line1;
  int32_t points;
};

class BonusResult : public Rules, public testing::WithParamInterface<BonusCase> {};

TEST_P(BonusResult, LettersThenPointsThenTheLevelEnds) {
  const BonusCase& c = GetParam();
  flow.level = bonus_level();
  start_level();
  skip_entry();
  enemies.in_play = c.escaped;
  bonus.kills = c.kills;
  const std::string lines[3] = {c.escaped ? "SOME ESCAPED" : "ALL DESTROYED!", c.line1, "BONUS POINTS"};
  const size_t total = lines[0].size() + lines[1].size() + lines[2].size();
  // All entered in the first tick starts the result; the first character
  // comes 10 units later, the next every 6.
  EXPECT_EQ(run_until([] { return bonus.shown == 1; }), 35);
  EXPECT_EQ(run_until([] { return bonus.shown == 2; }), 20);
  ASSERT_GT(run_until([&] { return bonus.shown == int32_t(total); }), 0);
  EXPECT_EQ(count(20), total);
  // The second line's letters, centred by their count.
  const size_t first = lines[0].size();
  for (size_t i = 0; i < lines[1].size() && first + i < BONUS_LETTERS; ++i) {
    const BonusLetter& l = bonus.letters[first + i];
    EXPECT_EQ(l.character, lines[1][i]);
    EXPECT_EQ(l.x, 87 - 7 * int(lines[1].size()) + 14 * int(i));
    EXPECT_EQ(l.y, 49);
  }
  for (size_t i = total; i < BONUS_LETTERS; ++i) EXPECT_EQ(bonus.letters[i].depth, -1);
  if (c.kills == 0) {
    EXPECT_EQ(bonus.timer, 100) << "no kills: the timer runs at once";
  } else {
    EXPECT_EQ(flow.score, 0);
    EXPECT_EQ(run_until([] { return bonus.scored == 1; }), 20);
    EXPECT_EQ(count(21), 1u);
  }
  EXPECT_EQ(flow.score, c.points);
  EXPECT_EQ(bonus.kills, 0);
  // 100 units later the level ends.
  EXPECT_EQ(run_until([] { return player.finished == 1; }), 334);
}

INSTANTIATE_TEST_SUITE_P(Bonus, BonusResult,
                         testing::Values(BonusCase{"AllShot", 0, 20, "10000", 10000},
                                         BonusCase{"SomeEscaped", 3, 7, "7X100=700", 700},
                                         BonusCase{"NoneShot", 20, 0, "0X100=0", 0}),
                         [](const testing::TestParamInfo<BonusCase>& i) { return std::string(i.param.name); });

TEST_F(Rules, DeathCountdownEndsInALostLifeOrRestartsAtFive) {
  skip_entry();
  player_hit(0, true);
  ASSERT_EQ(player.dead, 1);
  EXPECT_EQ(player.death_countdown, 100);
  EXPECT_EQ(count(15), 1u);
  const int first_sparks = sparks_in_use();
  EXPECT_EQ(first_sparks, 1) << "the ship's explosion";
  // A bullet in flight holds the life back: the countdown restarts at 5.
  const int16_t b = play.bullets[0];
  position_object(b, 0, -10, 0);
  objects[b].words[3] = 0;  // standing still
  const int zero = run_until([] { return player.death_countdown == 5; });
  EXPECT_EQ(zero, 334);
  EXPECT_FALSE(flow.life_lost);
  park_object(b);
  EXPECT_EQ(run_until([] { return flow.life_lost; }), 17);
  // The flow restarts the life: the ship comes back in an entry flight.
  reset_player();
  EXPECT_EQ(player.dead, 0);
  EXPECT_EQ(player.entry, 1);
  EXPECT_FALSE(flow.life_lost);
}

TEST_F(Rules, DeathPiecesEveryFifthWholeTickAboveSeventy) {
  skip_entry();
  player_hit(0, true);
  int pieces = 0;
  twshell::park_objects(play.sparks.objects, twshell::SPAWN_POOL);
  // Count the spawns: every tick whose countdown's whole part is a multiple
  // of 5 while above 70 (each whole value lasts three or four ticks).
  int expected = 0;
  while (player.death_countdown > 60) {
    const float before = player.death_countdown;
    const int in_use = sparks_in_use();
    if (before > 70 && int(before) % 5 == 0) ++expected;
    tick();
    pieces += sparks_in_use() > in_use ? 1 : 0;
  }
  EXPECT_EQ(pieces, expected);
  EXPECT_GT(expected, 12);
}

TEST_F(Rules, StateHashRepeatsAndLeavesTheSparksApart) {
  // 1600 ticks of play under a fixed script: fire every 7th tick, steering
  // left and right; the standard generator seeded with `seed`.
  auto run = [this](uint32_t seed, std::vector<uint32_t>* state, std::vector<uint32_t>* sparks) {
    numbers = {17, 64, 3, 88, 41, 9, 72, 55, 30, 96};
    drawn = 0;
    jx_rand_seed(seed);
    flow.level = 1;
    flow.score = 0;
    player = Player{};
    enemies = Enemies{};
    start_level();
    keys.assign(keys.size(), 0);
    for (int t = 0; t < 1600; ++t) {
      keys[57] = t % 7 == 0;
      keys[75] = (t / 50) % 2 ? 10 : 0;
      keys[77] = (t / 50) % 2 ? 0 : 10;
      update_game();
      state->push_back(state_hash());
      sparks->push_back(spawn_hash());
    }
  };
  std::vector<uint32_t> a, b, c, a_sparks, b_sparks, c_sparks;
  run(1, &a, &a_sparks);
  EXPECT_GT(flow.score, 0) << "enemies came and were shot";
  run(1, &b, &b_sparks);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a_sparks, b_sparks);
  run(2, &c, &c_sparks);
  EXPECT_EQ(a, c) << "the sparks do not enter the state hash";
  EXPECT_NE(a_sparks, c_sparks);
  const uint32_t before = state_hash();
  flow.score++;
  EXPECT_NE(state_hash(), before);
}

}  // namespace
