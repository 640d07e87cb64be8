// The map builder on the sample levels: one seed and one definition give one
// map draw for draw, the border walls, paths, node pieces, placement by the
// SKILL values, clearings, and the two geometry routines.
#include <cmath>
#include <set>
#include <sstream>

#include "engine3d/gen_tex.h"
#include "games/vk/lnd_coll.h"
#include "games/vk/vk_level_test_util.h"
#include "tests/jx_golden.h"

namespace {

// The hook is a plain function pointer and carries no context, so what it records lives in
// function-local statics. They outlast a test, which is why SetUp and build both clear them.
std::vector<uint32_t>& step_states() {
  static std::vector<uint32_t> s;
  return s;
}
// One full copy of the altitudes per step, so index k holds the ground as step k + 1 left it.
std::vector<std::vector<float>>& step_altitudes() {
  static std::vector<std::vector<float>> a;
  return a;
}

// The step number is ignored: an entry belongs to a step by its position alone, so the steps have
// to be reported in order, starting with 1, into lists that were cleared first.
void note_step(int32_t) {
  step_states().push_back(jx_rand_state());
  const lnd_map& m = vk::level().map;
  // Altitudes belong to vertices, one more than the cells in each direction: a map of 64 x 64
  // cells has 65 x 65 = 4225 of them.
  step_altitudes().emplace_back(m.altitude, m.altitude + size_t(m.width + 1) * size_t(m.height + 1));
}

// Tests that need the ground between two steps call build, which records it; the others call load
// directly and look at the finished map.
class MapBuilder : public VkLevelTest {
 protected:
  void SetUp() override {
    VkLevelTest::SetUp();
    step_states().clear();
    step_altitudes().clear();
  }
  // The map is built inside load, so the lists are emptied and the hook is set before that call.
  // Two builds in one test therefore never mix their records; a test that wants to compare them
  // has to copy the first one's data.
  void build(uint32_t seed, int level = 1) {
    step_states().clear();
    step_altitudes().clear();
    vk::map_build().after_step = note_step;
    load(level, seed);
    vk::map_build().after_step = note_step;  // level_load keeps the record's hook
  }
  // The arguments are vertex indices, not world units.
  static float alt(int x, int z) { return lnd_get_altitude(&map(), x, z); }
  static int32_t tex(const char* name) { return gen_tex_seek(name); }
};

// Compares a build with a stored report, then with a second build from the same seed. The
// generator state after each step is checked as well as the final map, so an extra or missing draw
// shows up at the step where it happens.
TEST_F(MapBuilder, OneSeedAndDefinitionGiveOneMapDrawForDraw) {
  build(1234);
  ASSERT_EQ(first_error(), "");
  ASSERT_EQ(step_states().size(), 22u);
  const uint32_t hash = vk_test::map_hash(map());
  const std::vector<uint32_t> states = step_states();
  std::ostringstream report;
  report << "map hash " << hash << "\n";
  uint32_t from = 0;
  jx_rand_seed(1234);
  // The starting state is read back after seeding, so the count for step 1 does not depend on how
  // a seed becomes a state.
  from = jx_rand_state();
  for (size_t i = 0; i < states.size(); i++) {
    // Each count is the distance from the previous step's state to this one, which is why from
    // moves along with the loop.
    report << "after step " << i + 1 << ": " << vk_test::draws_between(from, states[i]) << " draws\n";
    from = states[i];
  }
  report << "objects " << gen_obj_count() << ", coins " << vk::map_build().coins_left << "\n";
  EXPECT_TRUE(jx_golden::match_text("vk/map_level1_seed1234.txt", report.str()));

  build(1234);
  EXPECT_EQ(vk_test::map_hash(map()), hash);
  EXPECT_EQ(step_states(), states);
  // A different seed must change the hash; otherwise the equality above could hold for a hash that
  // ignores the map.
  build(1235);
  EXPECT_NE(vk_test::map_hash(map()), hash);
  EXPECT_EQ(first_error(), "");
}

// Measures what step 5 adds by subtracting the altitudes after step 4, then checks the edge of the
// finished map.
TEST_F(MapBuilder, BorderWallsAndTheEdgeVertices) {
  build(77);
  const std::vector<float>& before = step_altitudes()[3];  // after the smoothing
  const std::vector<float>& walls = step_altitudes()[4];
  const int w = map().width;
  // Vertices are stored row by row along x with w + 1 to a row: for w = 64, vertex (3, 20) is
  // element 20 * 65 + 3 = 1303.
  auto rise = [&](int x, int z) { return walls[size_t(z * (w + 1) + x)] - before[size_t(z * (w + 1) + x)]; };
  for (int z = 0; z < map().height; z++) {
    SCOPED_TRACE(z);
    for (int x : {0, w - 1}) {
      EXPECT_GE(rise(x, z), 200.0f);
      EXPECT_LT(rise(x, z), 800.0f);
    }
    // Six columns in from each side, for w = 64 these are 1 to 6 and 62 down to 57. Their bounds
    // are 3 times those of the outermost columns, and 5 times in row 0: 3 * 200 = 600 and 5 * 200
    // = 1000.
    for (int k = 1; k <= 6; k++)
      for (int x : {k, w - 1 - k}) {
        EXPECT_GE(rise(x, z), z == 0 ? 1000.0f : 600.0f);
        EXPECT_LT(rise(x, z), z == 0 ? 4000.0f : 2400.0f);
      }
  }
  // These read the finished map, not the recorded step. One index serves both axes, which relies
  // on the level's map being square.
  for (int k = 0; k < w; k++) {
    EXPECT_EQ(alt(0, k), 0.0f);
    EXPECT_EQ(alt(w - 1, k), 0.0f);
    EXPECT_EQ(alt(k, 0), 0.0f);
    EXPECT_EQ(alt(k, w - 1), 0.0f);
  }
  EXPECT_GT(alt(3, 20), 300.0f);  // the walls stand after the smoothing
}

// The paths as the rules say, painted into a set of cells.
std::set<std::pair<int, int>> model_path(uint32_t state, int w, int h, bool* turned_at_top) {
  // The state is a by-value copy, so the model can run ahead of create_path without using up the
  // draws that create_path is to make.
  auto draw = [&](int n) { return jx_rand_step(&state) % n; };
  // The draws come in the order x, z, direction. For w = 64, w / 5 - 4 is 8, so the draw is 0 to 7
  // and x is one of 12, 17 and so on up to 47: always a node, a coordinate of the form 5k + 2.
  int x = 5 * (draw(w / 5 - 4) + 2) + 2, z = 5 * (draw(h / 5 - 4) + 2) + 2, d = draw(4);
  const int z0 = z;
  std::set<std::pair<int, int>> cells;
  *turned_at_top = d == 3 && z < 20;
  // A cell is inserted before the step, so a run of five ends on the next node without painting
  // it; the following run does that. The last run has no follower and takes six, which paints its
  // end node too.
  for (int run = 0; run < 10; run++) {
    while ((d == 0 && x > w - 20) || (d == 2 && x < 20) || (d == 1 && z > h - 20) || (d == 3 && z < 20)) d++;
    for (int s = 0; s < (run == 9 ? 6 : 5); s++) {
      cells.insert({x, z});
      // The turning loop can leave d at 4, which matches none of these tests: the run then stays
      // put and the set keeps its cell once.
      if (d == 0) x++;
      if (d == 2) x--;
      if (d == 1) z++;
      if (d == 3) z--;
    }
    d = draw(4);
  }
  if (*turned_at_top) {
    // A start below 20 is 12 or 17, and going up needs z of at least 20. From 22 a run up stops at
    // 17, so no cell lies above the start.
    for (const auto& c : cells) EXPECT_GE(c.second, z0);
  }
  return cells;
}

TEST_F(MapBuilder, PathsPaintTheirRunsAndTurnAwayFromTheBorders) {
  load(1, 5);
  const int32_t road = tex("ROAD"), grass = tex("GRASS2");
  bool seen_top_turn = false;
  // Many seeds are tried because the turn at the top needs a start near that border together with
  // direction 3; seen_top_turn proves that it came up.
  for (uint32_t seed = 0; seed < 400; seed++) {
    for (int x = 0; x < map().width; x++)
      for (int z = 0; z < map().height; z++) lnd_set_cell_texture(&map(), x, z, int16_t(grass));
    jx_rand_seed(seed);
    bool top = false;
    // The model has to take the state before create_path runs, since that call advances the
    // generator.
    const std::set<std::pair<int, int>> expected = model_path(jx_rand_state(), map().width, map().height, &top);
    vk::create_path();
    std::set<std::pair<int, int>> painted;
    for (int x = 0; x < map().width; x++)
      for (int z = 0; z < map().height; z++)
        if (texture(x, z) == road) painted.insert({x, z});
    ASSERT_EQ(painted, expected) << "seed " << seed;
    if (top) {
      seen_top_turn = true;
      // Direction 3 at the top border becomes 4: the run paints its cell in place.
      jx_rand_seed(seed);
      // Repeats the first two draws of the path to find its starting cell again.
      uint32_t st = jx_rand_state();
      const int x0 = 5 * (jx_rand_step(&st) % (map().width / 5 - 4) + 2) + 2;
      const int z0 = 5 * (jx_rand_step(&st) % (map().height / 5 - 4) + 2) + 2;
      EXPECT_EQ(texture(x0, z0), road);
      EXPECT_NE(texture(x0, z0 - 1), road);
    }
  }
  EXPECT_TRUE(seen_top_turn);
}

TEST_F(MapBuilder, NodePiecesFollowTheirNeighbours) {
  load(1, 5);
  // A small map of its own: 28 cells, whose last nodes touch the edge.
  lnd_map small{};
  ASSERT_EQ(lnd_map_allocate(&small, 28, 28, 100.0f), 0);
  lnd_map* level = vk::map_build().map;
  // finish_paths works on the map the build record points to, so the record is switched to the
  // small map for the call.
  vk::map_build().map = &small;
  const int32_t road = tex("ROAD"), grass = tex("GRASS1");
  for (int x = 0; x < 28; x++)
    for (int z = 0; z < 28; z++) lnd_set_cell_texture(&small, x, z, int16_t(grass));
  struct Case {
    int x, z;
    std::vector<std::pair<int, int>> arms;  // road neighbours
    const char* expected;
  } cases[] = {
      {7, 7, {{0, -1}, {1, 0}, {0, 1}, {-1, 0}}, "ROAD"},  // a crossing
      {12, 12, {{0, -1}}, "ROAD13"},
      {17, 12, {{1, 0}}, "ROAD15"},
      {12, 17, {{0, 1}}, "ROAD12"},
      {17, 17, {{-1, 0}}, "ROAD14"},
      {22, 7, {{0, -1}, {0, 1}}, "ROAD2"},
      {27, 27, {{-1, 0}, {0, -1}}, "ROAD6"},  // the last row and column: outside is not road
      {2, 22, {}, "ROAD"},                    // no road around: reported, kept
  };
  for (const Case& c : cases) {
    lnd_set_cell_texture(&small, c.x, c.z, int16_t(road));
    for (const auto& a : c.arms) lnd_set_cell_texture(&small, c.x + a.first, c.z + a.second, int16_t(road));
  }
  vk::finish_paths();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(lnd_get_cell_texture(&small, c.x, c.z), tex(c.expected));
    // The arms lie beside the nodes, not on them, so they must keep the plain road texture.
    for (const auto& a : c.arms) EXPECT_EQ(lnd_get_cell_texture(&small, c.x + a.first, c.z + a.second), road);
  }
  EXPECT_EQ(first_error(), "finish_paths: strange error");
  // The level's map goes back into the record before the small one is freed; otherwise the record
  // would keep pointing at a freed local map.
  vk::map_build().map = level;
  lnd_map_free(&small);
}

// Runs put_the_objects with a spare object type whose SKILL values each row sets, and checks the
// count, the draws used, the area and the spacing.
TEST_F(MapBuilder, PlacementByTheSkillValues) {
  load(1, 9);
  enum { T = 170 };
  gen_obj_type t{};
  gen_obj_init_type(T, 1);
  gen_obj_get_type(T, &t);
  t.category = GEN_OBJ_SPRITE;
  t.var = tex("COIN");
  const int32_t start = of_type(vk::OBJ_PLAYER_START)[0];
  const gen_obj_object s = object(start);
  const int32_t sx = int32_t(s.x), sz = int32_t(s.z);
  // Clear ground around the start.
  for (int x = sx / 100 - 4; x <= sx / 100 + 4; x++)
    for (int z = sz / 100 - 4; z <= sz / 100 + 4; z++) lnd_set_cell_texture(&map(), x, z, int16_t(tex("GRASS1")));
  struct Case {
    const char* name;
    // These become SKILL 0, 1 and 2. With 2 and 6 the count is 2 plus a draw mod 4, so 2 to 5: the
    // most itself is never reached.
    float least, most, spacing;
    int x0, z0, x1, z1;
    int placed;          // -1: at least one
    // Two draws a point when none is rejected, and none for a fixed count: 3 objects take 6 draws,
    // 20 take 40.
    int64_t draws;       // -1: not checked
  } cases[] = {
      {"SKILL 0 = SKILL 1 = 3: three, no count draw", 3, 3, 0, sx - 200, sz - 200, sx + 200, sz + 200, 3, 6},
      {"SKILL 2 = 0: twenty on one point", 20, 20, 0, sx + 50, sz + 50, sx + 51, sz + 51, 20, 40},
      {"a count drawn from 2 to 5", 2, 6, 0, sx - 200, sz - 200, sx + 200, sz + 200, -1, -1},
      {"far from the start", 6, 6, 150, sx - 300, sz - 300, sx + 300, sz + 300, 6, -1},
      {"far from the parked objects", 3, 3, 150, -100400, -100400, -99600, -99600, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous row's objects, so that of_type counts this row's alone.
    gen_obj_destroy_type(T);
    t.skill[0] = c.least;
    t.skill[1] = c.most;
    t.skill[2] = c.spacing;
    gen_obj_set_type(T, &t);
    const uint32_t before = jx_rand_state();
    vk::put_the_objects(T, c.x0, c.z0, c.x1, c.z1);
    const std::vector<int32_t> placed = of_type(T);
    if (c.placed >= 0) {
      EXPECT_EQ(int(placed.size()), c.placed);
    } else {
      EXPECT_TRUE(placed.size() >= 2 && placed.size() <= 5);
    }
    if (c.draws >= 0) {
      EXPECT_EQ(vk_test::draws_between(before, jx_rand_state()), c.draws);
    }
    for (int32_t n : placed) {
      const gen_obj_object o = object(n);
      EXPECT_GE(double(o.x), c.x0);
      EXPECT_LT(double(o.x), c.x1);
      if (c.spacing <= 0) continue;
      // Spacing must hold against objects of other types too, so the search runs over the whole
      // engine. It starts afresh for each placed object, which is why their numbers were collected
      // beforehand.
      for (int32_t other = gen_obj_search_first(); other != -1; other = gen_obj_search_next()) {
        if (other == n) continue;
        const gen_obj_object b = object(other);
        // The distance is taken on the ground plane; height plays no part.
        EXPECT_GE(std::hypot(o.x - b.x, o.z - b.z), c.spacing) << "objects " << n << " and " << other;
      }
    }
  }
  EXPECT_EQ(first_error(), "");
  // A least above the most is reported; the count is drawn all the same
  // (5 plus a draw mod -3 as the C remainder gives it: 5 to 7).
  gen_obj_destroy_type(T);
  t.skill[0] = 5.5f;
  t.skill[1] = 2.0f;
  t.skill[2] = 0;
  gen_obj_set_type(T, &t);
  vk::put_the_objects(T, sx - 300, sz - 300, sx + 300, sz + 300);
  EXPECT_EQ(first_error(),
            "put_the_objects: the min of objects cant be bigger than the max (skill 0, skill 1, object type 170");
  EXPECT_GE(of_type(T).size(), 5u);
  EXPECT_LE(of_type(T).size(), 7u);
}

TEST_F(MapBuilder, AFlagFourObjectStandsOnFlattenedGroundAtACellCentre) {
  load(1, 21);
  for (int32_t n : of_type(150)) {  // houses: flag 4
    const gen_obj_object o = object(n);
    const int gx = int(o.x / 100), gz = int(o.z / 100);
    // For example, an x in cell 23 has to be exactly 2350.
    EXPECT_DOUBLE_EQ(double(o.x), gx * 100 + 50);
    EXPECT_DOUBLE_EQ(double(o.z), gz * 100 + 50);
    for (int dx = -1; dx <= 1; dx++)
      for (int dz = -1; dz <= 1; dz++)
        if (dx || dz) {
          EXPECT_FLOAT_EQ(alt(gx + dx, gz + dz), float(o.y));
        }
  }
  EXPECT_EQ(of_type(150).size(), 4u);  // one a clearing
}

TEST_F(MapBuilder, ClearingsHoldTheirBuildingsInTheirInnerCells) {
  for (uint32_t seed : {3u, 30u, 300u}) {
    load(1, seed);
    const int32_t g2 = tex("GRASS2");
    for (int type = 150; type <= 154; type++)
      for (int32_t n : of_type(type)) {
        const gen_obj_object o = object(n);
        const int cx = int(o.x / 100), cz = int(o.z / 100);
        // The building's cell and its eight neighbours must all be clearing grass.
        for (int dx = -1; dx <= 1; dx++)
          for (int dz = -1; dz <= 1; dz++)
            EXPECT_EQ(texture(cx + dx, cz + dz), g2) << "type " << type << " at " << cx << ", " << cz;
        // Never on a road node: the node of its block is grass too.
        EXPECT_EQ(texture(cx / 5 * 5 + 2, cz / 5 * 5 + 2), g2);
      }
    EXPECT_EQ(first_error(), "");
  }
}

TEST_F(MapBuilder, SlopeAndHeading) {
  // Along the axes the routine gives the rounded constants 1.57 and 3.14, so the comparison is
  // with those and not with pi; the diagonal shows the arctangent.
  EXPECT_FLOAT_EQ(vk::heading_angle(0, 0, 0, -5), -1.57f);
  EXPECT_FLOAT_EQ(vk::heading_angle(0, 0, -1, 0), 3.14f);
  EXPECT_FLOAT_EQ(vk::heading_angle(0, 0, 0, 5), 1.57f);
  EXPECT_FLOAT_EQ(vk::heading_angle(0, 0, 2, 2), std::atan(1.0f));
  load(1, 4);
  // A plane rising by 1 a unit along z.
  for (int x = 0; x <= map().width; x++)
    for (int z = 0; z <= map().height; z++) lnd_set_altitude(&map(), x, z, float(z) * 100.0f);
  // Reversing the heading flips the sign, and a heading across the slope gives 0.
  EXPECT_NEAR(vk::terrain_slope_angle(&map(), 3000, 3000, 0.0f, 70.0f), -std::atan(1.0f), 1e-5);
  EXPECT_NEAR(vk::terrain_slope_angle(&map(), 3000, 3000, 3.14159265f, 70.0f), std::atan(1.0f), 1e-5);
  EXPECT_NEAR(vk::terrain_slope_angle(&map(), 3000, 3000, 1.5707963f, 70.0f), 0.0f, 1e-4);
  EXPECT_EQ(vk::terrain_slope_angle(&map(), -1, 3000, 0.0f, 70.0f), 0.0f);     // outside
  // The map is 64 cells of 100 units, so 6400 is the first x outside it.
  EXPECT_EQ(vk::terrain_slope_angle(&map(), 6400, 3000, 0.0f, 70.0f), 0.0f);   // at the width
  EXPECT_EQ(vk::terrain_slope_angle(&map(), 3000, 30, 0.0f, 70.0f), 0.0f);     // a probe leaves the map
  EXPECT_EQ(first_error(), "");
}

TEST_F(MapBuilder, SaveableObjects) {
  load(1, 8);
  gen_obj_object o{};
  o.type = 190;
  EXPECT_EQ(vk::is_saveable_object(&o), 1);
  o.type = 162;
  // The flags are cut to an integer, not rounded: 9.7 is 9 = 8 + 1 and has bit 8, while 7.9 is 7 =
  // 4 + 2 + 1 and has not. Rounding would turn 7.9 into 8 and set it.
  o.skill[3] = 9.7f;  // bit 8 of the integer part
  EXPECT_EQ(vk::is_saveable_object(&o), 1);
  o.skill[3] = 7.9f;
  EXPECT_EQ(vk::is_saveable_object(&o), 0);
  // Both kinds must be present, or the removal below would prove nothing.
  ASSERT_FALSE(of_type(162).empty());
  ASSERT_FALSE(of_type(190).empty());
  const int before = gen_obj_count();
  // Crates by their flag, the collectables 190-199 by their types.
  size_t saveable = of_type(162).size();
  for (int32_t type = 190; type <= 199; type++) saveable += of_type(type).size();
  vk::remove_saveable_objects();
  // The total must drop by exactly the saveable ones, which shows that no other object was
  // removed.
  EXPECT_EQ(gen_obj_count(), before - int(saveable));
  EXPECT_TRUE(of_type(162).empty());
  for (int32_t type = 190; type <= 199; type++) EXPECT_TRUE(of_type(type).empty()) << type;
}

}  // namespace

namespace {

TEST_F(MapBuilder, RetriesAndPlacingStopWhereNothingCanBeDone) {
  load(1, 12);
  const int32_t road = tex("ROAD");
  // Every node a road: no block is left for a detail.
  for (int x = 2; x < map().width; x += 5)
    for (int z = 2; z < map().height; z += 5) lnd_set_cell_texture(&map(), x, z, int16_t(road));
  EXPECT_EQ(vk::create_detail(road, 0, 0, 2, 2), -1);
  EXPECT_EQ(first_error(), "create_detail: no free road node for texture " + std::to_string(road));
  // Every cell a road: no point for an object.
  gen_info_reset();
  jx_test::write_file("error.txt", "");
  for (int x = 0; x < map().width; x++)
    for (int z = 0; z < map().height; z++) lnd_set_cell_texture(&map(), x, z, int16_t(road));
  const int before = gen_obj_count();
  gen_obj_type t160{};
  gen_obj_get_type(160, &t160);
  // The count's draw, then two for each rejected point: the builder's later
  // draws come out as they would after the placement gave up.
  uint32_t expect = jx_rand_state();
  // With max_attempts at 10000 this is 20000 draws, plus one when SKILL 0 and 1 differ and the
  // count itself is drawn.
  const int draws = (t160.skill[0] != t160.skill[1] ? 1 : 0) + 2 * vk::map_build().max_attempts;
  for (int k = 0; k < draws; k++) jx_rand_step(&expect);
  vk::put_the_objects(160, 900, 900, 5500, 5500);
  EXPECT_EQ(gen_obj_count(), before);
  EXPECT_EQ(first_error(), "put_the_objects: no room for object type 160");
  EXPECT_EQ(jx_rand_state(), expect);
  // The engine can take no more objects: placing stops.
  gen_info_reset();
  jx_test::write_file("error.txt", "");
  for (int x = 0; x < map().width; x++)
    for (int z = 0; z < map().height; z++) lnd_set_cell_texture(&map(), x, z, int16_t(tex("GRASS1")));
  gen_obj_type t{};
  gen_obj_get_type(163, &t);
  t.skill[0] = t.skill[1] = 100000;
  // No spacing and no road, so no point is rejected and only the engine's limit can end the
  // placing.
  t.skill[2] = 0;
  gen_obj_set_type(163, &t);
  // (Without the grid's hooks, which would report each object they cannot file.)
  gen_obj_create_hook = gen_obj_set_hook = nullptr;
  // From here the next allocation fails, so the object table cannot grow and fills up to its
  // present capacity. Allocation and hooks are restored before the checks.
  gen_mem_test_fail_after(0);
  vk::put_the_objects(163, 900, 900, 5500, 5500);
  gen_mem_test_fail_after(-1);
  gen_obj_create_hook = gen_obj_set_hook = lnd_collision_add;
  EXPECT_EQ(gen_obj_count(), gen_obj_capacity());
  EXPECT_LT(gen_obj_count(), 100000);
  EXPECT_NE(errors().find("Not enough memory for more objects"), std::string::npos);
}

}  // namespace
