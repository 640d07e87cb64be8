// The world renderer's rules in small worlds: walls a neighbour covers, the
// camera's own row, the order of the objects in a cell, and cameras and
// worlds far outside the usual ranges.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "tileworld/tw_object.h"
#include "tileworld/tw_render_test_util.h"

namespace {

// Colours of the walls of tile 2 and of the floor of tile 4.
constexpr uint8_t kLeft = 71, kNear = 72, kRight = 73, kFar = 74, kFloor = 75;

class TwWorld : public TwRenderWorld {
 protected:
  mk::Level level;
  void SetUp() override {
    TwRenderWorld::SetUp();
    level.pictures = {
        {"STONE.PCX", mk::picture_fill(16, 16, 9)}, {"FLOOR.PCX", mk::picture_fill(16, 16, kFloor)},
        {"L.PCX", mk::picture_fill(16, 32, kLeft)}, {"N.PCX", mk::picture_fill(16, 32, kNear)},
        {"R.PCX", mk::picture_fill(16, 32, kRight)}, {"F.PCX", mk::picture_fill(16, 32, kFar)},
        {"DOT.PCX", mk::picture_fill(2, 2, 99)},
    };
    level.def.setting('a', 6).setting('b', 5).setting('c', 16).setting('d', 16).setting('e', 16).setting('f', 32);
    level.def.floor("STONE", "STONE.PCX").floor("FLOOR", "FLOOR.PCX");
    level.def.wall("L", "L.PCX").wall("N", "N.PCX").wall("R", "R.PCX").wall("F", "F.PCX");
    level.def.sprite_bitmap("DOT", "DOT.PCX").sprite(0, "DOT", 2, 2);
    // 2: a block; 3: only an up face (it covers, draws nothing seen from below); 4: a floor.
    level.def.tile(2, "STONE", "STONE", "L", "N", "R", "F")
        .tile(3, "STONE", "NULL", "NULL", "NULL", "NULL", "NULL")
        .tile(4, "FLOOR", "NULL", "NULL", "NULL", "NULL", "NULL");
    level.map = mk::MapFile(5, 6);
    level.map.cell_size = 16;
    level.map.cell(1, 1) = mk::flat_cell(2, 32);
  }
  void load() {
    write_level(level);
    ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0) << last_box();
    use_screen(320, 200);
    init_3d_engine();
  }
  size_t count(uint8_t color) const { return size_t(std::count(screen.begin(), screen.end(), color)); }
};

}  // namespace

TEST_F(TwWorld, NeighboursCoverWallsOnlyWhenAtLeastAsHigh) {
  // The block at row 1, column 1, seen from its right and its front, from
  // below its top: its right and near walls face the camera.
  struct Case {
    const char* what;
    int row, column;  // the neighbour
    int corner;       // its up corner lowered by one (-1 none)
    bool right_drawn, near_drawn;
  };
  const Case kCases[] = {
      {"no neighbours", 0, 0, -1, true, true},
      {"right neighbour as high", 1, 2, -1, false, true},
      {"right neighbour's near-left one lower", 1, 2, 0, true, true},
      {"right neighbour's far-left one lower", 1, 2, 1, true, true},
      {"right neighbour's near-right one lower", 1, 2, 2, false, true},
      {"near neighbour as high", 2, 1, -1, true, false},
      {"near neighbour's far-right one lower", 2, 1, 3, true, true},
  };
  write_level(level);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    mk::MapFile map = level.map;
    if (c.row || c.column) {
      mk::MapCell& n = map.cell(c.row, c.column);
      n = mk::flat_cell(3, 32);
      if (c.corner >= 0) n.up[size_t(c.corner)] = 31;
    }
    ASSERT_TRUE(map.write(jx_test::work_dir() + "/LEVEL.MAP"));
    ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0) << last_box();
    use_screen(320, 200);
    init_3d_engine();
    render_world(2.5 * 16, 10, 3.9 * 16, 0);
    EXPECT_EQ(count(kRight) > 0, c.right_drawn);
    EXPECT_EQ(count(kNear) > 0, c.near_drawn);
    EXPECT_EQ(count(kLeft), 0u);  // faces away
    close_3d_engine();
    free_level();
  }
}

TEST_F(TwWorld, CameraRowDrawnFromFiveUnitsIn) {
  level.map.cell(3, 2) = mk::flat_cell(4, 0);
  load();
  render_world(2.5 * 16, 1, 3 * 16 + 6, 0);  // 6 units into row 3
  EXPECT_GT(count(kFloor), 0u);
  screen.assign(screen.size(), 0);
  render_world(2.5 * 16, 1, 3 * 16 + 4, 0);  // 4 units: the row is skipped
  EXPECT_EQ(count(kFloor), 0u);
}

TEST_F(TwWorld, ObjectsOfACellSortedFarthestFirstKeepingTies) {
  load();
  const int a = create_object(0, 2.5 * 16, 0, 2 * 16 + 12);
  const int b = create_object(0, 2.5 * 16, 0, 2 * 16 + 4);
  const int c = create_object(0, 2.5 * 16, 0, 2 * 16 + 4);
  const Cell_Objects& list = tiles_obj[2 * 6 + 2];
  ASSERT_EQ(list.count, 3);
  render_world(2.5 * 16, 1, 4.5 * 16, 0);
  EXPECT_EQ(list.object[0], b);
  EXPECT_EQ(list.object[1], c);
  EXPECT_EQ(list.object[2], a);
  EXPECT_GT(count(99), 0u);  // tile 0: the objects are still drawn
}

TEST_F(TwWorld, FarCamerasAndWorldsStayInsideTheScreen) {
  // Heights at the ends of their range, a slope across x and a hole.
  level.map.cell(2, 2) = mk::flat_cell(2, 32767, -32768);
  level.map.cell(2, 3) = mk::ramp_x(2, -32768, 32767, -32768);
  level.map.cell(3, 3) = mk::ramp_z(2, 32767, -32768, -32768);
  level.map.add_object(0, 2.5 * 16, -30000, 2.5 * 16);
  load();
  // The screen lies inside a band of a colour the world never draws, so a
  // write past either end of the screen shows; the screen itself may hold only
  // the world's colours, the clear colour and the overlay's cross (255).
  constexpr uint8_t kGuard = 0xEE;
  constexpr size_t kBand = 1 << 16;
  std::vector<uint8_t> buffer;
  auto guarded = [&](int w, int h) {
    buffer.assign(kBand + size_t(w) * size_t(h) + kBand, kGuard);
    std::fill(buffer.begin() + kBand, buffer.end() - kBand, 0);
    tw_view.screen = buffer.data() + kBand;
    set_viewport(h - 1, w - 1);
    init_3d_engine();
  };
  const std::set<uint8_t> world = {0, 9, kLeft, kNear, kRight, kFar, kFloor, 99, 255};
  size_t world_pixels = 0;  // pixels of walls, floors and objects over all frames
  auto check = [&](const std::string& what) {
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + kBand, [](uint8_t v) { return v == kGuard; })) << what;
    EXPECT_TRUE(std::all_of(buffer.end() - kBand, buffer.end(), [](uint8_t v) { return v == kGuard; })) << what;
    for (auto p = buffer.begin() + kBand; p != buffer.end() - kBand; ++p) {
      world_pixels += *p != 0 && *p != 255;
      if (!world.count(*p)) {
        ADD_FAILURE() << what << ": colour " << int(*p) << " at " << (p - buffer.begin() - kBand);
        break;
      }
    }
  };
  guarded(320, 200);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const double cameras[][3] = {{3 * 16, 10, 5 * 16}, {3 * 16, 40000, 4 * 16}, {3 * 16, -40000, 3 * 16 + 5.01},
                               {1e12, 0, 1e12},     {-1e9, 5, 1e9},         {nan, nan, nan},
                               {inf, -inf, inf},    {2.51 * 16, 0, 3 * 16 + 5}};
  for (int shift : {0, 1000000, -1000000}) {
    tw_view.shift = shift;
    for (const auto& c : cameras) {
      render_world(c[0], c[1], c[2], 1);
      check("camera " + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + " shift " +
            std::to_string(shift));
    }
  }
  EXPECT_GT(world_pixels, 0u);  // the near cameras see the world
  // A tiny screen and cell sizes far beyond the usual.
  guarded(1, 1);
  render_world(3 * 16, 10, 5 * 16, 0);
  check("1x1 screen");
  tw_settings.cell_size = 1 << 30;
  tw_settings.wall_height = INT32_MAX;
  tw_settings.floor_size = INT32_MAX;
  guarded(64, 48);
  render_world(3.0 * (1 << 30), 10, 5.0 * (1 << 30), 0);
  check("huge cells");
  EXPECT_TRUE(boxes().empty()) << last_box();
}
