// Objects drawn by category: sprites (blended, additive, crossed quads),
// the dispatch's refusals and the collision spheres, read back headless.
#include <tuple>

#include "engine3d/gen_obj_gl_fixture.h"
#include "platform/base/jx_base.h"

namespace {

// Draws objects into a small headless view and checks pixels, polygon counts, OpenGL state and
// reported errors. The set-up adds one opaque and one half-transparent texture to the tables the
// base fixture creates; the sprite helper then redefines a type and returns an object of it for
// the tests to adjust and draw. The tests cover blend modes, a reference picture of the sprite
// categories, refused textures and types, and the collision wires. Error checks search for the
// exact message, so changing a message's wording breaks them.
class Sprites : public ObjectsGl {
 protected:
  void SetUp() override {
    // Must run first, because it creates the texture table that the two textures below go into.
    ObjectsGl::SetUp();
    red_ = texture("RED", 8, 8, [](int, int) { return 0xFF0000u; });
    // A picture whose right half is transparent (alpha kind 1).
    gen_bitmap b{};
    gen_bit_create(&b, 8, 8, 32);
    for (int i = 0; i < 64; i++) {
      const bool left = i % 8 < 4;
      b.data[4 * i] = 0;
      b.data[4 * i + 1] = 255;
      b.data[4 * i + 2] = 0;
      b.data[4 * i + 3] = left ? 255 : 0;
    }
    // This kind makes gen_spr_draw switch on the alpha test besides blending.
    b.alpha = 1;
    keyed_ = gen_tex_create_from_bitmap("KEYED", &b, 0);
    gen_bit_free(&b);
  }
  static gen_obj_object sprite(int32_t type, int8_t category, int32_t tex, float alpha) {
    // Redefines the type on each call, so a test may reuse one index with another category or
    // texture.
    define_type(type, category, tex);
    gen_obj_object o = object(type, 0.0, 0.0, -5.0);
    // At distance 5 the view is 5 units wide over 96 pixels, so a side of 2 covers about 38 pixels
    // and the viewport's centre lies well inside the sprite.
    o.scale_x = o.scale_y = o.scale_z = 2.0f;
    o.alpha = alpha;
    return o;
  }
  static void draw(const gen_obj_object& o) { gen_obj_draw(&o, 0, 0, 0, 0, 0, 0); }
  static int get(uint32_t what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
  }
  int32_t red_ = -1, keyed_ = -1;
};

TEST_F(Sprites, BlendedAdditiveAndInvisible) {
  struct Case {
    float alpha;
    uint32_t centre;  // red over the background 0x203040
  };
  // At 0.5 red is half of 255 plus half of 0x20, about 143 (0x8F), and the other channels halve.
  // At -0.5 the background stays whole: 32 + 127.5 is about 159 (0x9F), with green and blue
  // unchanged.
  for (const Case& c : {Case{1.0f, 0xFF0000}, Case{0.5f, 0x8F1820}, Case{-0.5f, 0x9F3040}, Case{0.0f, 0x203040}}) {
    // Clears the picture and the polygon count, so one case cannot blend over the result of the
    // one before.
    look();
    draw(sprite(1, GEN_OBJ_SPRITE, red_, c.alpha));
    const uint32_t p = pixel(48, 36) & 0xFFFFFF;
    // Channels are compared one by one with a tolerance of 1, since halves such as 143.5 may round
    // either way.
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(double((p >> shift) & 255), double((c.centre >> shift) & 255), 1.0) << c.alpha << std::hex << " " << p;
    // The blend function is back to the usual one, blending and the alpha test off.
    EXPECT_EQ(std::tuple(get(GL_BLEND_SRC), get(GL_BLEND_DST)), std::tuple(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(polygons(), c.alpha == 0.0f ? 0 : 2);
  }
  // Nothing drawn at alpha 0 leaves the hint a camera-facing sprite sets.
  EXPECT_EQ(get(GL_PERSPECTIVE_CORRECTION_HINT), GL_FASTEST);
  draw(sprite(1, GEN_OBJ_QUAD, red_, 1.0f));
  EXPECT_EQ(get(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
  EXPECT_EQ(error_count(), 0) << errors();
}

TEST_F(Sprites, EveryCategoryInOneFrame) {
  gen_obj_object a = sprite(1, GEN_OBJ_SPRITE, red_, 0.5f);
  a.x = -2.0;
  a.y = 1.0;
  gen_obj_object b = sprite(2, GEN_OBJ_SPRITE_ROLL, keyed_, 1.0f);
  b.x = 2.0;
  b.y = 1.0;
  b.angle_z = 0.3;
  gen_obj_object c = sprite(3, GEN_OBJ_CROSSED_QUADS, red_, 1.0f);
  c.y = -1.0;
  c.angle_y = 0.6;
  gen_obj_object d = sprite(4, GEN_OBJ_QUAD, keyed_, 1.0f);
  d.x = -2.0;
  d.y = -1.2;
  d.angle_x = 0.8;
  gen_obj_object e = sprite(5, GEN_OBJ_SPRITE, red_, -0.7f);
  e.x = 2.0;
  e.y = -1.0;
  // At distance 9 the view reaches 4.5 to the sides and about 3.4 up and down, so the five objects
  // fit next to each other.
  for (gen_obj_object* o : {&a, &b, &c, &d, &e}) o->z = -9.0;
  for (const gen_obj_object* o : {&a, &c, &d, &e}) gen_obj_draw(o, 0, 0, 0, 0, 0, 0);
  gen_obj_draw(&b, 0, 0, 0, 0, 0, 0.4f);  // the camera's roll turns the second category
  // Crossed quads are two squares and count 4; the other categories count 2.
  EXPECT_EQ(polygons(), 2 + 2 + 4 + 2 + 2);
  EXPECT_TRUE(golden("sprites.tga"));
  EXPECT_EQ(error_count(), 0) << errors();
}

TEST_F(Sprites, TexturesThatCannotBeShown) {
  // The fixture makes 300 textures, so 299 is the last valid number and 300 the first refused.
  // Number 9 below is in range but was never filled.
  gen_obj_object o = sprite(1, GEN_OBJ_SPRITE, 300, 1.0f);
  draw(o);
  EXPECT_TRUE(has_error("gen_spr_draw: texture is out of range -> 300"));
  draw(sprite(2, GEN_OBJ_SPRITE, 9, 1.0f));
  EXPECT_TRUE(has_error("gen_spr_draw: texture is not in use! 9"));
  gen_tex_create_mix("MIX", 0);
  draw(sprite(3, GEN_OBJ_SPRITE, gen_tex_seek("MIX"), 1.0f));
  EXPECT_TRUE(has_error("You cant use a texture mix for an object (yet)-> MIX"));
  EXPECT_EQ(drawn(), 0);
  EXPECT_EQ(polygons(), 0);
}

TEST_F(Sprites, TheDispatchRefusesWhatItCannotDraw) {
  gen_obj_object o = sprite(1, 5, red_, 1.0f);
  draw(o);
  EXPECT_TRUE(has_error("gen_obj_draw: category is out of range -> 5"));
  // With 300 types in the table, 20 is a valid index without a definition and 400 lies beyond the
  // end, which reach the two different messages.
  o.type = 20;
  draw(o);
  EXPECT_TRUE(has_error("gen_obj_draw: obj_type is not defined -> 20"));
  o.type = 400;
  draw(o);
  EXPECT_TRUE(has_error("gen_obj_draw: obj_type is out of range -> 400"));
  // The fourth game's build has no meshes.
  jx_profile_set(JX_PROFILE_VK);
  draw(sprite(2, GEN_OBJ_MESH, 0, 1.0f));
  EXPECT_TRUE(has_error("gen_obj_draw: category is out of range -> 10"));
  // The profile is global, so it is put back before the remaining checks.
  jx_profile_set(JX_PROFILE_MAIN);
  // The object still has type 400. Calling the sprite drawer directly shows that it makes its own
  // checks and does not rely on the dispatch.
  gen_spr_draw(&o, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(has_error("gen_spr_draw: obj_type is out of range -> 400"));
  o = sprite(3, GEN_OBJ_MDL, 0, 1.0f);
  gen_spr_draw(&o, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(has_error("gen_spr_draw: wrong category of object! -> 0"));
  EXPECT_EQ(drawn(), 0);
}

TEST_F(Sprites, CollisionSpheresAreWiresThatCountNothing) {
  gen_obj_object o = sprite(1, GEN_OBJ_SPRITE, red_, 1.0f);
  gen_obj_draw_collision(&o, 0, 0, 0);
  EXPECT_EQ(drawn(), 0);  // no shapes
  // Centre 1 from the origin and radius 0.5 give a bounding radius of 1.5, so the blue sphere is
  // larger than the red one and both leave visible pixels.
  const gen_obj_collision shape{GEN_OBJ_SPHERE, 1.0f, 0.0f, 0.0f, 0.5f, 0};
  gen_obj_add_collision(1, &shape);
  // Kind 1 is not a sphere. Adding it succeeds without enlarging the bounds; the drawer reports it
  // and goes on.
  const gen_obj_collision box{1, 0, 0, 0, 1, 0};
  gen_obj_add_collision(1, &box);
  // Switched on beforehand so that the check below proves the drawer turned it off.
  glEnable(GL_TEXTURE_2D);
  gen_obj_draw_collision(&o, 0, 0, 0);
  EXPECT_TRUE(has_error("gen_obj_draw_collision: wrong collision type -> 1"));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_EQ(polygons(), 0);
  const std::vector<uint32_t> frame = read_frame();
  int blue = 0, red = 0;
  for (uint32_t p : frame) {
    // The colour 0.2 becomes 51, or 0x33, so the bounding sphere is 0x3333FF and the shape
    // 0xFF3333. The exact match works because the wires are drawn without texture or blending.
    blue += (p & 0xFFFFFF) == 0x3333FF;
    red += (p & 0xFFFFFF) == 0xFF3333;
  }
  EXPECT_GT(blue, 0);  // the bounding sphere
  EXPECT_GT(red, 0);   // the shape
}

}  // namespace
