// The collision grid: the filing kept by the engine's hooks, the query's
// walk against a model of its own over random moves, the edge cases of the
// walk, the guards and their reports.
#include "games/vk/lnd_coll.h"

#include <algorithm>
#include <vector>

#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_test_util.h"
#include "engine3d/gen_test_fixture.h"
#include "platform/base/jx_base.h"

namespace {

enum { SOLID = 10, GHOST = 11 };

class Grid : public GenTest {
 protected:
  lnd_map map{};
  void SetUp() override {
    GenTest::SetUp();
    jx_profile_set(JX_PROFILE_VK);
    gen_obj_init(300, 10);
    gen_obj_test::define(SOLID, GEN_OBJ_SPRITE, 0);
    const gen_obj_collision sphere{GEN_OBJ_SPHERE, 0, 0, 0, 5, 1};
    gen_obj_add_collision(SOLID, &sphere);
    gen_obj_test::define(GHOST, GEN_OBJ_SPRITE, 0);  // no shapes
    map.width = 10;  // the grid reads only the sizes
    map.height = 8;
    map.cell_size = 100.0f;
    lnd_collision_init(&map);
  }
  void TearDown() override {
    gen_obj_destroy_all();
    lnd_collision_free();
    gen_obj_end();
    gen_obj_create_hook = gen_obj_set_hook = gen_obj_destroy_hook = nullptr;
    jx_profile_set(JX_PROFILE_MAIN);
    EXPECT_EQ(gen_mem_live_count(), 0);
    GenTest::TearDown();
  }
  static int32_t at(double x, double z, int type = SOLID) {
    return gen_obj_create("t", 1, type, float(x), 0.0f, float(z));
  }
  static void move(int32_t n, double x, double z) {
    gen_obj_object o{};
    gen_obj_get(n, &o);
    o.x = x;
    o.z = z;
    EXPECT_EQ(gen_obj_set(n, &o), GEN_OBJ_RECORD_SIZE);
  }
  static std::vector<int32_t> near(int32_t n) {
    std::vector<int32_t> found;
    for (int32_t c = lnd_collision_find_first(n); c != -1 && found.size() < 1000; c = lnd_collision_find_next(n))
      found.push_back(c);
    return found;
  }
};

// A cell's index from column and row of the 10 x 8 grid, and a point in it.
int cell(int column, int row) { return row * 10 + column; }
double mid(int k) { return k * 100.0 + 50.0; }

TEST_F(Grid, FilingFollowsCreateSetAndDestroy) {
  const int32_t a = at(mid(3), mid(2));
  EXPECT_EQ(lnd_collision_cell_of(a), cell(3, 2));
  move(a, mid(4), mid(5));
  EXPECT_EQ(lnd_collision_cell_of(a), cell(4, 5));
  EXPECT_EQ(lnd_collision_cell_head(cell(3, 2)), -1);
  EXPECT_EQ(lnd_collision_cell_head(cell(4, 5)), a);
  gen_obj_destroy("t", 1, a);
  EXPECT_EQ(lnd_collision_cell_of(a), -1);
  EXPECT_EQ(lnd_collision_cell_head(cell(4, 5)), -1);
  EXPECT_EQ(error_count(), 0);
}

TEST_F(Grid, CellsOfPointsOnAndOffTheMap) {
  struct Case {
    double x, z;
    int expected;
  } cases[] = {
      {-5, mid(3), cell(0, 3)},      // x = -5: column 0 of its row
      {mid(9), mid(7), cell(9, 7)},  // the last cell
      {1000, mid(2), cell(0, 2)},    // at the width: column 0
      {mid(4), 800, cell(4, 0)},     // at the height: row 0
      {-1e30, 1e30, 0},              // wholly outside: cell 0
      {99.999, 199.999, cell(0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    EXPECT_EQ(lnd_collision_cell_at(c.x, c.z), c.expected);
    const int32_t n = at(c.x, c.z);
    EXPECT_EQ(lnd_collision_cell_of(n), c.expected);
  }
}

TEST_F(Grid, TheWalkMatchesItsModelOverRandomMoves) {
  // The model: each cell's list in filing order; a query gives the centre's
  // list without the object, then each neighbour's list in offset order.
  std::vector<std::vector<int32_t>> lists(80);
  std::vector<int32_t> objects;
  uint32_t state = 7;
  auto draw = [&](int n) { return jx_rand_step(&state) % n; };
  auto file = [&](int32_t n, int c) {
    for (auto& l : lists) l.erase(std::remove(l.begin(), l.end(), n), l.end());
    if (c >= 0) lists[size_t(c)].push_back(n);
  };
  for (int step = 0; step < 600; step++) {
    const int what = draw(10);
    // Positions a little outside the map too.
    const double x = draw(1200) - 100, z = draw(1000) - 100;
    if (what < 3 || objects.empty()) {
      const int32_t n = at(x, z);
      objects.push_back(n);
      file(n, lnd_collision_cell_at(x, z));
    } else if (what < 8) {
      const int32_t n = objects[size_t(draw(int(objects.size())))];
      const int before = lnd_collision_cell_of(n), after = lnd_collision_cell_at(x, z);
      move(n, x, z);
      if (after != before) file(n, after);  // the same cell keeps its place in the list
    } else {
      const size_t k = size_t(draw(int(objects.size())));
      gen_obj_destroy("t", 1, objects[k]);
      file(objects[k], -1);
      objects.erase(objects.begin() + long(k));
    }
    for (int32_t n : objects) {
      const int centre = lnd_collision_cell_of(n);
      std::vector<int32_t> expected;
      for (int32_t o : lists[size_t(centre)])
        if (o != n) expected.push_back(o);
      for (int dr = -2; dr <= 2; dr++)
        for (int dc = -2; dc <= 2; dc++) {
          const int c = centre + dr * 10 + dc;
          if ((dr || dc) && c > 0 && c < 80) expected.insert(expected.end(), lists[size_t(c)].begin(), lists[size_t(c)].end());
        }
      ASSERT_EQ(near(n), expected) << "step " << step << " object " << n;
    }
  }
  EXPECT_EQ(error_count(), 0);
}

TEST_F(Grid, TheWalksEdgeCases) {
  // Two objects in one cell find each other first.
  const int32_t a = at(mid(5), mid(4)), b = at(mid(5) + 10, mid(4));
  const int32_t far = at(mid(3), mid(2));  // two rows and two columns before
  EXPECT_EQ(near(a), (std::vector<int32_t>{b, far}));
  EXPECT_EQ(near(b), (std::vector<int32_t>{a, far}));
  // Alone in its cell, the first find is the block's first cell.
  const int32_t c = at(mid(5), mid(6));
  EXPECT_EQ(lnd_collision_find_first(c), a);
  // Column 0 of row 5 finds the last two columns of row 4 (the rows wrap).
  const int32_t left = at(mid(0), mid(5));
  const int32_t end8 = at(mid(8), mid(4)), end9 = at(mid(9), mid(4));
  const std::vector<int32_t> found = near(left);
  EXPECT_NE(std::find(found.begin(), found.end(), end8), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), end9), found.end());
  // Cell 1 never finds cell 0; cell 0 as the centre does find cell 1.
  const int32_t zero = at(mid(0), mid(0)), one = at(mid(1), mid(0));
  const std::vector<int32_t> from_one = near(one);
  EXPECT_EQ(std::count(from_one.begin(), from_one.end(), zero), 0);
  const std::vector<int32_t> from_zero = near(zero);
  EXPECT_EQ(std::count(from_zero.begin(), from_zero.end(), one), 1);
  EXPECT_EQ(error_count(), 0);
}

TEST_F(Grid, ATypeWithoutShapesStaysWhereItWasFiled) {
  const int32_t n = at(mid(2), mid(2));
  gen_obj_object o{};
  gen_obj_get(n, &o);
  o.type = GHOST;
  o.x = mid(7);
  gen_obj_set(n, &o);
  EXPECT_EQ(lnd_collision_cell_of(n), cell(2, 2));
  const int32_t ghost = at(mid(4), mid(4), GHOST);
  EXPECT_EQ(lnd_collision_cell_of(ghost), -1);
  EXPECT_EQ(error_count(), 0);
}

TEST_F(Grid, GuardsReportAndRefuse) {
  const int32_t a = at(mid(1), mid(1));
  EXPECT_EQ(lnd_collision_find_next(a), -1);  // before any find_first
  EXPECT_TRUE(has_error("lnd_collision_find_next: you have to call lnd_collision_find_first before"));
  EXPECT_EQ(lnd_collision_find_first(-3), -1);
  EXPECT_TRUE(has_error("lnd_collision_find_first: num_object out of range -3"));
  const int32_t ghost = at(mid(4), mid(4), GHOST);
  EXPECT_EQ(lnd_collision_find_first(ghost), -1);
  EXPECT_TRUE(has_error("lnd_collision_find_first: object doesnt seem to exist in the collision list -> " +
                        std::to_string(ghost)));
  // A query for one object continued with another is reported and goes on.
  const int32_t b = at(mid(1) + 5, mid(1));
  EXPECT_EQ(lnd_collision_find_first(a), b);
  lnd_collision_find_next(b);
  EXPECT_TRUE(has_error("lnd_collision_find_next: not the same object number that lnd_collision_find_first (" +
                        std::to_string(b) + " " + std::to_string(a) + ")"));
}

TEST_F(Grid, ASecondInitReplacesTheGridAndTheHooksOutliveTheFree) {
  const int32_t live = gen_mem_live_count();
  lnd_collision_init(&map);
  EXPECT_TRUE(has_error("lnd_collision_init: already inited"));
  EXPECT_EQ(gen_mem_live_count(), live);  // the old arrays went, new heads came
  gen_obj_destroy_all();
  lnd_collision_free();
  EXPECT_EQ(gen_obj_set_hook, &lnd_collision_add);
  at(10, 10);  // no grid: the hook reports
  EXPECT_TRUE(has_error("lnd_collision_add: collision system not inited"));
  lnd_collision_free();
  EXPECT_TRUE(has_error("lnd_collision_free: not inited or already freed, lnd_collision"));
  EXPECT_TRUE(has_error("lnd_collision_free: not inited or already freed, lnd_collision_objects"));
  gen_obj_destroy_all();
  lnd_collision_init(&map);  // for TearDown
}

}  // namespace
