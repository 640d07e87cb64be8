// MDL models: loading from files the writers make, animations, frame
// selection, the loader's refusals, and drawing read back headless.
#include "engine3d/gen_mdl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

#include "engine3d/gen_obj_gl_fixture.h"
#include "os/os_gl.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_mdl.h"

namespace {

// Each test builds a model as an mk::Mdl, and load() writes it to disk and passes that file to the
// real loader. The result is then checked through the slot's model record, or drawn as an object
// of type 1 and checked by polygon count, pixels or golden images. The palette must be in place
// before a model loads, so SetUp writes and loads it first. Slots stay loaded within a test, so a
// second model needs its own name. Refusals are checked by the text they add to the error log.
class Models : public ObjectsGl {
 protected:
  void SetUp() override {
    ObjectsGl::SetUp();
    // The MDL palette comes from a PCX file's palette (planes in the engine).
    const std::vector<uint8_t> rgb = mk::mdl_sample_palette();
    uint8_t planes[768];
    // The palette arrives as RGB triples and is split into three planes of 256: the green of
    // colour 2 moves from rgb[7] to planes[258].
    for (int i = 0; i < 256; i++)
      for (int c = 0; c < 3; c++) planes[256 * c + i] = rgb[size_t(3 * i + c)];
    gen_bitmap b{};
    // The 2 by 2 bitmap only carries the palette into the file; its pixels do not matter.
    gen_bit_create(&b, 2, 2, 8);
    gen_bit_pcx_save(&b, planes, "MDL.PCX");
    gen_bit_free(&b);
    gen_mdl_load_palette("MDL.PCX");
  }
  void TearDown() override {
    gen_mdl_set_transparent_color(-1);
    ObjectsGl::TearDown();
  }
  static int32_t load(const char* name, const mk::Mdl& m) {
    const std::string path = std::string(name) + ".MDL";
    // A failed write is noted with EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(mk::write_file(path, mk::mdl_file(m)));
    return gen_mdl_load(name, path.c_str(), 0);
  }
  static const gen_mdl_model* model(int32_t slot) { return gen_mdl_get(slot)->model; }
  // Type 1 showing the slot; the object 5 units ahead, turned to show three faces.
  static gen_obj_object cube(int32_t slot) {
    // Type 1 is defined again on each call, so the latest slot is the one that type shows.
    define_type(1, GEN_OBJ_MDL, slot);
    gen_obj_object o = object(1, 0.0, 0.0, -5.0);
    o.angle_x = 0.5;
    o.angle_y = 0.7;
    return o;
  }
  static void draw(const gen_obj_object& o) { gen_obj_draw(&o, 0, 0, 0, 0, 0, 0); }
  // Writes each animation as "name first-last" with both ends included: "walk 10-15" is six
  // frames.
  static std::vector<std::string> animations(const gen_mdl_model* m) {
    std::vector<std::string> out;
    for (int i = 0; i < m->animation_count; i++)
      out.push_back(std::string(m->animations[i].name) + " " + std::to_string(m->animations[i].first) + "-" +
                    std::to_string(m->animations[i].last));
    return out;
  }
};

TEST_F(Models, TheSampleLoadsWithItsAnimationsAndSharedVertices) {
  const int32_t slot = load("CUBE", mk::mdl_sample());
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(gen_mdl_seek("CUBE"), 0);
  // Names are matched with their case.
  EXPECT_EQ(gen_mdl_seek("cube"), -1);
  const gen_mdl_model* m = model(slot);
  // Six faces of four corners give the 24 vertices, and two triangles a face give the 12
  // triangles.
  EXPECT_EQ(std::tuple(m->version, m->vertex_count, m->triangle_count, m->frame_count), std::tuple(6, 24, 12, 16));
  EXPECT_EQ(animations(m), std::vector<std::string>({"stand 0-9", "walk 10-15"}));
  // GL never hands out texture name 0, so any other value shows that the skin was uploaded.
  EXPECT_NE(m->skins[0].gl_name, 0);
  EXPECT_STREQ(m->frames[15].name, "walk6");
  // Each corner of the cube is 3 vertices (one per face): they share the first one's index.
  for (int i = 0; i < 24; i++) {
    const gen_mdl_packed_vertex& v = m->frames[0].vertices[i];
    const gen_mdl_packed_vertex& c = m->frames[0].vertices[m->aux[i].canonical];
    EXPECT_EQ(std::tuple(v.x, v.y, v.z), std::tuple(c.x, c.y, c.z));
    // The shared index never points forward, so a pass in vertex order has already met the vertex
    // it refers to.
    EXPECT_LE(m->aux[i].canonical, i);
  }
  EXPECT_EQ(m->aux[4].canonical, 1);  // the +x face's first corner is the -z face's second
  // The same name again is refused and loads nothing.
  EXPECT_EQ(load("CUBE", mk::mdl_sample()), -1);
  EXPECT_TRUE(has_error("mdl name CUBE is already in use"));
  // Slot 1 would have been the next one taken, so it must still be unused after the refusal.
  EXPECT_FALSE(gen_mdl_get(1)->used);
}

TEST_F(Models, FramesGroupIntoAnimationsByName) {
  struct Case {
    std::vector<std::string> frames;
    std::vector<std::string> animations;
  };
  // Trailing digits are dropped and neighbouring frames with the same remainder form one
  // animation. The whole remainder is compared, so "walker1" does not continue "walk3", while
  // "idle12" joins the plain "idle" frames.
  const Case cases[] = {
      {{"run1", "run2", "stand1"}, {"run 0-1", "stand 2-2"}},
      {{"walk1", "walk2", "walk3", "walker1", "walker2"}, {"walk 0-2", "walker 3-4"}},
      {{"idle", "idle", "idle12"}, {"idle 0-2"}},
      {{"abcdefghijklmnopq"}, {"abcdefghijklmnop 0-0"}},  // a full 16-byte name is still a name
  };
  int n = 0;
  for (const Case& c : cases) {
    mk::Mdl m = mk::mdl_sample();
    // This must be a copy: the next line empties the vector it comes from.
    const mk::MdlFrame frame = m.frames[0];
    m.frames.clear();
    for (const std::string& name : c.frames) {
      m.frames.push_back(frame);
      m.frames.back().name = name;
    }
    // Models of earlier cases are still loaded and a used name is refused, so each case gets its
    // own: M0, M1 and so on.
    const std::string name = "M" + std::to_string(n++);
    const int32_t slot = load(name.c_str(), m);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(animations(model(slot)), c.animations);
  }
}

TEST_F(Models, FrameSelection) {
  const int32_t slot = load("CUBE", mk::mdl_sample());
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    int32_t loop;
    float phase;
    int32_t current, next;
    float fraction;
  };
  // The walk animation: frames 10 to 15.
  const Case cases[] = {
      {0, 0.5f, 12, 13, 0.5f},    {1, 0.5f, 13, 14, 0.0f},    {0, 0.999f, 14, 15, 0.995f},
      {1, 0.999f, 15, 10, 0.994f}, {0, 0.0f, 10, 11, 0.0f},    {0, 1.5f, 12, 13, 0.5f},
      {0, -0.25f, 13, 14, 0.75f}, {0, nan, 10, 11, 0.0f},     {0, inf, 10, 11, 0.0f},
      {0, -inf, 10, 11, 0.0f},    {0, -1e-9f, 10, 11, 0.0f},
  };
  for (const Case& c : cases) {
    // The loop setting belongs to the model and lasts until changed, so each case sets its own.
    gen_mdl_properties("CUBE", c.loop);
    // No case expects -1, so an output that is left unwritten fails the comparison.
    int32_t current = -1, next = -1;
    float fraction = -1;
    ASSERT_EQ(gen_mdl_select_frames(model(slot), 1, c.phase, &current, &next, &fraction), 1);
    EXPECT_EQ(std::tuple(current, next), std::tuple(c.current, c.next)) << c.phase << " loop " << c.loop;
    EXPECT_NEAR(fraction, c.fraction, 2e-3f) << c.phase;
  }
  int32_t current, next;
  float fraction;
  // The sample has animations 0 and 1, so 2 is the first number out of range.
  EXPECT_EQ(gen_mdl_select_frames(model(slot), 2, 0.0f, &current, &next, &fraction), 0);
  gen_mdl_properties("NONE", 1);
  EXPECT_TRUE(has_error("gen_mdl_properties: cant find MDL name NONE"));
}

// Each case spoils the sample file; the load is refused with its report and
// gives its slot and its memory back.
TEST_F(Models, BadFilesAreRefusedWhole) {
  const mk::Bytes good = mk::mdl_file(mk::mdl_sample());
  // Sizes of the blocks before the triangles: the header, one skin (a 4-byte type and 8 by 8
  // texels) and 24 texture coordinates of 12 bytes. Triangle 0 therefore starts at 84 + 68 + 288 =
  // 440, with its first vertex index at 444 and its second at 448.
  const size_t header = 84, skins = 4 + 64, texcoords = 12 * 24;
  struct Case {
    const char* what;
    std::function<void(mk::Bytes&)> spoil;
    const char* message;
  };
  // The count cases change only the header and leave the file's length alone, so the loader has to
  // compare the two: 17 frames are claimed where 16 are stored. Index 24 is the first one past the
  // 24 vertices.
  const Case cases[] = {
      {"cut short", [](mk::Bytes& b) { b.resize(b.size() - 10); }, "the mdl file BAD.MDL is too short for its header's counts"},
      {"cut in the header", [](mk::Bytes& b) { b.resize(40); }, "the mdl file BAD.MDL is too short for its header\r"},
      {"skin width 6", [](mk::Bytes& b) { mk::set32(b, 52, 6); }, "A model skin bitmap has a non power of 2 width (6) or height (8)"},
      {"a million skins", [](mk::Bytes& b) { mk::set32(b, 48, 1000000); }, "is too short for its header's counts"},
      {"negative vertex count", [](mk::Bytes& b) { mk::set32(b, 60, uint32_t(-4)); }, "is too short for its header's counts"},
      {"more frames than the file", [](mk::Bytes& b) { mk::set32(b, 68, 17); }, "too short for its header's counts"},
      {"a skin group", [&](mk::Bytes& b) { mk::set32(b, header, 1); }, "Skin groups not soported yet"},
      {"triangle vertex 24", [&](mk::Bytes& b) { mk::set32(b, header + skins + texcoords + 8, 24); },
       "gen_mdl_load: triangle 0 has a vertex out of range (24) in BAD.MDL"},
      {"triangle vertex -1", [&](mk::Bytes& b) { mk::set32(b, header + skins + texcoords + 4, uint32_t(-1)); },
       "gen_mdl_load: triangle 0 has a vertex out of range (-1) in BAD.MDL"},
  };
  // Taken once before the loop, so a block left behind by one case would also fail the cases after
  // it.
  const int32_t live = gen_mem_live_count();
  for (const Case& c : cases) {
    mk::Bytes b = good;
    c.spoil(b);
    ASSERT_TRUE(mk::write_file("BAD.MDL", b));
    // The log keeps growing and several cases expect the same message, so the search starts where
    // this case's reports begin.
    const size_t before = errors().size();
    EXPECT_EQ(gen_mdl_load("BAD", "BAD.MDL", 0), -1) << c.what;
    EXPECT_NE(errors().find(c.message, before), std::string::npos) << c.what << "\n" << errors().substr(before);
    EXPECT_EQ(gen_mdl_seek("BAD"), -1) << c.what;
    EXPECT_FALSE(gen_mdl_get(0)->used) << c.what;
    EXPECT_EQ(gen_mem_live_count(), live) << c.what;
  }
  EXPECT_EQ(gen_mdl_load("BAD", "MISSING.MDL", 0), -1);
  EXPECT_TRUE(has_error("cant open mdl file MISSING.MDL"));
  EXPECT_EQ(load("GOOD", mk::mdl_sample()), 0);  // the slot is free again
}

TEST_F(Models, AModelWithoutFramesHasNoAnimation) {
  mk::Mdl m = mk::mdl_sample();
  m.frames.clear();
  const int32_t slot = load("EMPTY", m);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(model(slot)->animation_count, 0);
  // A model without frames does load; it is the draw call that reports the missing animation 0 and
  // leaves the screen untouched.
  draw(cube(slot));
  EXPECT_TRUE(has_error("gen_mdl_draw: animation out of range 0"));
  EXPECT_EQ(drawn(), 0);
}

TEST_F(Models, GroupedFramesAreReadPastAndNeverDrawn) {
  const int32_t slot = load("CUBE", mk::mdl_sample(true));
  ASSERT_EQ(slot, 0);
  EXPECT_TRUE(has_error("Grouped frames not suported yet"));
  EXPECT_TRUE(has_error("MDL frame type not suported yet"));
  const gen_mdl_model* m = model(slot);
  // The group closes the last animation but has no vertices of its own.
  EXPECT_EQ(animations(m), std::vector<std::string>({"stand 0-9", "walk 10-16"}));
  EXPECT_EQ(m->frames[16].sub_count, 2);
  // A group keeps its place in the frame list with null vertices, so code that walks the frames
  // has to check for that before reading them.
  EXPECT_EQ(m->frames[16].vertices, nullptr);
  gen_obj_object o = cube(slot);
  o.animation = 1;
  // Frames 10 to 16 make six steps without looping: 0.95 * 6 = 5.7, so the current frame is 15 and
  // the next is 16.
  o.animation_phase = 0.95f;  // frame 15, interpolated toward the group: drawn as 15
  draw(o);
  EXPECT_EQ(polygons(), 6);
  EXPECT_GT(drawn(), 0);
  look();
  gen_mdl_properties("CUBE", GEN_MDL_LOOP);
  // Looping adds a seventh step: 0.99 * 7 = 6.93 selects frame 16 as the current one.
  o.animation_phase = 0.99f;  // the group itself: nothing drawn
  draw(o);
  EXPECT_EQ(polygons(), 0);
  EXPECT_EQ(drawn(), 0);
}

TEST_F(Models, TheOlderLayoutDrawsLikeVersion6) {
  mk::Mdl old = mk::mdl_sample();
  old.old_layout = true;
  const int32_t a = load("OLD", old), b = load("NEW", mk::mdl_sample());
  ASSERT_EQ(std::tuple(a, b), std::tuple(0, 1));
  // The loader converts the older layout, so the model in memory reports version 6.
  EXPECT_EQ(model(a)->version, 6);
  EXPECT_EQ(model(a)->texcoords[4].on_seam, GEN_MDL_ON_SEAM);
  EXPECT_STREQ(model(a)->frames[3].name, "noname");
  // This layout gives its frames no names of their own. They all become "noname" and so fall into
  // a single animation.
  EXPECT_EQ(animations(model(a)), std::vector<std::string>({"noname 0-15"}));
  draw(cube(a));
  const std::vector<uint32_t> old_frame = read_frame();
  look();
  draw(cube(b));
  // The frames must match pixel for pixel, which covers the converted seam flags and texture
  // coordinates as well as the positions.
  EXPECT_EQ(read_frame(), old_frame);
}

TEST_F(Models, DrawnUnlitLitOutlinedAndWithAnEnvironmentMap) {
  const int32_t slot = load("CUBE", mk::mdl_sample());
  gen_obj_object o = cube(slot);
  draw(o);
  // Each of the three visible faces is two triangles.
  EXPECT_EQ(polygons(), 6);  // three faces seen
  EXPECT_TRUE(golden("mdl_unlit.tga"));
  // Kept for the last step, which must give this same picture again.
  const std::vector<uint32_t> unlit = read_frame();

  look();
  gen_mdl_set_main_light(0.6f, 0.9f);
  o.lighting_model = 2;
  draw(o);
  EXPECT_TRUE(golden("mdl_lit.tga"));

  look();
  // The type is changed as a whole record: read it, alter one field, write it back. The later
  // steps reuse this copy, so a field set here stays set until it is reset.
  gen_obj_type t = get_type(1);
  t.outline_width = 3;
  set_type(1, t);
  o.lighting_model = 1;
  draw(o);
  EXPECT_TRUE(golden("mdl_outline.tga"));

  look();
  t.outline_width = 0;
  // Red grows with x and green with y by 32 a texel over full blue, so texel (7, 7) is 0xE0E0FF. A
  // shifted or mirrored environment map therefore changes the picture.
  t.environment_map = texture("ENV", 8, 8, [](int x, int y) { return uint32_t(x * 32) << 16 | uint32_t(y * 32) << 8 | 0xFF; });
  t.environment_map_alpha = 0.7f;
  set_type(1, t);
  o.lighting_model = 0;
  draw(o);
  EXPECT_TRUE(golden("mdl_environment.tga"));
  EXPECT_EQ(error_count(), 0) << errors();

  // The fourth game's build draws neither the environment pass nor the outline.
  look();
  t.outline_width = 3;
  set_type(1, t);
  // The profile is global, so it goes back to the main one right after the draw. The type has both
  // an outline and an environment map at this point, and neither may show.
  jx_profile_set(JX_PROFILE_VK);
  draw(o);
  jx_profile_set(JX_PROFILE_MAIN);
  EXPECT_EQ(read_frame(), unlit);
}

TEST_F(Models, CullingByTheFramesBox) {
  const int32_t slot = load("CUBE", mk::mdl_sample());
  gen_obj_object o = cube(slot);
  o.x = -20.0;  // every corner left of the screen
  draw(o);
  EXPECT_EQ(polygons(), 0);
  o.x = 2.5;
  o.z = -0.5;  // partly behind the camera: only its corners ahead count
  draw(o);
  EXPECT_GT(polygons(), 0);
  EXPECT_EQ(error_count(), 0) << errors();
}

// One triangle, facing the camera or not, in a white skin.
mk::Mdl triangle(bool facing) {
  mk::Mdl m;
  m.skins.push_back(std::vector<uint8_t>(64, 4));
  // Packed coordinates are scaled, then moved: 0 becomes -2 and 200 becomes 200 * 0.02 - 2 = 2.
  m.scale[0] = m.scale[1] = 0.02f;
  m.translate[0] = m.translate[1] = -2.0f;
  m.texcoords = {{0, 0, 0}, {0, 7, 0}, {0, 0, 7}};
  // Swapping two corners reverses the winding, and that alone decides whether the triangle faces
  // the camera.
  m.triangles = {facing ? mk::MdlTriangle{1, {0, 2, 1}} : mk::MdlTriangle{1, {0, 1, 2}}};
  // (0, 0), (200, 0), (0, 200) in x and y: a big triangle on the screen's centre.
  mk::MdlFrame f;
  f.name = "still";
  f.vertices = {{0, 0, 0, 0}, {200, 0, 0, 0}, {0, 200, 0, 0}};
  m.frames.push_back(f);
  return m;
}

TEST_F(Models, FacingAndTheOutlineOfHiddenTriangles) {
  const int32_t front = load("FRONT", triangle(true)), back = load("BACK", triangle(false));
  define_type(1, GEN_OBJ_MDL, front);
  define_type(2, GEN_OBJ_MDL, back);
  draw(object(1, 0, 0, -5));
  EXPECT_EQ(pixel(30, 40), 0xFFFFFFFFu);
  EXPECT_EQ(polygons(), 1);
  look();
  draw(object(2, 0, 0, -5));
  EXPECT_EQ(drawn(), 0);
  EXPECT_EQ(polygons(), 0);
  // With an outline the hidden triangle's edges are drawn black.
  gen_obj_type t = get_type(2);
  t.outline_width = 2;
  set_type(2, t);
  // The previous draw left no pixel behind, so the same frame can be used again.
  draw(object(2, 0, 0, -5));
  EXPECT_GT(drawn(), 0);
  // The skin is white, so a pixel of the triangle's fill would be neither the background nor
  // black.
  for (uint32_t p : read_frame()) EXPECT_TRUE(p == 0xFF203040u || p == 0xFF000000u) << std::hex << p;
}

TEST_F(Models, LightingModelThreeHasTwoLevels) {
  const int32_t slot = load("TRI", triangle(true));
  define_type(1, GEN_OBJ_MDL, slot);
  gen_obj_object o = object(1, 0, 0, -5);
  o.lighting_model = 3;
  // Light along the face's normal: average light 1, full colour; turned
  // away by 70 degrees: cos^2 is 0.12, a quarter of the colour.
  struct Case {
    float light_x;
    uint32_t colour;
  };
  // The last angle turns the light right round. The squared cosine alone would be 1 again there,
  // so the dark result shows that the sign of the cosine counts too.
  for (const Case& c : {Case{0.0f, 0xFFFFFFFFu}, Case{1.22f, 0xFF404040u}, Case{3.14159f, 0xFF404040u}}) {
    look();
    gen_mdl_set_main_light(c.light_x, 0.0f);
    draw(o);
    const uint32_t p = pixel(30, 40);
    // One channel is enough because the skin is white. A quarter of 255 is 63.75, hence 0x40 with
    // a tolerance of 1.
    EXPECT_NEAR(double((p >> 16) & 255), double((c.colour >> 16) & 255), 1.0) << c.light_x;
  }
}

TEST_F(Models, SkinsAndTheirReplacement) {
  const int32_t slot = load("CUBE", mk::mdl_sample());
  gen_obj_object o = cube(slot);
  EXPECT_EQ(gen_obj_get_texture_number(&o), model(slot)->skins[0].gl_name);
  o.skin = 1;
  // The sample has a single skin, so number 1 is already out of range.
  EXPECT_EQ(gen_obj_get_texture_number(&o), -1);
  draw(o);
  EXPECT_TRUE(has_error("gen_mdl_draw: wrong skin number -> 1"));
  // This is the length of a vector with 2/191 on each axis, about 0.0181. The object's wrong skin
  // number has no effect on it.
  EXPECT_FLOAT_EQ(gen_mdl_get_radius(&o), 1.7320508f * 2.0f / 191.0f);

  gen_bitmap b{};
  gen_bit_create(&b, 8, 8, 8);
  // Each refused call breaks one rule: first the depth, then the size, the skin number and the
  // model name. From the third call on the bitmap itself is acceptable.
  gen_mdl_replace_skin("CUBE", 0, &b);
  EXPECT_TRUE(has_error("gen_mdl_replace_skin: bitmap should be 32 bits depth"));
  gen_bit_free(&b);
  gen_bit_create(&b, 8, 4, 32);
  gen_mdl_replace_skin("CUBE", 0, &b);
  EXPECT_TRUE(has_error("gen_mdl_replace_skin: the width and height of the bitmap should be the same of the skin -> CUBE (8,8) != (4,8)"));
  gen_bit_free(&b);
  gen_bit_create(&b, 8, 8, 32);
  gen_bit_fill_color(&b, 0.0f, 1.0f, 1.0f);
  gen_mdl_replace_skin("CUBE", 3, &b);
  EXPECT_TRUE(has_error("gen_mdl_replace_skin: skin number out of range -> 3"));
  gen_mdl_replace_skin("NONE", 0, &b);
  EXPECT_TRUE(has_error("gen_mdl_replace_skin: cant find MDL name NONE"));
  // A good one: the whole cube turns cyan.
  gen_mdl_replace_skin("CUBE", 0, &b);
  // The bitmap is freed before the draw, so the skin must no longer depend on its pixels.
  gen_bit_free(&b);
  look();
  // A new object is made because o still asks for skin 1.
  draw(cube(slot));
  const std::vector<uint32_t> frame = read_frame();
  EXPECT_NE(std::find(frame.begin(), frame.end(), 0xFF00FFFFu), frame.end());
}

TEST_F(Models, ZonesGiveBackTexturesNamesAndMemory) {
  mk::write_file("CUBE.MDL", mk::mdl_file(mk::mdl_sample()));
  // The first texture makes the texture manager's record table, which stays.
  gen_mdl_load("FIRST", "CUBE.MDL", 3);
  gen_mdl_free_zone(3);
  // The baselines are taken after the first load and free, so the table that stays is already
  // counted in them.
  const int32_t names = os_gl_texture_count(), live = gen_mem_live_count();
  const int32_t memory = gen_gl_get_texture_memory();
  for (int zone = 1; zone <= 2; zone++) gen_mdl_load(("CUBE" + std::to_string(zone)).c_str(), "CUBE.MDL", uint8_t(zone));
  // Both models come from the same file, yet each gets a texture of its own.
  EXPECT_EQ(os_gl_texture_count(), names + 2);
  gen_mdl_free_zone(1);
  EXPECT_EQ(gen_mdl_seek("CUBE1"), -1);
  // Freeing zone 1 does not move the other models: CUBE2 keeps slot 1.
  EXPECT_EQ(gen_mdl_seek("CUBE2"), 1);
  // Zone -1 stands for all zones.
  gen_mdl_free_zone(-1);
  EXPECT_EQ(os_gl_texture_count(), names);
  EXPECT_EQ(gen_mem_live_count(), live);
  EXPECT_EQ(gen_gl_get_texture_memory(), memory);
}

}  // namespace

namespace {

// The fuzz target's seeds are the writers' files (JX_GOLDEN_UPDATE=1 rewrites them).
TEST(MdlFuzzSeeds, AreTheWritersFiles) {
  // The seeds cover the plain, grouped and older layouts. They are compared byte for byte, so a
  // change to the writer fails here until the stored files are rewritten.
  const std::string dir = jx_test::source_dir() + "/fuzz/corpus/gen_mdl_fuzz/";
  mk::Mdl old = mk::mdl_sample();
  old.old_layout = true;
  EXPECT_TRUE(jx_golden::match_bytes(dir + "sample.mdl", mk::mdl_file(mk::mdl_sample())));
  EXPECT_TRUE(jx_golden::match_bytes(dir + "grouped.mdl", mk::mdl_file(mk::mdl_sample(true))));
  EXPECT_TRUE(jx_golden::match_bytes(dir + "older.mdl", mk::mdl_file(old)));
}

}  // namespace
