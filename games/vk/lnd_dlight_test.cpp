// Dynamic light stamping: what one stamp adds, unstamping with the same
// record, lights through the engine's table created, moved and destroyed at
// random, and the cases that stamp nothing.
#include "games/vk/lnd_dlight.h"

#include <cmath>
#include <vector>

#include "engine3d/gen_test_fixture.h"
#include "platform/base/jx_base.h"

namespace {

// Builds a small landscape map by hand on top of the engine's test fixture, with known altitudes
// and non-zero starting lights, and checks what stamping does to it. The map only points into the
// fixture's two vectors, so the stamping calls write straight into the lights that the tests read.
// Most tests copy the lights, stamp, and compare against the copy. The vectors must not be resized
// once the map is set up, or its pointers would dangle.
class Stamping : public GenTest {
 protected:
  // Counts of cells, not vertices: 12 by 10 cells have 13 by 11 vertices, stored row by row, so
  // vertex (x, z) is at z * (W + 1) + x, as in the stamping code.
  enum { W = 12, H = 10 };
  std::vector<float> altitudes;
  std::vector<lnd_light> lights;
  lnd_map map{};
  void SetUp() override {
    GenTest::SetUp();
    jx_profile_set(JX_PROFILE_VK);
    gen_light_init(8);
    altitudes.resize((W + 1) * (H + 1));
    lights.resize(altitudes.size());
    for (int z = 0; z <= H; z++)
      for (int x = 0; x <= W; x++) {
        altitudes[size_t(z * (W + 1) + x)] = float((x * 37 + z * 11) % 50);
        lights[size_t(z * (W + 1) + x)] = lnd_light{0.5f + 0.01f * float(x), 0.6f, 0.7f - 0.02f * float(z)};
      }
    map.width = W;
    map.height = H;
    map.allocated = 1;
    map.altitude = altitudes.data();
    map.light = lights.data();
    map.cell_size = 100.0f;
  }
  void TearDown() override {
    gen_light_end();
    jx_profile_set(JX_PROFILE_MAIN);
    GenTest::TearDown();
  }
  // Leaves in_use at 0, which matters to a move: it stamps the new record only if the table then
  // gives it back as in use.
  static gen_light light(float x, float y, float z, float radius, float intensity, float r, float g, float b) {
    gen_light l{};
    l.x = x;
    l.y = y;
    l.z = z;
    l.radius = radius;
    l.intensity = intensity;
    l.red = r;
    l.green = g;
    l.blue = b;
    return l;
  }
  // The largest change of one colour channel at one vertex. std::fmax passes over a NaN, so lights
  // that may become NaN need a check of their own.
  float max_change(const std::vector<lnd_light>& before) const {
    float m = 0;
    for (size_t i = 0; i < lights.size(); i++) {
      m = std::fmax(m, std::fabs(lights[i].red - before[i].red));
      m = std::fmax(m, std::fabs(lights[i].green - before[i].green));
      m = std::fmax(m, std::fabs(lights[i].blue - before[i].blue));
    }
    return m;
  }
};

TEST_F(Stamping, OneStampAddsTheWeightedColourInsideItsRadius) {
  const std::vector<lnd_light> before = lights;
  const gen_light l = light(430, 20, 370, 250, 2.0f, 1.0f, 0.5f, -1.0f);
  lnd_dynamic_light_add(&map, &l);
  // Walks the whole map, so vertices the stamping loops never reach must show a weight of 0 too.
  // At vertex (4, 4) the height is 42 and the distance about 47.8, so the weight is (250 - 47.8) /
  // 250 * 2, about 1.62.
  for (int z = 0; z <= H; z++)
    for (int x = 0; x <= W; x++) {
      const size_t v = size_t(z * (W + 1) + x);
      const float dx = float(x) * 100 - 430, dz = float(z) * 100 - 370, dy = altitudes[v] - 20;
      const float d = std::sqrt(dx * dx + dz * dz + dy * dy);
      const float w = d < 250 ? (250 - d) / 250 * 2.0f : 0.0f;
      SCOPED_TRACE(testing::Message() << x << ", " << z);
      EXPECT_NEAR(lights[v].red - before[v].red, w, 1e-5);
      EXPECT_NEAR(lights[v].green - before[v].green, 0.5f * w, 1e-5);
      EXPECT_NEAR(lights[v].blue - before[v].blue, -w, 1e-5);  // blue -1.0 darkens
    }
  EXPECT_LT(lights[size_t(4 * (W + 1) + 4)].blue, before[size_t(4 * (W + 1) + 4)].blue);
  lnd_dynamic_light_remove(&map, &l);
  // Not exactly 0, because adding and then subtracting a float can leave a rounding error.
  EXPECT_LT(max_change(before), 1e-6);
}

TEST_F(Stamping, LightsThatChangeNothing) {
  const std::vector<lnd_light> before = lights;
  // Heights here stay below 50, so the light at 400 is over 350 away from every vertex and its
  // weight is cut to 0. The huge light does reach the loops: its squared distance overflows to
  // infinity, which also ends as weight 0.
  const gen_light none[] = {
      light(500, 20, 500, 300, 0.0f, 1, 1, 1),                 // intensity 0
      light(500, 400, 500, 300, 1.0f, 1, 1, 1),                // radius below its height above the terrain
      light(500, 20, 500, 0.0f, 1.0f, 1, 1, 1),                // radius 0
      light(500, 20, 500, -50.0f, 1.0f, 1, 1, 1),              // negative radius
      light(500, 20, 500, NAN, 1.0f, 1, 1, 1),                 // not a number
      light(500, 20, 500, INFINITY, 1.0f, 1, 1, 1),            // endless
      light(-5000, 20, -5000, 300, 1.0f, 1, 1, 1),             // far off the map
      light(3.0e38f, 20, 3.0e38f, 3.0e38f, 1.0f, 1, 1, 1),     // huge
  };
  for (const gen_light& l : none) lnd_dynamic_light_add(&map, &l);
  EXPECT_EQ(max_change(before), 0.0f);
}

// A light of no intensity still adds its signed zeros: -0 turns to +0 under
// an added one, and a vertex whose height is not a number gets no number.
TEST_F(Stamping, ALightOfNoIntensityAddsSignedZeros) {
  // Both vertices lie within the light's reach, columns and rows 1 to 10.
  const size_t negative = size_t(4 * (W + 1) + 5), no_height = size_t(5 * (W + 1) + 4);
  lights[negative] = lnd_light{-0.0f, -0.0f, -0.0f};
  altitudes[no_height] = NAN;
  const std::vector<lnd_light> before = lights;
  const gen_light dark = light(500, 20, 500, 300, 0.0f, 1.0f, 0.5f, -1.0f);
  lnd_dynamic_light_remove(&map, &dark);  // adds -0, -0 and +0
  EXPECT_TRUE(std::signbit(lights[negative].red));
  EXPECT_TRUE(std::signbit(lights[negative].green));
  EXPECT_FALSE(std::signbit(lights[negative].blue));
  // Set back to -0 because blue is now +0, and adding -0 to +0 would leave +0.
  lights[negative] = lnd_light{-0.0f, -0.0f, -0.0f};
  lnd_dynamic_light_add(&map, &dark);  // adds +0, +0 and -0
  EXPECT_FALSE(std::signbit(lights[negative].red));
  EXPECT_FALSE(std::signbit(lights[negative].green));
  EXPECT_TRUE(std::signbit(lights[negative].blue));
  // A NaN height bypasses the shortcut for dark lights; the weight becomes NaN, and NaN times
  // intensity 0 is still NaN.
  EXPECT_TRUE(std::isnan(lights[no_height].red));
  EXPECT_TRUE(std::isnan(lights[no_height].blue));
  for (size_t v = 0; v < lights.size(); v++) {
    if (v == negative || v == no_height) continue;
    EXPECT_EQ(lights[v].red, before[v].red);
  }
}

TEST_F(Stamping, ALightAtTheEdgeTouchesOnlyTheMapsVertices) {
  const std::vector<lnd_light> before = lights;
  // -40 / 100 truncates to 0, so the stamping code takes one more off for a negative position and
  // centres on column -1. With a reach of 3, columns 0 to 3 are left after clamping.
  const gen_light corner = light(-40, 10, -40, 260, 1.0f, 0.3f, 0.3f, 0.3f);
  const gen_light far_corner = light(W * 100 + 30, 10, H * 100 + 30, 260, 1.0f, 0.3f, 0.3f, 0.3f);
  lnd_dynamic_light_add(&map, &corner);
  lnd_dynamic_light_add(&map, &far_corner);
  EXPECT_GT(lights[0].red, before[0].red);
  EXPECT_GT(lights.back().red, before.back().red);
  // Compared exactly, since neither light's loops visit this vertex: they cover columns 0 to 3 and
  // 9 to 12.
  EXPECT_EQ(lights[size_t(5 * (W + 1) + 6)].red, before[size_t(5 * (W + 1) + 6)].red);  // the middle
  lnd_dynamic_light_remove(&map, &corner);
  lnd_dynamic_light_remove(&map, &far_corner);
  EXPECT_LT(max_change(before), 1e-6);
}

TEST_F(Stamping, RandomLightsCreatedMovedAndDestroyedLeaveTheMapAsItWas) {
  const std::vector<lnd_light> before = lights;
  uint32_t state = 11;
  auto draw = [&](int n) { return jx_rand_step(&state) % n; };
  // Positions run past all four edges of the 1200 by 1000 map, and colours may be negative.
  auto random_light = [&] {
    return light(float(draw(1600) - 200), float(draw(80)), float(draw(1400) - 200), float(50 + draw(600)),
                 float(draw(150)) * 0.01f, float(draw(300) - 100) * 0.01f, float(draw(300) - 100) * 0.01f,
                 float(draw(300) - 100) * 0.01f);
  };
  std::vector<int32_t> live;
  for (int step = 0; step < 100; step++) {
    const int what = draw(3);
    // Creating when no light is live also keeps the draws below from dividing by a zero size.
    if (what == 0 || live.empty()) {
      gen_light l = random_light();
      const int32_t n = lnd_dynamic_light_create(&map, &l);
      ASSERT_GE(n, 0);
      live.push_back(n);
    } else if (what == 1) {
      gen_light l = random_light();
      // Without this the moved light would not be stamped, nor unstamped later.
      l.in_use = 1;
      lnd_dynamic_light_move(&map, live[size_t(draw(int(live.size())))], &l);
    } else {
      const size_t k = size_t(draw(int(live.size())));
      lnd_dynamic_light_destroy(&map, live[k]);
      live.erase(live.begin() + long(k));
    }
  }
  EXPECT_GT(max_change(before), 0.01f);  // the lights still living show
  for (int32_t n : live) lnd_dynamic_light_destroy(&map, n);
  // Looser than after a single stamp, as rounding errors add up over the many stamps and unstamps.
  EXPECT_LT(max_change(before), 1e-4);
  // Checked before the double destroy below, which reports an error on purpose.
  EXPECT_EQ(error_count(), 0);
  // A light destroyed twice is the table's report and unstamps nothing more.
  gen_light l = light(500, 20, 500, 300, 1.0f, 1, 1, 1);
  const int32_t n = lnd_dynamic_light_create(&map, &l);
  lnd_dynamic_light_destroy(&map, n);
  lnd_dynamic_light_destroy(&map, n);
  // For this report the table must still hand out the destroyed light's record, marked not in use;
  // otherwise the second call would return before reaching gen_light_destroy. A second unstamp
  // would show clearly below, taking about 0.93 off vertex (5, 5).
  EXPECT_TRUE(has_error("gen_light_destroy: light number " + std::to_string(n) + " is already destroyed"));
  EXPECT_LT(max_change(before), 1e-4);
}

}  // namespace
