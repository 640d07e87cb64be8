// Engine switches, the per-step routine, terrain heights, the height field
// picture, pixel info, the texture setters and the altitude bands.
#include "engine3d/lnd_info.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_test_util.h"
#include "platform/base/jx_base.h"

namespace {

using Switches = GenTest;

TEST_F(Switches, HundredSwitchesAndRefusedNumbers) {
  for (int32_t n = 0; n < GEN_SWITCHES; n++) {
    gen_enable(n);
    EXPECT_EQ(gen_is_enabled(n), 1) << n;
    gen_disable(n);
    EXPECT_EQ(gen_is_enabled(n), 0) << n;
  }
  gen_enable(7);
  for (const int32_t bad : {100, -1}) {
    gen_enable(bad);
    gen_disable(bad);
    EXPECT_EQ(gen_is_enabled(bad), 0);
  }
  EXPECT_EQ(gen_is_enabled(7), 1);
  std::string expected;
  for (const char* n : {"100", "100", "100", "-1", "-1", "-1"}) expected += entry(std::string("wrong value for gen_enable: ") + n);
  EXPECT_EQ(errors(), expected);
}

class Info : public LandTest {
 protected:
  void TearDown() override {
    lnd_map_free(&map_);
    LandTest::TearDown();
  }
  lnd_map map_{};
};

TEST_F(Info, StartUpSetsSwitchFour) {
  EXPECT_EQ(gen_is_enabled(4), 1);
  gen_enable(4);
  EXPECT_EQ(gen_is_enabled(4), 1);
  EXPECT_EQ(gen_is_enabled(1), 0);
}

// Each value moves by its speed times the elapsed time; the fourth game's
// build moves the sky offsets and the cloud shadows only.
TEST_F(Info, StepMovesTheValuesWithSpeeds) {
  struct Pair {
    int32_t value, speed;
    bool in_vk;
  };
  const Pair pairs[] = {
      {LNDVAR_SKY_OFFSET_X, LNDVAR_SKY_SPEED_X, true},
      {LNDVAR_SKY_OFFSET_Z, LNDVAR_SKY_SPEED_Z, true},
      {LNDVAR_CLOUDS_SHADOWS_VALUE, LNDVAR_CLOUDS_SHADOWS_SPEED, true},
      {LNDVAR_WATER_MOVEMENT_VALUE, LNDVAR_WATER_MOVEMENT_SPEED, false},
      {LNDVAR_SKYBOX_ANGLE_X, LNDVAR_SKYBOX_SPEED_ANGLE_X, false},
      {LNDVAR_SKYBOX_ANGLE_Y, LNDVAR_SKYBOX_SPEED_ANGLE_Y, false},
      {LNDVAR_SKYBOX_ANGLE_Z, LNDVAR_SKYBOX_SPEED_ANGLE_Z, false},
  };
  const int32_t scrolled = gen_tex_create_var("SCROLL", 0);
  gen_texture e{};
  gen_tex_get_info(__FILE__, __LINE__, scrolled, &e);
  e.speed_x = 0.25f;
  gen_tex_set_info(scrolled, &e);
  for (int i = 0; i < 7; i++) gen_global_var_set(pairs[i].speed, 1.5 + i);
  lnd_step(0.5f);
  lnd_step(0.5f);
  for (int i = 0; i < 7; i++) EXPECT_EQ(gen_global_var_get(pairs[i].value), 1.5 + i) << i;
  lnd_step(-2.0f);
  for (int i = 0; i < 7; i++) EXPECT_EQ(gen_global_var_get(pairs[i].value), -(1.5 + i)) << i;
  gen_tex_get_info(__FILE__, __LINE__, scrolled, &e);
  EXPECT_EQ(e.offset_x, -0.25f);

  lnd_end();
  jx_profile_set(JX_PROFILE_VK);
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  for (int i = 0; i < 3; i++) gen_global_var_set(pairs[i].speed, 2.0);
  lnd_step(1.0f);
  for (const Pair& p : pairs) {
    if (p.in_vk) {
      EXPECT_EQ(gen_global_var_get(p.value), 2.0);
    } else if (p.value < LNDVAR_COUNT_VK) {
      EXPECT_EQ(gen_global_var_get(p.value), 0.0);  // the skybox angles stay
    }
  }
  EXPECT_EQ(errors(), "");
}

// A 3 x 2 map of cell size 10: vertex (x, z) at altitude x + 10 z, except
// cell (1, 0) of type 0 with corners 0, 0, 10 (corner 2) and 0.
class Heights : public Info {
 protected:
  void SetUp() override {
    Info::SetUp();
    ASSERT_EQ(lnd_map_allocate(&map_, 3, 2, 10.0f), 0);
    for (int32_t z = 0; z <= 2; z++)
      for (int32_t x = 0; x <= 3; x++) lnd_set_altitude(&map_, x, z, float(x + 10 * z));
    lnd_set_cell_type(&map_, 1, 0, 0);
    for (const auto& [x, z] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{1, 1}}) lnd_set_altitude(&map_, x, z, 0.0f);
    lnd_set_altitude(&map_, 2, 1, 10.0f);
  }
};

TEST_F(Heights, PlaneOfTheTriangleUnderThePoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float edge_x = 30.0f, edge_z = 20.0f;
  struct Case {
    float x, z;
    float height;
    const char* error;  // null: no report
  };
  const Case cases[] = {
      {0, 0, 0, nullptr},                          // vertex (0, 0)
      {15, 5, 5, nullptr},                         // the centre of the type-0 cell
      {15, 0, 0, nullptr},                         // (half the cell, 0)
      {10, 5, 0, nullptr},                         // (0, half the cell)
      {19.99f, 9.99f, 9.99f, nullptr},             // near corner 2
      {25, 5, 6.5f, nullptr},                      // cell (2, 0), type 0
      {5, 15, 10, nullptr},                        // cell (0, 1), type 1: triangle 0, 1, 3
      {8, 18, 16.6f, nullptr},                     // cell (0, 1): triangle 3, 1, 2
      {std::nextafter(edge_x, 0.0f), 19.9f, 22.9f, nullptr},  // just inside the far corner
      {edge_x, 5, 0, "coordinates out of the map x:30.000000 z5.000000"},
      {5, edge_z, 0, "coordinates out of the map x:5.000000 z20.000000"},
      {-0.01f, 5, 0, "coordinates out of the map x:-0.010000 z5.000000"},
      {5, -1e30f, 0, "coordinates out of the map x:5.000000 z-1000000015047466219876688855040.000000"},
      {nan, 5, 0, "coordinates out of the map x:nan z5.000000"},
      {5, inf, 0, "coordinates out of the map x:5.000000 zinf"},
      {3e38f, 5, 0, "coordinates out of the map x:300000000549775575777803994281145270272.000000 z5.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
    lnd_test::clear_errors();
    EXPECT_NEAR(lnd_get_height("test.c", 7, &map_, c.x, c.z), c.height, 1e-3f);
    EXPECT_EQ(errors(), c.error ? entry(std::string("lnd_get_height (test.c 7): ") + c.error) : "");
  }
  lnd_map_free(&map_);
  lnd_test::clear_errors();
  EXPECT_EQ(LND_GET_HEIGHT(&map_, 1.0f, 1.0f), 0.0f);
  EXPECT_NE(errors().find("): map is not in memory"), std::string::npos);
}

// Points just below the far edges, for cell sizes whose inverse is not
// exact: inside or reported, never read outside the arrays.
TEST_F(Heights, EdgesNeverReadOutside) {
  for (const float size : {0.1f, 0.3f, 0.7f, 3.0f, 7.0f, 1e-3f}) {
    lnd_map_free(&map_);
    ASSERT_EQ(lnd_map_allocate(&map_, 3, 2, size), 0);
    const float far_x = 3 * size, far_z = 2 * size;
    for (float x = std::nextafter(far_x, 0.0f), i = 0; i < 8; i++, x = std::nextafter(x, 0.0f))
      for (float z = std::nextafter(far_z, 0.0f), j = 0; j < 8; j++, z = std::nextafter(z, 0.0f)) {
        const float h = lnd_get_height("t", 1, &map_, x, z);
        EXPECT_TRUE(std::isfinite(h));
      }
  }
}

// Along the diagonal both triangles give the same height.
TEST_F(Heights, DiagonalsAgree) {
  lnd_set_altitude(&map_, 0, 1, 3.0f);
  for (int32_t type = 0; type < 2; type++) {
    lnd_set_cell_type(&map_, 0, 0, uint8_t(type));
    for (float t = 0.5f; t < 10; t += 1.0f) {
      const float x = type ? 10 - t : t, z = t;
      const float below = lnd_get_height("t", 1, &map_, x + 1e-3f, z - 1e-3f);
      const float above = lnd_get_height("t", 1, &map_, x - 1e-3f, z + 1e-3f);
      EXPECT_NEAR(below, above, 1e-2f) << type << " " << t;
    }
  }
}

TEST_F(Heights, HeightFieldPicture) {
  gen_bitmap b{};
  lnd_heightfield_to_bitmap(&map_, &b, 6, 4, 10.0f);
  ASSERT_NE(b.data, nullptr);
  EXPECT_EQ(b.width, 6);
  EXPECT_EQ(b.height, 4);
  EXPECT_EQ(b.depth, 8);
  EXPECT_EQ(b.alpha, 0);
  // Steps of 5 along x and z; heights times 10, clamped to 255.
  for (int32_t row = 0; row < 4; row++)
    for (int32_t column = 0; column < 6; column++) {
      const float h = lnd_get_height("t", 1, &map_, 5.0f * float(column), 5.0f * float(row)) * 10.0f;
      EXPECT_EQ(b.data[row * 6 + column], h >= 255 ? 255 : uint8_t(h)) << row << " " << column;
    }
  EXPECT_EQ(b.data[3 * 6 + 0], 150);
  EXPECT_EQ(b.data[3 * 6 + 5], 175);
  gen_bit_free(&b);
  lnd_heightfield_to_bitmap(&map_, &b, 6, 4, 1000.0f);  // clamped to 255 above, 0 below
  EXPECT_EQ(b.data[0], 0);
  EXPECT_EQ(b.data[3 * 6 + 5], 255);
  gen_bit_free(&b);
  lnd_heightfield_to_bitmap(&map_, &b, 6, 4, -1.0f);
  EXPECT_EQ(b.data[3 * 6 + 5], 0);
  gen_bit_free(&b);
  EXPECT_EQ(errors(), "");
}

// Bands are kept in definition order; the scan stops at the first band above
// a cell's highest corner; the draws come from the program's generator.
TEST_F(Info, AltitudeBands) {
  for (const char* name : {"A", "B", "C", "D"}) gen_tex_create_var(name, 0);
  ASSERT_EQ(lnd_map_allocate(&map_, 2, 1, 1.0f), 0);
  lnd_altitude_textures_apply(&map_);
  EXPECT_EQ(errors(), entry("you must define textures for landscape creation"));
  lnd_test::clear_errors();
  lnd_altitude_textures_init();
  lnd_altitude_textures_add(0, "A");
  lnd_altitude_textures_add(0, "B");
  lnd_altitude_textures_add(10, "C");
  lnd_altitude_textures_add(5, "D");
  lnd_altitude_textures_add(5, "NONE");
  int32_t count = 0;
  const lnd_altitude_band* bands = lnd_altitude_textures_get(&count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(bands[0].count, 2);
  EXPECT_EQ(bands[2].altitude, 5.0f);
  ASSERT_EQ(bands[2].count, 2);
  EXPECT_EQ(bands[2].textures[1], -1);
  EXPECT_EQ(errors(), entry("lnd_altitude_textures_add: cant find texture NONE"));

  // Cell (0, 0): highest corner 7 (band 0 only); cell (1, 0): 12 (all three).
  lnd_set_altitude(&map_, 1, 1, 7.0f);
  lnd_set_altitude(&map_, 2, 0, 12.0f);
  // From seed 99 the generator gives 28592, 6333, 22436, 25320 (worked out by
  // hand): cell (0, 0) draws 28592 % 2 = 0 in band 0, A; cell (1, 0) draws in
  // each band in turn and keeps band 2's 25320 % 2 = 0, D.
  jx_rand_seed(99);
  lnd_altitude_textures_apply(&map_);
  EXPECT_EQ(lnd_get_cell_texture(&map_, 0, 0), bands[0].textures[0]);  // A
  EXPECT_EQ(lnd_get_cell_texture(&map_, 1, 0), bands[2].textures[0]);  // D
  EXPECT_NE(bands[0].textures[0], bands[2].textures[0]);
  EXPECT_EQ(jx_rand_state(), 3806871487u);

  lnd_test::clear_errors();
  for (int i = 0; i < 9; i++) lnd_altitude_textures_add(0, "A");
  EXPECT_EQ(errors(), entry("lnd_altitude_textures_add: too many altitude textures for altitude 0.000000"));
  lnd_test::clear_errors();
  for (int i = 0; i < 18; i++) lnd_altitude_textures_add(float(100 + i), "A");
  EXPECT_EQ(errors(), entry("lnd_altitude_textures_add: too many altitude textures"));
  lnd_altitude_textures_get(&count);
  EXPECT_EQ(count, 20);
}

TEST_F(Info, SkyWaterAndBackgroundTextures) {
  gen_tex_create_var("SKY", 0);
  gen_tex_create_var("SEA", 0);
  lnd_set_sky_texture("SEA");
  lnd_set_water_texture("SKY");
  lnd_set_background_texture("SEA");
  EXPECT_EQ(gen_global_var_get(LNDVAR_SKY_TEXTURE_NUMBER), 1.0);
  EXPECT_EQ(gen_global_var_get(LNDVAR_WATER_TEXTURE_NUMBER), 0.0);
  EXPECT_EQ(gen_global_var_get(LNDVAR_BACKGROUND_TEXTURE_NUMBER), 1.0);
  lnd_set_sky_texture("sky");  // names are compared exactly
  lnd_set_water_texture("NONE");
  lnd_set_background_texture("");
  EXPECT_EQ(errors(), entry("lnd_set_sky_texture: texture sky doest exist") +
                          entry("lnd_set_water_texture: texture NONE doest exist") +
                          entry("lnd_set_background_texture: texture  doest exist"));
  EXPECT_EQ(gen_global_var_get(LNDVAR_SKY_TEXTURE_NUMBER), 1.0);
  lnd_set_texture_transparent_color(12);
  EXPECT_EQ(gen_tex_get_palette_transparent_color(), 12);
  lnd_set_texture_transparent_color(-1);
}

using PixelInfo = LandGl;

// Points are placed in the viewport (its origin not added) and kept until read.
TEST_F(PixelInfo, PointsOnTheViewport) {
  gen_gl_viewport(200, 100);
  EXPECT_EQ(lnd_pixel_info_create(0.0f, 0.0f), 0);
  EXPECT_EQ(lnd_pixel_info_create(-1.0f, 1.0f), 1);
  EXPECT_EQ(lnd_pixel_info_create(0.5f, -0.5f), 2);
  lnd_pixel_info p{};
  lnd_pixel_info_get(0, &p);
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 50);
  EXPECT_EQ(p.object, -1);
  lnd_pixel_info_get(1, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 100);
  lnd_pixel_info_get(2, &p);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 25);
  int32_t* count = nullptr;
  lnd_pixel_info* table = lnd_pixel_info_table(&count);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(*count, 3);
  table[2].object = 17;  // as the renderer fills it
  lnd_pixel_info_get(2, &p);
  EXPECT_EQ(p.object, 17);
  for (int i = 3; i < LND_PIXEL_INFO_SIZE; i++) EXPECT_EQ(lnd_pixel_info_create(0.0f, 0.0f), i);
  EXPECT_EQ(lnd_pixel_info_create(0.0f, 0.0f), -1);
  p.x = -5;
  lnd_pixel_info_get(100, &p);
  EXPECT_EQ(p.x, -5);
  EXPECT_EQ(errors(), entry("lnd_pixel_info_create: too many pixel info entries!") +
                          entry("lnd_pixel_info_get: value out of range -> 100"));
  lnd_end();
  lnd_test::clear_errors();
  EXPECT_EQ(lnd_pixel_info_create(0.0f, 0.0f), -1);
  EXPECT_EQ(errors(), entry("pixel info is not inited"));
}

}  // namespace
