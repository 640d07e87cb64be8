/*
 * Exercises the display modes and drawing surfaces with no real screen: each test sets a mode,
 * creates surfaces of that depth, writes pixels and reads them back through a lock or through the
 * frame presented last. The current mode and the test hooks are global state, so the fixture
 * resets them around each test. The order matters: a surface takes its depth from the mode current
 * at its creation, and a frame can be checked only after a flip has presented it.
 */
#include "os/os_surface.h"
#include "os/os_test.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

struct SurfaceTest : testing::Test {
  void SetUp() override { os_display_test_reset(); }
  void TearDown() override { os_display_test_reset(); }
};

// Gathers modes as width, height and depth; the set keeps one copy of each triple, so its size
// counts distinct modes. The callback has no captures, as a plain function pointer requires, and
// reaches the set through the user pointer.
std::set<std::tuple<int, int, int>> modes() {
  std::set<std::tuple<int, int, int>> out;
  os_display_enum_modes(
      [](const OS_DISPLAY_MODE* m, void* u) {
        static_cast<std::set<std::tuple<int, int, int>>*>(u)->insert({m->width, m->height, m->bits});
        // Nonzero keeps the enumeration going; 0 would end it after the first mode.
        return 1;
      },
      &out);
  return out;
}

TEST_F(SurfaceTest, ModeListHasEverySizeAtEveryDepthAndTheDesktop) {
  os_display_test_set_desktop(1280, 1024, 32);
  auto m = modes();
  for (auto [w, h] : {std::pair{320, 200}, {320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})
    for (int bits : {8, 16, 24, 32}) EXPECT_TRUE(m.count({w, h, bits})) << w << "x" << h << "x" << bits;
  // Six sizes at four depths. With an 800x600 desktop only five distinct sizes remain, hence 20
  // below.
  EXPECT_EQ(m.size(), 24u);
  os_display_test_set_desktop(800, 600, 16);  // a listed size is not listed twice
  EXPECT_EQ(modes().size(), 20u);
  OS_DISPLAY_MODE d;
  os_display_desktop_mode(&d);
  EXPECT_EQ(std::tuple(d.width, d.height, d.bits, d.red_mask, d.green_mask, d.blue_mask),
            std::tuple(800, 600, 16, 0xF800u, 0x07E0u, 0x001Fu));
  // A mode must match the list in both depth and size: 12 bits fails here, a width of 641 in the
  // next call.
  EXPECT_EQ(os_display_set_mode(nullptr, 640, 480, 12, 1), OS_DDERR_INVALIDPARAMS);
  EXPECT_EQ(os_display_set_mode(nullptr, 641, 480, 8, 1), OS_DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, LockGivesPitchPointerAndMasksPerDepth) {
  for (int bits : {8, 16, 24, 32}) {
    ASSERT_EQ(os_display_set_mode(nullptr, 320, 200, bits, 0), OS_DD_OK);
    OS_SURFACE* s = os_surface_create(nullptr, OS_SURFACE_OFFSCREEN, 13, 7);
    ASSERT_NE(s, nullptr);
    OS_SURFACE_DESC d;
    ASSERT_EQ(os_surface_lock(s, &d), OS_DD_OK);
    EXPECT_EQ(d.bits, bits);
    // At 24 bits a row of 13 pixels takes 39 bytes, so a pitch divisible by 4 is at least 40. Rows
    // must therefore be stepped by pitch, not by width.
    EXPECT_GE(d.pitch, 13 * bits / 8);
    EXPECT_EQ(d.pitch % 4, 0);
    EXPECT_NE(d.pixels, nullptr);
    if (bits == 16) {
      EXPECT_EQ(d.green_mask, 0x07E0u);
    }
    if (bits == 32) {
      EXPECT_EQ(d.red_mask, 0xFF0000u);
    }
    d.pixels[d.pitch * 6 + (13 * bits / 8) - 1] = 0xAB;  // last byte of the last row is ours
    os_surface_unlock(s);
    os_surface_release(s);
  }
}

TEST_F(SurfaceTest, BlitClipsToBothSurfacesAndFillColours) {
  os_display_set_mode(nullptr, 320, 200, 8, 0);
  OS_SURFACE* src = os_surface_create(nullptr, OS_SURFACE_OFFSCREEN, 4, 4);
  OS_SURFACE* dst = os_surface_create(nullptr, OS_SURFACE_OFFSCREEN, 4, 4);
  OS_SURFACE_DESC d;
  os_surface_lock(src, &d);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) d.pixels[y * d.pitch + x] = uint8_t(10 * y + x);
  os_surface_unlock(src);
  // The target hangs over the top and right edges. Clipping leaves columns 2-3 and rows 0-2, and
  // each target pixel (x, y) takes source (x - 2, y + 1): (3, 2) gets source (1, 3), value 31.
  const OS_RECT to{2, -1, 6, 3}, from{0, 0, 4, 4};
  EXPECT_EQ(os_surface_blit(dst, &to, src, &from), OS_DD_OK);
  os_surface_lock(dst, &d);
  EXPECT_EQ(d.pixels[0 * d.pitch + 2], 10);  // source row 1 lands on row 0
  EXPECT_EQ(d.pixels[2 * d.pitch + 3], 31);
  EXPECT_EQ(d.pixels[0 * d.pitch + 1], 0);
  os_surface_unlock(dst);
  const OS_RECT bad{0, 0, 3, 3};
  EXPECT_EQ(os_surface_blit(dst, &bad, src, &from), OS_DDERR_INVALIDPARAMS);
  // The bottom edge 9 is cut to 4, and right and bottom are exclusive, so columns 1-2 of rows 1-3
  // are filled. Pixel (3, 3) stays 0 because the earlier blit ended at row 2.
  const OS_RECT part{1, 1, 3, 9};
  EXPECT_EQ(os_surface_fill(dst, &part, 7), OS_DD_OK);
  os_surface_lock(dst, &d);
  EXPECT_EQ(d.pixels[3 * d.pitch + 2], 7);
  EXPECT_EQ(d.pixels[3 * d.pitch + 3], 0);
  os_surface_unlock(dst);
  os_surface_release(src);
  os_surface_release(dst);
}

TEST_F(SurfaceTest, FlipPresentsThroughThePaletteAndLostSurfacesRestore) {
  os_display_set_mode(nullptr, 320, 200, 8, 1);
  OS_SURFACE* p = os_surface_create(nullptr, OS_SURFACE_PRIMARY | OS_SURFACE_FLIP, 0, 0);
  ASSERT_NE(p, nullptr);
  OS_SURFACE* back = os_surface_back(p);
  ASSERT_NE(back, nullptr);
  uint8_t pal[256][3] = {};
  // Index 5 becomes 0x0A141E in the presented frame (10, 20, 30 in hex); index 0 stays black,
  // which the neighbouring pixel shows.
  pal[5][0] = 10, pal[5][1] = 20, pal[5][2] = 30;
  os_surface_set_palette(p, 0, 256, pal);
  const OS_RECT r{0, 0, 1, 1};
  os_surface_fill(back, &r, 5);
  ASSERT_EQ(os_surface_flip(p), OS_DD_OK);
  int w = 0, h = 0;
  const auto& frame = os_display_test_frame(&w, &h);
  ASSERT_EQ(w, 320);
  EXPECT_EQ(frame[0], 0x0A141Eu);
  EXPECT_EQ(frame[1], 0u);

  // Losing or restoring the primary carries its back buffer along, so the lock on `back` follows
  // the state of `p`.
  os_surface_test_lose(p);
  OS_SURFACE_DESC d;
  EXPECT_EQ(os_surface_lock(back, &d), OS_DDERR_SURFACELOST);
  EXPECT_EQ(os_surface_flip(p), OS_DDERR_SURFACELOST);
  EXPECT_EQ(os_surface_restore(p), OS_DD_OK);
  EXPECT_EQ(os_surface_lock(back, &d), OS_DD_OK);
  os_surface_unlock(back);
  // The forced error is used up by one lock, so the second lock succeeds.
  os_surface_test_fail(OS_DDERR_WASSTILLDRAWING, 1);
  EXPECT_EQ(os_surface_lock(back, &d), OS_DDERR_WASSTILLDRAWING);
  EXPECT_EQ(os_surface_lock(back, &d), OS_DD_OK);
  os_surface_release(p);
}

TEST_F(SurfaceTest, FullscreenPrimaryIsScaledOntoTheWindowWithItsAspect) {
  OS_WINDOW_CLASS c{0, os_def_window_proc, nullptr, nullptr, "surface-test"};
  ASSERT_TRUE(os_register_class(&c));
  OS_WINDOW* win = os_create_window("surface-test", "t", WS_POPUP, 0, 0, 400, 300, nullptr);
  ASSERT_NE(win, nullptr);
  os_display_set_mode(win, 320, 200, 16, 1);
  OS_SURFACE* p = os_surface_create(win, OS_SURFACE_PRIMARY | OS_SURFACE_FLIP, 0, 0);
  os_surface_fill(os_surface_back(p), nullptr, 0xFFFF);
  os_surface_flip(p);
  int w = 0, h = 0;
  const auto& frame = os_display_test_frame(&w, &h);
  ASSERT_EQ(std::pair(w, h), std::pair(400, 300));
  // The scale is the smaller of 400/320 = 1.25 and 300/200 = 1.5. The picture is thus 400x250,
  // with 25 black rows above and below, and fills rows 25 to 274.
  EXPECT_EQ(frame[10 * 400 + 200], 0u);         // bar above: 400x250 centred
  EXPECT_EQ(frame[25 * 400 + 200], 0xFFFFFFu);  // first picture row
  EXPECT_EQ(frame[274 * 400 + 399], 0xFFFFFFu);
  EXPECT_EQ(frame[275 * 400 + 200], 0u);
  os_surface_release(p);
  os_destroy_window(win);
}

}  // namespace
