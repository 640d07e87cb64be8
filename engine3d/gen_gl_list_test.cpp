// Polygon lists and the screen-drawing operations, read back from the frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_tex.h"
#include "tests/jx_test_gl.h"

namespace {

class GlLists : public JxGlTest {
 protected:
  void SetUp() override {
    JxGlTest::SetUp();
    gen_tex_init(300, 100);
    clear(0x000000);
  }
  void TearDown() override {
    gen_gl_lists_free();
    gen_tex_end();
    JxGlTest::TearDown();
  }
  // A triangle covering the left (or right) half of the window's lower half.
  static void add(int32_t list, uint8_t tag, float red, float green, float left) {
    ASSERT_NE(gen_gl_add_triangle(list, tag), nullptr);
    const float corners[3][2] = {{left, -1.0f}, {left + 1.0f, -1.0f}, {left, 0.0f}};
    for (const auto& c : corners) {
      gen_glColor4f(red, green, 0.0f, 1.0f);
      gen_glTexCoord2f(0.0f, 0.0f);
      gen_glVertex3f(c[0], c[1], 0.0f);
    }
  }
};

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlack = 0xFF000000;

TEST_F(GlLists, ProcessingFiltersByTag) {
  glDisable(GL_TEXTURE_2D);
  gen_gl_list_create(3);
  add(3, 1, 1, 0, -1.0f);
  add(3, 2, 0, 1, 0.0f);
  EXPECT_EQ(gen_gl_list_num_polygons(3), 2);
  gen_gl_list_process(3, 2);
  EXPECT_EQ(pixel(20, 230), kBlack);
  EXPECT_EQ(pixel(180, 230), kGreen);
  clear(0);
  gen_gl_lists_process_all();  // tag 0: every polygon
  EXPECT_EQ(pixel(20, 230), kRed);
  EXPECT_EQ(pixel(180, 230), kGreen);
  // Created again, the list draws nothing until new triangles come, and
  // keeps its room.
  gen_gl_list_create(3);
  clear(0);
  gen_gl_lists_process_all();
  EXPECT_EQ(pixel(20, 230), kBlack);
  EXPECT_EQ(gen_gl_list_num_polygons(3), 0);
  EXPECT_EQ(gen_gl_list_capacity(3), 10);
  EXPECT_EQ(error_count(), 0) << errors();
}

TEST_F(GlLists, ArraysGrowByTenAndOnlyWhenFull) {
  gen_gl_list_create(0);
  EXPECT_EQ(gen_gl_list_capacity(0), 0);
  const int32_t want[] = {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20};
  for (int i = 0; i < 12; i++) {
    gen_gl_add_triangle(0, 0);
    EXPECT_EQ(gen_gl_list_capacity(0), want[i]) << "after polygon " << i + 1;
  }
  gen_gl_list_create(1);  // a later list leaves the first as it was
  EXPECT_EQ(std::tuple(gen_gl_list_num_polygons(0), gen_gl_list_capacity(0)), std::tuple(12, 20));
}

TEST_F(GlLists, CallsWithNoPlaceToWriteAreReportedOrDropped) {
  gen_gl_list_create(-1);
  EXPECT_TRUE(has_error("gen_gl_list_create: imposible list number -1"));
  gen_gl_list_create(0);
  gen_gl_polygon* p = gen_gl_add_triangle(0, 7);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 4; i++) gen_glVertex3f(float(i), 0, 0);
  EXPECT_EQ(p->count, 3);  // the fourth vertex is dropped
  EXPECT_EQ(p->vertices[2].x, 2.0f);
  EXPECT_EQ(error_count(), 1);
  // An out-of-range list never becomes current.
  EXPECT_EQ(gen_gl_add_triangle(1, 0), nullptr);
  EXPECT_TRUE(has_error("gen_gl_add_triangle: list out of range 1"));
  gen_glColor4f(1, 1, 1, 1);
  EXPECT_TRUE(has_error("gen_glColor4f: no active list"));
  gen_glTexCoord2f(0, 0);
  EXPECT_TRUE(has_error("gen_glTexCoord2f: no active list"));
  gen_glVertex3f(0, 0, 0);
  EXPECT_TRUE(has_error("gen_glVertex3f: no active list"));
  EXPECT_EQ(p->count, 3);
  EXPECT_EQ(gen_gl_list_num_polygons(5), 0);
  EXPECT_TRUE(has_error("gen_gl_list_num_polygons: out of range 5"));
  gen_gl_list_process(5, 0);
  EXPECT_TRUE(has_error("gen_gl_list_process: list out of range 5"));
  // An unfinished triangle is not drawn and does not shift the next one.
  clear(0);
  gen_gl_list_create(2);
  gen_gl_add_triangle(2, 0);
  gen_glVertex3f(-1, 1, 0);
  add(2, 0, 1, 0, -1.0f);
  gen_gl_list_process(2, 0);
  EXPECT_EQ(pixel(20, 230), kRed);
  EXPECT_EQ(pixel(20, 10), kBlack);
}

TEST_F(GlLists, BitmapsAreDrawnIntoTheirRectangle) {
  gen_bitmap b{};
  gen_bit_create(&b, 10, 5, 32);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 10; x++) {
      uint8_t* p = b.data + (y * 10 + x) * 4;
      p[0] = uint8_t(20 * x + 10);
      p[1] = uint8_t(40 * y + 10);
      p[2] = 0x80;
      p[3] = 255;
    }
  b.data[3] = 0;  // the alpha test leaves this pixel out
  const gen_gl_bitmap_rect r{10, 29, 0, 9};
  gen_gl_draw_bitmap(&b, &r);
  EXPECT_EQ(error_count(), 0) << errors();
  // Twice as wide and twice as tall, its first row at the window's top.
  auto want = [&](int x, int y) {
    const uint8_t* p = b.data + (y * 10 + x) * 4;
    return 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  };
  EXPECT_EQ(pixel(10, 0), kBlack);
  EXPECT_EQ(pixel(12, 0), want(1, 0));
  EXPECT_EQ(pixel(13, 1), want(1, 0));
  EXPECT_EQ(pixel(29, 9), want(9, 4));
  EXPECT_EQ(pixel(20, 4), want(5, 2));
  EXPECT_EQ(pixel(30, 0), kBlack);
  EXPECT_EQ(pixel(10, 10), kBlack);
  const gen_gl_bitmap_rect empty{10, 9, 0, 9};
  gen_gl_draw_bitmap(&b, &empty);
  EXPECT_TRUE(has_error("gen_gl_draw_bitmap: wrong rectangle coordinates, xsize=0 ysize=10"));
  gen_bitmap grey{};
  gen_bit_create(&grey, 4, 4, 8);
  gen_gl_draw_bitmap(&grey, &r);
  EXPECT_TRUE(has_error("gen_gl_draw_bitmap: only 32 bits format supported"));
  gen_bit_free(&grey);
  gen_bit_free(&b);
}

TEST_F(GlLists, TexturesAreDrawnByNameAndByEntry) {
  gen_bitmap b{};
  gen_bit_create(&b, 2, 2, 32);
  const uint32_t colours[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x00FFFFFF};  // RGBA bytes, little-endian
  memcpy(b.data, colours, sizeof colours);
  b.alpha = 1;
  const int32_t n = gen_tex_create_from_bitmap("QUAD", &b, 0);
  gen_bit_free(&b);
  // The whole window, texture (0, 0) at (-1, -1).
  const gen_gl_texture_rect r{-1, 1, -1, 1};
  char name[] = "quad";
  gen_gl_draw_texture(name, &r);
  EXPECT_STREQ(name, "quad");  // sought upper-cased, on a copy
  EXPECT_EQ(error_count(), 0) << errors();
  EXPECT_EQ(pixel(80, 180), 0xFFFF0000u);  // texel (0, 0) at the bottom left
  EXPECT_EQ(pixel(240, 180), 0xFF00FF00u);
  EXPECT_EQ(pixel(80, 60), 0xFF0000FFu);
  EXPECT_EQ(pixel(240, 60) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  gen_gl_draw_texture("NOPE", &r);
  EXPECT_TRUE(has_error("gen_gl_draw_texture: cant find texture NOPE"));
  gen_tex_create_mix("MIXED", 0);
  gen_gl_draw_texture("mixed", &r);
  EXPECT_TRUE(has_error("gen_gl_draw_texture: you cant use a texture mix (yet)-> MIXED"));

  // By entry: the alpha test leaves the transparent texel out; the hint goes
  // back to GL_NICEST and the bind cache knows the direct bind.
  clear(0x000080);
  gen_texture e{};
  gen_tex_get_info(__FILE__, __LINE__, n, &e);
  const float points[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  gen_gl_calls& calls = *gen_gl_call_counts();
  calls = gen_gl_calls{};
  gen_tex_draw(&e, points);
  EXPECT_EQ(pixel(240, 60), 0xFF000080u);
  EXPECT_EQ(pixel(80, 60), 0xFF0000FFu);
  GLint hint = 0;
  glGetIntegerv(GL_FOG_HINT, &hint);
  EXPECT_EQ(hint, GL_NICEST);
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  gen_gl_bind_texture(GL_TEXTURE_2D, e.gl_name);
  EXPECT_EQ(calls.binds, 1);
  e.in_use = 0;
  gen_tex_draw(&e, points);
  EXPECT_TRUE(has_error("gen_tex_draw: texture is not in use!"));
}

}  // namespace
