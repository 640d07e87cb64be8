// The platform's bitmaps under OpenGL: the copies drawn through the engine's
// textures, the FLI/FLC frame copy, and F9's snapshot of the frame shown.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_tex.h"
#include "os/os_gl.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/flic/jx_flic.h"
#include "platform/pal/jx_pal.h"
#include "tests/jx_golden.h"
#include "tests/jx_test_gl.h"
#include "tools/mkdata/mk_flic.h"

namespace {

constexpr uint32_t kBackground = 0xFF102030;

class GlBitmaps : public JxGlTest {
 protected:
  void SetUp() override {
    JxGlTest::SetUp();
    ASSERT_EQ(jx_bit_copy_through_gl(), 1);
    clear(kBackground & 0xFFFFFF);
    made_.reserve(16);  // references to the bitmaps stay valid
  }
  void TearDown() override {
    jx_bit_set_translucency(0);
    for (PCX_BITMAP& b : made_) jx_bit_free(&b);
    gen_tex_parameters_free();
    JxGlTest::TearDown();
  }
  // An 8-bit w x h picture: index 0 (transparent) in its top-left quarter,
  // elsewhere index 1 + (x + y) % 8 of a palette of distinct colours.
  PCX_BITMAP& picture(int16_t w, int16_t h) {
    made_.push_back(PCX_BITMAP{});
    PCX_BITMAP& b = made_.back();
    const JX_RECT r{0, 0, w, h};
    EXPECT_EQ(jx_bit_alloc(&b, &r, 8), 1);
    b.palette = jx_pal_alloc(nullptr);
    for (int i = 1; i < 9; i++) {
      b.palette->colors[i][0] = uint8_t(30 * i);
      b.palette->colors[i][1] = uint8_t(250 - 20 * i);
      b.palette->colors[i][2] = uint8_t(i & 1 ? 200 : 40);
    }
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) b.pixels[y * w + x] = (x < w / 2 && y < h / 2) ? 0 : uint8_t(1 + (x + y) % 8);
    return b;
  }
  // Its colour at (x, y) as drawn (0 for the transparent quarter).
  static uint32_t colour(const PCX_BITMAP& b, uint8_t index) {
    const JX_PALETTE* p = b.palette;
    return 0xFF000000u | uint32_t(p->colors[index][0]) << 16 | uint32_t(p->colors[index][1]) << 8 | p->colors[index][2];
  }
  // A w x h 32-bit picture of one opaque colour.
  PCX_BITMAP& plain(int16_t w, int16_t h, uint32_t rgb) {
    made_.push_back(PCX_BITMAP{});
    PCX_BITMAP& b = made_.back();
    const JX_RECT r{0, 0, w, h};
    EXPECT_EQ(jx_bit_alloc(&b, &r, 32), 1);
    for (int i = 0; i < w * h; i++) {
      b.pixels[4 * i] = uint8_t(rgb >> 16), b.pixels[4 * i + 1] = uint8_t(rgb >> 8), b.pixels[4 * i + 2] = uint8_t(rgb);
      b.pixels[4 * i + 3] = 255;
    }
    return b;
  }
  std::vector<PCX_BITMAP> made_;
  PCX_BITMAP& screen() { return screen_copy_; }
};

TEST_F(GlBitmaps, KeyedPictureOpaqueAndTransparent) {
  PCX_BITMAP& b = picture(40, 30);
  // Colours by index before the conversion drops the palette.
  uint32_t colours[9];
  for (uint8_t i = 1; i < 9; i++) colours[i] = colour(b, i);
  const int names = os_gl_texture_count();
  const JX_RECT at{100, 50, 40, 30};
  jx_bit_copy(&screen(), &b, &at, nullptr, 0);
  // Converted in place for good, keyed pixels with alpha 0, palette released.
  EXPECT_EQ(b.bits_per_pixel, 32);
  EXPECT_EQ(b.has_transparency, 1);
  EXPECT_EQ(b.palette, nullptr);
  EXPECT_EQ(b.pixels[3], 0);
  EXPECT_NE(b.texture, 0);
  EXPECT_EQ(os_gl_texture_count(), names + 1);
  EXPECT_EQ(gen_gl_get_texture_memory(), 40 * 30 * 4);
  EXPECT_EQ(pixel(100 + 30, 50 + 20), colours[1 + (30 + 20) % 8]);
  EXPECT_EQ(pixel(100 + 39, 50 + 29), colours[1 + (39 + 29) % 8]);
  EXPECT_NE(pixel(100 + 5, 50 + 5), kBackground);  // the opaque copy draws keyed pixels too
  EXPECT_EQ(pixel(99, 50), kBackground);
  EXPECT_EQ(pixel(140, 50), kBackground);
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));

  const JX_RECT there{200, 150, 40, 30};
  jx_bit_copy_transp(&screen(), &b, &there, nullptr, 0);
  EXPECT_EQ(pixel(200 + 5, 150 + 5), kBackground);
  EXPECT_EQ(pixel(200 + 30, 150 + 5), colours[1 + (30 + 5) % 8]);
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_EQ(os_gl_texture_count(), names + 1);  // the texture is kept for later copies

  // A later change of the pixels does not show.
  clear(kBackground & 0xFFFFFF);
  b.pixels[(20 * 40 + 30) * 4] ^= 0xFF;
  jx_bit_copy(&screen(), &b, &at, nullptr, 0);
  EXPECT_EQ(pixel(100 + 30, 50 + 20), colours[1 + (30 + 20) % 8]);

  // Freeing the bitmap gives its name back.
  jx_bit_free(&b);
  EXPECT_EQ(b.texture, 0);
  EXPECT_EQ(os_gl_texture_count(), names);
  EXPECT_EQ(gen_gl_get_texture_memory(), 0);
  EXPECT_EQ(error_count(), 0) << errors();
}

TEST_F(GlBitmaps, TranslucencyAndHalfOpacity) {
  jx_bit_set_translucency(150);
  EXPECT_EQ(jx_bit_get_translucency(), 100);
  jx_bit_set_translucency(-5);
  EXPECT_EQ(jx_bit_get_translucency(), 0);
  clear(0);
  PCX_BITMAP& white = plain(16, 16, 0xFFFFFF);
  const JX_RECT a{0, 0, 16, 16}, b{20, 0, 16, 16}, c{40, 0, 16, 16}, d{60, 0, 16, 16};
  jx_bit_copy(&screen(), &white, &a, nullptr, JX_COPY_TRANSLUCENT);  // 0: opaque
  jx_bit_set_translucency(25);
  jx_bit_copy(&screen(), &white, &b, nullptr, JX_COPY_TRANSLUCENT);
  jx_bit_copy(&screen(), &white, &c, nullptr, JX_COPY_EVERY_OTHER_ROW);
  EXPECT_EQ(pixel(8, 8), 0xFFFFFFFFu);
  const int blended = int(pixel(28, 8) & 0xFF);
  EXPECT_NEAR(blended, 0.75 * 255, 1.0);  // alpha 0.75 over black
  EXPECT_NEAR(int(pixel(48, 8) & 0xFF), 0.5 * 255, 1.0);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // At 100 a translucent copy draws nothing and leaves the source alone.
  jx_bit_set_translucency(100);
  PCX_BITMAP& untouched = picture(8, 8);
  jx_bit_copy(&screen(), &untouched, &d, nullptr, JX_COPY_TRANSLUCENT);
  EXPECT_EQ(pixel(64, 4), 0xFF000000u);
  EXPECT_EQ(std::tuple(int(untouched.bits_per_pixel), untouched.texture), std::tuple(8, 0));
}

// Opaque copies at whole-number scales draw what the 32-bit software copy
// draws into a bitmap of the screen's size.
TEST_F(GlBitmaps, CopiesMatchTheSoftwareCopies) {
  PCX_BITMAP& b = picture(40, 30);
  PCX_BITMAP& soft = plain(kWidth, kHeight, kBackground & 0xFFFFFF);
  const std::vector<uint8_t> blank(soft.pixels, soft.pixels + 4 * kWidth * kHeight);
  const struct {
    uint8_t flags;
    JX_RECT dest;
  } rows[] = {
      {0, {100, 50, 40, 30}},
      {JX_COPY_CENTER, {0, 50, 60, 44}},
      {JX_COPY_CENTER, {0, 50, 20, 10}},
      {0, {300, 200, 40, 30}},
      {0, {-10, -5, 40, 30}},
      {JX_COPY_SCALE, {0, 0, 80, 60}},
      {JX_COPY_SCALE, {280, 220, 80, 60}},
      {JX_COPY_SCALE | JX_COPY_KEEP_ASPECT, {10, 10, 200, 30}},
      {JX_COPY_SCALE | JX_COPY_KEEP_ASPECT, {200, 100, 20, 60}},
      {JX_COPY_DOUBLE, {20, 20, 80, 60}},
      {JX_COPY_DOUBLE, {-20, 100, 80, 60}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << "flags " << int(r.flags) << " at " << r.dest.x << "," << r.dest.y << " "
                                    << r.dest.w << "x" << r.dest.h);
    clear(kBackground & 0xFFFFFF);
    jx_bit_copy(&screen(), &b, &r.dest, nullptr, r.flags);
    const std::vector<uint32_t> gl = read_frame();
    memcpy(soft.pixels, blank.data(), blank.size());
    jx_bit_copy_soft_32(&soft, &b, &r.dest, nullptr, r.flags);
    int differ = 0, first = -1;
    for (int i = 0; i < kWidth * kHeight; i++) {
      const uint8_t* p = soft.pixels + 4 * i;
      const uint32_t want = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      if ((gl[size_t(i)] & 0xFFFFFF) != want && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0) << "first at " << first % kWidth << "," << first / kWidth;
  }
}

// The rectangles are worked out as by the software copies; the quad covers
// the destination rectangle and samples the source rectangle.
TEST_F(GlBitmaps, RectanglesScaleDoubleCentreAndClip) {
  PCX_BITMAP& b = picture(8, 4);
  uint32_t colours[9];
  for (uint8_t i = 1; i < 9; i++) colours[i] = colour(b, i);
  auto at = [&](int x, int y) { return colours[1 + (x + y) % 8]; };
  // Scaled: each source pixel becomes 5 x 5.
  const JX_RECT scaled{0, 0, 40, 20};
  jx_bit_copy(&screen(), &b, &scaled, nullptr, JX_COPY_SCALE);
  EXPECT_EQ(pixel(7 * 5 + 2, 3 * 5 + 2), at(7, 3));
  EXPECT_EQ(pixel(4 * 5 + 4, 2 * 5 + 0), at(4, 2));
  // Doubled into a rectangle twice the source's.
  const JX_RECT doubled{0, 30, 16, 8};
  jx_bit_copy(&screen(), &b, &doubled, nullptr, JX_COPY_DOUBLE);
  EXPECT_EQ(pixel(2 * 5 + 1, 30 + 2 * 3 + 1), at(5, 3));
  // Centred in a larger rectangle at 1:1.
  const JX_RECT centred{0, 50, 28, 14};
  jx_bit_copy(&screen(), &b, &centred, nullptr, JX_COPY_CENTER);
  EXPECT_EQ(pixel(9, 55), kBackground);
  EXPECT_EQ(pixel(10 + 7, 55 + 3), at(7, 3));
  EXPECT_EQ(pixel(10 + 8, 55 + 3), kBackground);
  // Clipped at the right edge: the source's first columns only.
  const JX_RECT edge{316, 70, 8, 4};
  jx_bit_copy(&screen(), &b, &edge, nullptr, 0);
  EXPECT_EQ(pixel(319, 73), at(3, 3));
  // A source rectangle of its own.
  const JX_RECT part{4, 1, 4, 3}, where{0, 80, 4, 3};
  jx_bit_copy(&screen(), &b, &where, &part, 0);
  EXPECT_EQ(pixel(0, 80), at(4, 1));
  EXPECT_EQ(pixel(3, 82), at(7, 3));
  EXPECT_EQ(pixel(4, 80), kBackground);
  // Keep proportions: the horizontal extent follows the vertical one.
  PCX_BITMAP& square = picture(8, 8);
  const JX_RECT wide{100, 100, 64, 16};
  jx_bit_copy(&screen(), &square, &wide, nullptr, JX_COPY_SCALE | JX_COPY_KEEP_ASPECT);
  EXPECT_EQ(pixel(100 + 15, 100 + 15), at(7, 7));  // 16 x 16: the source's columns end there
  EXPECT_EQ(pixel(100 + 16, 100 + 8), kBackground);
  std::vector<uint32_t> frame = read_frame();
  EXPECT_TRUE(jx_golden::match_rgb("engine3d/gl_bitmap_copies.tga", frame, kWidth, kHeight, 1));
  // A destination one pixel wide has no half to divide by: nothing is drawn.
  PCX_BITMAP thin{};
  thin.line_width = 1;
  thin.line_count = 240;
  clear(kBackground & 0xFFFFFF);
  jx_bit_copy(&thin, &b, nullptr, nullptr, 0);
  EXPECT_EQ(read_frame(), std::vector<uint32_t>(size_t(kWidth) * kHeight, kBackground));
  EXPECT_EQ(error_count(), 0) << errors();
}

// Without the engine's texture the quad is drawn untextured and the bitmap
// tries again at its next copy.
TEST_F(GlBitmaps, WithoutTheDeviceNoTextureIsMade) {
  jx_bit_set_texture_bind(nullptr);
  PCX_BITMAP& b = plain(8, 8, 0x00FF00);
  jx_bit_copy(&screen(), &b, nullptr, nullptr, 0);
  EXPECT_EQ(b.texture, 0);
  gen_platform_ties_install();
  jx_bit_copy(&screen(), &b, nullptr, nullptr, 0);
  EXPECT_NE(b.texture, 0);
  EXPECT_EQ(pixel(4, 4), 0xFF00FF00u);
}

// The frame copy works on a bitmap of its own: the flic keeps its frame
// buffer and palette, and no texture stays behind.
TEST_F(GlBitmaps, FlicFramesCopyWithoutHarm) {
  std::vector<uint8_t> rgb(768), raw(16 * 8);
  for (int i = 0; i < 768; i++) rgb[i] = uint8_t(i * 7);
  for (size_t i = 0; i < raw.size(); i++) raw[i] = uint8_t(i % 5 + 1);
  const mk::Bytes file = mk::flic_file(
      true, 16, 8, 1, 10, {mk::flic_frame({mk::flic_color_chunk(false, 0, rgb), mk::flic_subchunk(16, raw)})});
  JX_FLIC f{};
  ASSERT_EQ(jx_flic_open_memory(&f, file.data(), int32_t(file.size()), "anim.flc"), 1);
  ASSERT_EQ(jx_flic_next_frame(&f, 1), 1);
  const uint8_t* frame = f.frame;
  const JX_PALETTE* palette = f.palette;
  const int32_t references = f.palette->count;
  const int names = os_gl_texture_count();
  for (int i = 0; i < 2; i++) {
    jx_flic_to_bitmap(&f, &screen(), 1);
    EXPECT_EQ(std::tuple(f.frame, f.palette, f.palette->count), std::tuple(frame, palette, references));
    EXPECT_EQ(std::vector<uint8_t>(f.frame, f.frame + raw.size()), raw);
    EXPECT_EQ(os_gl_texture_count(), names);
    EXPECT_EQ(gen_gl_get_texture_memory(), 0);
  }
  // Centred on the screen at 1:1: pixel (0, 0) of the frame is index 1.
  EXPECT_EQ(pixel(152, 116), 0xFF000000u | uint32_t(rgb[3]) << 16 | uint32_t(rgb[4]) << 8 | rgb[5]);
  jx_flic_close(&f);
  EXPECT_EQ(error_count(), 0) << errors();
}

// F9 under OpenGL: the TGA holds the frame shown (the front buffer; the
// offscreen test context has that one buffer only).
TEST_F(GlBitmaps, SnapshotHoldsTheFrameShown) {
  PCX_BITMAP& b = picture(40, 30);
  const JX_RECT at{13, 17, 40, 30};
  jx_bit_copy(&screen(), &b, &at, nullptr, 0);
  gen_gl_swap_buffers();
  int w = 0, h = 0;
  glReadBuffer(GL_FRONT);
  std::vector<uint32_t> shown = read_frame(&w, &h);
  for (uint32_t& p : shown) p |= 0xFF000000u;  // the file keeps no alpha
  os_send_message(config_.window, WM_KEYDOWN, VK_F9, 0);
  PCX_BITMAP snap{};
  ASSERT_EQ(jx_bit_load(&snap, "Snap0000.tga", 0), 1);
  ASSERT_EQ(std::tuple(int(snap.line_width), int(snap.line_count), int(snap.bits_per_pixel)), std::tuple(w, h, 24));
  std::vector<uint32_t> file(size_t(w) * size_t(h));
  for (size_t i = 0; i < file.size(); i++)
    file[i] = 0xFF000000u | uint32_t(snap.pixels[3 * i]) << 16 | uint32_t(snap.pixels[3 * i + 1]) << 8 | snap.pixels[3 * i + 2];
  size_t differ = 0, first = file.size();
  for (size_t i = 0; i < file.size(); i++)
    if (file[i] != shown[i]) differ++, first = std::min(first, i);
  EXPECT_EQ(differ, 0u) << "first at x " << first % size_t(w) << " y " << first / size_t(w) << ": "
                        << std::hex << file[first % file.size()] << " against " << shown[first % file.size()];
  EXPECT_EQ(jx_test::read_bytes("Snap0000.tga").size(), 18u + size_t(w) * size_t(h) * 3);
  jx_bit_free(&snap);
}

}  // namespace
