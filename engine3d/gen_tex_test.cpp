// The texture manager on a headless OpenGL context.
#include "engine3d/gen_tex.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "os/os_gl.h"
#include "platform/base/jx_base.h"
#include "platform/mem/jx_mem.h"
#include "tests/jx_test_gl.h"

namespace {

class Textures : public JxGlTest {
 protected:
  void SetUp() override {
    JxGlTest::SetUp();
    gen_tex_init(300, 100);
  }
  void TearDown() override {
    gen_tex_rt_free_all();
    gen_tex_end();
    gen_tex_set_palette_transparent_color(-1);
    JxGlTest::TearDown();
  }
  static gen_texture info(int32_t n) {
    gen_texture e{};
    gen_tex_get_info(__FILE__, __LINE__, n, &e);
    return e;
  }
  static int32_t from_bitmap(const char* name, int32_t w, int32_t h, uint8_t zone = 0) {
    gen_bitmap b{};
    gen_bit_create(&b, w, h, 32);
    const int32_t n = gen_tex_create_from_bitmap(name, &b, zone);
    gen_bit_free(&b);
    return n;
  }
  // An 8-bit PCX of w x h whose pixel (x, y) is index (x + y) & 255, grey palette.
  static void write_pcx(const char* path, int32_t w, int32_t h) {
    gen_bitmap b{};
    gen_bit_create(&b, w, h, 8);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) b.data[y * w + x] = uint8_t(x + y);
    uint8_t palette[768];
    for (int i = 0; i < 256; i++) palette[i] = palette[256 + i] = palette[512 + i] = uint8_t(i);
    gen_bit_pcx_save(&b, palette, path);
    gen_bit_free(&b);
  }
};

TEST_F(Textures, NamesAreSoughtExactlyAndTheTableHasLimits) {
  const int32_t wall = gen_tex_create_var("WALL", 0);
  ASSERT_EQ(wall, 0);
  EXPECT_EQ(gen_tex_seek("WALL"), 0);
  EXPECT_EQ(gen_tex_seek("wall"), -1);
  EXPECT_EQ(gen_tex_seek("WAL"), -1);
  EXPECT_EQ(gen_tex_seek("WALLS"), -1);
  // The skybox finds its faces through the table.
  gen_skybox_texture(2, "wall", 1.0f, 1.0f);
  int32_t face = -1;
  gen_skybox_get(2, &face, nullptr, nullptr);
  EXPECT_EQ(face, wall);
  const gen_texture e = info(wall);
  EXPECT_EQ(std::tuple(e.in_use, e.flags, e.detail, e.scale_x, e.scale_y), std::tuple(1, 0, -1, 1.0f, 1.0f));
  // A name in use gives -1 and changes nothing.
  EXPECT_EQ(gen_tex_create_var("WALL", 1), -1);
  EXPECT_TRUE(has_error("texture name WALL is already in use"));
  EXPECT_EQ(info(1).in_use, 0);
  for (int i = 1; i < 300; i++) ASSERT_EQ(gen_tex_create_var(("T" + std::to_string(i)).c_str(), 0), i);
  EXPECT_EQ(gen_tex_create_var("ONE MORE", 0), -1);
  EXPECT_TRUE(has_error("no more empty texture slots"));
  EXPECT_EQ(gen_tex_get_num_textures(), 300);
  // Out-of-range numbers copy and store nothing.
  gen_texture out{};
  out.width = 77;
  gen_tex_get_info("caller.c", 12, 300, &out);
  EXPECT_EQ(out.width, 77);
  EXPECT_TRUE(has_error("gen_tex_get_info (caller.c 12): num texture out of range -> 300"));
  gen_tex_set_info(-1, &out);
  EXPECT_TRUE(has_error("gen_tex_set_info: num texture out of range -> -1"));
}

// A face set again to the same name follows every change of the table: a
// freed texture, one made again in another slot, an entry renamed or taken
// out of use by a record.
TEST_F(Textures, SkyFacesFollowTheTable) {
  auto face = [](const char* name) {
    gen_skybox_texture(4, name, 1.0f, 1.0f);
    int32_t n = -2;
    gen_skybox_get(4, &n, nullptr, nullptr);
    return n;
  };
  ASSERT_EQ(gen_tex_create_var("SKY", 1), 0);
  EXPECT_EQ(face("sky"), 0);
  EXPECT_EQ(face("sky"), 0);
  gen_tex_free_zone(1);
  EXPECT_EQ(face("sky"), -1);
  EXPECT_EQ(face("sky"), -1);
  EXPECT_EQ(error_count(), 2);  // reported at every call, as before
  ASSERT_EQ(gen_tex_create_var("OTHER", 0), 0);
  ASSERT_EQ(gen_tex_create_var("SKY", 0), 1);
  EXPECT_EQ(face("sky"), 1);
  gen_texture e = info(0);
  char* renamed = static_cast<char*>(GEN_MALLOC(4, "texture name"));
  memcpy(renamed, "SKY", 4);
  GEN_FREE(e.name);
  e.name = renamed;  // the table now owns it
  gen_tex_set_info(0, &e);
  EXPECT_EQ(face("sky"), 0);
  e.in_use = 0;
  gen_tex_set_info(0, &e);
  EXPECT_EQ(face("sky"), 1);
  EXPECT_EQ(face("Sky"), 1);
  EXPECT_EQ(error_count(), 2);
  e.in_use = 1;  // so that the table frees its name
  gen_tex_set_info(0, &e);
}

TEST_F(Textures, BitmapsMakeTexturesAndNonPowersOfTwoAreReported) {
  const int32_t a = from_bitmap("A", 256, 128);
  ASSERT_GE(a, 0);
  EXPECT_EQ(error_count(), 0);
  const gen_texture e = info(a);
  EXPECT_EQ(std::tuple(e.width, e.height, e.depth), std::tuple(256, 128, 32));
  EXPECT_TRUE(glIsTexture(GLuint(e.gl_name)));
  EXPECT_EQ(gen_gl_get_texture_memory(), 256 * 128 * 4);
  const int32_t b = from_bitmap("B", 200, 128);
  EXPECT_GE(b, 0);
  EXPECT_TRUE(has_error(
      "gen_tex_create_from_bitmap: the bitmap has a non power of 2 width (200) or height (128), texture name -> B"));
  // No entry, no OpenGL texture either.
  const int names = os_gl_texture_count();
  EXPECT_EQ(from_bitmap("A", 16, 16), -1);
  EXPECT_EQ(os_gl_texture_count(), names);
  // A second upload into the same name replaces its count.
  gen_bitmap small{};
  gen_bit_create(&small, 16, 16, 32);
  const int32_t before = gen_gl_get_texture_memory();
  gen_tex_upload(e.gl_name, &small);
  EXPECT_EQ(gen_gl_get_texture_memory(), before - 256 * 128 * 4 + 16 * 16 * 4);
  gen_tex_parameters p{};
  ASSERT_EQ(gen_tex_parameters_get(e.gl_name, &p), 1);
  EXPECT_EQ(p.bytes, 16 * 16 * 4);
  gen_bit_free(&small);
  gen_tex_free_zone(-1);
  EXPECT_EQ(gen_gl_get_texture_memory(), 0);
  EXPECT_EQ(os_gl_texture_count(), 0);
}

TEST_F(Textures, ZonesFreeTheirOwnAndNumbersComeBackLowestFirst) {
  ASSERT_EQ(from_bitmap("Z0A", 8, 8, 0), 0);
  ASSERT_EQ(from_bitmap("Z1A", 8, 8, 1), 1);
  ASSERT_EQ(from_bitmap("Z0B", 8, 8, 0), 2);
  ASSERT_EQ(from_bitmap("Z1B", 8, 8, 1), 3);
  // An animation of zone 1 showing a texture of zone 0 leaves that texture alone.
  const int32_t anim = gen_tex_create_animation("ANIM", 1);
  gen_tex_add_frame_to_animation(anim, "Z0A", 0.5f);
  const int32_t mix = gen_tex_create_mix("MIX", 1);
  gen_tex_mix_add_texture(mix, "Z0B");
  const GLuint z0a = GLuint(info(0).gl_name);
  gen_tex_free_zone(1);
  EXPECT_EQ(error_count(), 0) << errors();  // freeing a mix is silent
  EXPECT_TRUE(glIsTexture(z0a));
  EXPECT_EQ(std::tuple(info(0).in_use, info(1).in_use, info(2).in_use, info(3).in_use), std::tuple(1, 0, 1, 0));
  EXPECT_EQ(gen_tex_seek("Z0B"), 2);
  EXPECT_EQ(gen_tex_mix_check(mix, "test"), 0);
  EXPECT_EQ(gen_tex_animation_check(anim, "test"), 0);
  EXPECT_EQ(gen_tex_create_var("NEW1", 0), 1);
  EXPECT_EQ(gen_tex_create_var("NEW2", 0), 3);
  EXPECT_EQ(std::tuple(gen_tex_seek("NEW1"), gen_tex_seek("NEW2"), gen_tex_seek("Z1B")), std::tuple(1, 3, -1));
  EXPECT_EQ(gen_gl_get_texture_memory(), 2 * 8 * 8 * 4);
}

TEST_F(Textures, StoredEntriesAreCheckedAndStillStored) {
  const int32_t n = gen_tex_create_var("PLAIN", 0);
  gen_texture e = info(n);
  e.scale_x = 0.0f;
  gen_tex_set_info(n, &e);
  EXPECT_TRUE(has_error("gen_tex_set_info: wrong texture scale_x -> 0.000000 PLAIN"));
  EXPECT_EQ(info(n).scale_x, 0.0f);
  const int32_t mix = gen_tex_create_mix("WATER", 0);
  const int32_t t = gen_tex_seek("WATER");
  e = info(t);
  EXPECT_EQ(std::tuple(e.flags & GEN_TEX_MIX, e.gl_name), std::tuple(GEN_TEX_MIX, mix));
  e.scale_y = 2.0f;
  gen_tex_set_info(t, &e);
  EXPECT_TRUE(has_error("A mix texture cant have a scale different than 1 -> WATER"));
  EXPECT_EQ(info(t).scale_y, 2.0f);
}

TEST_F(Textures, FilesWithAlphaMaps) {
  write_pcx("BRICK.PCX", 16, 8);
  write_pcx("ALPHA.PCX", 16, 8);
  write_pcx("SMALL.PCX", 8, 8);
  jx_test::write_file("ALPHA.TXT", "not a picture");
  gen_tex_set_palette_transparent_color(3);
  const int32_t plain = gen_tex_load("PLAIN", "brick.pcx", nullptr, 0);
  ASSERT_GE(plain, 0);
  EXPECT_EQ(info(plain).alpha, 1);  // index 3 is used, so it became transparent
  const int32_t mapped = gen_tex_load("MAPPED", "brick.pcx", "alpha.pcx", 0);
  EXPECT_EQ(info(mapped).alpha, 2);
  EXPECT_EQ(error_count(), 0) << errors();
  // The map's values are the alpha: texel (5, 2) has alpha 7.
  gen_gl_bind_texture(GL_TEXTURE_2D, info(mapped).gl_name);
  std::vector<uint8_t> rgba(16 * 8 * 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  EXPECT_EQ(rgba[(2 * 16 + 5) * 4 + 3], 7);
  EXPECT_EQ(rgba[(2 * 16 + 5) * 4 + 0], 7);

  const int32_t wrong_type = gen_tex_load("WRONGTYPE", "brick.pcx", "alpha.txt", 0);
  EXPECT_GE(wrong_type, 0);
  EXPECT_EQ(info(wrong_type).alpha, 1);
  EXPECT_TRUE(has_error("gen_tex_load: the alpha map file should be PCX or PNG -> ALPHA.TXT"));
  gen_tex_load("WRONGSIZE", "brick.pcx", "small.pcx", 0);
  EXPECT_TRUE(has_error("gen_tex_load: width and height of the alpha map should be the same that the texture "
                        "BRICK.PCX SMALL.PCX"));
  write_pcx("ODD.PCX", 12, 8);
  gen_tex_load("ODD", "odd.pcx", nullptr, 0);
  EXPECT_TRUE(has_error("gen_tex_load: texture bitmap ODD has a non power of 2 width (12) or height (8)"));
}

// Names given to free and to the filter switch are checked against the
// parameter records; only changes reach OpenGL.
TEST_F(Textures, FreeAndFilterCheckTheirNames) {
  const int32_t n = from_bitmap("F", 8, 8);
  const int32_t name = info(n).gl_name;
  gen_gl_calls& calls = *gen_gl_call_counts();
  calls = gen_gl_calls{};
  gen_gl_bind_texture(GL_TEXTURE_2D, name);
  gen_tex_set_filter(1, name, 0);
  gen_tex_set_filter(1, name, 0);
  EXPECT_EQ(calls.filters, 1);
  GLint mag = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  EXPECT_EQ(mag, GL_LINEAR);
  gen_tex_set_filter(1, name, 5);  // the second key takes part in the comparison
  gen_tex_set_filter(0, name, 5);
  EXPECT_EQ(calls.filters, 3);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
  EXPECT_EQ(mag, GL_NEAREST);
  EXPECT_EQ(error_count(), 0);
  const int32_t beyond = gen_tex_parameters_count();
  gen_tex_set_filter(1, beyond, 0);
  EXPECT_TRUE(has_error("gen_tex_parameters_get: wrong number " + std::to_string(beyond) + ", " + std::to_string(beyond)));
  gen_tex_free(beyond);
  EXPECT_TRUE(has_error("gen_tex_free: wrong number " + std::to_string(beyond) + ", " + std::to_string(beyond)));
  gen_tex_parameters_set(beyond + 10, nullptr);
  EXPECT_TRUE(has_error("gen_tex_parameters_set: too big memory increment " + std::to_string(beyond + 10) + ", " +
                        std::to_string(beyond)));
  EXPECT_EQ(calls.filters, 3);
  EXPECT_TRUE(glIsTexture(GLuint(name)));
}

// Run-time textures: flag what is used, upload what changed, sweep the rest.
// A free slot's name is never deleted or uploaded again: it may belong to
// another texture by now.
TEST_F(Textures, RunTimeTextureCycle) {
  gen_bitmap b{};
  gen_bit_create(&b, 8, 8, 32);
  const int32_t s0 = gen_tex_rt_create(), s1 = gen_tex_rt_create();
  EXPECT_EQ(std::tuple(s0, s1, gen_tex_rt_get_count()), std::tuple(0, 1, 2));
  const gen_tex_rt r0{0, 0, 42, 7, 0}, r1{0, 0, 43, 8, 0};
  gen_tex_rt_modify(s0, &b, &r0);
  gen_tex_rt_modify(s1, &b, &r1);
  EXPECT_EQ(gen_tex_rt_get_uploads(), 2);
  int32_t value = 0;
  EXPECT_EQ(gen_tex_rt_find(43, &value), 1);
  EXPECT_EQ(value, 8);
  EXPECT_EQ(gen_tex_rt_find(99, &value), -1);
  gen_tex_rt_clear_used();
  EXPECT_EQ(gen_tex_rt_get_uploads(), 0);
  gen_tex_rt_set_used(s1);
  gen_tex_rt_destroy_unused();
  gen_tex_rt r{};
  gen_tex_rt_get(s0, &r);
  EXPECT_EQ(r.in_use, 0);
  EXPECT_EQ(gen_tex_rt_find(43, &value), 1);
  EXPECT_EQ(gen_gl_get_texture_memory(), 8 * 8 * 4);
  // The freed name goes to a new texture; the stale slot keeps its hands off.
  gen_tex_rt_get(s1, &r);
  const int32_t other = gen_tex_create();
  gen_tex_rt_destroy(s0);
  EXPECT_TRUE(has_error("gen_tex_rt_destroy: already destroyed -> 0"));
  gen_tex_rt_modify(s0, &b, &r0);
  EXPECT_TRUE(has_error("gen_tex_rt_modify: not in use -> 0"));
  EXPECT_TRUE(glIsTexture(GLuint(other)));
  EXPECT_EQ(gen_tex_rt_get_uploads(), 0);
  gen_tex_rt_modify(5, &b, &r0);
  EXPECT_TRUE(has_error("gen_tex_rt_modify: out of range -> 5"));
  gen_tex_rt_get(-1, &r);
  EXPECT_TRUE(has_error("gen_tex_rt_get: num texture out of range -> -1"));
  gen_tex_free(other);
  gen_tex_rt_free_all();
  EXPECT_EQ(gen_tex_rt_get_count(), 0);
  EXPECT_EQ(gen_gl_get_texture_memory(), 0);
  gen_bit_free(&b);
}

// Loading and freeing textures leaves names, texture memory and tracked
// memory where they were.
TEST_F(Textures, LoadsAndFreesReturnToTheBaselines) {
  write_pcx("T.PCX", 32, 32);
  gen_tex_end();
  JX_MEM_INIT mem{0, 0};
  ASSERT_EQ(jx_mem_init(&mem), 1);
  gen_tex_init(300, 100);
  gen_tex_load("WARMUP", "t.pcx", nullptr, 0);  // the record array grows once
  gen_tex_free_zone(-1);
  const int names = os_gl_texture_count();
  const int32_t used = jx_mem_get_used(), blocks = gen_mem_live_count();
  for (int i = 0; i < 20; i++) {
    ASSERT_EQ(gen_tex_load("T", "t.pcx", nullptr, uint8_t(i % 3)), 0);
    EXPECT_EQ(gen_gl_get_texture_memory(), 32 * 32 * 4);
    gen_tex_free_zone(i % 3);
  }
  EXPECT_EQ(os_gl_texture_count(), names);
  EXPECT_EQ(gen_gl_get_texture_memory(), 0);
  EXPECT_EQ(jx_mem_get_used(), used);
  EXPECT_EQ(gen_mem_live_count(), blocks);
  gen_tex_end();
  EXPECT_EQ(jx_mem_deinit(), 1);
  EXPECT_EQ(error_count(), 0) << errors();
  gen_tex_init(300, 100);
}

// The fourth game's build: no records, uploads count 2 bytes a texel and
// nothing subtracts; no run-time textures, filter switch or lists.
TEST_F(Textures, FourthGameBuild) {
  jx_profile_set(JX_PROFILE_VK);
  // Its device asks for 16 colour and 16 depth bits and keeps the request.
  stop_display();
  start_display();
  EXPECT_EQ(gen_gl_get_colour_bits(), 16);
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(depth, 16);
  const int32_t n = from_bitmap("VK", 16, 16);
  EXPECT_EQ(gen_tex_parameters_count(), 0);
  EXPECT_EQ(gen_gl_get_texture_memory(), 16 * 16 * 2);
  gen_tex_free_zone(-1);
  EXPECT_EQ(gen_gl_get_texture_memory(), 16 * 16 * 2);
  EXPECT_GE(n, 0);
  EXPECT_EQ(gen_tex_rt_create(), -1);
  gen_gl_calls& calls = *gen_gl_call_counts();
  calls = gen_gl_calls{};
  gen_tex_set_filter(1, 1, 0);
  gen_gl_hint(GL_FOG_HINT, GL_NICEST);
  EXPECT_EQ(std::tuple(calls.filters, calls.hints), std::tuple(0, 0));
  gen_gl_list_create(0);
  EXPECT_EQ(gen_gl_add_triangle(0, 0), nullptr);
  EXPECT_EQ(error_count(), 0) << errors();
  jx_profile_set(JX_PROFILE_MAIN);
}

TEST(TexturesNotInited, CreationsReport) {
  gen_info_reset();
  gen_set_close_request([] {});
  EXPECT_EQ(gen_tex_create_var("X", 0), -1);
  EXPECT_NE(jx_test::read_file("error.txt").find("gen_tex_create_var: the textures system is not inited"),
            std::string::npos);
  gen_set_close_request(nullptr);
}

}  // namespace
