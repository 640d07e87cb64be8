// The map tools on small maps against values worked out by hand: height
// fields from PCX pictures, scaling, smoothing, lights from slope, angle and
// rays, light smoothing with an offset, objects scattered from a picture.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_test_util.h"
#include "engine3d/lnd_map.h"
#include "engine3d/lnd_test_util.h"
#include "platform/base/jx_base.h"

namespace {

class MapTools : public LandTest {
 protected:
  void TearDown() override {
    lnd_map_free(&map_);
    gen_mem_test_fail_after(-1);
    LandTest::TearDown();
  }
  void allocate(int32_t width, int32_t height, float cell_size) {
    ASSERT_EQ(lnd_map_allocate(&map_, width, height, cell_size), 0);
  }
  // An 8-bit PCX picture of w x h pixels, pixel(x, y) its bytes.
  static void write_pcx(const char* path, int32_t w, int32_t h, const std::function<uint8_t(int, int)>& pixel) {
    gen_bitmap b{};
    gen_bit_create(&b, w, h, 8);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) b.data[y * w + x] = pixel(x, y);
    uint8_t palette[768] = {};
    gen_bit_pcx_save(&b, palette, path);
    gen_bit_free(&b);
  }
  float alt(int32_t x, int32_t z) const { return lnd_get_altitude(&map_, x, z); }
  lnd_light light(int32_t x, int32_t z) const {
    lnd_light l{};
    lnd_get_light(&map_, x, z, &l);
    return l;
  }
  void set_all_altitudes(const std::function<float(int, int)>& f) {
    for (int z = 0; z <= map_.height; z++)
      for (int x = 0; x <= map_.width; x++) lnd_set_altitude(&map_, x, z, f(x, z));
  }
  void set_all_lights(float v) {
    const lnd_light l{v, v, v};
    for (int z = 0; z <= map_.height; z++)
      for (int x = 0; x <= map_.width; x++) lnd_set_light(&map_, x, z, &l);
  }
  // Every vertex's grey light (red, checked grey) against the expected value.
  void expect_grey(const std::function<float(int, int)>& expected, float tolerance = 1e-6f) {
    for (int z = 0; z <= map_.height; z++)
      for (int x = 0; x <= map_.width; x++) {
        const lnd_light l = light(x, z);
        EXPECT_NEAR(l.red, expected(x, z), tolerance) << x << "," << z;
        EXPECT_EQ(l.green, l.red) << x << "," << z;
        EXPECT_EQ(l.blue, l.red) << x << "," << z;
      }
  }
  lnd_map map_{};
};

// A 4 x 3 picture gives the 3 x 2 map its altitudes as they stand; an 8 x 6
// one is first resized to the vertex grid, nearest neighbour: even columns
// and rows.
TEST_F(MapTools, HeightfieldTakesThePictureBytesRowByRow) {
  allocate(3, 2, 10.0f);
  write_pcx("HF.PCX", 4, 3, [](int x, int y) { return uint8_t(10 * x + 100 * y); });
  EXPECT_EQ(lnd_map_load_heightfield(&map_, "HF.PCX"), 0);
  for (int z = 0; z <= 2; z++)
    for (int x = 0; x <= 3; x++) EXPECT_EQ(alt(x, z), float(10 * x + 100 * z)) << x << "," << z;

  write_pcx("BIG.PCX", 8, 6, [](int x, int y) { return uint8_t(x + 10 * y); });
  const int32_t before = gen_mem_live_count();
  EXPECT_EQ(lnd_map_load_heightfield(&map_, "BIG.PCX"), 0);
  for (int z = 0; z <= 2; z++)
    for (int x = 0; x <= 3; x++) EXPECT_EQ(alt(x, z), float(2 * x + 20 * z)) << x << "," << z;
  EXPECT_EQ(gen_mem_live_count(), before);  // the picture was freed
  EXPECT_EQ(errors(), "");
}

TEST_F(MapTools, HeightfieldRefusals) {
  write_pcx("HF.PCX", 8, 6, [](int, int) { return uint8_t(7); });
  EXPECT_EQ(lnd_map_load_heightfield(&map_, "HF.PCX"), 1);
  EXPECT_TRUE(has_error("you have to allocate the map before loading the heightfield HF.PCX"));

  allocate(3, 2, 10.0f);
  lnd_test::clear_errors();
  // A missing picture ends the program (here the exit hook only records it).
  EXPECT_EQ(lnd_map_load_heightfield(&map_, "NONE.PCX"), 1);
  EXPECT_EQ(exits(), std::vector<int>{1});
  EXPECT_TRUE(has_error("cant open the pcx file NONE.PCX"));

  // The resize runs out of memory (the picture's pixels and line buffer come
  // first): the picture keeps its own size and is refused, the map untouched.
  lnd_test::clear_errors();
  const int32_t before = gen_mem_live_count();
  gen_mem_test_fail_after(2);
  EXPECT_EQ(lnd_map_load_heightfield(&map_, "HF.PCX"), 1);
  gen_mem_test_fail_after(-1);
  EXPECT_TRUE(has_error("heightfield width is different than map width -> HF.PCX 8!=4"));
  EXPECT_EQ(gen_mem_live_count(), before);
  EXPECT_EQ(alt(1, 1), 0.0f);
}

TEST_F(MapTools, ScaleAltitudes) {
  lnd_map_scale_altitudes(&map_, 2.0f);
  EXPECT_TRUE(has_error("lnd_map_scale_altitudes: you have to allocate the map"));
  allocate(2, 2, 10.0f);
  set_all_altitudes([](int x, int z) { return float(x + 3 * z) - 2.0f; });
  lnd_map_scale_altitudes(&map_, 2.5f);
  for (int z = 0; z <= 2; z++)
    for (int x = 0; x <= 2; x++) EXPECT_EQ(alt(x, z), 2.5f * (float(x + 3 * z) - 2.0f));
  lnd_map_scale_altitudes(&map_, 0.0f);
  for (int z = 0; z <= 2; z++)
    for (int x = 0; x <= 2; x++) EXPECT_EQ(alt(x, z), 0.0f);
}

// A spike of 10 on flat ground: one pass spreads it over the spike and its
// four neighbours (2 each); a second gives 2 at the spike, 0.8 at its axis
// and diagonal neighbours and 0.4 two steps along an axis. The border keeps
// its altitudes.
TEST_F(MapTools, AverageAltitudesSpreadsASpike) {
  allocate(6, 6, 10.0f);
  lnd_set_altitude(&map_, 3, 3, 10.0f);
  lnd_set_altitude(&map_, 0, 0, 5.0f);  // a corner no inner vertex reads
  lnd_map_average_altitudes(&map_);
  auto first = [](int x, int z) {
    if (x == 0 && z == 0) return 5.0f;
    const int d = std::abs(x - 3) + std::abs(z - 3);
    return d <= 1 ? 2.0f : 0.0f;
  };
  auto second = [](int x, int z) {
    if (x == 0 && z == 0) return 5.0f;
    const int dx = std::abs(x - 3), dz = std::abs(z - 3);
    if (dx + dz == 0) return 2.0f;
    if (dx <= 1 && dz <= 1) return 0.8f;
    if (dx + dz == 2 && (dx == 0 || dz == 0)) return 0.4f;
    return 0.0f;
  };
  for (int z = 0; z <= 6; z++)
    for (int x = 0; x <= 6; x++) EXPECT_FLOAT_EQ(alt(x, z), first(x, z)) << x << "," << z;
  const int32_t blocks = gen_mem_live_count();
  lnd_map_average_altitudes(&map_);
  EXPECT_EQ(gen_mem_live_count(), blocks);
  for (int z = 0; z <= 6; z++)
    for (int x = 0; x <= 6; x++) EXPECT_FLOAT_EQ(alt(x, z), second(x, z)) << x << "," << z;
  EXPECT_EQ(errors(), "");
}

// A 1 x 1 map has no inner vertex: nothing changes.
TEST_F(MapTools, OneCellMapIsLeftAsItIs) {
  allocate(1, 1, 10.0f);
  const float altitudes[4] = {1, 9, 4, 7};
  for (int i = 0; i < 4; i++) {
    lnd_set_altitude(&map_, i % 2, i / 2, altitudes[i]);
    const lnd_light l{0.1f * float(i), 0.2f, 0.3f};
    lnd_set_light(&map_, i % 2, i / 2, &l);
  }
  lnd_map_average_altitudes(&map_);
  lnd_map_light_from_angle(&map_, 0.5f, 0.3f);
  lnd_map_light_from_rays(&map_, 0.5f, 0.3f);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(alt(i % 2, i / 2), altitudes[i]);
    const lnd_light l = light(i % 2, i / 2);
    EXPECT_EQ(l.red, 0.1f * float(i));
    EXPECT_EQ(l.green, 0.2f);
  }
  EXPECT_EQ(errors(), "");
}

// Reds x * x on a 4 x 2 map; greens 7 show that only red is averaged. The
// inner row gets the five-point mean of the columns read offset places
// along; an offset to the left starts where column x + offset - 1 exists.
TEST_F(MapTools, LightAverageReadsOffsetColumnsInsideTheMap) {
  struct Case {
    int32_t offset;
    float row[5];  // z = 1 after the pass
  };
  const Case cases[] = {
      {0, {0, 1.4f, 4.4f, 9.4f, 16}},
      {1, {0, 4.4f, 9.4f, 9, 16}},
      {-1, {0, 1, 1.4f, 9, 16}},
      {-2, {0, 1, 4, 9, 16}},  // column x - 3 exists only from x = 3, past the end
      {5, {0, 1, 4, 9, 16}},  // nothing to read
  };
  allocate(4, 2, 10.0f);
  for (const Case& c : cases) {
    for (int z = 0; z <= 2; z++)
      for (int x = 0; x <= 4; x++) {
        const lnd_light l{float(x * x), 7.0f, 7.0f};
        lnd_set_light(&map_, x, z, &l);
      }
    lnd_light_average_all(&map_, c.offset);
    for (int x = 0; x <= 4; x++) {
      EXPECT_NEAR(light(x, 1).red, c.row[x], 1e-5f) << "offset " << c.offset << " x " << x;
      // Written back grey where x < 4 and z < 2; the rest keeps its light.
      EXPECT_EQ(light(x, 1).green, x < 4 ? light(x, 1).red : 7.0f);
      EXPECT_EQ(light(x, 0).red, float(x * x));
      EXPECT_EQ(light(x, 2).green, 7.0f);
    }
  }
  EXPECT_EQ(errors(), "");
}

// On a 2 x 2 map with lights 0.5, the inner vertex under a rise of 3 over a
// cell of 10 gets 0.5 - 0.3 = 0.2. The corner means give 0.425 to the
// vertices of the four cells that touch it ((0.5 x 3 + 0.2) / 4); the two
// light passes give the inner vertex 0.2 x (0.425 x 3 + 0.5 x 2) = 0.455,
// then 0.2 x (0.455 + 0.425 x 2 + 0.5 x 2) = 0.461. The rest stays 0.5.
TEST_F(MapTools, LightFromSlope) {
  allocate(2, 2, 10.0f);
  set_all_lights(0.5f);
  lnd_set_altitude(&map_, 1, 2, 3.0f);
  lnd_map_light_from_slope(&map_);
  expect_grey([](int x, int z) {
    if (x == 1 && z == 1) return 0.461f;
    return x < 2 && z < 2 ? 0.425f : 0.5f;
  });

  // Flat ground under lights of 0.5 stays 0.5.
  lnd_map_free(&map_);
  allocate(4, 3, 10.0f);
  set_all_lights(0.5f);
  lnd_map_light_from_slope(&map_);
  expect_grey([](int, int) { return 0.5f; });

  // Steep drops and rises are held within 0.1 and 1.0; the far borders
  // (x = 4, z = 3) only keep their lights.
  set_all_altitudes([](int, int z) { return -100.0f * float(z); });
  lnd_map_light_from_slope(&map_);
  expect_grey([](int x, int z) { return x < 4 && z < 3 ? 1.0f : 0.5f; });
  set_all_altitudes([](int, int z) { return 100.0f * float(z); });
  lnd_map_light_from_slope(&map_);
  expect_grey([](int x, int z) { return x < 4 && z < 3 ? 0.1f : 0.5f; });
  EXPECT_EQ(errors(), "");
}

// With the angle y at 3.14 the light turns only about x. Flat ground under
// a light 30 degrees up gets sin^2 30 = 0.25 times the intensity; a 45
// degree slope under a light straight above gets cos^2 45 = 0.5; ground
// facing away gets the minimum; the result never passes 1.
TEST_F(MapTools, LightFromAngle) {
  struct Case {
    float angle_x, slope, intensity, minimum, expected;
  };
  const float pi = 3.14159265f;
  const Case cases[] = {
      {pi / 6, 0, 2, 0, 0.5f},        {pi / 6, 0, 1, 0, 0.25f},    {pi / 2, 1, 1, 0, 0.5f},
      {-pi / 6, 0, 1, 0.3f, 0.3f},    {pi / 6, 0, 10, 0, 1.0f},    {pi / 2, 0, 1, 0, 1.0f},
  };
  allocate(3, 2, 1.0f);
  for (const Case& c : cases) {
    gen_global_var_set(LNDVAR_MAIN_LIGHT_INTENSITY_OVER_TERRAIN, c.intensity);
    gen_global_var_set(LNDVAR_MAIN_LIGHT_MINIMUM_TERRAIN_LIGHT, c.minimum);
    set_all_lights(0.7f);
    set_all_altitudes([&](int x, int) { return c.slope * float(x); });
    lnd_map_light_from_angle(&map_, c.angle_x, 3.14f);
    expect_grey(
        [&](int x, int z) {
          const bool inner = x >= 1 && x <= 2 && z == 1;
          return inner ? c.expected : 0.7f;
        },
        1e-5f);
  }
  EXPECT_EQ(errors(), "");
}

// Rays from the x = 0 edge march along -z (angle y 3.14), falling 1 for
// 1.732 along (angle x 30 degrees). The edge's ground is 0 up to z = 10,
// rises to 10 at z = 20 and stays there. Vertex (1, 3) starts on the top at
// z = 20: one step on, the slope below has dropped 1.732 while the ray
// dropped 1, so the ground is under the ray: a third. Vertex (1, 2) starts
// at the foot and the ray goes into flat ground; vertex (1, 1) leaves the
// map at once: both full. Borders keep their lights.
TEST_F(MapTools, LightFromRays) {
  allocate(2, 4, 10.0f);
  set_all_lights(0.7f);
  set_all_altitudes([](int x, int z) { return x == 0 && z >= 2 ? 10.0f : 0.0f; });
  lnd_map_light_from_rays(&map_, 3.14159265f / 6, 3.14f);
  expect_grey([](int x, int z) {
    if (x != 1 || z < 1 || z > 3) return 0.7f;
    return z == 3 ? 1.0f / 3.0f : 1.0f;
  });
  EXPECT_EQ(light(1, 3).red, 0.33333334f);
  // Light from below: every ray climbs over the ground at once.
  lnd_map_light_from_rays(&map_, -3.14159265f / 6, 3.14f);
  EXPECT_EQ(light(1, 2).red, 0.33333334f);
  EXPECT_EQ(errors(), "");
}

TEST_F(MapTools, ToolsOnAMapNotAllocated) {
  lnd_map_average_altitudes(&map_);
  EXPECT_TRUE(has_error("lnd_map_average_altitudes : map is not in memory"));
  lnd_map_light_from_slope(&map_);
  lnd_map_light_from_angle(&map_, 0, 0);
  lnd_map_light_from_rays(&map_, 0, 0);
  lnd_light_average_all(&map_, 0);
  EXPECT_EQ(error_count(), 5);
}

// A 4 x 2 picture over an 8 x 4 map of cells of 10 whose ground rises 1 in
// 10 along x: pixel (i, j) stands at x = i x 8 / 4 x 10, z = j x 4 / 2 x 10,
// on the ground, and half the type's height above it for crossed quads.
// Angles about y come from the program's generator.
TEST_F(MapTools, ObjectsFromAPicture) {
  allocate(8, 4, 10.0f);
  set_all_altitudes([](int x, int) { return float(x); });
  gen_obj_test::define(3, GEN_OBJ_SPRITE, 0);
  gen_obj_test::define(7, GEN_OBJ_CROSSED_QUADS, 0);
  gen_obj_type t7 = gen_obj_test::type(7);
  t7.scale_y = 4.0f;
  gen_obj_test::set_type(7, t7);
  gen_obj_test::define(255, GEN_OBJ_SPRITE, 0);
  write_pcx("OBJ.PCX", 4, 2, [](int i, int j) {
    if (i == 1 && j == 0) return uint8_t(3);
    if (i == 2 && j == 1) return uint8_t(7);
    if (i == 3 && j == 1) return uint8_t(255);
    return uint8_t(0);
  });
  jx_rand_seed(12345);
  uint32_t state = 12345;
  ASSERT_EQ(lnd_objects_load_from_file(&map_, "OBJ.PCX"), 0);
  ASSERT_EQ(gen_obj_count(), 3);
  struct Expected {
    int16_t type;
    double x, y, z;
  };
  const Expected expected[] = {{3, 20, 2, 0}, {7, 40, 4 + 2, 20}, {255, 60, 6, 20}};
  int k = 0;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next(), k++) {
    gen_obj_object o{};
    gen_obj_get(__FILE__, __LINE__, n, &o);
    const Expected& e = expected[k];
    // Copies of the packed record's fields.
    const int16_t type = o.type;
    const double x = o.x, y = o.y, z = o.z, angle_x = o.angle_x, angle_y = o.angle_y;
    EXPECT_EQ(type, e.type);
    EXPECT_DOUBLE_EQ(x, e.x);
    EXPECT_NEAR(y, e.y, 1e-5);
    EXPECT_DOUBLE_EQ(z, e.z);
    state = state * 1103515245u + 12345u;
    const int r = int((state >> 16) & 0x7fff);
    EXPECT_DOUBLE_EQ(angle_y, double(r % 628) * 0.01) << k;
    EXPECT_EQ(angle_x, 0.0);
  }
  EXPECT_EQ(errors(), "");
}

TEST_F(MapTools, ObjectsRefusals) {
  write_pcx("OBJ.PCX", 2, 2, [](int, int) { return uint8_t(1); });
  EXPECT_EQ(lnd_objects_load_from_file(&map_, "OBJ.PCX"), 1);
  EXPECT_TRUE(has_error("lnd_objects_load_from_file: you have to allocate the map before loading OBJ.PCX"));
  allocate(2, 2, 10.0f);
  lnd_test::clear_errors();
  EXPECT_EQ(lnd_objects_load_from_file(&map_, "NONE.PCX"), 1);
  EXPECT_EQ(exits(), std::vector<int>{1});
  EXPECT_EQ(gen_obj_count(), 0);
}

}  // namespace
