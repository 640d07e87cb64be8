// The built program, run headless as a child on a copy of its sample set:
// a clean start and exit, and the failed start-up steps and bad files, each
// with its exact boxes and a non-zero exit code, never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "os/os_sys.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

namespace h = jx_harness;

// A copy of the built sample set, changed by `edit`.
std::string sample(const std::string& name, const std::function<void()>& edit = nullptr) {
  // The edits name their files by relative paths such as DATA/TEXTS.TXT, so they count on running
  // with the fresh copy as the current directory.
  return h::sample(JXZARDEK_DATA, name, edit);
}
using h::expect_clean_end;

// The texts file with one [Application] line replaced.
void set_texts_line(const std::string& from, const std::string& to) {
  std::string t = mk::zardek_texts_txt();
  // `from` must occur in the text: for a line that is not there find gives npos and replace throws
  // std::out_of_range, so a case cannot run on unedited texts by mistake.
  t.replace(t.find(from), from.size(), to);
  jx_test::write_file("DATA/TEXTS.TXT", t);
}

// The settings file is removed first, so what is read back at the end was written by this run and
// shows the defaults the program falls back on. Command 40005 at 300 is the Exit, which gives 300
// / 10 = 30 ticks in the trace.
TEST(ZardekRun, StartsOnTheSampleSetAndExitsWithItsSettingsWritten) {
  const std::string dir = sample("game", [] { std::filesystem::remove("JXZARDEK.INI"); });
  const h::Result r = h::run_child(JXZARDEK_PROGRAM, dir, h::Script().command(300, 40005));
  expect_clean_end(r, 0);
  // The message after << is built only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
  EXPECT_EQ(r.trace.size(), 30u);  // a tick each 10 ms until the Exit at 300
  const std::string ini = jx_test::read_file(dir + "/JXZARDEK.INI");
  EXPECT_NE(ini.find("[Preferences]\r\nTextured_Sky=1\r\nAntialiasing=0\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Sound]\r\nDigitalMusic=1\r\nSoundEffects=1\r\nMusicVolume=75\r\nSoundVolume=75\r\n"
                     "Interpolation=4\r\n"),
            std::string::npos)
      << ini;
  // Only the section's header is checked here, while the two sections above are compared with
  // their values.
  EXPECT_NE(ini.find("[Display]\r\n"), std::string::npos) << ini;
}

// The sample set packed again with one member's bytes replaced.
void repack(const std::string& path, const mk::Bytes& bytes) {
  std::vector<mk::SetFile> files = mk::zardek_set();
  // The path must be spelled as the set spells it, backslashes included: with no match the set is
  // packed unchanged and this loop reports nothing.
  for (mk::SetFile& f : files)
    if (f.path == path) f.bytes = bytes;
  std::string error;
  EXPECT_TRUE(mk::write_set_packed(files, ".", &error)) << error;
}
void repack_level1(const std::vector<std::string>& rows) { repack("LEVEL\\LEVEL1.MAP", mk::zardek_map(rows).bytes()); }

// The sample definition without the floor bitmap "water_original".
void repack_without_water() {
  mk::Level level = mk::zardek_level(1);
  // The prefix "#water_original=" is 16 characters long, so substr(16) keeps what follows the
  // equals sign. Renaming the entry rather than dropping it leaves the rest of the definition as
  // it was, and only the lookup by name fails.
  for (std::string& line : level.def.lines)
    if (line.rfind("#water_original=", 0) == 0) line = "#still_water=" + line.substr(16);
  const std::string text = level.def.text();
  repack("LEVEL\\ZARDEK.DEF", mk::Bytes(text.begin(), text.end()));
}

// Level 1 with one ground row holding `row` (a start tile first).
std::vector<std::string> level1_rows(const std::string& row) {
  // The rows above the ground hold just "#". The last row begins "#S", and that S is the start
  // tile, so a caller's `row` must not bring a second one unless the case is about that.
  std::vector<std::string> rows(mk::ZARDEK_ROWS, "#");
  rows.back() = "#S" + row;
  return rows;
}

// One broken start: `edit` damages the copied sample set before the child runs, and `boxes` lists
// every box expected, in order. An extra box fails the case just as a missing one does.
struct BadStart {
  const char* name;
  std::function<void()> edit;
  std::vector<std::string> boxes;  // "caption: text"
  int exit_code;
};

class ZardekBadStart : public testing::TestWithParam<BadStart> {};

// The empty trace shows that the program gave up before its first tick. The script still sends the
// Exit at 300, so a start that succeeds against expectation ends too and then fails on its boxes
// and its trace.
TEST_P(ZardekBadStart, GivesItsBoxAndANonZeroExit) {
  const BadStart& c = GetParam();
  const h::Result r = h::run_child(JXZARDEK_PROGRAM, sample("game", c.edit), h::Script().command(300, 40005));
  expect_clean_end(r, c.exit_code);
  EXPECT_EQ(h::box_texts(r), c.boxes);
  EXPECT_TRUE(r.trace.empty());
}

// Each entry breaks one thing in an otherwise good set, so its box can be traced to that edit. The
// limits are tried at the first value refused, such as the seventh door of tile 142. In
// TwoStartTiles the T is the second start, after the S that level1_rows puts in. The last argument
// makes each entry's name part of the test's name, so names must be unique and hold only letters
// and digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Files, ZardekBadStart,
    testing::Values(
        BadStart{"NoPalette", [] { set_texts_line("PALFile=DATA\\JXZARDEK.PAL", "PALFile=DATA\\NONE.PAL"); },
                 {"Error: Could not read DATA\\NONE.PAL"}, 1},
        BadStart{"EmptyPalette", [] { repack("DATA\\JXZARDEK.PAL", {}); },
                 {"Error: Could not read DATA\\JXZARDEK.PAL"}, 1},
        BadStart{"CutPalette", [] { repack("DATA\\JXZARDEK.PAL", mk::Bytes(300, 7)); },
                 {"Error: Could not read DATA\\JXZARDEK.PAL"}, 1},
        BadStart{"EmptyTextsFile", [] { jx_test::write_file("DATA/TEXTS.TXT", ""); },
                 {"Error: Could not read DATA\\TEXTS.TXT"}, 1},
        BadStart{"EmptyArchive", [] { jx_test::write_file("RESOURCE.DAT", ""); },
                 {"Alert: In module File I/O \n\n Could not initialize the resource file\n\nRESOURCE.DAT"}, 1},
        BadStart{"CutArchive",
                 [] {
                   // Keeping the first half cuts off the trailer at the end of the archive, so the
                   // program meets a file with data but no valid directory and answers as it does
                   // for an empty one.
                   const std::string a = jx_test::read_file("RESOURCE.DAT");
                   jx_test::write_file("RESOURCE.DAT", a.substr(0, a.size() / 2));
                 },
                 {"Alert: In module File I/O \n\n Could not initialize the resource file\n\nRESOURCE.DAT"}, 1},
        BadStart{"HugeArchiveCount",
                 [] {
                   std::string a = jx_test::read_file("RESOURCE.DAT");
                   // The count takes the four bytes before the last one, from size - 5 to size -
                   // 2. Stored low byte first, these bytes make 0x7FFFFFFF, the largest positive
                   // 32-bit value, and the file keeps its length.
                   a.replace(a.size() - 5, 4, "\xff\xff\xff\x7f");  // the trailer's entry count
                   jx_test::write_file("RESOURCE.DAT", a);
                 },
                 {"Alert: In module File I/O \n\n Could not initialize the resource file\n\nRESOURCE.DAT"}, 1},
        BadStart{"BadLevelsLine",
                 [] { jx_test::write_file("DATA/LEVELS.TXT", mk::crlf({"; one level", "!0", "}2"})); },
                 {"Error: Error: Level background should be 1 to 4!"},
                 1},
        BadStart{"DemoListWithoutEntries",
                 [] { jx_test::write_file("DATA/DEMOS.DAT", mk::crlf({"; nothing to play", "LEVEL\\LEVEL01.DEM"})); },
                 {"Error: Error: There should be at least 1 demo is demos.dat!"},
                 1},
        BadStart{"DamagedRecording",
                 [] {
                   std::string dem = jx_test::read_file("LEVEL/LEVEL01.DEM");
                   dem[4] = '\xff';  // more movement bytes than the file holds
                   jx_test::write_file("LEVEL/LEVEL01.DEM", dem);
                 },
                 {"Error: Error: Bad demo file: LEVEL\\LEVEL01.DEM"},
                 1},
        BadStart{"NoLevelsFile", [] { std::filesystem::remove("DATA/LEVELS.TXT"); },
                 {"Error: Error: Cant open levels.txt file"}, 1},
        BadStart{"SeventiethMessage",
                 [] {
                   // 69 messages are still accepted, so 70 is the smallest number that brings the
                   // box.
                   std::vector<std::string> l(70, "#HELLO");
                   jx_test::write_file("DATA/MESSAGES.ENG", mk::crlf(l));
                 },
                 {"Error: Error: Too many game messages !!"},
                 1},
        BadStart{"SeventhDoorOfAKind", [] { repack_level1(level1_rows("=2=2=2=2=2=2=2")); },
                 {"Error: Error: TOO MUCH DOORS OF TILE 142"}, 1},
        BadStart{"TwentyFirstElevator", [] { repack_level1(level1_rows("UUUUUUUUUUUDDDDDDDDDD")); },
                 {"Error: Error: Too many elevators in level"}, 1},
        BadStart{"TwoStartTiles", [] { repack_level1(level1_rows("==T==")); },
                 {"Error: Error: Player start tile is defined more than one time in this level"}, 1},
        BadStart{"NoStartTile",
                 [] {
                   // The rows are built by hand because level1_rows puts a start tile into every
                   // level it makes.
                   std::vector<std::string> rows(mk::ZARDEK_ROWS, "#");
                   rows.back() = "#====";
                   repack_level1(rows);
                 },
                 {"Error: Error: You have to define a player start tile"}, 1},
        BadStart{"NoWaterBitmap", repack_without_water, {"Error: Error: Cant find floor bitmap 'water_original'"}, 1},
        BadStart{"NoTextsFile", [] { std::filesystem::remove("DATA/TEXTS.TXT"); },
                 {"Error: Could not read DATA\\TEXTS.TXT"}, 1},
        BadStart{"NoArchive", [] { std::filesystem::remove("RESOURCE.DAT"); },
                 {"Alert: In module File I/O \n\n Could not open file\n\nRESOURCE.DAT"}, 1}),
    [](const testing::TestParamInfo<BadStart>& info) { return std::string(info.param.name); });

TEST(ZardekRun, ASecondCopyRaisesTheFirstAndEndsWithZero) {
  // This process plays the first copy: it holds the program's instance key.
  ASSERT_EQ(os_instance_claim("JXZARDEK"), 1);
  // The child must run while this process holds the key. Released earlier, the key would be free
  // and the child would start as the first copy.
  const h::Result r = h::run_child(JXZARDEK_PROGRAM, sample("game"), h::Script().command(300, 40005));
  // The key is given back before the checks, so a failing check cannot leave it held and turn the
  // children of later tests into second copies.
  os_instance_release();
  expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_TRUE(r.trace.empty());
}

}  // namespace
