/*
 * Checks the OpenGL layer on a real context: renderer names, the state the menu overlay must
 * restore, the pixel format fallback, context lifetime and the texture allocator. Tests that need
 * a context ask for one on a small popup window and return early when none can be had. The
 * GlWindow fixture owns the window and context of the later tests. The refusal hook outlives a
 * single test, so the fixture switches it off after each one.
 */
#include "os/os_gl.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include "os/os_menu.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "os/os_window_local.h"
#include "tests/jx_test_util.h"

namespace {

TEST(Gl, SoftwareRenderersAreKnownByName) {
  const struct {
    const char* renderer;
    int software;
  } rows[] = {{"GDI Generic", 1}, {"llvmpipe (LLVM 15.0.6, 256 bits)", 1}, {"softpipe", 1},
              {"Mesa DRI Intel swrast", 1}, {"NVIDIA GeForce 256/AGP", 0}, {"", 0}};
  for (const auto& r : rows) EXPECT_EQ(os_gl_renderer_is_software(r.renderer), r.software) << r.renderer;
}

const OS_MENU_DEF kRows[] = {{0, OS_MF_POPUP, 0, "Game"}, {1, 0, 1, "Quit"}, {-1, 0, 0, nullptr}};

TEST(Gl, ContextReportsItsBitsAndTheOverlayLeavesStateAsFound) {
  OS_WINDOW_CLASS c{0, os_def_window_proc, nullptr, nullptr, "gl-test"};
  ASSERT_TRUE(os_register_class(&c));
  OS_WINDOW* win = os_create_window("gl-test", "t", WS_POPUP, 0, 0, 64, 48, nullptr);
  ASSERT_NE(win, nullptr);
  // The menu first, as the games attach theirs: the drawable is made with the bar's rows.
  OS_MENU* menu = os_menu_load(kRows);
  os_menu_attach(win, menu);
  OS_GL_GRANTED granted{};
  OS_GL_CONTEXT* ctx = os_gl_create(win, 16, 16, 0, &granted);
  if (!jx_test::need(ctx != nullptr, "an OpenGL context")) {
    os_menu_attach(win, nullptr);
    os_menu_destroy(menu);
    return;
  }
  // 5-6-5 adds up to 16; 15 also admits a driver that grants 5-5-5.
  EXPECT_GE(granted.color_bits, 15);
  EXPECT_EQ(os_gl_current(), ctx);
  EXPECT_NE(os_gl_proc_address("glVertexPointerEXT"), nullptr);
  EXPECT_NE(std::string(os_gl_renderer()), "");

  GLuint tex;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  // These factors, the depth function and the viewport differ from OpenGL's defaults, so an
  // overlay that reset the state instead of restoring it would be caught below.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glViewport(8, 4, 32, 24);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 2, 0, 2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  // Called directly rather than through os_gl_swap, because the back buffer is undefined after a
  // swap and the pixel read below needs it.
  os_menu_draw_gl(win);

  GLint bound, src, dst, depth_func, mode, vp[4];
  GLboolean mask;
  GLfloat proj[16], model[16];
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glGetIntegerv(GL_BLEND_SRC, &src);
  glGetIntegerv(GL_BLEND_DST, &dst);
  glGetIntegerv(GL_DEPTH_FUNC, &depth_func);
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_VIEWPORT, vp);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  glGetFloatv(GL_PROJECTION_MATRIX, proj);
  glGetFloatv(GL_MODELVIEW_MATRIX, model);
  EXPECT_EQ(GLuint(bound), tex);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D) && glIsEnabled(GL_BLEND) && glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(std::tuple(src, dst, depth_func, mode), std::tuple(GL_SRC_ALPHA, GL_ONE, GL_LEQUAL, GL_MODELVIEW));
  EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{8, 4, 32, 24}));
  EXPECT_EQ(mask, GL_TRUE);
  EXPECT_FLOAT_EQ(proj[0], 1.0f);
  // Matrices are stored by columns, so elements 12 to 14 hold the translation: x 1 and z 3 from
  // glTranslatef(1, 2, 3).
  EXPECT_FLOAT_EQ(model[12], 1.0f);
  EXPECT_FLOAT_EQ(model[14], 3.0f);
  // OpenGL holds an error until it is asked for, so this covers the setup calls as well as the
  // overlay.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  // The bar is in the frame: the top-left pixel (GL rows count from the bottom).
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(os_window_sdl_handle(win), &dw, &dh);
  GLubyte px[4];
  // The top row is dh - 1, so this reads one pixel in from the top and left edges. The frame was
  // cleared to blue, so the grey expected here cannot come from the clear.
  glReadPixels(1, dh - 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_EQ(std::tuple(px[0], px[1], px[2]), std::tuple(0xF0, 0xF0, 0xF0));
  os_gl_swap(win);

  // The menu is detached before it is destroyed, and the texture is deleted while its context is
  // still current.
  os_menu_attach(win, nullptr);
  os_menu_destroy(menu);
  glDeleteTextures(1, &tex);
  os_gl_destroy(ctx);
  os_destroy_window(win);
}

class GlWindow : public testing::Test {
 protected:
  void SetUp() override {
    OS_WINDOW_CLASS c{0, os_def_window_proc, nullptr, nullptr, "gl-names"};
    ASSERT_TRUE(os_register_class(&c));
    win_ = os_create_window("gl-names", "t", WS_POPUP, 10, 20, 64, 48, nullptr);
    ASSERT_NE(win_, nullptr);
  }
  void TearDown() override {
    os_gl_test_refuse(0);
    // The context goes before the window it was made on. A test that destroys it early must set
    // ctx_ to null, or it would be freed twice.
    if (ctx_) os_gl_destroy(ctx_);
    os_destroy_window(win_);
  }
  OS_WINDOW* win_ = nullptr;
  OS_GL_CONTEXT* ctx_ = nullptr;
};

// 32 depth bits are more than Mesa grants: the request falls to 24 bits and
// keeps the alpha and stencil asked for; the window keeps its place and size.
TEST_F(GlWindow, PixelFormatFallsBackAndTheWindowStays) {
  OS_GL_GRANTED g{};
  ctx_ = os_gl_create(win_, 32, 32, 1, &g);
  if (!jx_test::need(ctx_ != nullptr, "an OpenGL context")) return;
  EXPECT_EQ(std::tuple(g.red, g.green, g.blue, g.alpha), std::tuple(8, 8, 8, 8));
  EXPECT_EQ(g.color_bits, 24);
  EXPECT_GE(g.depth, 16);
  EXPECT_LE(g.depth, 24);
  EXPECT_GE(g.stencil, 1);
  OS_RECT r;
  os_get_window_rect(win_, &r);
  // Left 10 plus width 64 is 74, and top 20 plus height 48 is 68: remaking the window for each
  // format must not move or resize it.
  EXPECT_EQ(std::tuple(r.left, r.top, r.right, r.bottom), std::tuple(10, 20, 74, 68));
  GLint depth = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth);
  EXPECT_EQ(depth, g.depth);
  // A system without OpenGL grants nothing.
  os_gl_destroy(ctx_);
  ctx_ = nullptr;
  os_gl_test_refuse(1);
  EXPECT_EQ(os_gl_create(win_, 32, 32, 1, &g), nullptr);
  EXPECT_EQ(os_gl_current(), nullptr);
}

// Another window going (the splash after the main window's context was
// made) leaves the context current: drawing goes on without a new call.
TEST_F(GlWindow, AnotherWindowGoingKeepsTheContextCurrent) {
  OS_WINDOW* other = os_create_window("gl-names", "splash", WS_POPUP, 0, 0, 32, 24, nullptr);
  ASSERT_NE(other, nullptr);
  ctx_ = os_gl_create(win_, 32, 16, 0, nullptr);
  if (!jx_test::need(ctx_ != nullptr, "an OpenGL context")) return;
  // glGetString returns null without a current context, which makes it a probe for one.
  ASSERT_NE(glGetString(GL_VERSION), nullptr);
  os_destroy_window(other);
  EXPECT_NE(glGetString(GL_VERSION), nullptr);
  // Filled with -1, so the 0 expected below shows that the query reached a context.
  GLint viewport[4] = {-1, -1, -1, -1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 0);
}

// Names are dense: the lowest free one from 1, each bound at once, freed
// names given out again, and a new context starts from 1.
TEST_F(GlWindow, TextureNamesAreTheLowestFree) {
  EXPECT_EQ(os_gl_texture_new(), 0u);  // no context
  ctx_ = os_gl_create(win_, 32, 16, 0, nullptr);
  if (!jx_test::need(ctx_ != nullptr, "an OpenGL context")) return;
  for (uint32_t want = 1; want <= 5; ++want) {
    EXPECT_EQ(os_gl_texture_new(), want);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), want);
    EXPECT_TRUE(glIsTexture(want));
  }
  // Once 4 and 2 are freed, 1, 3 and 5 stay held; the next names are 2 and 4, then 6 past the end.
  EXPECT_EQ(os_gl_texture_delete(4), 1);
  EXPECT_EQ(os_gl_texture_delete(2), 1);
  EXPECT_EQ(os_gl_texture_delete(2), 0);  // not held any more
  EXPECT_EQ(os_gl_texture_delete(99), 0);
  EXPECT_FALSE(glIsTexture(2));
  EXPECT_EQ(os_gl_texture_count(), 3);
  EXPECT_EQ(os_gl_texture_new(), 2u);
  EXPECT_EQ(os_gl_texture_new(), 4u);
  EXPECT_EQ(os_gl_texture_new(), 6u);
  // glGenTextures elsewhere never meets these names.
  GLuint other = 0;
  glGenTextures(1, &other);
  EXPECT_GT(other, 6u);
  glDeleteTextures(1, &other);
  os_gl_destroy(ctx_);
  ctx_ = os_gl_create(win_, 32, 16, 0, nullptr);
  ASSERT_NE(ctx_, nullptr);
  EXPECT_EQ(os_gl_texture_count(), 0);
  EXPECT_EQ(os_gl_texture_new(), 1u);
}

}  // namespace
