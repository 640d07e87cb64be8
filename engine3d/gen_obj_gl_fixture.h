// Test fixture of the object drawers: the headless OpenGL fixture with the
// texture, object, MDL and mesh tables up, a 96 x 72 viewport at the window's
// lower left seen through a perspective from the origin down -z, and the
// renderer's frame record filled from it as lnd_render fills it.
#pragma once
#include <GL/gl.h>

#include <string>
#include <vector>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_m3d.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_test_util.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_frame.h"
#include "tests/jx_golden.h"
#include "tests/jx_test_gl.h"

class ObjectsGl : public JxGlTest {
 protected:
  static constexpr int kViewW = 96, kViewH = 72;

  void SetUp() override {
    JxGlTest::SetUp();
    gen_tex_init(300, 100);
    gen_obj_init(300, 50);
    gen_mdl_init(50);
    gen_m3d_var_init(20);
    lnd_frame_reset();
    gen_mdl_set_main_light(0.0f, 0.0f);
    look();
  }
  void TearDown() override {
    gen_m3d_var_end();
    gen_mdl_end();
    gen_obj_end();
    gen_tex_end();
    lnd_frame_reset();
    gen_mdl_set_main_light(0.0f, 0.0f);
    JxGlTest::TearDown();
  }

  // Viewport, projection and camera, the frame record and the clipping
  // planes; clears colour and depth to `background`.
  void look(uint32_t background = 0x203040) {
    glViewport(0, 0, kViewW, kViewH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-0.5, 0.5, -0.375, 0.375, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    double modelview[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    lnd_frame* f = lnd_frame_get();
    gen_matrix_from_gl(f->view.rotation, modelview);
    gen_matrix_from_gl(f->view.projection, projection);
    f->view.half_width = kViewW * 0.5f;
    f->view.half_height = kViewH * 0.5f;
    const int32_t viewport[4] = {0, 0, kViewW, kViewH};
    gen_gl_create_frustum(f->planes, 1.0f, 100.0f, modelview, projection, viewport, 0.0f, 0.0f, 0.0f);
    f->polygons = 0;
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(float((background >> 16) & 255) / 255.0f, float((background >> 8) & 255) / 255.0f,
                 float(background & 255) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  static void define_type(int32_t type, int8_t category, int32_t var) { gen_obj_test::define(type, category, var); }
  static gen_obj_type get_type(int32_t type) { return gen_obj_test::type(type); }
  static void set_type(int32_t type, const gen_obj_type& t) { gen_obj_test::set_type(type, t); }
  static gen_obj_object object(int32_t type, double x, double y, double z) { return gen_obj_test::at(type, x, y, z); }
  // A texture of one colour (0xRRGGBB) or of a colour per pixel.
  static int32_t texture(const char* name, int w, int h, uint32_t (*colour)(int x, int y)) {
    gen_bitmap b{};
    gen_bit_create(&b, w, h, 32);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const uint32_t c = colour(x, y);
        uint8_t* p = &b.data[4 * (y * w + x)];
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
        p[3] = 255;
      }
    const int32_t n = gen_tex_create_from_bitmap(name, &b, 0);
    gen_bit_free(&b);
    return n;
  }
  static int32_t polygons() { return lnd_frame_get()->polygons; }
  // Pixels of the viewport that differ from the background.
  static int drawn(uint32_t background = 0xFF203040) {
    int n = 0;
    for (uint32_t p : read_frame()) n += (p | 0xFF000000u) != background;
    return n;
  }
  static testing::AssertionResult golden(const std::string& name) {
    int w = 0, h = 0;
    const std::vector<uint32_t> frame = read_frame(&w, &h);
    return jx_golden::match_rgb("engine3d/" + name, frame, w, h, 2);
  }
};
