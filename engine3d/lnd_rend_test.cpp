// Tests of the landscape renderer: frames of small maps built here, drawn
// headless at a fixed camera into a 90 x 50 viewport, checked cell by cell
// through the pixel-info read-back, against golden frames, and through the
// renderer's counts.
#include "engine3d/lnd_rend.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_test_util.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_test_util.h"
#include "platform/base/jx_base.h"
#include "tests/jx_golden.h"

namespace {

constexpr uint32_t kRed = 0xC02020, kBlue = 0x2020C0, kGreen = 0x20A020, kWater = 0x1040E0;

void set(int32_t number, double value) { gen_global_var_set(number, value); }

// A wide viewport for the visibility table alone.
void viewport(int w, int h) { glViewport(0, 0, w, h); }

}  // namespace

class RenderGl : public JxGlTest {
 protected:
  static constexpr int kW = 90, kH = 50;
  static constexpr float kCell = 10.0f;
  lnd_map map_{};

  void SetUp() override {
    JxGlTest::SetUp();
    start_engine();
  }
  void TearDown() override {
    lnd_map_free(&map_);
    lnd_end();
    jx_profile_set(JX_PROFILE_MAIN);
    JxGlTest::TearDown();
  }
  void start_engine() {
    const gen_information info{1, 64, 0};
    lnd_init(&info);
    for (int face = 0; face < 6; face++) gen_skybox_texture(face, nullptr, 0.0f, 0.0f);
    viewport(kW, kH);
    set(LNDVAR_VIEW_DISTANCE, 10);
    set(LNDVAR_FOG_RED, 0.5);
    set(LNDVAR_FOG_GREEN, 0.625);
    set(LNDVAR_FOG_BLUE, 0.75);
    set(LNDVAR_MINIMUM_Z, 1.0);
    if (!jx_profile_is_vk()) set(LNDVAR_SORT_OBJECTS_BY_TEXTURE, 0);
  }
  static int32_t texture(const char* name, uint32_t rgb) {
    gen_bitmap b{};
    gen_bit_create(&b, 8, 8, 32);
    for (int i = 0; i < 64; i++) {
      uint8_t* p = &b.data[4 * i];
      p[0] = uint8_t(rgb >> 16), p[1] = uint8_t(rgb >> 8), p[2] = uint8_t(rgb), p[3] = 255;
    }
    const int32_t n = gen_tex_create_from_bitmap(name, &b, 0);
    gen_bit_free(&b);
    return n;
  }
  // A flat w x h map of cell size 10, cells in a chequerboard of two textures.
  void checker_map(int w, int h, int32_t even, int32_t odd) {
    ASSERT_EQ(lnd_map_allocate(&map_, w, h, kCell), 0);
    for (int z = 0; z < h; z++)
      for (int x = 0; x < w; x++) lnd_set_cell_texture(&map_, x, z, int16_t((x + z) % 2 ? odd : even));
  }
  static void camera(double x, double y, double z, double down = 0.3, double turn = 0.0) {
    set(LNDVAR_CAMERA_X, x);
    set(LNDVAR_CAMERA_Y, y);
    set(LNDVAR_CAMERA_Z, z);
    set(LNDVAR_CAMERA_ANGLE_X, down);
    set(LNDVAR_CAMERA_ANGLE_Y, turn);
  }
  void render() { lnd_render(&map_); }
  // The viewport's pixels, top row first, 0xRRGGBB.
  static std::vector<uint32_t> view() {
    std::vector<uint32_t> out = read_frame();
    for (uint32_t& p : out) p &= 0xFFFFFF;
    return out;
  }
  // Pixel (x, y) of the viewport, y from its bottom row.
  static uint32_t at(int x, int y) { return view()[size_t(kH - 1 - y) * kW + size_t(x)]; }
  static testing::AssertionResult golden(const std::string& name) {
    return jx_golden::match_rgb("engine3d/" + name, view(), kW, kH, 3);
  }
  static uint32_t fog() { return 0x809FBF; }
  static bool near(uint32_t a, uint32_t b, int tolerance = 3) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tolerance) return false;
    return true;
  }
  // Pixel-info points over the viewport (70 of them); a frame fills them.
  static std::vector<int32_t> sample_points() {
    std::vector<int32_t> points;
    for (int y = 2; y < kH; y += 7)
      for (int x = 2; x < kW; x += 9) points.push_back(lnd_pixel_info_create(2.0f * x / kW - 1.0f, 2.0f * y / kH - 1.0f));
    return points;
  }
};

// Every sampled terrain pixel shows the texture of the cell under it; beyond
// the view distance the fog colour shows.
TEST_F(RenderGl, TerrainShowsEachCellsTextureAndFogBeyond) {
  const int32_t red = texture("RED", kRed), blue = texture("BLUE", kBlue);
  checker_map(30, 30, red, blue);
  camera(150.0, 20.0, 295.0);
  const std::vector<int32_t> points = sample_points();
  render();
  int terrain = 0, sky = 0;
  for (int32_t n : points) {
    lnd_pixel_info p{};
    lnd_pixel_info_get(n, &p);
    const uint32_t colour = at(p.x, p.y);
    if (p.depth >= 1.0f) {
      EXPECT_EQ(colour, fog()) << p.x << "," << p.y;
      sky++;
      continue;
    }
    const float u = p.world[0] / kCell, v = p.world[2] / kCell;
    if (std::fabs(u - std::round(u)) < 0.1f || std::fabs(v - std::round(v)) < 0.1f) continue;  // on a border
    const int cx = int(std::floor(u)), cz = int(std::floor(v));
    EXPECT_EQ(colour, (cx + cz) % 2 ? kBlue : kRed) << p.x << "," << p.y << " cell " << cx << "," << cz;
    EXPECT_EQ(p.object, -1);
    terrain++;
  }
  EXPECT_GT(terrain, 12);
  EXPECT_GT(sky, 10);
  EXPECT_EQ(error_count(), 0);
  EXPECT_TRUE(golden("lnd_rend_terrain.tga"));
}

// With the fade switch, pixels beyond the fog start move toward the fog
// colour; a fog start at the far distance fades nothing.
TEST_F(RenderGl, DistanceFade) {
  const int32_t red = texture("RED", kRed);
  checker_map(30, 30, red, red);
  camera(150.0, 20.0, 295.0);
  gen_enable(2);
  const std::vector<int32_t> points = sample_points();
  render();
  const std::vector<uint32_t> faded = view();
  int near_exact = 0, far_mixed = 0;
  for (int32_t n : points) {
    lnd_pixel_info p{};
    lnd_pixel_info_get(n, &p);
    if (p.depth >= 1.0f) continue;
    const float dx = p.world[0] - 150.0f, dy = p.world[1] - 20.0f, dz = p.world[2] - 295.0f;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const uint32_t c = faded[size_t(kH - 1 - p.y) * kW + size_t(p.x)];
    if (d < 60.0f) {
      EXPECT_EQ(c, kRed) << d;
      near_exact++;
    } else if (d > 85.0f) {
      // Red 0xC0 toward the fog's 0x80, blue 0x20 toward 0xBF.
      EXPECT_LT((c >> 16) & 255, 0xC0u - 10) << d;
      EXPECT_GT(c & 255, 0x20u + 10) << d;
      far_mixed++;
    }
  }
  EXPECT_GT(near_exact, 10);
  EXPECT_GT(far_mixed, 0);
  EXPECT_TRUE(golden("lnd_rend_fade.tga"));

  set(LNDVAR_FOG_START, 100);
  render();
  const std::vector<uint32_t> at_far = view();
  gen_disable(2);
  render();
  EXPECT_EQ(at_far, view());
  EXPECT_EQ(error_count(), 0);
}

// Sorted and unsorted terrain give one picture; sorted binds each texture once.
TEST_F(RenderGl, SortedTerrainMatchesUnsortedAndBindsEachTextureOnce) {
  const int32_t red = texture("RED", kRed), blue = texture("BLUE", kBlue);
  checker_map(30, 30, red, blue);
  camera(150.0, 20.0, 295.0, 0.5, 0.3);
  set(LNDVAR_SORT_TERRAIN_BY_TEXTURE, 1);
  gen_gl_calls* calls = gen_gl_call_counts();
  const int32_t before = calls->binds;
  render();
  EXPECT_LE(calls->binds - before, 2);
  const std::vector<uint32_t> sorted = view();
  set(LNDVAR_SORT_TERRAIN_BY_TEXTURE, 0);
  const int32_t unsorted_before = calls->binds;
  render();
  EXPECT_GT(calls->binds - unsorted_before, 10);
  EXPECT_EQ(sorted, view());
  EXPECT_GT(lnd_render_get_stats()->terrain_triangles, 50);
  EXPECT_EQ(error_count(), 0);
}

// A mix layer with alpha 0.5 on one triangle and 1.0 on the other shows half
// transparent on one and opaque on the other; flag bit 3 swaps them.
TEST_F(RenderGl, MixLayerAlphaPerTriangleAndTheSwapFlag) {
  texture("RED", kRed);
  texture("BLUE", kBlue);
  const int32_t mix = gen_tex_create_mix("MIX", 0);
  gen_tex_mix_add_texture(mix, "RED");
  gen_tex_mix_add_texture(mix, "BLUE");
  gen_tex_mix record{};
  gen_tex_get_mix(mix, &record);
  record.layers[1].alpha1 = 0.5f;
  record.layers[1].alpha2 = 1.0f;
  const int32_t mixed = gen_tex_seek("MIX");
  checker_map(30, 30, mixed, mixed);
  camera(150.0, 20.0, 295.0);
  set(LNDVAR_SORT_TERRAIN_BY_TEXTURE, 0);
  const std::vector<int32_t> points = sample_points();
  render();
  const std::vector<uint32_t> before = view();
  for (int i = 0; i < 30 * 30; i++) map_.cell[i * LND_CELL_SIZE] |= LND_CELL_FLAG;
  render();
  const std::vector<uint32_t> after = view();
  const uint32_t half = 0x702070;  // blue at 0.5 over red
  int checked = 0;
  for (int32_t n : points) {
    lnd_pixel_info p{};
    lnd_pixel_info_get(n, &p);
    if (p.depth >= 1.0f) continue;
    const float u = p.world[0] / kCell - std::floor(p.world[0] / kCell), v = p.world[2] / kCell - std::floor(p.world[2] / kCell);
    if (u < 0.1f || u > 0.9f || v < 0.1f || v > 0.9f || std::fabs(u - v) < 0.1f) continue;  // borders, diagonal
    const size_t at = size_t(kH - 1 - p.y) * kW + size_t(p.x);
    const bool was_half = near(before[at], half), now_half = near(after[at], half);
    EXPECT_TRUE(was_half || before[at] == kBlue) << std::hex << before[at];
    EXPECT_TRUE(now_half || after[at] == kBlue) << std::hex << after[at];
    EXPECT_NE(was_half, now_half) << p.x << "," << p.y;
    checked++;
  }
  EXPECT_GT(checked, 8);
  EXPECT_EQ(error_count(), 0);
}

// The walk takes the (2V + 1)^2 nearest entries and the circle skips those
// at distance V + 1.
TEST_F(RenderGl, WalkTakesTheNearestEntriesWithinTheCircle) {
  const int32_t red = texture("RED", kRed);
  checker_map(30, 30, red, red);
  camera(150.0, 20.0, 150.0);
  set(LNDVAR_VIEW_DISTANCE, 3);
  render();
  EXPECT_EQ(lnd_render_get_stats()->walk_entries, 49);
  EXPECT_EQ(lnd_render_get_stats()->circle_skips, 4);
  set(LNDVAR_VIEW_DISTANCE, 50);
  render();
  EXPECT_EQ(lnd_render_get_stats()->walk_entries, 101 * 101);
}

// The fourth game's build walks 61 x 61 cells and draws every triangle at once.
TEST_F(RenderGl, FourthGameBuildWalksSixtyOneSquare) {
  lnd_end();
  jx_profile_set(JX_PROFILE_VK);
  start_engine();
  const int32_t red = texture("RED", kRed), blue = texture("BLUE", kBlue);
  checker_map(30, 30, red, blue);
  camera(150.0, 20.0, 295.0);
  set(LNDVAR_VIEW_DISTANCE, 30);
  render();
  EXPECT_EQ(lnd_render_get_stats()->walk_entries, 61 * 61);
  EXPECT_GT(lnd_render_get_stats()->terrain_triangles, 50);
  const uint32_t bottom = at(kW / 2, 2);
  EXPECT_TRUE(bottom == kRed || bottom == kBlue) << std::hex << bottom;
  EXPECT_EQ(error_count(), 0);
  lnd_map_free(&map_);
  lnd_end();
  jx_profile_set(JX_PROFILE_MAIN);
  start_engine();
}

// The sky's two halves, the background quad, and the skybox with the faces
// the camera cannot see culled.
TEST_F(RenderGl, SkyBackgroundAndSkybox) {
  const int32_t red = texture("RED", kRed);
  checker_map(30, 30, red, red);
  camera(150.0, 20.0, 150.0, -0.2);
  set(LNDVAR_SKY_TEXTURE_NUMBER, texture("SKY", 0x3060F0));
  gen_enable(1);
  render();
  EXPECT_TRUE(golden("lnd_rend_sky.tga"));
  EXPECT_FALSE(near(at(kW / 2, kH - 2), fog(), 10));

  set(LNDVAR_SKY_TEXTURE_NUMBER, -1);
  set(LNDVAR_BACKGROUND_TEXTURE_NUMBER, texture("HILLS", 0x807040));
  set(LNDVAR_BACKGROUND_DISTANCE, 50);
  set(LNDVAR_BACKGROUND_HEIGHT, 60);
  gen_enable(5);
  render();
  EXPECT_TRUE(golden("lnd_rend_background.tga"));
  EXPECT_TRUE(near(at(kW / 2, kH / 2), 0x807040));

  set(LNDVAR_BACKGROUND_TEXTURE_NUMBER, -1);
  const char* faces[6] = {"SB0", "SB1", "SB2", "SB3", "SB4", "SB5"};
  const uint32_t colours[6] = {0xF00000, 0x00F000, 0x0000F0, 0xF0F000, 0x00F0F0, 0xF000F0};
  for (int f = 0; f < 6; f++) {
    texture(faces[f], colours[f]);
    gen_skybox_texture(f, faces[f], 1.0f, 1.0f);
  }
  set(LNDVAR_SKYBOX_HEIGHT, 1.0);
  set(LNDVAR_VIEW_DISTANCE, 20);  // the box's far corners inside the far plane
  gen_enable(6);
  camera(150.0, 20.0, 150.0, -0.2, 0.6);
  render();
  EXPECT_TRUE(golden("lnd_rend_skybox.tga"));
  EXPECT_EQ(error_count(), 0);

  // Switched on but without a textured face: the colour buffer is cleared.
  for (int f = 0; f < 6; f++) gen_skybox_texture(f, nullptr, 0.0f, 0.0f);
  render();
  EXPECT_EQ(at(kW / 2, kH - 2), fog());
}

// A texture mix as sky or background ends the frame with the report.
TEST_F(RenderGl, TextureMixAsSkyEndsTheFrame) {
  const int32_t red = texture("RED", kRed);
  checker_map(10, 10, red, red);
  camera(50.0, 20.0, 95.0);
  gen_tex_create_mix("CLOUDMIX", 0);
  gen_tex_mix_add_texture(0, "RED");
  set(LNDVAR_SKY_TEXTURE_NUMBER, gen_tex_seek("CLOUDMIX"));
  gen_enable(1);
  render();
  EXPECT_TRUE(has_error("You cant use a texture mix for the sky (yet)-> CLOUDMIX"));
  EXPECT_EQ(lnd_render_get_stats()->walk_entries, 0);
}

// Without clearing, only the holes are repainted in the fog colour.
TEST_F(RenderGl, HolesRepaintedWithoutClear) {
  checker_map(10, 10, -1, -1);
  camera(50.0, 20.0, 95.0);
  set(LNDVAR_CLEAR_BUFFER, 0);
  clear(0x00FF00);
  render();
  EXPECT_EQ(at(kW / 2, kH / 2), 0x00FF00u);
  const int32_t hole = gen_hole_create();
  for (const auto& p : {std::pair{-1.0f, -1.0f}, {0.0f, -1.0f}, {0.0f, 0.0f}, {-1.0f, 0.0f}})
    gen_hole_add_coordinate(hole, p.first, p.second);
  render();
  EXPECT_EQ(at(10, 10), fog());
  EXPECT_EQ(at(kW - 10, kH - 10), 0x00FF00u);
  EXPECT_EQ(error_count(), 0);
}

// Water where a cell dips below the water altitude, none where it does not;
// a texture mix as water draws its first layer.
TEST_F(RenderGl, WaterInDippingCellsAndMixAsWater) {
  const int32_t green = texture("GRASS", kGreen);
  texture("WATER", kWater);
  checker_map(30, 30, green, green);
  for (int z = 0; z <= 30; z++)
    for (int x = 0; x <= 30; x++) lnd_set_altitude(&map_, x, z, 1.0f);
  camera(150.0, 20.0, 295.0);
  set(LNDVAR_WATER_TEXTURE_NUMBER, gen_tex_seek("WATER"));
  set(LNDVAR_WATER_ALTITUDE, 0.0);
  set(LNDVAR_WATER_ALPHA, 1.0);
  render();
  EXPECT_EQ(lnd_render_get_stats()->water_triangles, 0);
  for (int z = 20; z <= 28; z++)
    for (int x = 10; x <= 20; x++) lnd_set_altitude(&map_, x, z, -2.0f);
  render();
  EXPECT_GT(lnd_render_get_stats()->water_triangles, 0);
  EXPECT_TRUE(golden("lnd_rend_water.tga"));
  const std::vector<uint32_t> plain = view();

  gen_tex_create_mix("SEAMIX", 0);
  gen_tex_mix_add_texture(0, "WATER");
  set(LNDVAR_WATER_TEXTURE_NUMBER, gen_tex_seek("SEAMIX"));
  render();
  EXPECT_EQ(plain, view());
  EXPECT_EQ(error_count(), 0);
}

// Objects: the one wholly behind a hill is culled, the one reaching above
// its silhouette is drawn; pixel info names the object at its screen point
// and -1 on the sky.
TEST_F(RenderGl, ObjectVisibilityAndPixelInfo) {
  const int32_t green = texture("GRASS", kGreen);
  const int32_t sprite = texture("SPRITE", 0xF0F000);
  checker_map(30, 30, green, green);
  for (int x = 0; x <= 30; x++) lnd_set_altitude(&map_, x, 20, 30.0f);  // a ridge across the view
  gen_obj_test::define(1, GEN_OBJ_SPRITE, sprite);
  gen_obj_type t = gen_obj_test::type(1);
  t.scale_x = t.scale_y = t.scale_z = 2.0f;
  gen_obj_test::set_type(1, t);
  const int32_t hidden = gen_obj_create(__FILE__, __LINE__, 1, 150.0, 3.0, 140.0);
  const int32_t tall = gen_obj_create(__FILE__, __LINE__, 1, 170.0, 30.0, 140.0);
  gen_obj_object o{};
  gen_obj_get(__FILE__, __LINE__, tall, &o);
  o.scale_x = 8.0f;
  o.scale_y = 60.0f;
  gen_obj_set(__FILE__, __LINE__, tall, &o);
  camera(160.0, 15.0, 270.0, 0.0);
  set(LNDVAR_VIEW_DISTANCE, 20);
  set(LNDVAR_OBJECTS_VISIBILITY, 1);
  render();
  const lnd_sort_buffer* sort = lnd_sort_get();
  ASSERT_EQ(lnd_render_get_stats()->objects_collected, 2);
  for (int i = 0; i < 2; i++) {
    const lnd_sort_entry& e = sort->entries[i];
    EXPECT_EQ(e.visible, e.object == tall ? 1 : 0) << e.object;
  }
  EXPECT_EQ(lnd_render_get_stats()->objects_drawn, 1);
  (void)hidden;

  // Without the visibility test both are drawn; the tall one is picked at its point.
  set(LNDVAR_OBJECTS_VISIBILITY, 0);
  render();
  EXPECT_EQ(lnd_render_get_stats()->objects_drawn, 2);
  float sx = 0, sy = 0;
  lnd_project_point(170.0f, 50.0f, 140.0f, &sx, &sy);
  const int32_t on_object = lnd_pixel_info_create(sx, sy);
  const int32_t on_sky = lnd_pixel_info_create(0.0f, 0.95f);
  render();
  lnd_pixel_info p{};
  lnd_pixel_info_get(on_object, &p);
  EXPECT_EQ(p.object, tall);
  EXPECT_NEAR(p.world[2], 140.0f, 1.0f);
  lnd_pixel_info_get(on_sky, &p);
  EXPECT_EQ(p.object, -1);
  EXPECT_EQ(p.depth, 1.0f);
  EXPECT_EQ(error_count(), 0);
}

// An object's own alpha factor (a figure fading out, a particle dying) and
// the distance fade multiply: neither overwrites the other. A yellow sprite
// against the clear colour, read back at its centre: its share of the pixel
// is the alpha it was drawn with (the sprite has no blue, the clear colour
// does).
TEST_F(RenderGl, ObjectAlphaFactorAndDistanceFadeMultiply) {
  const int32_t green = texture("GRASS", kGreen);
  const int32_t sprite = texture("SPRITE", 0xF0F000);
  checker_map(30, 30, green, green);
  gen_obj_test::define(1, GEN_OBJ_SPRITE, sprite);
  gen_obj_type t = gen_obj_test::type(1);
  t.scale_x = t.scale_y = t.scale_z = 12.0f;
  gen_obj_test::set_type(1, t);
  camera(150.0, 15.0, 270.0, 0.0);
  // Fog from 50 to the far distance 100; the sprite 0.15 x its distance above
  // the eye, so at 80 ahead its fade is 1 - (80² x 1.0225 - 50²) / (100² - 50²).
  set(LNDVAR_FOG_START, 50);
  const struct {
    float distance, factor;
    bool fade;
    float alpha;
  } cases[] = {
      {30, 1.0f, true, 1.0f},  {30, 0.5f, true, 0.5f},   {30, 0.0f, true, 0.0f},
      {80, 1.0f, true, 0.46f}, {80, 0.5f, true, 0.23f},  {80, 0.5f, false, 0.5f},
  };
  for (const auto& c : cases) {
    const double z = 270.0 - c.distance;
    const int32_t n = gen_obj_create(__FILE__, __LINE__, 1, 150.0, 15.0 + 0.15 * c.distance, z);
    gen_obj_object o{};
    gen_obj_get(__FILE__, __LINE__, n, &o);
    o.alpha_factor = c.factor;
    gen_obj_set(__FILE__, __LINE__, n, &o);
    c.fade ? gen_enable(2) : gen_disable(2);
    render();
    float sx = 0, sy = 0;
    lnd_project_point(150.0f, 15.0f + 0.15f * c.distance, float(z), &sx, &sy);
    const int px = int((sx + 1.0f) * 0.5f * kW), py = int((sy + 1.0f) * 0.5f * kH);
    const uint32_t drawn = at(px, py);
    gen_obj_destroy(__FILE__, __LINE__, n);
    render();
    const uint32_t behind = at(px, py);
    ASSERT_GT(behind & 255, 100u) << c.distance;  // the clear colour, not the terrain
    const float alpha = 1.0f - float(drawn & 255) / float(behind & 255);
    EXPECT_NEAR(alpha, c.alpha, 0.03f) << c.distance << " " << c.factor << " " << c.fade;
  }
  EXPECT_EQ(error_count(), 0);
}

// The visibility table spans the whole viewport, however wide.
TEST_F(RenderGl, VisibilityTableCoversWideViewports) {
  viewport(2100, 50);
  lnd_visibility_init();
  EXPECT_EQ(lnd_visibility_add_triangle(2050, 0, 2099, 0, 2075, 40), 1);
  EXPECT_EQ(lnd_visibility_add_triangle(2062, 5, 2088, 5, 2075, 15), 0);  // inside what is covered
  EXPECT_EQ(lnd_visibility_add_triangle(2062, 0, 2088, 0, 2075, 60), 1);  // above it
  EXPECT_EQ(lnd_visibility_add_triangle(5, 5, 5, 10, 5, 40), 0);         // no width
  EXPECT_EQ(lnd_visibility_add_triangle(-99999, 0, 10, 10, 20, 0), 1);   // behind the camera
  EXPECT_EQ(lnd_visibility_add_triangle(2200, 0, 2300, 0, 2250, 20), 0);  // off the table
  EXPECT_EQ(lnd_visibility_add_triangle(-60000, 0, 60000, 0, 0, 60000), 1);
  EXPECT_EQ(error_count(), 0);
}

// Keys compare exactly (descending); equal keys compare equal; no overflow.
TEST(RenderSort, ComparatorsAreExactAndDescending) {
  auto entry = [](float key, float distance) { return lnd_sort_entry{0, distance, key, 1}; };
  const struct {
    float a, b;
    int sign;
  } cases[] = {{1.0f, 2.0f, 1}, {2.0f, 1.0f, -1}, {1.0f, 1.0f, 0}, {1.0f, 1.5f, 1}, {-3e9f, 3e9f, 1}, {3e9f, -3e9f, -1}};
  for (const auto& c : cases) {
    const lnd_sort_entry a = entry(c.a, c.a), b = entry(c.b, c.b);
    EXPECT_EQ(lnd_sort_compare_key(&a, &b), c.sign) << c.a << " " << c.b;
    EXPECT_EQ(lnd_sort_compare_distance(&a, &b), c.sign) << c.a << " " << c.b;
  }
}
