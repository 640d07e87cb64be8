// PNG reader against pnmtopng's and ImageMagick's files and pngtopam, and
// against hand-made files for the faults.
#include <gtest/gtest.h>
#include <zlib.h>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_local.h"
#include "platform/bit/jx_bit_test_util.h"
#include "platform/pal/jx_pal.h"

using bit_test::Pnm;

namespace {

// One kind of picture: what the encoder is given and the IHDR it must choose.
struct PngKind {
  const char* what;
  int color, depth;  // expected colour type and bit depth
  // The input: channels 1 grey, 3 colour; maxval; few colours for palettes.
  int channels;
  // Passed to random_pnm when colors is 0, and also used for the alpha mask, so a 16-bit picture
  // gets a 16-bit mask.
  unsigned maxval;
  // When this is above 0, few_colors makes the input, and channels and maxval are not used for it.
  int colors;       // > 0: a palette picture of that many colours
  bool alpha;       // an alpha mask is given
};

// The order matters: the interlace twin test picks its kinds by position in this table, so a new
// kind belongs at the end unless those indexes are changed too.
const PngKind kKinds[] = {
    {"grey 1", 0, 1, 1, 1, 0, false},      {"grey 2", 0, 2, 1, 3, 0, false},
    {"grey 4", 0, 4, 1, 15, 0, false},     {"grey 8", 0, 8, 1, 255, 0, false},
    {"grey 16", 0, 16, 1, 65535, 0, false}, {"RGB 8", 2, 8, 3, 255, 0, false},
    {"RGB 16", 2, 16, 3, 65535, 0, false}, {"palette 1", 3, 1, 3, 255, 2, false},
    {"palette 2", 3, 2, 3, 255, 4, false}, {"palette 4", 3, 4, 3, 255, 16, false},
    {"palette 8", 3, 8, 3, 255, 200, false}, {"grey+alpha 8", 4, 8, 1, 255, 0, true},
    {"grey+alpha 16", 4, 16, 1, 65535, 0, true}, {"RGBA 8", 6, 8, 3, 255, 0, true},
    {"RGBA 16", 6, 16, 3, 65535, 0, true},
};

// Writes in.pnm (and alpha.pgm) for a kind; returns the pnmtopng options.
std::string make_input(const PngKind& k, int w, int h, uint32_t seed) {
  Pnm in = k.colors ? bit_test::few_colors(w, h, k.colors, seed) : bit_test::random_pnm(w, h, k.channels, k.maxval, seed);
  bit_test::write_pnm("in.pnm", in);
  // -force keeps pnmtopng close to the format of its input. Palette kinds leave it out, because
  // there the encoder has to turn an RGB input into a palette picture by itself.
  std::string opts = k.colors ? "" : "-force ";
  if (k.alpha) {
    bit_test::write_pnm("alpha.pgm", bit_test::random_pnm(w, h, 1, k.maxval, seed + 1));
    opts += "-alpha=alpha.pgm ";
  }
  return opts;
}

// Our bitmap as netpbm samples: palette indexes through the palette, packed
// samples unpacked, 16-bit samples from big-endian pairs.
Pnm samples_of(const PCX_BITMAP& b, int color, int depth) {
  const int channels = color == 0 || color == 3 ? 1 : color == 4 ? 2 : color == 2 ? 3 : 4;
  // A palette picture becomes three channels with maxval 255 whatever its index depth; the others
  // keep the full range of their depth, for example 15 at 4 bits and 65535 at 16.
  Pnm p{b.line_width, b.line_count, color == 3 ? 3 : channels, color == 3 ? 255u : (1u << depth) - 1, {}};
  // Rows start on a byte boundary and have no other padding: 13 grey pixels of 1 bit take (13 + 7)
  // / 8 = 2 bytes. This must agree with the reader's own row size.
  const size_t row_bytes = (size_t(b.line_width) * channels * depth + 7) / 8;
  for (int y = 0; y < b.line_count; ++y) {
    const uint8_t* row = b.pixels + size_t(y) * row_bytes;
    // Counts samples, not pixels, so the loop stops before the unused bits at the end of a packed
    // row.
    for (int i = 0; i < b.line_width * channels; ++i) {
      uint32_t v;
      if (depth == 16) v = uint32_t(row[2 * i] << 8 | row[2 * i + 1]);
      else if (depth == 8) v = row[i];
      else v = (row[(i * depth) / 8] >> (8 - depth - (i * depth) % 8)) & ((1u << depth) - 1);
      // Here v is an index already unpacked from 1, 2, 4 or 8 bits, and it is replaced by its
      // three colour bytes.
      if (color == 3) {
        // An empty picture makes the caller's comparison fail instead of reading through a null
        // palette.
        if (!b.palette) return Pnm{};
        p.s.insert(p.s.end(), b.palette->colors[v], b.palette->colors[v] + 3);
      } else {
        p.s.push_back(v);
      }
    }
  }
  return p;
}

// Returns the 13 data bytes of IHDR, which start at 8 (signature) + 4 (length) + 4 (type) = 16. In
// the result, byte 8 is the depth, 9 the colour type and 12 the interlace method. A file that is
// too short gives an empty vector, so callers check the size before indexing.
std::vector<uint8_t> ihdr_of(const std::vector<uint8_t>& f) {
  return f.size() >= 29 ? std::vector<uint8_t>(f.begin() + 16, f.begin() + 29) : std::vector<uint8_t>{};
}

}  // namespace

// Encodes random pictures with pnmtopng, then decodes each file both with the reader and with
// pngtopam and compares the samples. The expected picture comes from the PNG itself, not from the
// input.
TEST(PngReader, EveryColourTypeDepthInterlaceAndFilterLikePngtopam) {
  if (!jx_test::need_programs({"pnmtopng", "pngtopam"})) return;
  const char* filters[] = {"-nofilter", "-sub", "-up", "-avg", "-paeth", ""};
  // Widths 13 and 33 are not multiples of 8, so packed rows end inside a byte: 33 pixels of 1 bit
  // fill 5 bytes with 7 bits left over.
  const int sizes[][2] = {{13, 7}, {1, 1}, {33, 5}};
  uint32_t seed = 100;
  for (const PngKind& k : kKinds) {
    for (const auto& sz : sizes) {
      for (const char* filter : filters) {
        for (int interlace = 0; interlace < 2; ++interlace) {
          SCOPED_TRACE(std::string(k.what) + " " + filter + (interlace ? " interlaced " : " ") + std::to_string(sz[0]) +
                       "x" + std::to_string(sz[1]));
          // A picture with fewer pixels than colours cannot show them all, and the encoder could
          // then choose a smaller depth than the kind expects; 1 x 1 cannot hold even two colours.
          if (k.colors && sz[0] * sz[1] < k.colors) continue;
          const std::string opts = make_input(k, sz[0], sz[1], ++seed);
          const std::string cmd = "pnmtopng " + opts + filter + (interlace ? " -interlace" : "") + " in.pnm > out.png";
          ASSERT_EQ(jx_test::run(cmd + " 2>/dev/null"), 0);
          const std::vector<uint8_t> file = jx_test::read_bytes("out.png");
          const std::vector<uint8_t> ihdr = ihdr_of(file);
          ASSERT_EQ(ihdr.size(), 13u);
          // Makes sure the encoder really produced the format under test; otherwise a case could
          // pass while exercising a different path of the reader.
          EXPECT_EQ(ihdr[8], k.depth);
          EXPECT_EQ(ihdr[9], k.color);
          EXPECT_EQ(ihdr[12], interlace);

          PCX_BITMAP b;
          ASSERT_EQ(jx_bit_load(&b, "out.png", JX_BIT_LOAD_PALETTE), 1);
          const int channels = k.color == 0 || k.color == 3 ? 1 : k.color == 4 ? 2 : k.color == 2 ? 3 : 4;
          EXPECT_EQ(b.bits_per_pixel, channels * k.depth);
          // -alphapam keeps the alpha channel in the output. Without it the channel count would
          // not match the 2 or 4 channels that samples_of returns for these kinds.
          const Pnm oracle = bit_test::run_pnm(k.alpha ? "pngtopam -alphapam out.png" : "pngtopam out.png");
          EXPECT_SAME_PICTURE(samples_of(b, k.color, k.depth), oracle);
          jx_bit_free(&b);
          if (k.depth < 8 || sz[0] == 1) break;  // one filter run is enough for the small cases
        }
      }
    }
  }
}

// The same comparison with pngtopam for files from a second encoder, where the colour type is
// forced by -define and confirmed from the IHDR before decoding.
TEST(PngReader, ImageMagickFiles) {
  if (!jx_test::need_programs({"convert", "pngtopam"})) return;
  struct ImCase {
    const char* what;
    const char* command;  // from in.ppm / in.pgm to out.png
    int color, depth, interlace;
  } const cases[] = {
      {"RGB 8", "convert in.ppm -define png:color-type=2 -define png:bit-depth=8 out.png", 2, 8, 0},
      {"RGB 16", "convert in.ppm -define png:color-type=2 -define png:bit-depth=16 out.png", 2, 16, 0},
      {"RGB 8 interlaced", "convert in.ppm -interlace PNG -define png:color-type=2 out.png", 2, 8, 1},
      {"RGBA 8", "convert in.ppm -alpha set -channel A -fx 'i/w' +channel -define png:color-type=6 out.png", 6, 8, 0},
      {"grey 8", "convert in.pgm -define png:color-type=0 -define png:bit-depth=8 out.png", 0, 8, 0},
      {"grey 4", "convert in.pgm -define png:color-type=0 -define png:bit-depth=4 out.png", 0, 4, 0},
      {"grey+alpha 8", "convert in.pgm -alpha set -channel A -fx 'j/h' +channel -define png:color-type=4 out.png", 4, 8, 0},
      {"palette 8", "convert few.ppm -define png:color-type=3 -define png:bit-depth=8 out.png", 3, 8, 0},
      {"palette 4 interlaced", "convert few.ppm -interlace PNG -define png:color-type=3 -define png:bit-depth=4 out.png", 3, 4, 1},
  };
  bit_test::write_pnm("in.ppm", bit_test::random_pnm(21, 11, 3, 255, 5));
  // Maxval 15 gives 16 grey levels, which 4 bits can hold, so this one input serves the 4-bit and
  // the 8-bit cases.
  bit_test::write_pnm("in.pgm", bit_test::random_pnm(21, 11, 1, 15, 6));
  // Nine colours fit a palette of 4-bit indexes, which the interlaced palette case needs.
  bit_test::write_pnm("few.ppm", bit_test::few_colors(21, 11, 9, 7));
  for (const ImCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(jx_test::run(std::string(c.command) + " 2>/dev/null"), 0);
    const std::vector<uint8_t> ihdr = ihdr_of(jx_test::read_bytes("out.png"));
    ASSERT_EQ(ihdr.size(), 13u);
    EXPECT_EQ(ihdr[8], c.depth);
    EXPECT_EQ(ihdr[9], c.color);
    EXPECT_EQ(ihdr[12], c.interlace);
    PCX_BITMAP b;
    ASSERT_EQ(jx_bit_load(&b, "out.png", JX_BIT_LOAD_PALETTE), 1);
    // Types 4 and 6 are the ones with alpha here, so c.color >= 4 selects them.
    EXPECT_SAME_PICTURE(samples_of(b, c.color, c.depth), bit_test::run_pnm(c.color >= 4 ? "pngtopam -alphapam out.png" : "pngtopam out.png"));
    jx_bit_free(&b);
  }
}

// Needs no second decoder: the plain and the Adam7 path must give identical bytes for the same
// input. Small sizes leave some passes without pixels; at width 1, for example, the passes
// starting at x = 4, 2 and 1 are empty and have no bytes in the stream.
TEST(PngReader, InterlacedAndPlainTwinsDecodeTheSameAtSizes1To17) {
  if (!jx_test::need_programs({"pnmtopng"})) return;
  // Positions in kKinds.
  const int kinds[] = {0, 1, 2, 3, 5, 9, 14};  // grey 1, 2, 4, 8, RGB 8, palette 4, RGBA 16
  for (int s = 1; s <= 17; ++s) {
    for (int shape = 0; shape < 2; ++shape) {
      // The first shape is a square, the second runs from 1 x 17 to 17 x 1, so narrow and flat
      // pictures are both covered.
      const int w = s, h = shape ? 18 - s : s;
      for (int ki : kinds) {
        const PngKind& k = kKinds[ki];
        SCOPED_TRACE(std::string(k.what) + " " + std::to_string(w) + "x" + std::to_string(h));
        const std::string opts = make_input(k, w, h, uint32_t(w * 100 + h));
        ASSERT_EQ(jx_test::run("pnmtopng " + opts + " in.pnm > plain.png 2>/dev/null"), 0);
        ASSERT_EQ(jx_test::run("pnmtopng " + opts + " -interlace in.pnm > adam7.png 2>/dev/null"), 0);
        PCX_BITMAP a, b;
        ASSERT_EQ(jx_bit_load(&a, "plain.png", JX_BIT_LOAD_PALETTE), 1);
        ASSERT_EQ(jx_bit_load(&b, "adam7.png", JX_BIT_LOAD_PALETTE), 1);
        // The depths are compared with each other and not with the kind, since a tiny picture may
        // hold fewer colours than the kind asks for.
        ASSERT_EQ(a.bits_per_pixel, b.bits_per_pixel);
        // Whole rows are compared, including unused bits at their ends. The Adam7 path leaves
        // those bits 0, because it clears the block and writes only pixel bits.
        const size_t bytes = (size_t(w) * a.bits_per_pixel + 7) / 8 * size_t(h);
        EXPECT_EQ(0, memcmp(a.pixels, b.pixels, bytes));
        EXPECT_EQ(a.palette == nullptr, b.palette == nullptr);
        if (a.palette && b.palette) {
          // 768 bytes are all 256 entries of three bytes, so entries beyond the file's PLTE must
          // match as well.
          EXPECT_EQ(0, memcmp(a.palette->colors, b.palette->colors, 768));
        }
        jx_bit_free(&a);
        jx_bit_free(&b);
      }
    }
  }
}

namespace {

// Appends v with the most significant byte first, the byte order of PNG integers.
void put32(std::vector<uint8_t>* f, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) f->push_back(uint8_t(v >> s));
}

// Appends a complete chunk. The length counts only the data, while the CRC covers the type and the
// data. The start is kept as an index because the inserts may move the vector's storage.
void chunk(std::vector<uint8_t>* f, const char* type, const std::vector<uint8_t>& data) {
  put32(f, uint32_t(data.size()));
  const size_t start = f->size();
  f->insert(f->end(), type, type + 4);
  f->insert(f->end(), data.begin(), data.end());
  put32(f, uint32_t(crc32(0, f->data() + start, uInt(f->size() - start))));
}

// Builds the 13 data bytes of IHDR without checking them, so the fault cases can ask for illegal
// values. The filter method comes before the interlace method in the bytes, but after it in the
// parameters.
std::vector<uint8_t> ihdr(uint32_t w, uint32_t h, int depth, int color, int interlace = 0, int filter = 0) {
  std::vector<uint8_t> d;
  put32(&d, w);
  put32(&d, h);
  d.insert(d.end(), {uint8_t(depth), uint8_t(color), 0, uint8_t(filter), uint8_t(interlace)});
  return d;
}

std::vector<uint8_t> deflate_bytes(const std::vector<uint8_t>& raw) {
  // compressBound gives the largest size compress2 can need; compress2 then sets n to the size
  // really used, and the vector is cut to that.
  uLongf n = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(n);
  compress2(out.data(), &n, raw.data(), uLong(raw.size()), 9);
  out.resize(n);
  return out;
}

const uint8_t kSig[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// A PNG from chunks: IHDR, optional PLTE, the image data in `parts` IDATs, IEND.
std::vector<uint8_t> png(const std::vector<uint8_t>& header, const std::vector<uint8_t>& raw, int parts = 1,
                         const std::vector<uint8_t>* plte = nullptr) {
  std::vector<uint8_t> f(kSig, kSig + 8);
  chunk(&f, "IHDR", header);
  if (plte) chunk(&f, "PLTE", *plte);
  const std::vector<uint8_t> z = deflate_bytes(raw);
  // Rounded up so that the pieces cover the whole stream: 20 bytes in 3 parts give steps of 7, 7
  // and 6. Very short data may yield fewer chunks than asked for.
  const size_t step = (z.size() + size_t(parts) - 1) / size_t(parts);
  for (size_t i = 0; i < z.size(); i += step)
    chunk(&f, "IDAT", std::vector<uint8_t>(z.begin() + long(i), z.begin() + long(std::min(z.size(), i + step))));
  chunk(&f, "IEND", {});
  return f;
}

int decode(const std::vector<uint8_t>& f, PCX_BITMAP* b, uint32_t options = JX_BIT_LOAD_PALETTE) {
  return jx_bit_decode_png(b, f.data(), f.size(), options, "t.png");
}

}  // namespace

TEST(PngReader, ChunksSplitDataCrcAndPalettes) {
  // 3 x 2 RGB rows, filter None then Up.
  const std::vector<uint8_t> raw = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The second row is the first plus 1 in each byte, since filter Up adds the row above; the
  // filter bytes themselves do not appear.
  const uint8_t want[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  PCX_BITMAP b;
  for (int parts = 1; parts <= 5; parts += 2) {
    SCOPED_TRACE(parts);
    ASSERT_EQ(decode(png(ihdr(3, 2, 8, 2), raw, parts), &b), 1);
    EXPECT_EQ(b.bits_per_pixel, 24);
    EXPECT_EQ(0, memcmp(b.pixels, want, sizeof want));
    jx_bit_free(&b);
  }
  // A corrupted CRC does not stop the load; a second IHDR is ignored.
  std::vector<uint8_t> f = png(ihdr(3, 2, 8, 2), raw);
  // Offset 29 is the first CRC byte of IHDR: 8 for the signature, 8 for length and type, 13 of
  // data. The chunk ends at 33, where the extra IHDR goes in.
  f[29] ^= 0xFF;
  std::vector<uint8_t> extra(f.begin(), f.begin() + 33);
  chunk(&extra, "IHDR", ihdr(5, 5, 8, 0));
  extra.insert(extra.end(), f.begin() + 33, f.end());
  ASSERT_EQ(decode(extra, &b), 1);
  EXPECT_EQ(b.line_width, 3);
  EXPECT_EQ(0, memcmp(b.pixels, want, sizeof want));
  jx_bit_free(&b);

  // Palette: the first PLTE only, entries past it stay 0; without the option no palette.
  const std::vector<uint8_t> plte = {10, 20, 30, 40, 50, 60};
  std::vector<uint8_t> p = png(ihdr(2, 1, 8, 3), {0, 1, 0}, 1, &plte);
  // The first PLTE starts at 33 and takes 12 bytes of length, type and CRC plus 6 of data, so the
  // second one lands directly behind it.
  std::vector<uint8_t> second(p.begin(), p.begin() + 33 + 12 + 6);
  chunk(&second, "PLTE", {1, 1, 1, 2, 2, 2});
  second.insert(second.end(), p.begin() + 33 + 12 + 6, p.end());
  ASSERT_EQ(decode(second, &b), 1);
  ASSERT_NE(b.palette, nullptr);
  EXPECT_EQ(b.bits_per_pixel, 8);
  // This would be 2 if the second PLTE had replaced the first.
  EXPECT_EQ(b.palette->colors[1][2], 60);
  EXPECT_EQ(b.palette->colors[2][0], 0);
  EXPECT_EQ(b.pixels[0], 1);
  jx_bit_free(&b);
  ASSERT_EQ(decode(p, &b, 0), 1);
  EXPECT_EQ(b.palette, nullptr);
  jx_bit_free(&b);
  // A palette picture without PLTE fails only when the palette is asked for.
  const std::vector<uint8_t> no_plte = png(ihdr(2, 1, 8, 3), {0, 1, 0});
  EXPECT_EQ(decode(no_plte, &b), 0);
  EXPECT_EQ(decode(no_plte, &b, 0), 1);
  jx_bit_free(&b);
}

TEST(PngReader, DataWithoutTheStreamChecksumStillDecodes) {
  // 64 x 64 grey of one value: long matches; the zlib stream lacks its last
  // four bytes (the checksum), in one IDAT and split over many.
  std::vector<uint8_t> raw;
  for (int y = 0; y < 64; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), 64, 99);
  }
  std::vector<uint8_t> z = deflate_bytes(raw);
  // The rows are complete before the missing checksum would be read, so inflate_exact returns
  // without ever needing Z_STREAM_END.
  z.resize(z.size() - 4);
  // One-byte chunks make inflate run out of input again and again, which must lead to the next
  // IDAT and not to a failure. Long matches also span several rows, so output can still be pending
  // when the input is used up.
  for (size_t step : {z.size(), size_t(1), size_t(3)}) {
    SCOPED_TRACE(step);
    std::vector<uint8_t> f(kSig, kSig + 8);
    chunk(&f, "IHDR", ihdr(64, 64, 8, 0));
    for (size_t i = 0; i < z.size(); i += step)
      chunk(&f, "IDAT", std::vector<uint8_t>(z.begin() + long(i), z.begin() + long(std::min(z.size(), i + step))));
    // The file has no IEND; the chunk loop also ends once fewer than 8 bytes are left.
    PCX_BITMAP b;
    ASSERT_EQ(decode(f, &b), 1);
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(b.pixels[i], 99) << i;
    jx_bit_free(&b);
  }
}

// Each case must return 0 and leave no pixels or palette in the bitmap. Apart from the fault
// itself the files are well formed, with matching lengths and CRCs where chunk() wrote them.
TEST(PngReader, FaultsFailWithoutMessages) {
  const std::vector<uint8_t> raw8 = {0, 1, 2, 3, 0, 4, 5, 6};  // 3 x 2 grey
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  std::vector<uint8_t> f = png(ihdr(3, 2, 8, 0), raw8);
  f[1] = 'Q';
  cases.push_back({"bad signature", f});
  cases.push_back({"IHDR of 12 bytes", [] {
                     std::vector<uint8_t> g(kSig, kSig + 8);
                     std::vector<uint8_t> h = ihdr(3, 2, 8, 0);
                     // Drops the interlace byte; chunk() then writes a length of 12 that agrees
                     // with the data.
                     h.pop_back();
                     chunk(&g, "IHDR", h);
                     return g;
                   }()});
  cases.push_back({"width 0", png(ihdr(0, 2, 8, 0), raw8)});
  // One more than 32767, the largest value of the int16_t that holds the width in the bitmap.
  cases.push_back({"width 32768", png(ihdr(32768, 2, 8, 0), raw8)});
  cases.push_back({"height 2^31", png(ihdr(3, 0x80000000u, 8, 0), raw8)});
  cases.push_back({"RGB at 4 bits", png(ihdr(3, 2, 4, 2), raw8)});
  cases.push_back({"palette at 16 bits", png(ihdr(3, 2, 16, 3), raw8)});
  cases.push_back({"grey at 3 bits", png(ihdr(3, 2, 3, 0), raw8)});
  cases.push_back({"colour type 5", png(ihdr(3, 2, 8, 5), raw8)});
  cases.push_back({"filter method 1", png(ihdr(3, 2, 8, 0, 0, 1), raw8)});
  cases.push_back({"interlace method 2", png(ihdr(3, 2, 8, 0, 2), raw8)});
  // The bad filter byte belongs to the second row, so the failure comes after pixels were
  // allocated and the first row was decoded.
  cases.push_back({"filter type 5", png(ihdr(3, 2, 8, 0), {0, 1, 2, 3, 5, 4, 5, 6})});
  cases.push_back({"less data than the rows need", png(ihdr(3, 2, 8, 0), {0, 1, 2, 3, 0, 4, 5})});
  cases.push_back({"no image data", [] {
                     std::vector<uint8_t> g(kSig, kSig + 8);
                     chunk(&g, "IHDR", ihdr(3, 2, 8, 0));
                     chunk(&g, "IEND", {});
                     return g;
                   }()});
  cases.push_back({"no IHDR", [&] {
                     std::vector<uint8_t> g(kSig, kSig + 8);
                     chunk(&g, "IDAT", deflate_bytes(raw8));
                     return g;
                   }()});
  f = png(ihdr(3, 2, 8, 0), raw8);
  // IDAT data starts at 33 + 8 = 41, so only four bytes of it remain and the chunk's stated length
  // cannot be met.
  cases.push_back({"cut inside IDAT", std::vector<uint8_t>(f.begin(), f.begin() + 45)});
  f = png(ihdr(3, 2, 8, 0), raw8);
  // Sets the third byte of the big-endian length, which adds 0x7000 = 28672 to it.
  f[33 + 2] = 0x70;  // IDAT length far past the end
  cases.push_back({"chunk longer than the file", f});
  f = png(ihdr(3, 2, 8, 0), raw8);
  f[33 + 8] ^= 0xFF;  // the zlib header
  cases.push_back({"broken zlib stream", f});
  // 30000 x 30000 RGBA claimed, a few hundred bytes of zeros delivered.
  cases.push_back({"huge image, little data", png(ihdr(30000, 30000, 8, 6), std::vector<uint8_t>(300000, 0))});
  for (const auto& [what, file] : cases) {
    SCOPED_TRACE(what);
    PCX_BITMAP b;
    // Filling the struct with a nonzero pattern shows that the decoder itself clears it, even when
    // it fails at the signature.
    memset(&b, 0x55, sizeof b);
    EXPECT_EQ(decode(file, &b), 0);
    EXPECT_EQ(b.pixels, nullptr);
    EXPECT_EQ(b.palette, nullptr);
  }
  // The decoder reports faults through its return value alone and must not open a message box.
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST(PngReader, InflateStopsAtTheImageSize) {
  // A 1 x 1 grey picture followed by 16 MB of zeros in the same stream: only
  // the two bytes the image needs are inflated.
  std::vector<uint8_t> raw(size_t(16) << 20, 0);
  // raw[0] is the filter byte, 0 for None, and raw[1] is the only pixel.
  raw[1] = 77;
  PCX_BITMAP b;
  ASSERT_EQ(decode(png(ihdr(1, 1, 8, 0), raw), &b), 1);
  EXPECT_EQ(b.pixels[0], 77);
  jx_bit_free(&b);
}

TEST(PngReader, FiltersAndPaethTies) {
  // The predictor: nearest of left, above, upper left; ties in that order.
  EXPECT_EQ(jx_png_paeth(10, 20, 10), 20);  // p = 20: above
  EXPECT_EQ(jx_png_paeth(20, 10, 10), 20);  // p = 20: left
  EXPECT_EQ(jx_png_paeth(5, 5, 5), 5);
  EXPECT_EQ(jx_png_paeth(100, 0, 50), 50);  // p = 50: upper left
  EXPECT_EQ(jx_png_paeth(0, 0, 255), 0);    // p = -255: left wins the tie
  // Average without a row above takes above as 0.
  uint8_t row[4] = {10, 20, 5, 5};
  // Runs in place with a step of 2 bytes: row[2] = 5 + 10 / 2 = 10 and row[3] = 5 + 20 / 2 = 15,
  // while the first two bytes have no left neighbour and stay as they are.
  ASSERT_EQ(jx_png_unfilter_row(3, row, nullptr, 4, 2), 1);
  const uint8_t avg[4] = {10, 20, 10, 15};
  EXPECT_EQ(0, memcmp(row, avg, 4));
  uint8_t prev[4] = {200, 100, 50, 25};
  uint8_t paeth[4] = {1, 1, 1, 1};
  ASSERT_EQ(jx_png_unfilter_row(4, paeth, prev, 4, 2), 1);
  // First pixel: above; then Paeth(left, above, upper left).
  EXPECT_EQ(paeth[0], 201);
  EXPECT_EQ(paeth[1], 101);
  // Left is 201, the value just restored in the same row, not the filtered 1. p = 201 + 50 - 200 =
  // 51 is nearest to above, so the byte becomes 51. This also checks the filter loop's own
  // arithmetic against jx_png_paeth.
  EXPECT_EQ(paeth[2], uint8_t(1 + jx_png_paeth(201, 50, 200)));
  EXPECT_EQ(paeth[3], uint8_t(1 + jx_png_paeth(101, 25, 100)));
  EXPECT_EQ(jx_png_unfilter_row(5, row, nullptr, 4, 1), 0);
}
