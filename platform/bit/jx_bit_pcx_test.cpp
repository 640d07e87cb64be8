// PCX reader against netpbm's and ImageMagick's encoders and pcxtoppm.
#include <gtest/gtest.h>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_test_util.h"
#include "platform/pal/jx_pal.h"

using bit_test::Pnm;

namespace {

struct PcxCase {
  const char* what;
  const char* command;  // makes out.pcx from in.ppm
  bool few_colors;      // in.ppm uses 5 colours, else random colours
  int planes, bits;     // the layout the encoder must have chosen
  int depth;            // what the reader gives
};

const PcxCase kPcxCases[] = {
    {"netpbm 8-bit", "ppmtopcx -8bit in.ppm > out.pcx", true, 1, 8, 8},
    {"netpbm 24-bit", "ppmtopcx -24bit in.ppm > out.pcx", false, 3, 8, 24},
    {"netpbm 4 planes", "ppmtopcx -planes=4 in.ppm > out.pcx", true, 4, 1, 4},
    {"ImageMagick palette", "convert in.ppm -type palette out.pcx", true, 1, 8, 8},
    {"ImageMagick true colour", "convert in.ppm -type truecolor out.pcx", false, 3, 8, 24},
};

}  // namespace

TEST(PcxReader, DecodesEncodersFilesLikePcxtoppm) {
  if (!jx_test::need_programs({"ppmtopcx", "pcxtoppm", "convert"})) return;
  const int sizes[][2] = {{1, 1}, {13, 7}, {70, 3}, {9, 64}};
  for (const PcxCase& c : kPcxCases) {
    for (const auto& sz : sizes) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(sz[0]) + "x" + std::to_string(sz[1]));
      const Pnm in = c.few_colors ? bit_test::few_colors(sz[0], sz[1], 5, 11) : bit_test::random_pnm(sz[0], sz[1], 3, 255, 12);
      bit_test::write_pnm("in.ppm", in);
      ASSERT_EQ(jx_test::run(std::string(c.command) + " 2>/dev/null"), 0);
      const std::vector<uint8_t> file = jx_test::read_bytes("out.pcx");
      ASSERT_GE(file.size(), 128u);
      EXPECT_EQ(file[0], 10);
      EXPECT_EQ(file[1], 5);
      EXPECT_EQ(file[65], c.planes);
      EXPECT_EQ(file[3], c.bits);

      PCX_BITMAP b;
      ASSERT_EQ(jx_bit_load(&b, "out.pcx", JX_BIT_LOAD_PALETTE), 1);
      EXPECT_EQ(b.bits_per_pixel, c.depth);
      EXPECT_EQ(b.width, sz[0]);
      EXPECT_EQ(b.line_count, sz[1]);
      EXPECT_EQ(b.palette != nullptr, c.depth != 24);
      const Pnm oracle = bit_test::run_pnm("pcxtoppm out.pcx");
      const Pnm ours = bit_test::rgb_of(b);
      EXPECT_SAME_PICTURE(ours, oracle);
      if (c.depth == 8) {
        // The palette is the file's last 768 bytes, as the palette loader reads them.
        EXPECT_EQ(0, memcmp(b.palette->colors, file.data() + file.size() - 768, 768));
        JX_PALETTE* p = jx_pal_load("out.pcx");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(0, memcmp(p->colors, b.palette->colors, 768));
        jx_pal_free(p);
      }
      jx_bit_free(&b);

      // Without the palette option no palette is made.
      ASSERT_EQ(jx_bit_load(&b, "out.pcx", 0), 1);
      EXPECT_EQ(b.palette, nullptr);
      jx_bit_free(&b);
    }
  }
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

namespace {

// An 8-bit PCX of w x h, each row one byte run after another, with a palette.
std::vector<uint8_t> pcx8(int w, int h, uint8_t value) {
  std::vector<uint8_t> f(128, 0);
  f[0] = 10, f[1] = 5, f[2] = 1, f[3] = 8;
  f[8] = uint8_t(w - 1), f[9] = uint8_t((w - 1) >> 8), f[10] = uint8_t(h - 1), f[11] = uint8_t((h - 1) >> 8);
  f[65] = 1, f[66] = uint8_t(w), f[67] = uint8_t(w >> 8);
  for (int y = 0; y < h; ++y)
    for (int left = w; left > 0; left -= 63) {
      f.push_back(uint8_t(192 + (left < 63 ? left : 63)));
      f.push_back(value);
    }
  f.push_back(12);
  for (int i = 0; i < 768; ++i) f.push_back(uint8_t(i));
  return f;
}

}  // namespace

TEST(PcxReader, RefusesUnsupportedLayoutsWithTheMessage) {
  struct Refusal {
    const char* what;
    int offset, value;
  } const cases[] = {
      {"version 3", 1, 3},
      {"manufacturer 11", 0, 11},
      {"three 1-bit planes", 65, 3},  // with bits set to 1 below
      {"one 1-bit plane", 65, 1},
      {"two 8-bit planes", 65, 2},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> f = pcx8(8, 2, 7);
    f[size_t(c.offset)] = uint8_t(c.value);
    if (c.offset == 65 && c.value != 2) f[3] = 1;
    jx_test::write_bytes("bad.pcx", f);
    bit_test::expect_load_refused("bad.pcx", "PCX format not supported yet. (File bad.pcx)");
  }
}

TEST(PcxReader, BadDataFailsQuietly) {
  struct Fault {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Fault> cases;
  const std::vector<uint8_t> good = pcx8(100, 3, 9);
  cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 127)});
  cases.push_back({"too short for the palette", std::vector<uint8_t>(good.begin(), good.begin() + 128 + 700)});
  std::vector<uint8_t> f = good;
  f.erase(f.begin() + 128, f.begin() + 132);  // rows run out before the palette
  cases.push_back({"rows cut short", f});
  f = good;
  f[8] = 0xFF, f[9] = 0x7F;  // Xmax 32767: width 32768
  cases.push_back({"width above 32767", f});
  f = good;
  f[66] = 50;  // bytes per line below the width
  cases.push_back({"bytes per line below the width", f});
  f = good;
  f[8] = f[9] = 0xFE, f[10] = f[11] = 0x7F, f[66] = 0xFF, f[67] = 0x7F;  // 32767 x 32768 from a few bytes
  cases.push_back({"huge image from a tiny file", f});
  f = good;
  f[10] = f[11] = 0xFF;
  cases.push_back({"height 65536", f});
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.what);
    PCX_BITMAP b;
    EXPECT_EQ(jx_bit_decode_pcx(&b, c.file.data(), c.file.size(), JX_BIT_LOAD_PALETTE, "x.pcx"), 0);
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_EQ(b.palette, nullptr);
  }
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  // The good file itself loads: long rows of runs of 63 and 37.
  PCX_BITMAP b;
  ASSERT_EQ(jx_bit_decode_pcx(&b, good.data(), good.size(), JX_BIT_LOAD_PALETTE, "x.pcx"), 1);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(b.pixels[i], 9);
  EXPECT_EQ(b.palette->colors[255][2], uint8_t(767));
  jx_bit_free(&b);
}

TEST(PcxReader, RunsAreCutAtTheLineEnd) {
  // A run of 10 on a 4-pixel line fills that line only; the next byte starts line 2.
  std::vector<uint8_t> f = pcx8(4, 2, 0);
  f.resize(128);
  const uint8_t rows[] = {192 + 10, 5, 1, 2, 3, 4};
  f.insert(f.end(), rows, rows + sizeof rows);
  f.push_back(12);
  f.resize(f.size() + 768, 0);
  PCX_BITMAP b;
  ASSERT_EQ(jx_bit_decode_pcx(&b, f.data(), f.size(), 0, "runs.pcx"), 1);
  const uint8_t want[] = {5, 5, 5, 5, 1, 2, 3, 4};
  EXPECT_EQ(0, memcmp(b.pixels, want, 8));
  jx_bit_free(&b);
}
