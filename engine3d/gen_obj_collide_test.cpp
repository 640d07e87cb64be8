// Collision shapes and tests, levels of detail, point rotation and the
// screen projection of the object module.
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "engine3d/gen_m3d.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_test_util.h"
#include "engine3d/gen_test_fixture.h"
#include "engine3d/lnd_frame.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_wbo.h"

namespace {

class Collisions : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    gen_obj_init(300, 50);
    for (int t = 0; t < 12; t++) gen_obj_init_type(t, 0);
  }
  void TearDown() override {
    gen_m3d_var_end();
    gen_obj_end();
    jx_profile_set(JX_PROFILE_MAIN);
    lnd_frame_reset();
    EXPECT_EQ(gen_mem_live_count(), 0);
    GenTest::TearDown();
  }
  static void sphere(int32_t type, float x, float y, float z, float radius, int32_t value) {
    const gen_obj_collision s{GEN_OBJ_SPHERE, x, y, z, radius, value};
    gen_obj_add_collision(type, &s);
  }
  static gen_obj_type type(int32_t n) { return gen_obj_test::type(n); }
  static void set_type(int32_t n, const gen_obj_type& t) { gen_obj_test::set_type(n, t); }
  static gen_obj_object at(int32_t t, double x, double y, double z) { return gen_obj_test::at(t, x, y, z); }
};

TEST_F(Collisions, TheBoundingSphereEnclosesEverySphere) {
  sphere(1, 3, 4, 0, 1, 0);
  EXPECT_FLOAT_EQ(type(1).bounding->radius, 6.0f);
  sphere(1, 0, 0, 0, 2, 0);
  EXPECT_FLOAT_EQ(type(1).bounding->radius, 6.0f);
  EXPECT_EQ(type(1).collision_count, 2);
  EXPECT_EQ(type(1).collisions[1].radius, 2.0f);
  gen_obj_add_collision(300, nullptr);
  EXPECT_TRUE(has_error("gen_obj_add_collision:: type number out of range -> 300"));
}

TEST_F(Collisions, SpheresTouchingDoNotHit) {
  sphere(1, 0, 0, 0, 1, 11);
  sphere(2, 0, 0, 0, 1, 22);
  struct Case {
    double distance;
    uint8_t hit;
  };
  // At 2.0 the bounding spheres touch (passed) and so do the shapes (no hit).
  for (const Case& c : {Case{1.9, 1}, Case{2.0, 0}, Case{2.1, 0}}) {
    const gen_obj_object a = at(1, 0, 0, 0), b = at(2, c.distance, 0, 0);
    EXPECT_EQ(gen_obj_test_collision(&a, &b), c.hit) << c.distance;
  }
  const gen_obj_object a = at(1, 5, 5, 5), b = at(2, 5, 5, 6);
  ASSERT_EQ(gen_obj_test_collision(&a, &b), 1);
  int32_t va = 0, vb = 0;
  gen_obj_get_last_collision(&va, &vb);
  EXPECT_EQ(std::tuple(va, vb, int(gen_obj_get_last_collision_kind())), std::tuple(11, 22, 0));
  // A type without shapes never collides.
  const gen_obj_object bare = at(3, 5, 5, 5);
  EXPECT_EQ(gen_obj_test_collision(&a, &bare), 0);
  EXPECT_FALSE(gen_error_happened());
}

TEST_F(Collisions, ScaledShapesTripleTheBoundingRadiusButDoubleEachShape) {
  sphere(1, 0, 1, 0, 1, 0);  // bounding radius 2
  sphere(2, 0, 0, 0, 1, 0);
  struct Case {
    double y;
    uint8_t scaled, plain, vk;
  };
  // a has scales (2, 3, 1): its shape's centre moves to (0, 3, 0), its
  // bounding radius becomes 6 (the largest scale) and the shape's radius 2
  // (scale x). Without flag bit 0, and in the fourth game's build, the shape
  // stays at (0, 1, 0) with radius 1.
  for (const Case& c : {Case{5.5, 1, 0, 0}, Case{6.2, 0, 0, 0}, Case{2.5, 1, 1, 1}, Case{1.5, 1, 1, 1}}) {
    gen_obj_object a = at(1, 0, 0, 0);
    a.scale_x = 2.0f;
    a.scale_y = 3.0f;
    a.flags = GEN_OBJ_FLAG_SCALED;
    const gen_obj_object b = at(2, 0, c.y, 0);
    EXPECT_EQ(gen_obj_test_collision(&a, &b), c.scaled) << c.y;
    a.flags = 0;
    EXPECT_EQ(gen_obj_test_collision(&a, &b), c.plain) << c.y;
    a.flags = GEN_OBJ_FLAG_SCALED;
    jx_profile_set(JX_PROFILE_VK);
    EXPECT_EQ(gen_obj_test_collision(&a, &b), c.vk) << c.y;
    jx_profile_set(JX_PROFILE_MAIN);
  }
}

TEST_F(Collisions, OrientationTurnsTheShapes) {
  sphere(1, 1, 0, 0, 0.5f, 0);
  sphere(2, 0, 0, 0, 0.5f, 0);
  // Angle y of pi/2 (negated in the matrix) takes the offset (1, 0, 0) to (0, 0, 1).
  gen_obj_object a = at(1, 0, 0, 0);
  a.angle_y = M_PI / 2;
  gen_obj_object near = at(2, 0, 0, 1.2), far = at(2, 1.2, 0, 0);
  EXPECT_EQ(gen_obj_test_collision(&a, &near), 1);
  EXPECT_EQ(gen_obj_test_collision(&a, &far), 0);
  // The type's initial angle turns it the same way, after the object's own.
  gen_obj_type t = type(1);
  t.initial_angle_y = float(M_PI / 2);
  set_type(1, t);
  a.angle_y = 0.0;
  const float in[3] = {1, 0, 0};
  float out[3];
  gen_obj_rotate_point(&a, in, out);
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[2], 1.0f, 1e-6f);
  a = at(1, 0, 0, 0);
  a.type = 400;
  gen_obj_rotate_point(&a, in, out);
  EXPECT_TRUE(has_error("gen_obj_rotate_point: obj_type is out of range -> 400"));
  EXPECT_EQ(gen_obj_test_collision(&a, &near), 0);
  EXPECT_TRUE(has_error("gen_obj_test_collision: obj_type is out of range -> 400"));
}

TEST_F(Collisions, SpheresAgainstAMeshFace) {
  // A floor square from -1 to 1 in x and z at altitude 0 facing up (the
  // file's axes: z up, faces counter-clockwise from above).
  mk::Wbo w;
  mk::WboMesh m;
  m.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  m.texture_vertices = {{0, 0}};
  m.faces = {{{0, 1, 2}, {0, 0, 0}, 0}, {{0, 2, 3}, {0, 0, 0}, 0}};
  m.sphere[3] = 1.5f;
  w.meshes.push_back(m);
  ASSERT_TRUE(mk::write_file("FLOOR.WBO", mk::wbo_file(w)));
  gen_m3d_var_init(20);
  ASSERT_EQ(gen_m3d_var_load("FLOOR", "FLOOR.WBO", 0), 0);
  gen_obj_type floor = type(10);
  floor.category = GEN_OBJ_MESH;
  floor.var = 0;
  set_type(10, floor);
  sphere(1, 0, 0, 0, 1, 0);
  const gen_obj_object mesh = at(10, 0, 0, 0);
  struct Case {
    float x, y, z, radius;
    uint8_t hit;
    float contact[3];
  };
  const Case cases[] = {
      {0.3f, 0.5f, 0.2f, 1.0f, 1, {0.3f, 0.0f, 0.2f}},  // on the face
      {0.3f, -0.5f, 0.2f, 1.0f, 0, {}},                  // behind it
      {1.3f, 0.2f, 0.0f, 0.5f, 1, {0, 0, 0}},            // an edge: no contact point
      {3.0f, 0.2f, 0.0f, 0.5f, 0, {}},                   // beyond the bounding spheres
  };
  for (const Case& c : cases) {
    gen_obj_type t = type(1);
    t.collisions[0].radius = c.radius;
    t.bounding->radius = c.radius;
    const gen_obj_object a = at(1, c.x, c.y, c.z);
    EXPECT_EQ(gen_obj_test_collision_with_model(&a, &mesh), c.hit) << c.x << " " << c.y;
    if (!c.hit) continue;
    float normal[3], contact[3];
    gen_obj_get_last_collision_normal(normal);
    gen_obj_get_last_collision_contact(contact, nullptr, nullptr);
    EXPECT_EQ(gen_obj_get_last_collision_kind(), 1);
    EXPECT_NEAR(normal[1], 1.0f, 1e-6f);
    for (int k = 0; k < 3; k++) EXPECT_NEAR(contact[k], c.contact[k], 1e-5f) << c.x;
  }
  // Only a mesh type can be b; a model number without a model gives 0.
  const gen_obj_object ball = at(1, 0, 0.5, 0);
  EXPECT_EQ(gen_obj_test_collision_with_model(&ball, &ball), 0);
  EXPECT_TRUE(has_error("gen_obj_test_collision_with_model: wrong model category for type 1 -> -1"));
  floor.var = 5;
  set_type(10, floor);
  EXPECT_EQ(gen_obj_test_collision_with_model(&ball, &mesh), 0);
  floor.var = 400;
  set_type(10, floor);
  EXPECT_EQ(gen_obj_test_collision_with_model(&ball, &mesh), 0);
}

TEST_F(Collisions, LevelsOfDetailApplyFromTheirDistance) {
  gen_obj_type base = type(1);
  base.scale_x = 2.0f;
  base.red = 0.5f;
  base.alpha = 0.0f;
  set_type(1, base);
  gen_obj_type level = type(2);
  level.scale_x = 4.0f;
  level.red = 1.0f;
  level.alpha = 0.5f;
  level.animation = 9;
  set_type(2, level);
  const gen_obj_lod near{2, 100.0f}, far{3, 400.0f};
  gen_obj_add_lod(1, &near);
  gen_obj_add_lod(1, &far);
  gen_obj_object o = at(1, 0, 0, 0);
  o.scale_x = 3.0f;
  o.red = 0.25f;
  o.alpha = 0.8f;
  o.animation = 4;
  struct Case {
    float s;
    uint8_t applies;
    int16_t type;
  };
  for (const Case& c : {Case{50, 0, 1}, Case{100, 1, 2}, Case{250, 1, 2}, Case{400, 1, 3}, Case{1000, 1, 3}}) {
    gen_obj_object out{};
    out.type = -7;
    EXPECT_EQ(gen_obj_put_lod(&o, &out, c.s, 0), c.applies) << c.s;
    if (c.applies) {
      EXPECT_EQ(+out.type, c.type) << c.s;
    }
  }
  gen_obj_object out{};
  ASSERT_EQ(gen_obj_put_lod(&o, &out, 150, 1), 1);
  // The object's own proportions: 3 / 2 x 4; red 0.25 / 0.5 x 1; the base
  // alpha of 0 leaves the level's; animation kept.
  EXPECT_EQ(std::tuple(+out.scale_x, +out.red, +out.alpha, +out.animation), std::tuple(6.0f, 0.5f, 0.5f, 4));
  ASSERT_EQ(gen_obj_put_lod(&o, &out, 150, 0), 1);
  EXPECT_EQ(std::tuple(+out.scale_x, +out.red, +out.alpha, +out.animation), std::tuple(4.0f, 1.0f, 0.5f, 9));
  // A type without levels, and the fourth game's build, draw the object itself.
  const gen_obj_object plain = at(2, 0, 0, 0);
  EXPECT_EQ(gen_obj_put_lod(&plain, &out, 1000, 1), 0);
  jx_profile_set(JX_PROFILE_VK);
  EXPECT_EQ(gen_obj_put_lod(&o, &out, 1000, 1), 0);
}

TEST_F(Collisions, TextureNumbersBySortingCategory) {
  gen_obj_type t = type(1);
  t.category = GEN_OBJ_MESH;
  set_type(1, t);
  const gen_obj_object mesh = at(1, 0, 0, 0);
  EXPECT_EQ(gen_obj_get_texture_number(&mesh), 0);
  t.category = 5;
  set_type(1, t);
  EXPECT_EQ(gen_obj_get_texture_number(&mesh), -1);
  EXPECT_TRUE(has_error("gen_obj_get_texture_number: category is out of range -> 5"));
  const gen_obj_object undefined = at(20, 0, 0, 0);
  EXPECT_EQ(gen_obj_get_texture_number(&undefined), -1);
}

TEST_F(Collisions, ProjectionUsesTheLastFrame) {
  lnd_frame* f = lnd_frame_get();
  f->view.camera[0] = 10.0f;
  f->view.rotation[10] = -1.0f;  // depth ahead of the camera is positive
  f->view.projection[0] = 2.0f;
  f->view.projection[5] = 3.0f;
  float sx = 0, sy = 0;
  lnd_project_point(11.0f, 1.0f, -2.0f, &sx, &sy);
  EXPECT_EQ(std::tuple(sx, sy), std::tuple(-99999.0f, -99999.0f));  // no frame finished yet: identity
  lnd_frame_finish();
  lnd_project_point(11.0f, 1.0f, -2.0f, &sx, &sy);
  EXPECT_EQ(std::tuple(sx, sy), std::tuple(1.0f, 1.5f));
  lnd_project_point(10.0f, 0.0f, 5.0f, &sx, &sy);
  EXPECT_EQ(std::tuple(sx, sy), std::tuple(-99999.0f, -99999.0f));
  // The working copies went back to identity.
  EXPECT_EQ(f->view.projection[0], 1.0f);
}

}  // namespace
