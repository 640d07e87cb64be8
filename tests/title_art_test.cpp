// The title art of the tile-world games' sample sets as a player meets it:
// the splash screen (the game's name over its world) and the title movie
// (the scene fading in, the name sliding in and settling, all fading out),
// read back through the platform's own picture and movie readers; ffmpeg
// reads the movie too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/bit/jx_bit.h"
#include "platform/flic/jx_flic.h"
#include "tests/jx_golden.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_moltra.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

// A member of a game's sample set (each set made once).
const mk::Bytes& member(std::vector<mk::SetFile> (*make)(), const std::string& path) {
  static std::map<std::vector<mk::SetFile> (*)(), std::vector<mk::SetFile>> sets;
  if (!sets.count(make)) sets[make] = make();
  for (const mk::SetFile& f : sets[make])
    if (f.path == path) return f.bytes;
  static const mk::Bytes none;
  ADD_FAILURE() << "no " << path;
  return none;
}

struct Game {
  const char* name;
  std::vector<mk::SetFile> (*set)();
};
const Game kGames[] = {{"jxzardek", mk::zardek_set}, {"jxmoltra", mk::moltra_set}};

class TitleArt : public jx_harness::ModuleTest, public testing::WithParamInterface<Game> {};

TEST_P(TitleArt, SplashShowsTheNameOverTheWorld) {
  const Game& g = GetParam();
  ASSERT_TRUE(mk::write_file("SPLASH.PCX", member(g.set, "GFX\\SPLASH.PCX")));
  PCX_BITMAP pic{};
  ASSERT_EQ(jx_bit_load(&pic, "SPLASH.PCX", JX_BIT_LOAD_PALETTE), 1);
  EXPECT_EQ(std::pair(int(pic.line_width), int(pic.line_count)), std::pair(320, 200));
  EXPECT_TRUE(jx_golden::match_bitmap(std::string(g.name) + "/splash.pcx", pic, 0));
  jx_bit_free(&pic);
}

// Frames 1 (fading in), 16 (the name on its way), 30 (settled) and the last
// (faded nearly out), each with the palette it is shown in.
TEST_P(TitleArt, MovieFadesInSlidesTheNameInAndFadesOut) {
  const Game& g = GetParam();
  const mk::Bytes movie = member(g.set, "GFX\\INTRO.FLC");
  JX_FLIC flic{};
  ASSERT_EQ(jx_flic_open_memory(&flic, movie.data(), int32_t(movie.size()), "INTRO.FLC"), 1);
  EXPECT_EQ(std::pair(int(flic.width), int(flic.height)), std::pair(320, 200));
  ASSERT_GE(flic.frame_count, 40);  // some 3.5 s at its speed
  EXPECT_GE(flic.frame_count * flic.delay, 3000);
  const int shown[] = {1, 16, 30, flic.frame_count};
  for (int frame = 1; frame <= flic.frame_count; ++frame) {
    ASSERT_EQ(jx_flic_next_frame(&flic, 1), 1) << frame;
    if (std::find(std::begin(shown), std::end(shown), frame) == std::end(shown)) continue;
    char name[64];
    snprintf(name, sizeof name, "%s/intro_%02d.pcx", g.name, frame);
    EXPECT_TRUE(jx_golden::match_indexed(name, flic.frame, flic.width, flic.height, flic.width, flic.palette->colors));
  }
  const int frames = flic.frame_count;
  jx_flic_close(&flic);
  if (!jx_test::need_programs({"ffprobe"})) return;
  ASSERT_TRUE(mk::write_file("INTRO.FLC", movie));
  ASSERT_EQ(jx_test::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                         "-of csv=p=0 INTRO.FLC > frames.txt"),
            0);
  EXPECT_EQ(std::stoi(jx_test::read_file("frames.txt")), frames);
}

INSTANTIATE_TEST_SUITE_P(Games, TitleArt, testing::ValuesIn(kGames),
                         [](const testing::TestParamInfo<Game>& i) { return std::string(i.param.name); });

}  // namespace
