// Per-tick animation stepped through tables of ticks.
#include <cmath>

#include "tileworld/tw_anim.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_test_util.h"

namespace {

// Sprite bitmaps S0..S2 filled with 5, 6 and 7 and animations over them:
// 0 forward, 1 ping-pong, 2 one frame, 3 one frame ping-pong, each frame 1
// time unit; floors F0, F1 with the animated bitmap 4 over them; a moving
// cell and two animated objects (the second with a leg of length 0).
class TwAnim : public TwTest {
 protected:
  void SetUp() override {
    TwTest::SetUp();
    mk::Level l;
    for (int i = 0; i < 3; i++) {
      l.pictures.push_back({"S" + std::to_string(i) + ".PCX", mk::picture_fill(4, 4, uint8_t(5 + i))});
      l.def.sprite_bitmap("S" + std::to_string(i), "S" + std::to_string(i) + ".PCX");
    }
    l.def.setting('a', 6).setting('b', 4).setting('c', 12).setting('d', 4).setting('e', 4).setting('f', 4);
    l.def.floor("F0", "S0.PCX").floor("F1", "S1.PCX");
    l.def.animated_sprite("A", {{"S0", 1}, {"S1", 1}, {"S2", 1}})
        .animated_sprite("B", {{"S0", 1}, {"S1", 1}, {"S2", 1}}, true)
        .animated_sprite("C", {{"S1", 1}})
        .animated_sprite("D", {{"S2", 1}}, true)
        .animated("E", {{"F0", 1}, {"F1", 1}});
    l.def.tile(1, "F0", "NULL", "NULL", "NULL", "NULL", "NULL").tile(2, "E", "NULL", "NULL", "NULL", "NULL", "NULL");
    l.def.sprite(0, "S0", 4, 4).sprite(1, "A", 4, 4);
    l.def.moving_cell(1, 1, 2, 24, 0, 0, {{0, 10, 5}, {24, 10, 5}});
    l.def.animated_object(0, {{6, 0, 6, 2, 0}, {30, 0, 6, 4, 3}});
    l.def.animated_object(1, {{40, 2, 30, 0, 1}, {40, 2, 30, 5, 1}});
    l.map = mk::MapFile(4, 6);
    for (mk::MapCell& c : l.map.cells) c = mk::flat_cell(1, 0);
    write_level(l);
    ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  }
  // The first pixel of an entry's current picture.
  static int sprite_pixel(int entry) { return sprite_bitmap_index[entry].pixels[0]; }
};

}  // namespace

// With 3 time units a tick and frames of 1 unit, each call steps one frame
// only, and the overshoot lengthens the new frame to two ticks.
TEST_F(TwAnim, AnimatedBitmapsStepOneFrameACall) {
  struct Row {
    int frame_a, frame_b, pixel_a, pixel_b;
  } ticks[] = {{1, 1, 6, 6}, {1, 1, 6, 6}, {2, 2, 7, 7}, {2, 2, 7, 7}, {0, 1, 5, 6},
               {0, 1, 5, 6}, {1, 0, 6, 5}, {1, 0, 6, 5}, {2, 1, 7, 6}, {2, 1, 7, 6}};
  char a[] = "A", b[] = "B";
  const int entry_a = find_sprite_bitmap(a), entry_b = find_sprite_bitmap(b);
  for (size_t t = 0; t < std::size(ticks); t++) {
    update_animated_bitmaps(3.0);
    SCOPED_TRACE(t + 1);
    EXPECT_EQ(animated_bitmap_index[0].frame, ticks[t].frame_a);
    EXPECT_EQ(animated_bitmap_index[1].frame, ticks[t].frame_b);
    EXPECT_EQ(sprite_pixel(entry_a), ticks[t].pixel_a);
    EXPECT_EQ(sprite_pixel(entry_b), ticks[t].pixel_b);
    // One frame reloads itself, also when it plays back and forth.
    EXPECT_EQ(animated_bitmap_index[2].frame, 0);
    EXPECT_EQ(animated_bitmap_index[3].frame, 0);
  }
  // The floor animation moves its bitmap entry's place in the tile buffer.
  char e[] = "E";
  EXPECT_EQ(bitmap_index[find_bitmap(e)].offset, bitmap_index[1].offset);
  update_animated_bitmaps(3.0);
  EXPECT_EQ(bitmap_index[find_bitmap(e)].offset, bitmap_index[0].offset);
}

TEST_F(TwAnim, RepeatCountersHoldOrTurn) {
  // Object 1 (sprite 0) gets animation A twice from frame 0, object 2 the
  // ping-pong B once: A holds its last frame, B keeps turning.
  asign_animation_to_object(1, 0, 2, 0);
  asign_animation_to_object(2, 1, 1, 0);
  const int own = Object_EStuff[1].sprite_bitmap;
  EXPECT_EQ(own, 7);  // the next free sprite bitmap entry
  EXPECT_EQ(+objects[1].sprite_bitmap, own);
  EXPECT_EQ(Object_EStuff[2].sprite_bitmap, 8);
  EXPECT_EQ(sprite_bitmap_index[own].driver, Object_EStuff[1].anim_bitmap);
  EXPECT_EQ(sprite_bitmap_index[own].owns, 0);
  struct Row {
    int pixel, mirror_a, mirror_b;
  } ticks[] = {{6, 2, 1}, {6, 2, 1}, {7, 2, 1}, {7, 2, 1}, {5, 1, 1}, {5, 1, 1}, {6, 1, 1}, {6, 1, 1},
               {7, 1, 0}, {7, 1, 0}, {7, 0, 0}, {7, 0, 0}, {7, 0, 0}, {7, 0, 0}};
  for (size_t t = 0; t < std::size(ticks); t++) {
    update_animated_bitmaps(3.0);
    SCOPED_TRACE(t + 1);
    EXPECT_EQ(sprite_pixel(own), ticks[t].pixel);
    EXPECT_EQ(Object_EStuff[1].repeat, ticks[t].mirror_a);
    EXPECT_EQ(Object_EStuff[2].repeat, ticks[t].mirror_b);
  }
  EXPECT_EQ(animated_bitmap_index[Object_EStuff[2].anim_bitmap].frame, 2);  // still playing

  // A second call reuses the object's entries.
  const int count = sprite_bitmap_count;
  asign_animation_to_object(1, 1, -1, 2);
  EXPECT_EQ(sprite_bitmap_count, count);
  EXPECT_EQ(sprite_pixel(own), 7);
  EXPECT_EQ(Object_EStuff[1].repeat, -1);

  // A first frame past the animation's end starts on its last frame.
  asign_animation_to_object(1, 0, 1, 40);
  EXPECT_EQ(animated_bitmap_index[Object_EStuff[1].anim_bitmap].frame, animated_bitmap_index[0].frame_count - 1);
  EXPECT_TRUE(boxes().empty()) << last_box();
}

TEST_F(TwAnim, PrivateAnimationsRunOut) {
  const int32_t sprite_bitmaps = sprite_bitmap_count, animations = animated_bitmap_count;
  sprite_bitmap_count = TW_SPRITE_BITMAPS - 1;
  asign_animation_to_object(1, 0, 1, 0);
  EXPECT_EQ(last_box(), "Error: Too many Sprite Bitmaps! ( asign_animation_to_object )");
  sprite_bitmap_count = sprite_bitmaps;
  animated_bitmap_count = TW_ANIM_BITMAPS - 1;
  asign_animation_to_object(1, 0, 1, 0);
  EXPECT_EQ(last_box(), "Error: Too many animated Bitmaps! ( asign_animation_to_object )");
  animated_bitmap_count = animations;
  EXPECT_EQ(exits(), (std::vector<int>{1, 1}));
  EXPECT_EQ(Object_EStuff[1].sprite_bitmap, -1);
}

// Altitudes 0 and 24 at speed 10: one unit a tick, a wait of 5 units at each end.
TEST_F(TwAnim, MovingCellGoesBackAndForth) {
  std::vector<int> expected = {24};  // the first tick only places the cell
  for (int h = 23; h >= 0; h--) expected.push_back(h);
  for (int i = 0; i < 6; i++) expected.push_back(0);
  for (int h = 1; h <= 24; h++) expected.push_back(h);
  for (int i = 0; i < 6; i++) expected.push_back(24);
  for (int h = 23; h >= 20; h--) expected.push_back(h);
  const World_Cell* w = tw_cell(1, 1);
  for (size_t t = 0; t < expected.size(); t++) {
    update_moving_cells(1.0);
    ASSERT_EQ(w->up_near_left, expected[t]) << "tick " << t + 1;
    ASSERT_EQ(w->up_far_right, expected[t]);
    ASSERT_EQ(w->down_near_left, t == 0 ? 0 : expected[t] - 24);
  }
  EXPECT_EQ(w->tile, 2);
  EXPECT_TRUE(boxes().empty());

  // Only one face moves in modes 1 and 2; a block thinner than nothing is
  // reported at every step.
  Moving_Cell& m = mov_cell_index[0];
  World_Cell* cell = tw_cell(1, 1);
  cell->down_near_left = -7;
  m.mode = 1;
  update_moving_cells(1.0);
  EXPECT_EQ(cell->up_near_left, 19);
  EXPECT_EQ(cell->down_near_left, -7);
  m.mode = 2;
  m.down = 30;
  update_moving_cells(1.0);
  update_moving_cells(1.0);
  EXPECT_EQ(cell->up_near_left, 19);
  EXPECT_EQ(cell->down_near_left, 17 + 6);
  EXPECT_EQ(boxes(), (std::vector<std::string>(2, "Error: The height of a moving cell is wrong!")));
}

TEST_F(TwAnim, AnimatedObjectsFollowTheirLegs) {
  // 2 units a time unit out, 4 back, a wait of 3 at the start point.
  const int n = Ani_Objects_Index[0].object;
  ASSERT_EQ(n, 1);
  EXPECT_EQ(+objects[n].x, 6.0);
  std::vector<double> expected;
  for (int x = 8; x <= 28; x += 2) expected.push_back(x);
  expected.push_back(30);
  for (int x = 26; x >= 10; x -= 4) expected.push_back(x);
  expected.insert(expected.end(), {6, 6, 6, 6, 8, 10});
  for (size_t t = 0; t < expected.size(); t++) {
    update_animated_objects(1.0);
    ASSERT_EQ(+objects[n].x, expected[t]) << "tick " << t + 1;
    EXPECT_EQ(+objects[n].z, 6.0);
  }
  // The cell lists follow: 4 units wide at x = 10 lists columns 0 and 1.
  EXPECT_EQ(+objects[n].list_column, 0);
  EXPECT_EQ(tiles_obj[1].count, 1);

  // A leg of length 0 and a speed of 0 take no time and move nothing.
  const Anim_Object& still = Ani_Objects_Index[1];
  EXPECT_EQ(still.duration[0], 0.0);
  EXPECT_EQ(still.vx[1], 0.0);
  for (int t = 0; t < 10; t++) {
    update_animated_objects(1.0);
    EXPECT_EQ(+objects[still.object].x, 40.0);
    EXPECT_TRUE(std::isfinite(objects[still.object].y));
  }
}
