// The enemies on the sample world under a fixed sequence of random numbers:
// groups entering, slots, attacks, dives, the capture beam and the rescue,
// the difficulty ramp, and the heading helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "games/jxmoltra/moltra_test_util.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"
#include "tools/mkdata/mk_moltra.h"

namespace {

using namespace moltra;

// The rules' random numbers: `numbers` in turn, round and round.
std::vector<int32_t> g_numbers;
size_t g_next = 0, g_drawn = 0;
bool g_used_up = false;
int32_t fixed_rand() {
  ++g_drawn;
  if (g_numbers.empty()) return 0;
  return g_numbers[g_next++ % g_numbers.size()];
}
bool fixed_used_up() { return g_used_up; }

class Enemy : public moltra_test::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    g_numbers = {99};
    g_next = g_drawn = 0;
    g_used_up = false;
    rules_rand = fixed_rand;
    rules_rand_used_up = fixed_used_up;
    ASSERT_TRUE(mk::moltra_level().write(".", "level\\moltra.def", "level\\moltra.map"));
    ASSERT_EQ(Load_Level("level\\moltra.def", "level\\moltra.map", 1), 0);
    create_play_objects();
    ASSERT_TRUE(play.created);
    set_play_field();
    player = Player{};
    player.ship_x = float(field.mx);
    player.ship_z = float(field.zb + 2.5);
    enemies = Enemies{};
    state = Play{};
  }
  void TearDown() override {
    rules_rand = nullptr;
    FileTest::TearDown();
  }
  // The sample movements and one level: its forces rows, wave text and
  // speeds; the waves started as at the level's first entry.
  void level(const std::vector<std::string>& rows, const std::string& wave_text, int path = 100, int dive = 100) {
    std::vector<std::string> l = mk::moltra_movement_lines();
    l.insert(l.end(), {"!1", "@" + std::to_string(dive), "#100", "$150", "%" + std::to_string(path)});
    const char keys[] = "^&*(";
    for (int r = 0; r < 4; ++r) l.push_back(keys[r] + (r < int(rows.size()) ? rows[size_t(r)] : "........"));
    l.push_back(")" + wave_text);
    for (int f = 0; f < 6; ++f) l.push_back("=AAAAAAAAAAAAAA");
    jx_test::write_file("DATA/LEVELS.TXT", mk::crlf(l));
    Levels_Init();
    ASSERT_TRUE(boxes().empty());
    state.level = 1;
    enemies.attack_time = 150;
    enemies.fire_interval = enemies.fire_countdown = 100;
    enemies.attacker_limit = 2;
    enemies.max_attackers = 2;
    start_waves(1);
    waves.next_group_clock = 0;
  }
  static Word w(int16_t o, int n) { return word(o, n); }
  static int16_t st(int16_t o) { return objects[o].words[W_STATE]; }
  // The enemies not free.
  static std::vector<int16_t> active() {
    std::vector<int16_t> out;
    for (int16_t o : play.enemies)
      if (!object_free(o)) out.push_back(o);
    return out;
  }
  // Ticks until `done` holds (at most `limit`); the tick it held at, or -1.
  template <typename F>
  int run_until(F done, int limit = 20000) {
    for (int t = 1; t <= limit; ++t) {
      update_enemies();
      if (done()) return t;
    }
    return -1;
  }
  // One enemy of `letter` placed on slot `slot` in formation.
  int16_t in_formation(char letter, int32_t slot) {
    const int16_t o = play.enemies[0];
    objects[o].sprite = int16_t(letter - 25);
    EXPECT_EQ(set_object_sprite(o), 1);
    char name[16];
    snprintf(name, sizeof name, "enemy_%c", letter);
    w(o, W_ANIM) = int16_t(find_animated_sprite_bitmap(name));
    w(o, W_STATE) = IN_FORMATION;
    w(o, W_COUNT) = int16_t(slot);
    w(o, W_HEADING) = -900;
    w(o, W_LETTER) = letter;
    objects[o].x = formation_x(slot);
    objects[o].z = formation_z(slot);
    enemies.reserved[slot] = 1;
    ++enemies.in_play;
    return o;
  }
};

TEST_F(Enemy, OneEnemyFliesItsMovementToItsSlot) {
  level({"A......."}, "1 A 0");
  std::vector<int16_t> seen;
  const int at = run_until([&] {
    const std::vector<int16_t> a = active();
    if (a.size() == 1 && (seen.empty() || seen.back() != st(a[0]))) seen.push_back(st(a[0]));
    return a.size() == 1 && st(a[0]) == IN_FORMATION;
  });
  EXPECT_EQ(at, 314);  // the slot-arrival tick of this movement and speed
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 1);  // entered with the wave counter
  EXPECT_EQ(std::vector<int16_t>(seen.end() - 4, seen.end()),
            (std::vector<int16_t>{TO_SLOT, ONTO_SLOT, SETTLING, IN_FORMATION}));
  EXPECT_EQ(enemies.in_play, 1);
  const int16_t o = active()[0];
  EXPECT_EQ(w(o, W_COUNT), 0);
  EXPECT_EQ(enemies.reserved[0], 1);
  EXPECT_NEAR(objects[o].x, formation_x(0), 1e-9);
  // All entered: attacks start T / 3 later.
  const int entered = run_until([] { return enemies.all_entered != 0; });
  EXPECT_EQ(entered, 1);
  EXPECT_FLOAT_EQ(enemies.attack_timer, 50.0f - 1.5f);
  EXPECT_EQ(run_until([&] { return st(o) <= ATTACK; }), 33);  // 50 / (0.3 x 5) ticks after all entered
}

TEST_F(Enemy, AGroupWithAGapEntersTwoSpawnIntervalsApart) {
  level({"AA......"}, "1 A.A 0");
  std::vector<int> entries;
  size_t count = 0;
  run_until(
      [&] {
        ++count;
        if (active().size() > entries.size()) entries.push_back(int(count));
        return entries.size() == 2;
      },
      1000);
  ASSERT_EQ(entries.size(), 2u);
  // Interval 25 on a clock falling 0.3 a tick: 84 ticks each, the gap's and the next letter's.
  EXPECT_EQ(entries[1] - entries[0], 168);
}

TEST_F(Enemy, ALetterWithoutASlotFliesOffBelowTheField) {
  level({"A......."}, "1 B 0");
  EXPECT_GT(run_until([] { return !active().empty() && st(active()[0]) == FLYING_OFF; }), 0);
  EXPECT_EQ(enemies.in_play, 1);
  EXPECT_GT(run_until([] { return active().empty(); }), 0);
  EXPECT_EQ(enemies.in_play, 0);
}

TEST_F(Enemy, AMirroredGroupEntersFromTheOtherSide) {
  level({"AA......"}, "1 A 0 -1 A 0");
  update_enemies();
  const std::vector<int16_t> a = active();
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR(objects[a[0]].x - (field.lx - 15), ((field.rx + 15) - objects[a[1]].x), 1e-9);
  EXPECT_EQ(w(a[1], W_MIRRORED), 1);
}

// An attacker from the formation through its dive, by the numbers drawn.
struct Dive {
  const char* name;
  std::vector<int32_t> numbers;  // depth, fire, sweep?, turn back?, side
  int16_t after;                 // the state the dive ends in
  int32_t turn;                  // word 1 - heading at that moment (0 for a sweep)
};

class Dives : public Enemy, public testing::WithParamInterface<Dive> {};

TEST_P(Dives, EndAsDrawn) {
  const Dive& c = GetParam();
  level({"AAAAAAAA"}, "");
  const int16_t o = in_formation('A', 3);
  enemies.in_play = 5;  // above the attacker limit
  enemies.fire_countdown = enemies.fire_interval = 1e9f;  // no fire ticks drawing between
  w(o, W_STATE) = ATTACK;
  g_numbers = c.numbers;
  update_enemies();
  EXPECT_EQ(st(o), DIVE);
  EXPECT_EQ(w(o, W_DIVE), 40 + c.numbers[0] % 35);
  ASSERT_GT(run_until([&] { return st(o) != DIVE; }), 0);
  EXPECT_EQ(st(o), c.after);
  if (c.after == TURNING) {
    EXPECT_EQ(w(o, W_PATH) - w(o, W_HEADING), c.turn);
    EXPECT_EQ(w(o, W_DIVE), c.turn == 1800 || c.turn == -1800 ? -1 : 40 + c.numbers[0] % 35);
    ASSERT_GT(run_until([&] { return st(o) != TURNING; }), 0);
    EXPECT_EQ(st(o), c.turn == 1800 || c.turn == -1800 ? TO_SLOT : SWEEP);
  } else {
    EXPECT_EQ(w(o, W_PATH), w(o, W_HEADING));
  }
}

INSTANTIATE_TEST_SUITE_P(Numbers, Dives,
                         testing::Values(Dive{"Sweep", {10, 99, 29}, SWEEP, 0},
                                         Dive{"LoopRight", {10, 99, 30, 25, 1}, TURNING, 3600},
                                         Dive{"LoopLeft", {10, 99, 30, 25, 0}, TURNING, -3600},
                                         Dive{"TurnBack", {10, 99, 30, 24, 1}, TURNING, 1800}),
                         [](const testing::TestParamInfo<Dive>& info) { return std::string(info.param.name); });

TEST_F(Enemy, ASweepWithNoReachableTargetTakesTheNearerEnd) {
  level({"AAAAAAAA"}, "");
  const int16_t o = in_formation('A', 3);
  w(o, W_STATE) = SWEEP;
  w(o, W_HEADING) = w(o, W_PATH) = 1000;  // draws land in 500..1499 only
  update_enemies();
  EXPECT_EQ(w(o, W_PATH), 2100);
  EXPECT_EQ(g_drawn, 0u);
  // A playback with no number left stops drawing as well.
  w(o, W_HEADING) = w(o, W_PATH) = 3500;
  g_used_up = true;
  update_enemies();
  EXPECT_EQ(w(o, W_PATH), 3300);
  EXPECT_EQ(g_drawn, 0u);
  // Otherwise it draws until a target lands in 2100..3300.
  g_used_up = false;
  g_numbers = {0, 100, 600};
  w(o, W_HEADING) = w(o, W_PATH) = 2000;
  update_enemies();
  EXPECT_EQ(w(o, W_PATH), 2100);
  EXPECT_EQ(g_drawn, 3u);
}

// A 'D' at the end of its loop, with enough enemies in play to capture.
class Capture : public Enemy {
 protected:
  int16_t looping_d() {
    level({"DDDDDDDD"}, "");
    const int16_t o = in_formation('D', 3);
    enemies.in_play = 5;
    objects[o].x = field.mx;
    w(o, W_STATE) = TURNING;
    w(o, W_HEADING) = 0;
    w(o, W_PATH) = 0;
    w(o, W_DIVE) = 50;
    return o;
  }
};

TEST_F(Capture, TheBeamTakesTheShipWhichRisesAndRides) {
  const int16_t d = looping_d();
  update_enemies();
  EXPECT_EQ(st(d), CAPTURE_APPROACH);
  ASSERT_GT(run_until([&] { return st(d) == BEAM; }), 0);
  EXPECT_EQ(w(d, W_PATH), 3000);
  EXPECT_FALSE(object_free(play.beam[0]));
  EXPECT_NEAR(objects[play.beam[1]].x, objects[d].x + 4, 1e-9);
  EXPECT_EQ(objects[play.beam[1]].mirror_x, 1);
  // The ship under the beam is taken at the beam's first tick.
  update_enemies();
  EXPECT_TRUE(player.dead);
  EXPECT_EQ(player.captured, 1);
  EXPECT_TRUE(captured_ship_exists());
  EXPECT_EQ(w(d, W_PATH), 100 * 190 / 10);
  int16_t ship = -1;
  for (int16_t o : active())
    if (o != d) ship = o;
  ASSERT_GE(ship, 0);
  EXPECT_EQ(st(ship), CAPTURED_RISING);
  EXPECT_EQ(w(ship, W_DIVE), d);
  EXPECT_EQ(enemies.in_play, 5);  // a captured ship is no enemy in play
  ASSERT_GT(run_until([&] { return st(ship) == CAPTURED_RIDING; }), 0);
  update_enemies();
  EXPECT_NEAR(objects[ship].z, objects[d].z - 2.2, 1e-9);
  EXPECT_EQ(w(ship, W_HEADING), w(d, W_HEADING));
  // The beam runs out: the captor sweeps away with the ship.
  ASSERT_GT(run_until([&] { return st(d) == SWEEP; }), 0);
  EXPECT_TRUE(object_free(play.beam[0]));
}

TEST_F(Capture, NeverWithTheDoubleFighterOrACapturedShip) {
  int16_t d = looping_d();
  player.double_fighter = 1;
  update_enemies();
  EXPECT_EQ(st(d), SWEEP);
  park_object(d);
  player.double_fighter = 0;
  d = looping_d();
  const int16_t other = play.enemies[1];
  objects[other].x = 10;
  w(other, W_STATE) = CAPTURED_RIDING;
  w(other, W_DIVE) = d;
  update_enemies();
  EXPECT_EQ(st(d), SWEEP);
}

TEST_F(Capture, TheCaptorShotFreesTheShipWhichJoinsAsTheDoubleFighter) {
  const int16_t d = looping_d();
  ASSERT_GT(run_until([] { return player.captured != 0; }), 0);
  int16_t ship = -1;
  for (int16_t o : active())
    if (o != d) ship = o;
  ASSERT_GT(run_until([&] { return st(ship) == CAPTURED_RIDING; }), 0);
  player.dead = 0;  // the next life
  park_object(d);   // the captor shot
  update_enemies();
  EXPECT_EQ(st(ship), FREED_SPINNING);
  EXPECT_EQ(player.rescue, RESCUE_SPINNING);
  ASSERT_GT(run_until([&] { return st(ship) == FREED_TO_MIDDLE; }), 0);
  EXPECT_EQ(player.rescue, RESCUE_TO_MIDDLE);
  EXPECT_LT(w(ship, W_HEADING), 0);
  ASSERT_GT(run_until([&] { return st(ship) == FREED_DOWN; }), 0);
  EXPECT_NEAR(objects[ship].x, field.mx + 2, 1e-9);
  ASSERT_GT(run_until([&] { return object_free(ship); }), 0);
  EXPECT_EQ(player.rescue, RESCUE_NONE);
  EXPECT_EQ(player.double_fighter, 1);
}

TEST_F(Capture, TheFreedShipExplodesWhenThePlayerIsDead) {
  for (bool riding : {true, false}) {
    const int16_t d = looping_d();
    ASSERT_GT(run_until([] { return player.captured != 0; }), 0);
    int16_t ship = -1;
    for (int16_t o : active())
      if (o != d) ship = o;
    if (riding) {
      ASSERT_GT(run_until([&] { return st(ship) == CAPTURED_RIDING; }), 0);
    }
    park_object(d);  // the captor shot, while the ship rides or still rises
    update_enemies();
    ASSERT_EQ(st(ship), FREED_SPINNING);
    EXPECT_EQ(player.rescue, RESCUE_SPINNING);
    update_enemies();  // the player is still dead
    EXPECT_TRUE(object_free(ship));
    EXPECT_EQ(player.rescue, RESCUE_NONE);
    EXPECT_EQ(player.double_fighter, 0);
    free_levels();
    player = Player{};
    player.ship_x = float(field.mx);
    player.ship_z = float(field.zb + 2.5);
    enemies = Enemies{};
  }
}

TEST_F(Enemy, TheDifficultyRampsWhileAllHaveEntered) {
  level({"AAAAAAAA"}, "");
  enemies.fire_interval = 3.2f;
  enemies.attack_time = 150;
  enemies.max_attackers = 4.9f;
  enemies.ramp_timer = 0.2f;
  update_ramp();  // not all entered yet
  EXPECT_FLOAT_EQ(enemies.ramp_timer, 0.2f);
  enemies.all_entered = 1;
  enemies.ramp_timer = 0.6f;
  update_ramp();
  EXPECT_FLOAT_EQ(enemies.attack_time, 150);
  player.dead = 1;
  update_ramp();
  EXPECT_FLOAT_EQ(enemies.attack_time, 150);
  player.dead = 0;
  update_ramp();
  EXPECT_FLOAT_EQ(enemies.fire_interval, 3);
  EXPECT_FLOAT_EQ(enemies.attack_time, float(150 * 0.909));
  EXPECT_FLOAT_EQ(enemies.max_attackers, 5);
  EXPECT_FLOAT_EQ(enemies.ramp_timer, 450);
  enemies.attack_time = 31;
  enemies.ramp_timer = 0;
  update_ramp();
  EXPECT_FLOAT_EQ(enemies.attack_time, 30);
}

TEST(Headings, AngleToPoint) {
  const struct {
    double x0, z0, x1, z1;
    int32_t heading;
  } cases[] = {
      {0, 0, 10, 0, 0},       {0, 0, -10, 0, 1800},    {0, 0, 0.005, -5, 900}, {0, 0, 0.005, 5, -900},
      {0, 0, 10, -10, 450},   {0, 0, 10, 10, -450},    {0, 0, -10, 10, 2250},  {5, 5, 5, 5, 900},
  };
  for (const auto& c : cases) EXPECT_EQ(angle_to_point(c.x0, c.z0, c.x1, c.z1), c.heading) << c.x1 << "," << c.z1;
}

TEST(Headings, MirrorAngleAndTurn) {
  const int32_t mirrored[][2] = {{0, 1800}, {900, 900}, {-900, -900}, {450, 1350}, {1800, 3600}, {-4500, -4500}};
  for (const auto& m : mirrored) EXPECT_EQ(mirror_angle(m[0]), m[1]) << m[0];
  EXPECT_EQ(turn_heading(0, 100, 30), 30);
  EXPECT_EQ(turn_heading(0, 20, 30), 20);
  EXPECT_EQ(turn_heading(0, -100, 30), -30);
}

TEST_F(Enemy, TheFormationSways) {
  level({"AAAAAAAA"}, "");
  update_enemies();
  // After one tick, worked out by hand: the centre 4 x sin(0.005) right of the
  // field's middle, the spacing 6 + sin(0.02); slot 9 is column 1 of row 1:
  // x = (1 - 4) x 6.0199987 + 0.0199999 + 3, z = 6.0199987 / 2 + 2 past the top.
  EXPECT_NEAR(enemies.centre_x - field.mx, 0.0199999167, 1e-9);
  EXPECT_NEAR(enemies.spacing, 6.0199986667, 1e-9);
  EXPECT_NEAR(formation_x(9) - field.mx, -15.0399960834, 1e-9);
  EXPECT_NEAR(formation_z(9) - field.za, 5.0099993333, 1e-9);
}

}  // namespace
