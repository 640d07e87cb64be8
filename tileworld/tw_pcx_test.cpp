// The engine's PCX loader against the platform's writer, netpbm's ppmtopcx
// and files with odd or broken headers.
#include <cstdio>
#include <cstdlib>

#include "tileworld/tw_pcx.h"
#include "tileworld/tw_test_util.h"

using TwPcx = TwTest;

namespace {

mk::Picture numbered(int width, int height) {
  return mk::picture_fn(width, height, [width](int x, int y) { return uint8_t((y * width + x) % 180 + 1); });
}

// Loads with the engine's usual offset arguments; the picture as a Picture.
bool load(const std::string& path, mk::Picture* out, int32_t target = 10) {
  Pcx_Picture p;
  if (!load_pcx_file(path.c_str(), 236, 10, target, &p)) return false;
  out->width = p.width;
  out->height = p.rows;
  out->pixels.assign(p.pixels, p.pixels + size_t(p.rows) * size_t(p.width));
  checked_free(p.pixels);
  return true;
}

}  // namespace

TEST_F(TwPcx, PixelsComeBackWithTheColourOffset) {
  const mk::Picture picture = numbered(37, 9);
  ASSERT_TRUE(mk::write_pcx("P.PCX", picture));
  mk::Picture got;
  ASSERT_TRUE(load("p.pcx", &got));
  EXPECT_EQ(got.width, 37);
  EXPECT_EQ(got.height, 9);
  EXPECT_EQ(got.pixels, picture.pixels);

  // Target 0 with first entry 10: an offset of 246, so 10 becomes 0.
  ASSERT_TRUE(load("P.PCX", &got, 0));
  EXPECT_EQ(got.at(9, 0), 0);                                  // pixel 10
  EXPECT_EQ(got.at(0, 0), 247);                                // pixel 1
  EXPECT_TRUE(boxes().empty());
}

TEST_F(TwPcx, SizeComesFromTheBoundsAndBytesPerLine) {
  // 322 bytes per line for a width of 321: the extra column is dropped.
  const mk::Picture wide = numbered(322, 3);
  mk::Bytes file = mk::pcx_bytes(wide);
  mk::set16(file, mk::PCX_XMAX, 320);
  ASSERT_TRUE(mk::write_file("ODD.PCX", file));
  mk::Picture got;
  ASSERT_TRUE(load("ODD.PCX", &got));
  ASSERT_EQ(got.width, 321);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 321; x++) ASSERT_EQ(got.at(x, y), wide.at(x, y));

  // Bounds that do not start at 0.
  file = mk::pcx_bytes(numbered(6, 4));
  mk::set16(file, mk::PCX_XMIN, 100);
  mk::set16(file, mk::PCX_XMAX, 105);
  mk::set16(file, mk::PCX_YMIN, 7);
  mk::set16(file, mk::PCX_YMAX, 10);
  ASSERT_TRUE(mk::write_file("MOVED.PCX", file));
  ASSERT_TRUE(load("MOVED.PCX", &got));
  EXPECT_EQ(got.width, 6);
  EXPECT_EQ(got.height, 4);
  EXPECT_EQ(got.pixels, numbered(6, 4).pixels);
}

TEST_F(TwPcx, TruncatedFileGivesZeros) {
  // Pixels below 192 that never repeat take one byte each: 8 bytes a row.
  const mk::Picture picture = numbered(8, 4);
  mk::Bytes file = mk::pcx_bytes(picture);
  file.resize(128 + 2 * 8 + 3);
  ASSERT_TRUE(mk::write_file("CUT.PCX", file));
  mk::Picture got;
  ASSERT_TRUE(load("CUT.PCX", &got));
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 8; x++) EXPECT_EQ(got.at(x, y), y * 8 + x < 19 ? picture.at(x, y) : 0) << x << "," << y;
}

TEST_F(TwPcx, PpmtopcxFilesLoadToTheirIndexes) {
  if (!jx_test::need_programs({"ppmtopcx"})) return;
  // 20 colours in a fixed order; a 13-pixel row is padded to 14 bytes.
  std::string palette = "P6 20 1 255\n", image = "P6 13 4 255\n";
  auto colour = [](int i) { return std::string{char(i * 12), char(255 - i * 12), char(i * 5 + 1)}; };
  for (int i = 0; i < 20; i++) palette += colour(i);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 13; x++) image += colour((x + 3 * y) % 20);
  jx_test::write_file("pal.ppm", palette);
  jx_test::write_file("img.ppm", image);
  ASSERT_EQ(jx_test::run("ppmtopcx -8bit -palette=pal.ppm img.ppm > img.pcx 2>/dev/null"), 0);
  mk::Picture got;
  ASSERT_TRUE(load("img.pcx", &got));
  ASSERT_EQ(got.width, 13);
  ASSERT_EQ(got.height, 4);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 13; x++) EXPECT_EQ(got.at(x, y), (x + 3 * y) % 20);
}

TEST_F(TwPcx, BadFilesAreFatal) {
  const mk::Bytes good = mk::pcx_bytes(numbered(8, 4));
  struct Case {
    const char* what;
    size_t at;  // header offset patched (0: none)
    int value;
    size_t size;  // bytes kept (0: all)
  } cases[] = {
      {"four bits a pixel", mk::PCX_BITS, 4, 0},
      {"three planes", mk::PCX_PLANES, 3, 0},
      {"bytes per line below the width", mk::PCX_BYTES_PER_LINE, 7, 0},
      {"maximum x below minimum x", mk::PCX_XMAX, 0xFFFF, 0},
      {"a side past 32767", mk::PCX_XMIN, 0x8000, 0},
      {"a header cut short", 0, 0, 60},
      {"more rows than the file could hold", mk::PCX_YMAX, 30000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    os_msgbox_sink_clear();
    exits().clear();
    mk::Bytes file = good;
    if (c.at) mk::set16(file, c.at, unsigned(c.value));
    if (c.at == mk::PCX_XMIN) mk::set16(file, mk::PCX_XMAX, 0x7FFF);
    if (c.size) file.resize(c.size);
    ASSERT_TRUE(mk::write_file("BAD.PCX", file));
    Pcx_Picture p{1, 1, reinterpret_cast<uint8_t*>(&p)};
    EXPECT_EQ(load_pcx_file("BAD.PCX", 236, 10, 10, &p), 0);
    EXPECT_EQ(p.pixels, nullptr);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Not an 8-bit PCX picture of one plane : BAD.PCX"});
    EXPECT_EQ(exits(), std::vector<int>{1});
  }
  os_msgbox_sink_clear();
  Pcx_Picture p;
  EXPECT_EQ(load_pcx_file("GFX\\NONE.PCX", 236, 10, 10, &p), 0);
  EXPECT_EQ(boxes(), std::vector<std::string>{"Error: Cant open the file : GFX\\NONE.PCX"});
}

TEST_F(TwPcx, CacheGivesTheFirstLoadUntilTurnedOff) {
  const mk::Picture first = numbered(5, 3);
  ASSERT_TRUE(mk::write_pcx("C.PCX", first));
  tw_set_picture_cache(1);
  mk::Picture got;
  ASSERT_TRUE(load("C.PCX", &got));
  ASSERT_TRUE(mk::write_pcx("C.PCX", mk::picture_fill(7, 2, 30)));
  ASSERT_TRUE(load("C.PCX", &got));
  EXPECT_EQ(got.width, 5);
  EXPECT_EQ(got.pixels, first.pixels);
  // Another offset is another entry: read from the file as it is now.
  ASSERT_TRUE(load("C.PCX", &got, 0));
  EXPECT_EQ(got.width, 7);
  EXPECT_EQ(got.at(6, 1), 20);

  // The kept pixels read in place are the first load's.
  int32_t rows = 0, width = 0;
  const uint8_t* kept = tw_cached_picture("C.PCX", 10, 10, &rows, &width);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(rows * width, 15);
  EXPECT_EQ(std::vector<uint8_t>(kept, kept + 15), first.pixels);
  EXPECT_EQ(tw_cached_picture("D.PCX", 10, 10, &rows, &width), nullptr);

  // A copy still respects the memory limit, and so does a read in place.
  tw_set_memory_limit(8);
  EXPECT_EQ(tw_cached_picture("C.PCX", 10, 10, &rows, &width), nullptr);
  EXPECT_FALSE(load("C.PCX", &got));
  tw_set_memory_limit(0);
  EXPECT_EQ(boxes(), (std::vector<std::string>{"Error: Can't allocate more memory",
                                               "Error: Not enough memory for loading the file : C.PCX"}));
  EXPECT_EQ(exits(), std::vector<int>{1});

  ASSERT_EQ(std::remove("C.PCX"), 0);
  ASSERT_TRUE(load("C.PCX", &got));
  EXPECT_EQ(got.pixels, first.pixels);
  tw_set_picture_cache(0);
  EXPECT_EQ(tw_cached_picture("C.PCX", 10, 10, &rows, &width), nullptr);
  EXPECT_FALSE(load("C.PCX", &got));
}
