// TGA reader against netpbm's and ImageMagick's encoders and tgatoppm.
#include <gtest/gtest.h>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_test_util.h"
#include "platform/pal/jx_pal.h"

using bit_test::Pnm;

namespace {

// One encoder run and what must come of it. The command's standard output becomes out.tga, and
// type, depth and descriptor are held against header bytes 2, 16 and 17.
struct TgaCase {
  const char* what;
  const char* command;  // makes out.tga from in.ppm
  bool few_colors;
  int type, depth, descriptor;  // the layout the encoder must have chosen
  // Not always the file's depth: 16-bit files are read as 15-bit words, so those rows have depth
  // 16 and bits 15.
  int bits;                     // what the reader gives
};

// Descriptor 0x20 marks rows stored top-down, 0x00 bottom-up, and 0x08 eight alpha bits. The
// colour-mapped rows set few_colors because an 8-bit index reaches at most 256 colours.
const TgaCase kTgaCases[] = {
    {"netpbm raw", "ppmtotga -rgb -norle in.ppm", false, 2, 24, 0x00, 24},
    {"netpbm RLE", "ppmtotga -rgb in.ppm", false, 10, 24, 0x00, 24},
    {"netpbm colour-mapped", "ppmtotga -cmap -norle in.ppm", true, 1, 8, 0x00, 8},
    {"netpbm colour-mapped, 15-bit map", "ppmtotga -cmap16 -norle in.ppm", true, 1, 8, 0x00, 8},
    {"ImageMagick bottom-up", "convert in.ppm -compress none tga:-", false, 2, 24, 0x00, 24},
    {"ImageMagick top-down", "convert in.ppm -orient topleft -compress none tga:-", false, 2, 24, 0x20, 24},
    {"ImageMagick RLE bottom-up", "convert in.ppm -compress rle tga:-", false, 10, 24, 0x00, 24},
    {"ImageMagick RLE top-down", "convert in.ppm -orient topleft -compress rle tga:-", false, 10, 24, 0x20, 24},
    {"ImageMagick 16-bit", "convert in.ppm -depth 5 -compress none tga:-", false, 2, 16, 0x00, 15},
    {"ImageMagick 16-bit RLE", "convert in.ppm -depth 5 -compress rle tga:-", false, 10, 16, 0x00, 15},
    {"ImageMagick 32-bit", "convert in.ppm -alpha set -channel A -fx 'i/w' +channel -compress none tga:-", false, 2, 32, 0x08, 32},
    {"ImageMagick 32-bit RLE", "convert in.ppm -alpha set -channel A -fx 'j/h' +channel -compress rle tga:-", false, 10, 32, 0x08, 32},
    {"ImageMagick colour-mapped", "convert in.ppm -type palette -compress none tga:-", true, 1, 8, 0x00, 8},
};

// The bitmap at 5 bits a channel (15-bit words, or 8-bit colours >> 3).
Pnm five_bits(const PCX_BITMAP& b) {
  // Three samples a pixel with a maximum of 31, the scale tgatoppm's picture has when this
  // function is used.
  Pnm p{b.line_width, b.line_count, 3, 31, {}};
  if (b.bits_per_pixel == 15) {
    for (int i = 0; i < b.line_width * b.line_count; ++i) {
      // Words are stored low byte first with red in bits 10 to 14: bytes 1F 7C make 0x7C1F, which
      // gives red 31, green 0, blue 31.
      const unsigned w = b.pixels[2 * i] | b.pixels[2 * i + 1] << 8;
      p.s.push_back((w >> 10) & 31);
      p.s.push_back((w >> 5) & 31);
      p.s.push_back(w & 31);
    }
    return p;
  }
  Pnm rgb = bit_test::rgb_of(b);
  // Dropping the low three bits undoes the widening to 8 bits: 255 goes back to 31, however the
  // reader filled those bits.
  for (uint32_t v : rgb.s) p.s.push_back(v >> 3);
  return p;
}

}  // namespace

TEST(TgaReader, DecodesEncodersFilesLikeTgatoppm) {
  if (!jx_test::need_programs({"ppmtotga", "tgatoppm", "convert"})) return;
  // 200 columns exceed the 128 pixels one RLE packet can hold, so a row needs several packets; 1 x
  // 1 is the smallest picture, and 13 and 5 give odd widths.
  const int sizes[][2] = {{1, 1}, {13, 7}, {200, 3}, {5, 40}};
  for (const TgaCase& c : kTgaCases) {
    for (const auto& sz : sizes) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(sz[0]) + "x" + std::to_string(sz[1]));
      const Pnm in = c.few_colors ? bit_test::few_colors(sz[0], sz[1], 5, 21) : bit_test::random_pnm(sz[0], sz[1], 3, 255, 22);
      bit_test::write_pnm("in.ppm", in);
      ASSERT_EQ(jx_test::run(std::string(c.command) + " > out.tga 2>/dev/null"), 0);
      const std::vector<uint8_t> file = jx_test::read_bytes("out.tga");
      // A TGA header is 18 bytes; without this the reads of bytes 2, 16 and 17 could run past the
      // end.
      ASSERT_GE(file.size(), 18u);
      // These three checks prove that the encoder chose the layout the row is meant to cover.
      // Another encoder version might choose differently, and the row would then quietly test some
      // other path of the reader.
      EXPECT_EQ(file[2], c.type);
      EXPECT_EQ(file[16], c.depth);
      EXPECT_EQ(file[17], c.descriptor);

      PCX_BITMAP b;
      ASSERT_EQ(jx_bit_load(&b, "out.tga", JX_BIT_LOAD_PALETTE), 1);
      EXPECT_EQ(b.bits_per_pixel, c.bits);
      EXPECT_EQ(b.line_width, sz[0]);
      EXPECT_EQ(b.line_count, sz[1]);
      // The picture comes back on standard output while the alpha channel goes to alpha.pgm, which
      // is read further down for 32-bit files.
      const Pnm oracle = bit_test::run_pnm("tgatoppm -alphaout=alpha.pgm out.tga");
      ASSERT_GT(oracle.maxval, 0u);
      // The scale is taken from the oracle, not from the case, since a colour-mapped file with a
      // 15-bit map can be compared at 5 bits too, although the reader gives 8-bit indices for it.
      if (oracle.maxval == 31) {
        EXPECT_SAME_PICTURE(five_bits(b), oracle);
      } else {
        EXPECT_SAME_PICTURE(bit_test::rgb_of(b), oracle);
      }
      // rgb_of compares colours only, so alpha is checked apart: it is the fourth byte of each
      // pixel, byte 7 for pixel 1.
      if (c.bits == 32) {
        const Pnm alpha = bit_test::parse_pnm(jx_test::read_bytes("alpha.pgm"));
        ASSERT_EQ(alpha.s.size(), size_t(sz[0] * sz[1]));
        for (size_t i = 0; i < alpha.s.size(); ++i) ASSERT_EQ(b.pixels[4 * i + 3], alpha.s[i]) << i;
      }
      jx_bit_free(&b);
    }
  }
  // Loading good files must not have raised a message box.
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

namespace {

// Builds the 18 header bytes, two-byte fields low byte first: width 20000 (0x4E20) becomes 20 4E.
// The image id length and the origin are 0, and the colour map flag follows from map_length, so
// callers append the map, if any, and then the pixels.
std::vector<uint8_t> tga_header(int type, int w, int h, int depth, int descriptor, int first = 0, int map_length = 0,
                                int entry_bits = 0) {
  return {0,
          uint8_t(map_length ? 1 : 0),
          uint8_t(type),
          uint8_t(first),
          uint8_t(first >> 8),
          uint8_t(map_length),
          uint8_t(map_length >> 8),
          uint8_t(entry_bits),
          0,
          0,
          0,
          0,
          uint8_t(w),
          uint8_t(w >> 8),
          uint8_t(h),
          uint8_t(h >> 8),
          uint8_t(depth),
          uint8_t(descriptor)};
}

}  // namespace

// Layouts the reader does not take must be refused with the message naming the file, unlike
// damaged data, which fails without a message in the next test.
TEST(TgaReader, RefusalTable) {
  struct Refusal {
    const char* what;
    std::vector<uint8_t> header;
    const char* command;  // or a netpbm command making the file
  };
  // A row with a command ignores its header, so that stays empty; the others are built by hand.
  const Refusal cases[] = {
      {"grey (type 3)", {}, "ppmtotga -mono -norle in.ppm"},
      {"grey RLE (type 11)", {}, "ppmtotga -mono in.ppm"},
      {"colour-mapped RLE (type 9)", {}, "ppmtotga -cmap in.ppm"},
      {"type 0", tga_header(0, 2, 2, 24, 0), nullptr},
      {"true colour at 8 bits", tga_header(2, 2, 2, 8, 0), nullptr},
      {"true colour at 12 bits", tga_header(2, 2, 2, 12, 0), nullptr},
      {"colour-mapped at 16 bits", tga_header(1, 2, 2, 16, 0), nullptr},
      {"colour map of 8-bit entries", tga_header(1, 2, 2, 8, 0, 0, 2, 8), nullptr},
  };
  const bool netpbm = jx_test::need_programs({"ppmtotga"});  // the other cases run without it
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.command) {
      if (!netpbm) continue;
      bit_test::write_pnm("in.ppm", bit_test::few_colors(6, 5, 4, 9));
      ASSERT_EQ(jx_test::run(std::string(c.command) + " > bad.tga 2>/dev/null"), 0);
    } else {
      std::vector<uint8_t> f = c.header;
      // 64 bytes are more than any of these 2 x 2 pictures needs, so the refusal must come from
      // the format and not from missing data.
      f.resize(f.size() + 64, 1);
      jx_test::write_bytes("bad.tga", f);
    }
    bit_test::expect_load_refused("bad.tga", "TGA format not supported yet. (File bad.tga)");
  }
}

// Damaged files of supported layouts go straight to the decoder in memory. Each must return 0,
// leave no buffers behind and raise no message box.
TEST(TgaReader, BadDataFailsQuietly) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  auto raw = tga_header(2, 3, 2, 24, 0);
  raw.resize(raw.size() + 17);  // one byte short of 3 x 2 x 3
  cases.push_back({"raw one byte short", raw});
  auto rle = tga_header(10, 3, 2, 24, 0);
  // 0x82 is a run of 3 pixels (low seven bits plus one) and fills the first row. 0x02 announces 3
  // raw pixels, 9 bytes, but only 6 follow.
  const uint8_t packets[] = {0x82, 1, 2, 3, 0x02, 4, 5, 6, 7, 8};  // second packet cut short
  rle.insert(rle.end(), packets, packets + sizeof packets);
  cases.push_back({"RLE cut in a packet", rle});
  // Ten bytes stop inside the 18-byte header, before the width.
  cases.push_back({"header cut", std::vector<uint8_t>(raw.begin(), raw.begin() + 10)});
  auto zero = tga_header(2, 0, 2, 24, 0);
  // Plenty of data follows, so only the zero width can cause the failure.
  zero.resize(zero.size() + 64);
  cases.push_back({"width 0", zero});
  auto id = tga_header(2, 1, 1, 24, 0);
  // Byte 0 is the length of the image id that precedes the pixels; 200 bytes are announced and 20
  // exist.
  id[0] = 200;
  id.resize(id.size() + 20);
  cases.push_back({"image id past the end", id});
  // 1000 entries of 3 bytes need 3000 bytes, and only 100 follow.
  auto map = tga_header(1, 1, 1, 8, 0, 0, 1000, 24);
  map.resize(map.size() + 100);
  cases.push_back({"colour map past the end", map});
  // 32767 x 32767 x 4 is 4294705156, just below 2^32: it fits an unsigned 32-bit size but not a
  // signed one.
  auto bomb = tga_header(10, 32767, 32767, 32, 0);
  for (int i = 0; i < 100; ++i) bomb.insert(bomb.end(), {0xFF, 1, 2, 3, 4});
  cases.push_back({"RLE asking for 4 GB", bomb});
  // 1.2 billion bytes fit even a signed 32-bit size, so an overflow test alone would let this
  // through. The 100 packets hold at most 12800 of the 400 million pixels, which shows that the
  // file is too short.
  auto big = tga_header(10, 20000, 20000, 24, 0);
  for (int i = 0; i < 100; ++i) big.insert(big.end(), {0xFF, 1, 2, 3});
  cases.push_back({"RLE asking for 1.2 GB from 400 bytes", big});
  for (const auto& [what, file] : cases) {
    SCOPED_TRACE(what);
    PCX_BITMAP b;
    EXPECT_EQ(jx_bit_decode_tga(&b, file.data(), file.size(), JX_BIT_LOAD_PALETTE, "x.tga"), 0);
    // The record was not initialised, so the decoder itself has to null both pointers on failure;
    // the caller then has nothing to free.
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_EQ(b.palette, nullptr);
  }
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST(TgaReader, RlePacketsCrossRowsAndEndCutLikeTheRawTwin) {
  // 3 x 2, bottom-up: one run of 4 crossing the row end, then a raw packet
  // of 3 whose last pixel lies past the image and is cut.
  auto rle = tga_header(10, 3, 2, 24, 0);
  // 0x83 repeats one pixel 4 times and 0x02 brings 3 raw pixels: 7 in all for an image of 6, so 7,
  // 8, 9 must be dropped.
  const uint8_t packets[] = {0x83, 10, 20, 30, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  rle.insert(rle.end(), packets, packets + sizeof packets);
  auto raw = tga_header(2, 3, 2, 24, 0);
  // The same image without packets: the run written out four times, then the two raw pixels that
  // still fit.
  const uint8_t pixels[] = {10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30, 1, 2, 3, 4, 5, 6};
  raw.insert(raw.end(), pixels, pixels + sizeof pixels);
  PCX_BITMAP a, b;
  ASSERT_EQ(jx_bit_decode_tga(&a, rle.data(), rle.size(), 0, "rle"), 1);
  ASSERT_EQ(jx_bit_decode_tga(&b, raw.data(), raw.size(), 0, "raw"), 1);
  // 18 bytes are 3 x 2 pixels of 3 bytes; the rows have no padding.
  EXPECT_EQ(0, memcmp(a.pixels, b.pixels, 18));
  // Bottom-up: the file's first row is the bitmap's last; blue first becomes red first.
  const uint8_t last_row[] = {30, 20, 10, 30, 20, 10, 30, 20, 10};
  EXPECT_EQ(0, memcmp(a.pixels + 9, last_row, 9));
  // The file's second row: the fourth pixel of the run, then the two raw pixels with red and blue
  // exchanged.
  const uint8_t first_row[] = {30, 20, 10, 3, 2, 1, 6, 5, 4};
  EXPECT_EQ(0, memcmp(a.pixels, first_row, 9));
  jx_bit_free(&a);
  jx_bit_free(&b);
}

TEST(TgaReader, ColourMapsAreConvertedFromTheFirstEntryOn) {
  struct MapCase {
    int entry_bits;
    std::vector<uint8_t> entry;  // one entry in the file, blue first
    // Expected colour, red first. Five-bit components must reach the full range, 31 becoming 255
    // and not 248.
    uint8_t rgb[3];
  } const cases[] = {
      {24, {30, 20, 10}, {10, 20, 30}},
      {32, {30, 20, 10, 99}, {10, 20, 30}},
      {16, {0x1F, 0x7C}, {255, 0, 255}},  // 0x7C1F: red 31, green 0, blue 31
      {15, {0xE0, 0x03}, {0, 255, 0}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.entry_bits);
    // Ten entries from entry 250 on: the last four fall past 255 and are skipped.
    auto f = tga_header(1, 2, 1, 8, 0x20, 250, 10, c.entry_bits);
    for (int i = 0; i < 10; ++i) f.insert(f.end(), c.entry.begin(), c.entry.end());
    // Two pixels, using the first and the last entry that can be stored. They are found only if
    // the reader steps over all ten entries, including the four it skips.
    f.insert(f.end(), {250, 255});
    PCX_BITMAP b;
    ASSERT_EQ(jx_bit_decode_tga(&b, f.data(), f.size(), JX_BIT_LOAD_PALETTE, "map.tga"), 1);
    ASSERT_NE(b.palette, nullptr);
    // Pixels keep the file's index as it stands; the first entry's number is not subtracted.
    EXPECT_EQ(b.pixels[0], 250);
    EXPECT_EQ(b.pixels[1], 255);
    for (int i = 0; i < 256; ++i) {
      // Entries below the first one given must be black, not left unset.
      const bool mapped = i >= 250;
      for (int k = 0; k < 3; ++k) ASSERT_EQ(b.palette->colors[i][k], mapped ? c.rgb[k] : 0) << i;
    }
    jx_bit_free(&b);
    // Without the option the map is skipped and no palette made.
    ASSERT_EQ(jx_bit_decode_tga(&b, f.data(), f.size(), 0, "map.tga"), 1);
    EXPECT_EQ(b.palette, nullptr);
    // Even when no palette is made, the map's bytes must be passed over, or map data would be read
    // as pixels.
    EXPECT_EQ(b.pixels[1], 255);
    jx_bit_free(&b);
  }
}
