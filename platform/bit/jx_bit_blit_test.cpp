/*
 * Draws a 4 x 3 picture of palette indices through the bitmap copy routines and compares the whole
 * screen with a drawing made of characters. One table of cases drives both the 8-bit and the
 * 16-bit test: make() builds the picture and a screen filled with a background value, draw() turns
 * a table row into one call, and the screen is read back pixel by pixel. The other two tests cover
 * the choice of routine by depth and display state, and a larger picture hanging over the screen's
 * edges. That choice rests on global settings, so the fixture resets them before each test.
 */
#include "platform/bit/jx_bit_blit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"


namespace {

// The 4 x 3 picture; index 0 is the key of the keyed copies.
const uint8_t kPicture[12] = {1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 0};
// Exactly twice the picture in both directions, so a doubled or scaled picture fills the screen
// and each index shows up as a 2 x 2 block.
const int W = 8, H = 6;  // the screen

// Expected screens: '.' untouched, '0'-'9' and 'a'-'b' the index drawn.
struct Blit {
  // Printed when a comparison fails; it is the only thing that tells which row of the table went
  // wrong.
  const char* what;
  JX_RECT dst;
  // When false, draw() passes a null source rectangle and src is ignored; the cases expect the
  // whole picture to be used then.
  bool has_src;
  JX_RECT src;
  // Bits as the cases below exercise them: 0x01 centre, 0x02 scale, 0x04 every other row, 0x08
  // double, and 0x10 added to 0x02 for aspect.
  uint8_t flags;
  // Picks the keyed routine of a pair, for which pixels of index 0 must leave the screen as it was
  // ('.').
  bool keyed;
  // One string of W characters for each screen row, top to bottom.
  const char* want[H];
};

// Rectangles are x, y, width, height. "centre, destination smaller" shows picture columns 1 and 2,
// since (4 - 2) / 2 = 1 column is cut on the left. "double, centred" turns a 2 x 2 source into 4 x
// 4 and puts it at ((8 - 4) / 2, (6 - 4) / 2) = (2, 1). "aspect" fills a 6 x 6 square by doubling,
// so the fourth picture column falls away. "double" in a width of 7 has room for three doubled
// columns and leaves the seventh column untouched.
const Blit kBlits[] = {
    {"none", {2, 1, 4, 3}, false, {}, 0, false,
     {"........", "..1234..", "..5078..", "..9ab0..", "........", "........"}},
    {"centre, destination smaller", {0, 0, 2, 2}, false, {}, 0x01, false,
     {"23......", "07......", "........", "........", "........", "........"}},
    {"centre, destination larger", {0, 0, 8, 6}, false, {}, 0x01, false,
     {"........", "..1234..", "..5078..", "..9ab0..", "........", "........"}},
    {"scale", {0, 0, 8, 6}, false, {}, 0x02, false,
     {"11223344", "11223344", "55007788", "55007788", "99aabb00", "99aabb00"}},
    {"scale down", {0, 0, 2, 2}, true, {0, 0, 4, 3}, 0x02, false,
     {"13......", "57......", "........", "........", "........", "........"}},
    {"aspect", {0, 0, 6, 6}, false, {}, 0x12, false,
     {"112233..", "112233..", "550077..", "550077..", "99aabb..", "99aabb.."}},
    {"double", {1, 0, 7, 6}, false, {}, 0x08, false,
     {".112233.", ".112233.", ".550077.", ".550077.", ".99aabb.", ".99aabb."}},
    {"double, centred", {0, 0, 8, 6}, true, {0, 0, 2, 2}, 0x09, false,
     {"........", "..1122..", "..1122..", "..5500..", "..5500..", "........"}},
    {"double, every other row", {0, 0, 8, 6}, false, {}, 0x0C, false,
     {"11223344", "........", "55007788", "........", "99aabb00", "........"}},
    {"scale, every other row", {0, 0, 8, 6}, false, {}, 0x06, false,
     {"11223344", "........", "55007788", "........", "99aabb00", "........"}},
    {"negative origin", {-1, -1, 4, 3}, false, {}, 0, false,
     {"078.....", "ab0.....", "........", "........", "........", "........"}},
    {"negative origin, scale", {-2, -2, 8, 6}, false, {}, 0x02, false,
     {"007788..", "007788..", "aabb00..", "aabb00..", "........", "........"}},
    {"negative origin, double", {-2, 0, 8, 6}, false, {}, 0x08, false,
     {"223344..", "223344..", "007788..", "007788..", "aabb00..", "aabb00.."}},
    {"right and bottom edges", {6, 4, 4, 3}, false, {}, 0, false,
     {"........", "........", "........", "........", "......12", "......50"}},
    {"keyed", {2, 1, 4, 3}, false, {}, 0, true,
     {"........", "..1234..", "..5.78..", "..9ab...", "........", "........"}},
    {"keyed, scale", {0, 0, 8, 6}, false, {}, 0x02, true,
     {"11223344", "11223344", "55..7788", "55..7788", "99aabb..", "99aabb.."}},
    {"keyed, double, every other row", {0, 0, 8, 6}, false, {}, 0x0C, true,
     {"11223344", "........", "55..7788", "........", "99aabb..", "........"}},
    // The source rectangle is held to the source; one cut to nothing draws nothing.
    {"source reaching outside", {0, 0, 8, 6}, true, {2, 1, 10, 10}, 0, false,
     {"78......", "b0......", "........", "........", "........", "........"}},
    {"source before the origin", {0, 0, 8, 6}, true, {-2, -1, 4, 3}, 0, false,
     {"12......", "50......", "........", "........", "........", "........"}},
    {"scale cut to nothing", {-7, 0, 8, 6}, false, {}, 0x02, false,
     {"........", "........", "........", "........", "........", "........"}},
    {"double cut to nothing", {0, 0, 8, 6}, true, {3, 2, 0, 1}, 0x08, false,
     {"........", "........", "........", "........", "........", "........"}},
    {"no overlap", {8, 0, 4, 3}, false, {}, 0, false,
     {"........", "........", "........", "........", "........", "........"}},
};

// Inverse of the drawing's alphabet: '7' gives 7 and 'b' gives 11. A '.' has no index, so callers
// must sort it out first.
int index_of(char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; }

// Bitmaps together with the storage behind them. s.pixels and d.pixels point into src and dst, so
// a copied Images would still draw into the vectors of the first one; pass it by reference.
struct Images {
  std::vector<uint8_t> src, dst;
  PCX_BITMAP s{}, d{};
};

// Fills an existing Images in place. dst_bits must be 8 or 16: the background is written either as
// one byte or as one two-byte word for each pixel.
void make(Images& im, int dst_bits, uint16_t background) {
  im.src.assign(kPicture, kPicture + 12);
  im.s = {};
  im.s.width = im.s.line_width = 4;
  im.s.height = im.s.line_count = 3;
  im.s.bits_per_pixel = 8;
  im.s.pixels = im.src.data();
  im.d = {};
  im.d.width = im.d.line_width = W;
  im.d.height = im.d.line_count = H;
  im.d.bits_per_pixel = uint16_t(dst_bits);
  im.dst.assign(size_t(W) * H * (dst_bits / 8), 0);
  for (int i = 0; i < W * H; ++i) {
    // At 8 bits only the low byte of the background counts. The tests use 0xEE, which is no index
    // of the picture, so an untouched pixel can't be mistaken for a drawn one.
    if (dst_bits == 8) im.dst[i] = uint8_t(background);
    else memcpy(&im.dst[2 * i], &background, 2);
  }
  im.d.pixels = im.dst.data();
}

// Takes the routine as a parameter, so the same table row can be run through each depth's member
// and through the dispatcher.
void draw(JX_BIT_COPY_FN fn, Images& im, const Blit& b) {
  fn(&im.d, &im.s, &b.dst, b.has_src ? &b.src : nullptr, b.flags);
}

class Blitters : public testing::Test {
 protected:
  // DepthsAndRouting leaves its counting screen routine installed, so clearing the pairs here
  // keeps the tests independent of the order they run in.
  void SetUp() override {
    jx_bit_copy_set_display_up(0);
    jx_bit_copy_set_soft_pair(nullptr, nullptr);
    jx_bit_copy_set_screen_pair(nullptr, nullptr);
  }
};

TEST_F(Blitters, EightBitTable) {
  // The 16- and 32-bit members hand two 8-bit bitmaps to the 8-bit ones.
  const struct {
    // Goes into the failure message beside the case name, as the same table is run four times.
    const char* name;
    JX_BIT_COPY_FN opaque, keyed;
  } members[] = {{"8", jx_bit_copy_soft_8, jx_bit_copy_transp_soft_8},
                 {"16", jx_bit_copy_soft_16, jx_bit_copy_transp_soft_16},
                 {"32", jx_bit_copy_soft_32, jx_bit_copy_transp_soft_32},
                 {"dispatch", jx_bit_copy, jx_bit_copy_transp}};
  for (const auto& m : members)
    for (const Blit& b : kBlits) {
      // New bitmaps for each case, so nothing drawn by an earlier case can fill in for a pixel
      // this one failed to draw.
      Images im;
      make(im, 8, 0xEE);
      draw(b.keyed ? m.keyed : m.opaque, im, b);
      // Both screens are built as text with a line break after each row, so a failure prints two
      // small pictures that can be compared by eye.
      std::string got, want;
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
          uint8_t v = im.dst[size_t(y) * W + x];
          // The same alphabet as the table: 0xEE becomes '.', 9 becomes '9' and 11 becomes 'b'.
          got += v == 0xEE ? '.' : char(v < 10 ? '0' + v : 'a' + v - 10);
        }
        got += '\n';
        want += std::string(b.want[y]) + '\n';
      }
      EXPECT_EQ(got, want) << m.name << ": " << b.what;
    }
}

// 16-bit screens: the 8-bit picture is converted to the screen layout (its
// key index to the magenta key) and then drawn.
TEST_F(Blitters, SixteenBitTable) {
  // masks go to the display layout, while shift and bits let the test pack a colour by itself,
  // without calling the conversion it is checking. Here shift is the position of a component's
  // lowest bit in the word.
  const struct {
    const char* name;
    uint16_t masks[3];
    int shift[3], bits[3];
  } layouts[] = {{"5-6-5", {0xF800, 0x07E0, 0x001F}, {11, 5, 0}, {5, 6, 5}},
                 {"5-5-5", {0x7C00, 0x03E0, 0x001F}, {10, 5, 0}, {5, 5, 5}}};
  // Indices 0 to 11 get colours without wrapping round (the largest red is 11 * 20 + 3 = 223), and
  // none of them is magenta, so only the transparent index can make a pixel see-through.
  JX_PALETTE pal{};
  for (int i = 0; i < 256; ++i) {
    pal.colors[i][0] = uint8_t(i * 20 + 3);
    pal.colors[i][1] = uint8_t(255 - i * 15);
    pal.colors[i][2] = uint8_t(i * 7 + 100);
  }
  // None of the picture's colours packs to this word in either layout, so it marks untouched
  // pixels without doubt.
  const uint16_t background = 0x1234;
  for (const auto& l : layouts) {
    // Must come before the draw, because the conversion packs its colours for whatever layout is
    // set at that moment.
    jx_dsp_set_layout16(l.masks[0], l.masks[1], l.masks[2]);
    // Keeps the top bits of each component. Index 0 is (3, 255, 100): at 5-6-5 this gives 0, 63
    // and 12, so 63 << 5 | 12 = 0x07EC; at 5-5-5 green is 31 and the word is 0x03EC.
    auto pixel = [&](int index) {
      uint16_t v = 0;
      for (int k = 0; k < 3; ++k) v = uint16_t(v | (pal.colors[index][k] >> (8 - l.bits[k])) << l.shift[k]);
      return v;
    };
    for (const Blit& b : kBlits) {
      Images im;
      make(im, 16, background);
      // The conversion replaces the picture's pixels: they must be the bitmap's own.
      JX_RECT whole = {0, 0, 4, 3};
      ASSERT_EQ(jx_bit_alloc(&im.s, &whole, 8), 1);
      memcpy(im.s.pixels, kPicture, 12);
      // The conversion releases the bitmap's palette with jx_pal_free, so the picture gets one
      // from jx_pal_alloc and not the address of the local pal.
      im.s.palette = jx_pal_alloc(&pal);
      // Index 0 is see-through only for the keyed routine. The opaque one must draw it in its own
      // colour, which is why '0' in the table is compared with pixel(0).
      im.s.transparent_index = 0;
      draw(b.keyed ? jx_bit_copy_transp_soft_16 : jx_bit_copy_soft_16, im, b);
      EXPECT_EQ(im.s.bits_per_pixel, 16) << "the picture stays converted";
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          char c = b.want[y][x];
          uint16_t want = c == '.' ? background : pixel(index_of(c));
          uint16_t got;
          memcpy(&got, &im.dst[2 * (size_t(y) * W + x)], 2);
          // Stops the test at the first wrong pixel, since one bad row would otherwise report
          // dozens of them.
          ASSERT_EQ(got, want) << l.name << ": " << b.what << " at " << x << "," << y;
        }
      // A second draw needs no conversion and gives the same screen.
      std::vector<uint8_t> first = im.dst;
      // The screen isn't cleared in between: the second draw must write the same words again and
      // leave the same gaps.
      draw(b.keyed ? jx_bit_copy_transp_soft_16 : jx_bit_copy_soft_16, im, b);
      EXPECT_EQ(im.dst, first) << b.what;
      jx_bit_free(&im.s);
    }
  }
}

TEST_F(Blitters, DepthsAndRouting) {
  // A 24-bit picture onto an 8-bit screen through the 8-bit member: nothing.
  Images im;
  make(im, 8, 0xEE);
  // 12 pixels of three bytes, the same 4 x 3 size, so only depth and pixels of the source need
  // changing.
  std::vector<uint8_t> rgb(36, 7);
  im.s.bits_per_pixel = 24;
  im.s.pixels = rgb.data();
  jx_bit_copy_soft_8(&im.d, &im.s, nullptr, nullptr, 0);
  jx_bit_copy_soft_24(&im.d, &im.s, nullptr, nullptr, 0);
  EXPECT_EQ(im.dst, std::vector<uint8_t>(W * H, 0xEE));
  // 24-bit onto 24-bit: three bytes a pixel, doubled whole.
  std::vector<uint8_t> screen(size_t(W) * H * 3, 0);
  // Takes over the size of the 8-bit screen; depth and pixels are replaced next, so im.dst is not
  // drawn on through d.
  PCX_BITMAP d = im.d;
  d.bits_per_pixel = 24;
  d.pixels = screen.data();
  // Each pixel carries its own number in the first two bytes, (i, 100 + i, 200), so a mixed-up
  // pixel or byte order would show.
  for (int i = 0; i < 12; ++i) rgb[3 * i] = uint8_t(i), rgb[3 * i + 1] = uint8_t(100 + i), rgb[3 * i + 2] = 200;
  JX_RECT r = {0, 0, 8, 6};
  jx_bit_copy_transp_soft_24(&d, &im.s, &r, nullptr, 0x08);
  EXPECT_EQ(screen[0], 0);
  EXPECT_EQ(screen[3], 0);
  // Byte 6 starts screen pixel 2, which doubling takes from picture pixel 1. Pixels 0 and 1 both
  // come from picture pixel 0.
  EXPECT_EQ(screen[6], 1);
  EXPECT_EQ(screen[W * 3 + 7], 101);  // second row repeats the first
  // Unknown depths reach only the dispatchers, which say so.
  im.s.bits_per_pixel = 5;
  jx_bit_copy(&im.d, &im.s, nullptr, nullptr, 0);
  jx_bit_copy_transp(&im.d, &im.s, nullptr, nullptr, 0);
  auto log = os_msgbox_sink_log();
  // Exactly two: one for each dispatcher, and none from the mismatched draws above, which must
  // stay silent.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].text, "Unknown bitmap type in jx_bit_copy_soft_bitmap ()");
  EXPECT_EQ(log[1].text, "Unknown bitmap type in jx_bit_copy_transp_soft_bitmap ()");
  // With the display up the screen pair draws, unless 0x80 asks for software.
  static int screen_calls;
  screen_calls = 0;
  jx_bit_copy_set_screen_pair([](PCX_BITMAP*, PCX_BITMAP*, const JX_RECT*, const JX_RECT*, uint8_t) { ++screen_calls; },
                              nullptr);
  jx_bit_copy_set_display_up(1);
  Images im2;
  make(im2, 8, 0xEE);
  jx_bit_copy(&im2.d, &im2.s, nullptr, nullptr, 0);
  EXPECT_EQ(screen_calls, 1);
  // The counting routine draws nothing, so an unchanged pixel shows that the software routine did
  // not run as well.
  EXPECT_EQ(im2.dst[0], 0xEE);
  jx_bit_copy(&im2.d, &im2.s, nullptr, nullptr, 0x80);
  EXPECT_EQ(screen_calls, 1);
  // The first picture index has arrived while the counter stayed at 1, so the software path did
  // the work.
  EXPECT_EQ(im2.dst[0], 1);
  jx_bit_copy_set_display_up(0);
  JX_BIT_COPY_FN o, t;
  // 15 and 16 bits share one pair of routines; a depth without a pair gives 0.
  EXPECT_EQ(jx_bit_copy_members_for_depth(15, &o, &t), 1);
  EXPECT_EQ(o, jx_bit_copy_soft_16);
  EXPECT_EQ(jx_bit_copy_members_for_depth(4, &o, &t), 0);
}

TEST_F(Blitters, LargeScaleStaysInside) {
  // A 64 x 64 picture at (-10, -10): its lower right 54 x 54 part at (0, 0);
  // enlarging and shrinking through odd sizes never leaves either bitmap.
  std::vector<uint8_t> src(64 * 64), dst(50 * 40, 0);
  // The value is column plus row, at most 126, so it fits a byte and a shift by one row or column
  // changes it.
  for (int i = 0; i < 64 * 64; ++i) src[i] = uint8_t(i % 64 + i / 64);
  PCX_BITMAP s{}, d{};
  s.width = s.line_width = 64;
  s.height = s.line_count = 64;
  s.bits_per_pixel = 8;
  s.pixels = src.data();
  d.width = d.line_width = 50;
  d.height = d.line_count = 40;
  d.bits_per_pixel = 8;
  d.pixels = dst.data();
  JX_RECT r = {-10, -10, 64, 64};
  jx_bit_copy_soft_8(&d, &s, &r, nullptr, 0);
  EXPECT_EQ(dst[0], src[10 * 64 + 10]);
  // The last screen pixel (49, 39) lies 10 further on in the picture both ways, at (59, 49), with
  // value 108.
  EXPECT_EQ(dst[39 * 50 + 49], src[49 * 64 + 59]);
  // 72 draws with no comparison: they serve to run the clipping and stepping over the edges, where
  // a stray access can crash or be caught by a memory checker. For w = 200 the rectangle is (-66,
  // -40, 200, 205), for w = 1 it is (0, 0, 1, 6).
  for (int16_t w : {1, 3, 7, 33, 97, 200})
    for (uint8_t flags : {0x02, 0x12, 0x06, 0x08, 0x09, 0x01}) {
      JX_RECT rr = {int16_t(-w / 3), int16_t(-w / 5), w, int16_t(w + 5)};
      jx_bit_copy_soft_8(&d, &s, &rr, nullptr, flags);
      jx_bit_copy_transp_soft_8(&d, &s, &rr, nullptr, flags);
    }
}

}  // namespace
