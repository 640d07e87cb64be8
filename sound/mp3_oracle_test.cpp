// The decoder against mpg123's generic decoder on files lame encodes at test
// time from the test signal (chords, noise bursts, clicks, silence): every
// sample of the whole file within 1 LSB of mpg123's float output cut toward
// zero, RMS under 0.75 LSB, the same count. Joint stereo (lame's choice per
// frame, mid/side forced, MPEG-1 and MPEG-2 rates) is held to the same bound:
// alias reduction spreads values above the last coded subband, and every one
// of them goes through the IMDCT.
#include <gtest/gtest.h>

#include <algorithm>

#include "sound/mp3_test_util.h"

namespace {

struct Case {
  const char* name;
  int rate, channels;
  const char* lame;  // options besides -t
  bool mid_side;     // lame codes some frames as mid/side
};

const Case kCases[] = {
    {"stereo_44100", 44100, 2, "-m s -b 128", false},
    {"joint_44100", 44100, 2, "-m j -b 128", true},
    {"mid_side_44100", 44100, 2, "-m f -b 128", true},
    {"mono_44100", 44100, 1, "-m m -b 64", false},
    {"dual_44100", 44100, 2, "-m d -b 160", false},
    {"stereo_32000", 32000, 2, "-m s -b 96", false},
    {"joint_32000", 32000, 2, "-m j -b 96", true},
    {"joint_48000", 48000, 2, "-m j -b 160", true},
    {"stereo_16000_mpeg2", 16000, 2, "-m s -b 48", false},
    {"joint_16000_mpeg2", 16000, 2, "-m j -b 32", true},
    {"joint_22050_mpeg2", 22050, 2, "-m j -b 64", true},
    {"mid_side_22050_mpeg2", 22050, 2, "-m f -b 48", true},
    {"joint_24000_mpeg2", 24000, 2, "-m j -b 64", true},
    {"mono_24000_mpeg2", 24000, 1, "-m m -b 48 --resample 24", false},
    {"crc_44100", 44100, 2, "-m s -b 128 -p", false},
    {"crc_joint_44100", 44100, 2, "-m j -b 112 -p", true},
    {"no_reservoir_44100", 44100, 2, "-m s -b 128 --nores", false},
    {"vbr_44100", 44100, 2, "-m s -V 2", false},
    {"vbr_joint_44100", 44100, 2, "-V 5", true},
    {"vbr_joint_22050_mpeg2", 22050, 2, "-V 7", true},
    {"id3v1_tag_44100", 44100, 2, "-m s -b 128 --id3v1-only --tt Title --ta Artist --tl Album", false},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Mpg123 : public testing::TestWithParam<Case> {};

TEST_P(Mpg123, DecodesWithin1Lsb) {
  if (!jx_test::need_programs({"lame", "mpg123"})) return;
  const Case& c = GetParam();
  const std::string file = std::string(c.name) + ".mp3";
  ASSERT_TRUE(mp3_test::encode(file, c.rate, c.channels, 2.0, c.lame));
  const std::vector<int16_t> theirs = mp3_test::mpg123(file);
  ASSERT_FALSE(theirs.empty());
  const MP3_FORMAT format{16, c.channels, c.rate};
  const std::vector<int16_t> ours = mp3_test::decode(file, format);
  ASSERT_EQ(ours.size(), theirs.size());
  const mp3_test::Comparison all = mp3_test::compare(ours, theirs, size_t(576 * c.channels));
  EXPECT_LE(all.max_diff, 1) << all.off.size() << " of " << all.granules << " granules beyond 1 LSB";
  EXPECT_LT(all.rms, 0.75);
  const std::vector<int> codings = mp3_test::stereo_codings(file);
  printf("[ figures ] %s: %zu samples, max %d LSB, RMS %.3f LSB from mpg123; frames plain %d, intensity %d, mid/side %d, "
         "both %d\n",
         c.name, ours.size(), all.max_diff, all.rms, codings[0], codings[1], codings[2], codings[3]);
  if (c.mid_side) {
    EXPECT_GT(codings[2] + codings[3], 0) << "no mid/side frame to compare";
  }

  if (std::string(c.name).find("id3v1") != std::string::npos) {
    mp3_stream* s = mp3_open(file.c_str(), MP3_MODE_MEMORY, format);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(mp3_get_title(s), 5), "Title");
    EXPECT_EQ(std::string(mp3_get_artist(s), 6), "Artist");
    EXPECT_EQ(std::string(mp3_get_album(s), 5), "Album");
    mp3_close(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Lame, Mpg123, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A two-channel stream on one output channel is the mean of the channels after
// the stereo stage, as mpg123's mono mix makes it.
TEST(Mpg123Mix, StereoAndJointStereoOnOneChannel) {
  if (!jx_test::need_programs({"lame", "mpg123"})) return;
  for (const char* mode : {"s", "j"}) {
    SCOPED_TRACE(mode);
    const std::string file = std::string("mix_") + mode + ".mp3";
    ASSERT_TRUE(mp3_test::encode(file, 44100, 2, 1.5, std::string("-b 128 -m ") + mode));
    const std::vector<int16_t> theirs = mp3_test::mpg123(file, "-m");
    const std::vector<int16_t> ours = mp3_test::decode(file, MP3_FORMAT{16, 1, 44100});
    ASSERT_EQ(ours.size(), theirs.size());
    const mp3_test::Comparison c = mp3_test::compare(ours, theirs, 576);
    EXPECT_LE(c.max_diff, 1);
    EXPECT_LT(c.rms, 0.75);
  }
}

}  // namespace
