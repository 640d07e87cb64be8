// The render device on a headless OpenGL context: uploads, caches, restarts.
#include "engine3d/gen_gl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine3d/gen_tex.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"
#include "tests/jx_test_gl.h"

namespace {

// Exercises the render device on a live headless context and checks results from three sides:
// return values and call counters, state read back through glGet calls, and the text of reported
// errors. Each test starts with the display running; two of them stop it and start it again to see
// the device end and return. The size, depth, reduction and refusal overrides are process-wide, so
// TearDown puts them back before the base fixture ends the display.
class GlDevice : public JxGlTest {
 protected:
  void TearDown() override {
    gen_gl_test_set_max_texture_size(0);
    gen_gl_test_set_colour_bits(0);
    gen_gl_set_reduce_textures_if_less_than(-1);
    gen_gl_set_textures_reduce_factor(2);
    // A refusal left on would make the next test's display start without a context.
    os_gl_test_refuse(0);
    gen_tex_parameters_free();
    JxGlTest::TearDown();
  }
  static void set_memory(int32_t megabytes) {
    const gen_information info{1, megabytes, 0};
    gen_information_set(&info);
  }
  // Reads level 0 of whatever is bound to GL_TEXTURE_2D, so the caller binds the texture first.
  static GLint level(GLenum what) {
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
    return v;
  }
};

// A bitmap of the engine's own allocator with a distinct value in every byte.
gen_bitmap make_bitmap(int32_t w, int32_t h, int32_t depth, uint8_t alpha) {
  gen_bitmap b{};
  gen_bit_create(&b, w, h, depth);
  // 7 is odd, so the byte values repeat only after 256 bytes. The 32 bytes of a 4x2 bitmap at 32
  // bits run 3, 10, 17 up to 220, all different.
  for (int64_t i = 0; i < int64_t(w) * h * (depth / 8); i++) b.data[i] = uint8_t(i * 7 + 3);
  b.alpha = alpha;
  return b;
}

TEST_F(GlDevice, UploadRules) {
  const struct {
    int32_t w, h, depth;
    uint8_t alpha;
    // A row reduces when memory is less than threshold: 8 under 16 halves 256 to 128, while 16 is
    // not under 16 and keeps 256. The size limit comes before the factor: with a limit of 16 and
    // factor 2, 64x8 becomes 16x8 and then 8x4. The other order would give 16x4.
    int32_t colour_bits, max_size, threshold, factor, memory;
    int32_t want_w, want_h;
    GLint internal;
    int32_t bytes;
  } rows[] = {
      // No reduction whatever the memory while the threshold is -1.
      {256, 256, 32, 0, 32, 0, -1, 2, 8, 256, 256, GL_RGBA, 256 * 256 * 4},
      {256, 256, 32, 0, 32, 0, 16, 2, 8, 128, 128, GL_RGBA, 128 * 128 * 4},
      {256, 256, 32, 0, 32, 0, 16, 2, 16, 256, 256, GL_RGBA, 256 * 256 * 4},
      {64, 32, 32, 0, 32, 0, 16, 4, 8, 16, 8, GL_RGBA, 16 * 8 * 4},
      // Sizes clamp to 1.
      {4, 2, 32, 0, 32, 0, 16, 8, 8, 1, 1, GL_RGBA, 4},
      // The driver's maximum (injected small).
      {1024, 256, 32, 0, 32, 512, -1, 2, 8, 512, 256, GL_RGBA, 512 * 256 * 4},
      {64, 8, 32, 0, 32, 16, 16, 2, 8, 8, 4, GL_RGBA, 8 * 4 * 4},
      // A 16-bit screen keeps full alpha only for an alpha map; counted at 2 bytes.
      {32, 32, 32, 1, 16, 0, -1, 2, 8, 32, 32, GL_RGB5_A1, 32 * 32 * 2},
      {32, 32, 32, 2, 16, 0, -1, 2, 8, 32, 32, GL_RGBA, 32 * 32 * 2},
      {32, 32, 32, 0, 32, 0, -1, 2, 8, 32, 32, GL_RGBA, 32 * 32 * 4},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.w << "x" << r.h << " alpha " << int(r.alpha) << " bits " << r.colour_bits
                                    << " max " << r.max_size << " threshold " << r.threshold);
    gen_gl_test_set_colour_bits(r.colour_bits);
    gen_gl_test_set_max_texture_size(r.max_size);
    gen_gl_set_reduce_textures_if_less_than(r.threshold);
    gen_gl_set_textures_reduce_factor(r.factor);
    // The upload compares this figure with the threshold, so it has to be in place before the
    // call.
    set_memory(r.memory);
    gen_bitmap b = make_bitmap(r.w, r.h, r.depth, r.alpha);
    const int32_t name = gen_gl_gen_texture();
    // Name 0 is OpenGL's default texture, so only a positive name can be uploaded to and queried.
    ASSERT_GT(name, 0);
    EXPECT_EQ(gen_gl_upload_bitmap(name, &b), r.bytes);
    EXPECT_EQ(std::tuple(b.width, b.height), std::tuple(r.want_w, r.want_h));  // shrunk in place
    // The level and parameter queries below answer for the bound texture. Binding through OpenGL
    // itself keeps the check independent of the device's bind cache.
    glBindTexture(GL_TEXTURE_2D, GLuint(name));
    EXPECT_EQ(std::tuple(level(GL_TEXTURE_WIDTH), level(GL_TEXTURE_HEIGHT)), std::tuple(r.want_w, r.want_h));
    EXPECT_EQ(level(GL_TEXTURE_INTERNAL_FORMAT), r.internal);
    GLint mag = 0, min = 0, wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(std::tuple(mag, min, wrap), std::tuple(GL_NEAREST, GL_NEAREST, GL_REPEAT));
    gen_gl_delete_texture(name);
    gen_bit_free(&b);
  }
  EXPECT_EQ(error_count(), 0) << errors();
  // The texels arrive as given (RGBA, first row first).
  gen_gl_test_set_colour_bits(0);
  gen_gl_test_set_max_texture_size(0);
  // The last row left 8 MB of texture memory set. With the threshold at -1 that no longer matters,
  // and the 4x2 bitmap is uploaded at full size for the comparison.
  gen_gl_set_reduce_textures_if_less_than(-1);
  gen_bitmap b = make_bitmap(4, 2, 32, 0);
  const int32_t name = gen_gl_gen_texture();
  gen_gl_upload_bitmap(name, &b);
  std::vector<uint8_t> back(4 * 2 * 4);
  // No bind comes first: the read relies on the upload leaving this texture bound.
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back.data());
  EXPECT_EQ(0, memcmp(back.data(), b.data, back.size()));
  gen_gl_delete_texture(name);
  gen_bit_free(&b);
  // A factor below 1 is refused.
  gen_gl_set_textures_reduce_factor(0);
  // The 2 is the factor of the table's last row, which the refused 0 must leave in place.
  EXPECT_EQ(gen_gl_get_textures_reduce_factor(), 2);
  EXPECT_TRUE(has_error("gen_gl_set_textures_reduce_factor: wrong factor -> 0"));
}

TEST_F(GlDevice, ColourBitsAreTheGrantedRedGreenBlueAndAlpha) {
  GLint r, g, b, a;
  glGetIntegerv(GL_RED_BITS, &r);
  glGetIntegerv(GL_GREEN_BITS, &g);
  glGetIntegerv(GL_BLUE_BITS, &b);
  glGetIntegerv(GL_ALPHA_BITS, &a);
  EXPECT_EQ(gen_gl_get_colour_bits(), r + g + b + a);
  EXPECT_EQ(gen_gl_get_colour_bits(), 32);  // llvmpipe grants 8 bits of each
  EXPECT_GE(mode_copy_.width, 1);
}

TEST_F(GlDevice, BindCacheAndHintsCallOnlyForChanges) {
  // A reference to the device's own counters: assigning to it clears them, and later reads see the
  // current counts.
  gen_gl_calls& n = *gen_gl_call_counts();
  const int32_t a = gen_gl_gen_texture(), b = gen_gl_gen_texture();
  n = gen_gl_calls{};
  gen_gl_bind_texture(GL_TEXTURE_2D, a);
  gen_gl_bind_texture(GL_TEXTURE_2D, a);
  EXPECT_EQ(n.binds, 1);
  gen_gl_bind_texture(GL_TEXTURE_1D, a);  // another target
  EXPECT_EQ(n.binds, 2);
  // A direct bind is noted: the cache binds a again and then skips b.
  gen_gl_bind_texture(GL_TEXTURE_2D, a);
  gen_gl_bind_texture_direct(b);
  gen_gl_bind_texture(GL_TEXTURE_2D, b);
  // The count went from 2 to 3 when a returned to the 2D target and to 4 with the direct bind; the
  // last call found b already bound.
  EXPECT_EQ(n.binds, 4);
  gen_gl_bind_texture(GL_TEXTURE_2D, a);
  EXPECT_EQ(n.binds, 5);
  // A deleted name comes back for the next texture and is bound again.
  gen_gl_delete_texture(a);
  const int32_t c = gen_gl_gen_texture();
  EXPECT_EQ(c, a);
  gen_gl_bind_texture(GL_TEXTURE_2D, b);
  // b is deleted while it is the bound texture, so the cache must not go on taking that name as
  // bound once it is handed out again.
  gen_gl_delete_texture(b);
  EXPECT_EQ(gen_gl_gen_texture(), b);
  gen_gl_bind_texture(GL_TEXTURE_2D, c);
  gen_gl_bind_texture(GL_TEXTURE_2D, b);
  GLint bound = 0;
  // The counter cannot show which texture OpenGL ended up with, so the binding is read from OpenGL
  // itself.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, b);

  // One cache per hint target, and a real glHint call.
  gen_gl_hint(GL_FOG_HINT, GL_NICEST);
  gen_gl_hint(GL_FOG_HINT, GL_NICEST);
  EXPECT_EQ(n.hints, 1);
  gen_gl_hint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  gen_gl_hint(GL_FOG_HINT, GL_FASTEST);
  // The perspective hint is new for its target and the fog hint changes value, so both calls
  // count: 1 becomes 3.
  EXPECT_EQ(n.hints, 3);
  GLint fog = 0, perspective = 0;
  glGetIntegerv(GL_FOG_HINT, &fog);
  glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &perspective);
  EXPECT_EQ(std::tuple(fog, perspective), std::tuple(GL_FASTEST, GL_NICEST));
  // Checked before the next call, which reports an error on purpose.
  EXPECT_EQ(error_count(), 0);
  gen_gl_hint(GL_LINE_SMOOTH_HINT, GL_NICEST);
  // OpenGL knows the line smoothing hint, but gen_gl_hint refuses it before any glHint call, so
  // the count stays at 3.
  EXPECT_EQ(n.hints, 3);
  EXPECT_TRUE(has_error("gen_gl_hint: wrong hint type -> " + std::to_string(GL_LINE_SMOOTH_HINT)));
  gen_gl_delete_texture(b);
  gen_gl_delete_texture(c);
}

// The display's shutdown ends the device; the next start makes it again
// with its caches and texture names from the beginning.
TEST_F(GlDevice, ADisplayRestartStartsTheDeviceAfresh) {
  const int32_t first = gen_gl_gen_texture();
  gen_gl_gen_texture();
  // The same hint is asked for again after the restart; a cache that survived would skip it and
  // leave the count at 0.
  gen_gl_hint(GL_FOG_HINT, GL_NICEST);
  gen_gl_bind_texture(GL_TEXTURE_2D, first);
  stop_display();
  EXPECT_EQ(gen_gl_is_inited(), 0);
  start_display();
  EXPECT_EQ(gen_gl_is_inited(), 1);
  EXPECT_EQ(gen_gl_gen_texture(), first);  // the allocator starts again from 1
  gen_gl_calls& n = *gen_gl_call_counts();
  n = gen_gl_calls{};
  gen_gl_hint(GL_FOG_HINT, GL_NICEST);
  gen_gl_bind_texture(GL_TEXTURE_2D, first + 1);
  EXPECT_EQ(std::tuple(n.hints, n.binds), std::tuple(1, 1));
}

TEST_F(GlDevice, NoContextShowsTheBoxAndQuitsWithAnError) {
  // The fixture's display already has its context, so it must end before the refusal can affect a
  // new start.
  stop_display();
  os_gl_test_refuse(1);
  // Empties the log so that entry 0 below is the box of this start.
  os_msgbox_sink_clear();
  start_display(false);
  EXPECT_EQ(gen_gl_is_inited(), 0);
  ASSERT_FALSE(os_msgbox_sink_log().empty());
  EXPECT_EQ(os_msgbox_sink_log()[0].text, "ChoosePixelFormat failed");
  EXPECT_EQ(os_msgbox_sink_log()[0].caption, "Error");
  OS_MSG msg{};
  bool quit = false;
  // Drains the whole queue, since other messages may come before WM_QUIT. Its wparam carries the
  // exit code, and 1 tells of a failure.
  while (os_peek_message(&msg, nullptr, PM_REMOVE))
    if (msg.message == WM_QUIT) {
      quit = true;
      EXPECT_EQ(msg.wparam, 1u);
    }
  EXPECT_TRUE(quit);
  EXPECT_EQ(gen_tex_create(), 0);
  EXPECT_TRUE(has_error("gen_tex_create: open gl is not inited"));
}

TEST_F(GlDevice, FrustumPlanesEncloseTheView) {
  // A camera at (10, 20, 30) looking down -z with a 90-degree view.
  double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const double n = 1.0, f = 100.0;
  // Column-major, as OpenGL takes it. The ones in the first two diagonal places give 90 degrees
  // both ways: at distance 10 the view reaches 10 to each side.
  double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
  const int32_t viewport[4] = {0, 0, kWidth, kHeight};
  float planes[6][4];
  // The modelview is the identity, so the camera's position reaches the planes only through the
  // last three arguments.
  gen_gl_create_frustum(planes, 1.0f, 100.0f, modelview, projection, viewport, 10, 20, 30);
  EXPECT_EQ(error_count(), 0);
  auto side = [&](const float* p, int i) { return planes[i][0] * p[0] + planes[i][1] * p[1] + planes[i][2] * p[2] + planes[i][3]; };
  const float inside[3] = {10, 20, 30 - 10};
  // A point on a plane has no side, and the sign comparisons below would mean nothing.
  for (int i = 0; i < 6; i++) EXPECT_NE(side(inside, i), 0.0f) << i;
  // Each point beyond one side lies on the other side of that plane only.
  const struct {
    float p[3];
    // The points lie past the far, left, bottom, right and top planes, numbers 0 to 4. Plane 5 has
    // no point of its own and must keep all five on the inner side.
    int plane;
  } outside[] = {{{10, 20, 30 - 200}, 0}, {{10 - 30, 20, 30 - 10}, 1}, {{10, 20 - 30, 30 - 10}, 2},
                 {{10 + 30, 20, 30 - 10}, 3}, {{10, 20 + 30, 30 - 10}, 4}};
  for (const auto& o : outside) {
    for (int i = 0; i < 6; i++) {
      // Comparing with the inside point's sign makes the test independent of which way the normals
      // face.
      const bool same = (side(o.p, i) > 0) == (side(inside, i) > 0);
      EXPECT_EQ(same, i != o.plane) << "point beyond plane " << o.plane << ", plane " << i;
    }
  }
}

TEST_F(GlDevice, ScreenRecordDepthReadAndInformationLog) {
  gen_gl_set_screen_size(640, 481);
  const gen_gl_screen* s = gen_gl_get_screen();
  EXPECT_EQ(std::tuple(s->width, s->height), std::tuple(640, 481));
  EXPECT_FLOAT_EQ(s->scale_x, 640 * 0.46875f * 0.003125f);
  EXPECT_FLOAT_EQ(s->scale_y, 481 * 0.46875f * 0.005f);
  // The odd height shows that halves are whole numbers: 481 / 2 gives 240, not 240.5.
  EXPECT_EQ(std::tuple(s->half_width, s->half_height), std::tuple(320.0f, 240.0f));
  glClearDepth(0.25);
  glClear(GL_DEPTH_BUFFER_BIT);
  EXPECT_NEAR(gen_gl_read_depth(3, 4), 0.25f, 1e-6f);
  gen_gl_log_info();
  const std::string h = jx_test::read_file("history.txt");
  EXPECT_EQ(h.rfind("gl info:\nvendor: ", 0), 0u) << h.substr(0, 80);
  // The extension list is longer than the history's line buffer: it is whole.
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Looks for the list together with the headings on both sides, so a cut or anything inserted
  // between them fails.
  EXPECT_NE(h.find(std::string("\nextensions: ") + extensions + "\nglu info:\nversion: "), std::string::npos);
}

}  // namespace
