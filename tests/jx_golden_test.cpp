// The golden-file helper: rewrite mode, tolerance, exact 8-bit frames, and
// what a mismatch reports and leaves for a look.
#include "tests/jx_golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "tests/jx_test_util.h"

namespace {

// JX_GOLDEN_UPDATE as a test wants it, restored afterwards.
struct UpdateMode {
  std::string was;
  bool had;
  explicit UpdateMode(bool on) {
    const char* v = getenv("JX_GOLDEN_UPDATE");
    // Kept apart from `was`, so that a variable that was unset is unset again afterwards and
    // doesn't come back as an empty one.
    had = v != nullptr;
    was = v ? v : "";
    // The value is "0" for off, not left as inherited, so these tests still compare when the whole
    // run was started with JX_GOLDEN_UPDATE=1.
    setenv("JX_GOLDEN_UPDATE", on ? "1" : "0", 1);
  }
  ~UpdateMode() {
    if (had)
      setenv("JX_GOLDEN_UPDATE", was.c_str(), 1);
    else
      unsetenv("JX_GOLDEN_UPDATE");
  }
};

std::string message(const testing::AssertionResult& r) { return r.message(); }

TEST(Golden, RgbFramesWithinTheTolerance) {
  const int w = 7, h = 5;
  std::vector<uint32_t> frame(w * h);
  // No channel carries into the next: the last pixel, i = 34, is 16 + 170 = 186 red, 32 + 102 =
  // 134 green and 48 + 34 = 82 blue. The edits below can therefore change one channel at a time.
  for (int i = 0; i < w * h; ++i) frame[size_t(i)] = uint32_t(i * 0x050301 + 0x102030);
  const std::string name = jx_test::work_dir() + "/frames/f.tga";
  {
    UpdateMode on(true);
    // match_rgb has to write its 24-bit file under this profile too and then put the profile back,
    // which the second check below confirms.
    jx_profile_set(JX_PROFILE_VK);  // a build that writes no 24-bit files
    EXPECT_TRUE(jx_golden::match_rgb(name, frame, w, h, 2));
    EXPECT_EQ(jx_profile_get(), JX_PROFILE_VK);
    jx_profile_set(JX_PROFILE_MAIN);
  }
  UpdateMode off(false);
  EXPECT_TRUE(jx_golden::match_rgb(name, frame, w, h, 0));
  std::vector<uint32_t> near = frame;
  // Pixel 3 goes from 0x1F2933 to 0x212935. A difference equal to the tolerance still matches.
  near[3] += 0x020002;  // red and blue off by 2
  EXPECT_TRUE(jx_golden::match_rgb(name, near, w, h, 2));
  // Green at (3, 2) goes from 0x53 to 0x56, one more than the tolerance allows; the next line
  // turns red at (6, 4) from 186 into 69. Pixel 3 stays within 2, so two pixels are reported, and
  // (3, 2) comes first in row order.
  near[2 * w + 3] += 0x000300;
  near[4 * w + 6] ^= 0xFF0000;
  const testing::AssertionResult r = jx_golden::match_rgb(name, near, w, h, 2);
  ASSERT_FALSE(r);
  EXPECT_NE(message(r).find("2 of 35 pixels differ by more than 2; first at (3, 2)"), std::string::npos) << message(r);
  // The actual picture and the differences are left in the test's folder.
  PCX_BITMAP got{};
  // The golden name's frames/ folder is dropped: the pictures go straight into the working folder,
  // with .actual or .diff before the extension.
  ASSERT_EQ(jx_bit_load(&got, "f.actual.tga", 0), 1);
  EXPECT_EQ(got.bits_per_pixel, 24);
  EXPECT_EQ(got.pixels[(2 * w + 3) * 3 + 1], uint8_t(near[2 * w + 3] >> 8));
  jx_bit_free(&got);
  ASSERT_EQ(jx_bit_load(&got, "f.diff.tga", 0), 1);
  // A differing pixel is marked 255, 0 in its first two bytes. Pixel 0 matches, so it must not
  // carry that mark.
  EXPECT_EQ(got.pixels[(4 * w + 6) * 3 + 0], 255);
  EXPECT_EQ(got.pixels[(4 * w + 6) * 3 + 1], 0);
  EXPECT_NE(got.pixels[0], 255);
  jx_bit_free(&got);
  // Another size or an alpha channel is a mismatch, never a crash.
  EXPECT_FALSE(jx_golden::match_rgb(name, frame, w, h - 1, 255));
  // No channel can differ by more than 255, so the pixels can't cause this failure; the file's
  // 24-bit depth against the 32 bits asked for does.
  EXPECT_FALSE(jx_golden::match_rgb(name, frame, w, h, 255, true));
  EXPECT_FALSE(jx_golden::match_rgb(jx_test::work_dir() + "/f.png", frame, w, h, 0));
}

TEST(Golden, IndexedFramesExactWithTheirPalette) {
  const int w = 6, h = 3, pitch = 8;
  // Rows are 8 bytes apart but 6 wide, which leaves two bytes of 99 after each row.
  std::vector<uint8_t> pixels(pitch * h, 99);  // the padding never counts
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[size_t(y * pitch + x)] = uint8_t(x * 40 + y);
  uint8_t palette[256][3];
  for (int i = 0; i < 256; ++i) palette[i][0] = uint8_t(i), palette[i][1] = uint8_t(255 - i), palette[i][2] = 7;
  const std::string name = jx_test::work_dir() + "/i.pcx";
  {
    UpdateMode on(true);
    EXPECT_TRUE(jx_golden::match_indexed(name, pixels.data(), w, h, pitch, palette));
  }
  UpdateMode off(false);
  EXPECT_TRUE(jx_golden::match_indexed(name, pixels.data(), w, h, pitch, palette));
  // Index 4 * 40 + 1 = 161 becomes 162. The total in the message is 6 * 3 = 18, without the
  // padding.
  pixels[size_t(1 * pitch + 4)] += 1;  // one index off by one: exact means exact
  testing::AssertionResult r = jx_golden::match_indexed(name, pixels.data(), w, h, pitch, palette);
  EXPECT_NE(message(r).find("1 of 18 pixels differ; first at (4, 1): index 162, want 161"), std::string::npos)
      << message(r);
  // The indexes match again, so the palette alone can fail the next comparison. Colour 200 was
  // (200, 55, 7), or #C83707, and its blue is now 8.
  pixels[size_t(1 * pitch + 4)] -= 1;
  palette[200][2] = 8;
  r = jx_golden::match_indexed(name, pixels.data(), w, h, pitch, palette);
  EXPECT_NE(message(r).find("palette colour 200 is #C83708, want #C83707"), std::string::npos) << message(r);
  EXPECT_TRUE(jx_golden::match_indexed(name, pixels.data(), w, h, pitch, nullptr));  // indexes alone
  // A bitmap goes by its depth.
  PCX_BITMAP b{};
  b.line_width = w, b.line_count = h, b.bits_per_pixel = 8;
  std::vector<uint8_t> packed;
  // Copies each row without its padding, giving 18 bytes for a bitmap 6 wide and 3 high.
  for (int y = 0; y < h; ++y) packed.insert(packed.end(), &pixels[size_t(y * pitch)], &pixels[size_t(y * pitch + w)]);
  // Borrowed from `packed`, so this bitmap isn't passed to jx_bit_free as the loaded ones are.
  b.pixels = packed.data();
  EXPECT_TRUE(jx_golden::match_bitmap(name, b, 0));
}

TEST(Golden, BytesAndTracesNameTheirFirstDifference) {
  const std::string bytes_name = jx_test::work_dir() + "/b.bin", trace_name = jx_test::work_dir() + "/t.txt";
  {
    // This block has to run first, while b.bin doesn't exist yet; the rewrite below creates it.
    UpdateMode off(false);
    // A missing golden file fails, says how to make it and leaves the actual one.
    const testing::AssertionResult r = jx_golden::match_bytes(bytes_name, {1, 2, 3});
    EXPECT_NE(message(r).find("is missing (JX_GOLDEN_UPDATE=1 ./test.sh"), std::string::npos) << message(r);
    EXPECT_EQ(jx_test::read_bytes("b.actual.bin"), (std::vector<uint8_t>{1, 2, 3}));
  }
  {
    UpdateMode on(true);
    EXPECT_TRUE(jx_golden::match_bytes(bytes_name, {1, 2, 3, 4}));
    EXPECT_TRUE(jx_golden::match_text(trace_name, "tick 1\nkey 13\ntick 2\n"));
  }
  UpdateMode off(false);
  EXPECT_TRUE(jx_golden::match_bytes(bytes_name, {1, 2, 3, 4}));
  // Offsets 1 and 3 differ within the four bytes both have. The fifth byte shows up in the length,
  // not in the count of differences.
  testing::AssertionResult r = jx_golden::match_bytes(bytes_name, {1, 9, 3, 8, 5});
  EXPECT_NE(message(r).find("5 bytes, want 4; 2 of the first 4 differ, first at offset 1: 9, want 2"),
            std::string::npos)
      << message(r);
  EXPECT_TRUE(jx_golden::match_text(trace_name, "tick 1\nkey 13\ntick 2\n"));
  // Lines are counted from 1 in the message, whereas byte offsets start at 0.
  r = jx_golden::match_text(trace_name, "tick 1\nkey 27\ntick 2\n");
  EXPECT_NE(message(r).find("1 of 3 lines differ, first line 2: \"key 27\", want \"key 13\""), std::string::npos)
      << message(r);
  EXPECT_EQ(jx_test::read_file("t.actual.txt"), "tick 1\nkey 27\ntick 2\n");
}

}  // namespace
