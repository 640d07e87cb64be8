// Objects in the cell lists and the floor height.
#include <cmath>
#include <limits>

#include "tileworld/tw_object.h"
#include "tileworld/tw_test_util.h"

namespace {

class TwObject : public TwTest {
 protected:
  // 10 columns of 12-unit cells in 4 rows; sprite 0 is 30 units wide, sprite 1 six.
  void SetUp() override {
    TwTest::SetUp();
    mk::Level l;
    l.pictures = {{"A.PCX", mk::picture_fill(8, 8, 1)}};
    l.def.setting('a', 10).setting('b', 4).setting('c', 12).setting('d', 8).setting('e', 8).setting('f', 8);
    l.def.floor("A", "A.PCX").sprite_bitmap("S", "A.PCX");
    l.def.tile(1, "A", "NULL", "NULL", "NULL", "NULL", "NULL").sprite(0, "S", 10, 30).sprite(1, "S", 8, 6);
    l.map = mk::MapFile(4, 10);
    for (mk::MapCell& c : l.map.cells) c = mk::flat_cell(1, 5);
    l.map.cell(0, 0) = mk::ramp_x(1, 0, 12);
    l.map.cell(0, 2) = mk::ramp_z(1, 0, 12);
    l.map.cell(0, 3) = mk::ramp_z(1, 0, 12);
    l.map.cell(0, 3).up[2] = 24;  // near-right: a slope across x too
    l.map.cell(0, 4).tile = 0;
    write_level(l);
    ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  }
  // The columns of `row` whose list holds the object.
  static std::vector<int> listed(int object, int row) {
    std::vector<int> columns;
    for (int c = 0; c < world_columns; c++) {
      const Cell_Objects& l = tiles_obj[row * world_columns + c];
      for (int k = 0; k < l.count; k++)
        if (l.object[k] == object) columns.push_back(c);
    }
    return columns;
  }
};

}  // namespace

TEST_F(TwObject, FloorHeights) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, z, height;
  } cases[] = {
      {11.9, 5, 11},   // ramp across x in whole units: 11 x 12 / 12
      {6.5, 5, 6},     {0, 11, 0},
      {-5, 5, -5},     // a point up to a cell before the world is still in column 0
      {18, 3, 5},      // flat
      {30, 6, 6},      {30, 11.5, 11},  // ramp along z
      {40, 3, 3},      // sloped both ways: the z ramp wins
      {50, 5, -9999},  // tile 0
      {120, 5, -9999}, {5, 48, -9999}, {5, -20, -9999}, {nan, 5, -9999}, {5, 1e300, -9999},
  };
  for (const Case& c : cases) EXPECT_EQ(get_floor_height(c.x, c.z), c.height) << c.x << ", " << c.z;
}

TEST_F(TwObject, ListedAcrossTheirWidthAndMovedOut) {
  const int32_t n = create_object(0, 50, 0, 30);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(+objects[n].width, 30);
  EXPECT_EQ(+objects[n].shade, 15);
  EXPECT_EQ(listed(n, 2), (std::vector<int>{2, 3, 4, 5}));  // trunc((50 - 15) / 12) = 2, 30 / 12 + 2 cells

  position_object(int16_t(n), 14, 0, 40);
  EXPECT_TRUE(listed(n, 2).empty());
  EXPECT_EQ(listed(n, 3), (std::vector<int>{0, 1, 2, 3}));

  // A narrower sprite: taken out of the old, wider span.
  position_object(int16_t(n), 50, 0, 30);
  objects[n].sprite = 1;
  set_object_sprite(n);
  position_object(int16_t(n), 50, 0, 30);
  EXPECT_EQ(listed(n, 2), (std::vector<int>{3, 4}));

  // Columns outside the world are skipped; a place wholly outside lists nowhere.
  position_object(int16_t(n), 115, 0, 30);
  EXPECT_EQ(listed(n, 2), std::vector<int>{9});
  for (double z : {100.0, -30.0}) {
    position_object(int16_t(n), 50, 0, z);
    for (int r = 0; r < 4; r++) EXPECT_TRUE(listed(n, r).empty());
  }
  position_object(int16_t(n), std::numeric_limits<double>::infinity(), 0, 30);
  EXPECT_EQ(+objects[n].list_column, TW_NOT_LISTED);
  position_object(int16_t(n), 50, 0, 30);
  EXPECT_EQ(listed(n, 2), (std::vector<int>{3, 4}));
}

TEST_F(TwObject, AFullCellListSkipsTheObject) {
  for (int i = 0; i < 16; i++) create_object(1, 30, 0, 6);
  const Cell_Objects& cell = tiles_obj[2];
  EXPECT_EQ(cell.count, 15);
  EXPECT_EQ(cell.object[14], 15);
  EXPECT_TRUE(listed(16, 0).empty());
  // It shows once it moves to a cell with room.
  position_object(16, 30, 0, 18);
  EXPECT_EQ(listed(16, 1), (std::vector<int>{2, 3}));

  replace_all_objects(1);
  EXPECT_EQ(tiles_obj[2].count, 15);
  EXPECT_EQ(listed(16, 1), (std::vector<int>{2, 3}));
}

// Placing an object again, even where it is, takes it to the end of its
// cells' lists (the order the cells hand their objects out in).
TEST_F(TwObject, PlacedAgainGoesLastInItsCells) {
  auto order = [](int column) {
    const Cell_Objects& l = tiles_obj[world_columns + column];
    return std::vector<int16_t>(l.object, l.object + l.count);
  };
  const int a = create_object(1, 30, 0, 18), b = create_object(1, 30, 0, 18);  // columns 2 and 3 of row 1
  EXPECT_EQ(order(2), (std::vector<int16_t>{1, 2}));
  position_object(int16_t(a), 30, 0, 18);
  EXPECT_EQ(order(2), (std::vector<int16_t>{2, 1}));
  EXPECT_EQ(order(3), (std::vector<int16_t>{2, 1}));
  position_object(int16_t(a), 31, 0, 19);  // already last: unchanged
  EXPECT_EQ(order(2), (std::vector<int16_t>{2, 1}));
  // Last in column 2 only once c joins column 1's span: moved in both.
  const int c = create_object(1, 22, 0, 18);  // columns 1 and 2
  EXPECT_EQ(order(2), (std::vector<int16_t>{2, 1, 3}));
  position_object(int16_t(b), 30, 0, 18);
  EXPECT_EQ(order(2), (std::vector<int16_t>{1, 3, 2}));
  EXPECT_EQ(order(3), (std::vector<int16_t>{1, 2}));
  position_object(int16_t(c), 22, 0, 18);
  EXPECT_EQ(order(1), (std::vector<int16_t>{3}));
  EXPECT_EQ(order(2), (std::vector<int16_t>{1, 2, 3}));
  // A wider sprite in the same first cell reaches one more column.
  objects[a].sprite = 0;
  set_object_sprite(a);
  position_object(int16_t(a), 31, 0, 19);
  EXPECT_EQ(listed(a, 1), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(order(2), (std::vector<int16_t>{2, 3, 1}));
}

TEST_F(TwObject, ObjectNumbersEndAt997) {
  last_object = 996;
  EXPECT_EQ(create_object(1, 30, 0, 6), 997);
  EXPECT_EQ(create_object(1, 30, 0, 6), -1);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: I cant create more objects\n\n"});
  EXPECT_EQ(exits(), std::vector<int>{1});
  EXPECT_EQ(last_object, 997);

  objects[5].sprite = 2;
  EXPECT_EQ(set_object_sprite(5), 0);
  EXPECT_EQ(last_box(), "Error: Sprite is NOT defined!!! -> 2");
}
