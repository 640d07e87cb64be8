// The built program, run headless as a child on a copy of its sample set:
// the main menu and the Options menu against their goldens (read back as F9
// writes them), a clean exit with its settings, a second copy, and the failed
// start-ups and fatal data errors, each with its box and a non-zero exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "games/landshell/lsh_test_util.h"
#include "os/os_sys.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_vornkel2.h"

namespace {

namespace h = jx_harness;

enum { KEY_F9 = 67, KEY_DOWN_ARROW = 208, KEY_ENTER_KEY = 28, KEY_SPACE_BAR = 57 };

std::string sample(const std::string& name, const std::function<void()>& edit = nullptr) {
  return h::sample(VORNKEL2_DATA, name, edit);
}
using lsh_test::snapshot_matches;

TEST(Vornkel2Run, AnyKeyBringsUpTheMainMenu) {
  const std::string dir = sample("menu");
  const h::Result r = h::run_child(VORNKEL2_PROGRAM, dir,
                                   h::Script().press(300, KEY_SPACE_BAR).press(900, KEY_F9).command(1200, 40005));
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
  EXPECT_TRUE(snapshot_matches(dir, "vornkel2/main_menu.tga"));
}

TEST(Vornkel2Run, TheOptionsMenu) {
  const std::string dir = sample("options");
  h::Script s;
  s.press(300, KEY_SPACE_BAR);
  for (int i = 0; i < 4; ++i) s.press(700 + 300 * uint32_t(i), KEY_DOWN_ARROW);
  s.press(2000, KEY_ENTER_KEY).press(2600, KEY_F9).command(2900, 40005);
  const h::Result r = h::run_child(VORNKEL2_PROGRAM, dir, s);
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(snapshot_matches(dir, "vornkel2/options_menu.tga"));
}

TEST(Vornkel2Run, ExitWritesTheSettingsByTemporaryFile) {
  const std::string dir = sample("exit");
  const h::Result r = h::run_child(VORNKEL2_PROGRAM, dir, h::Script().command(300, 40005));
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_FALSE(jx_test::file_exists(dir + "/error.txt"));
  const std::string ini = jx_test::read_file(dir + "/VORNKEL2.INI");
  EXPECT_NE(ini.find("[Preferences]\r\nSky=1\r\nFog=1\r\nMission Level=1\r\nLast_Avaliable_Mission=3\r\nGender=0\r\n"
                     "Demo_Save_Activated=0\r\n"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("[Sound]\r\nDigitalMusic=1\r\nSoundEffects=1\r\nMusicVolume=75\r\nSoundVolume=75\r\n"
                     "Interpolation=4\r\n"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("[Display]\r\n"), std::string::npos) << ini;
  // No temporary file left beside it.
  for (const std::string& name : h::names_in(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(Vornkel2Run, ASecondCopyRaisesTheFirstAndEndsWithZero) {
  ASSERT_EQ(os_instance_claim("VORNKEL2"), 1);
  const h::Result r = h::run_child(VORNKEL2_PROGRAM, sample("game"), h::Script().command(300, 40005));
  os_instance_release();
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_TRUE(r.trace.empty());
}

// The sample set packed again with one archived member's bytes replaced.
void repack(const std::string& path, const std::string& text) {
  std::vector<mk::SetFile> files = mk::vornkel2_set();
  for (mk::SetFile& f : files)
    if (f.path == path) f.bytes = mk::text_bytes(text);
  std::string error;
  EXPECT_TRUE(mk::write_set_packed(files, ".", &error)) << error;
}

void set_texts_line(const std::string& from, const std::string& to) {
  std::string t = mk::vornkel2_texts_txt();
  t.replace(t.find(from), from.size(), to);
  repack("DATA\\TEXTS.TXT", t);
}

struct BadStart {
  const char* name;
  std::function<void()> edit;
  std::vector<std::string> boxes;  // "caption: text"
  bool shut_down;                  // start-up ended: the close wrote the settings
};

class Vornkel2BadStart : public testing::TestWithParam<BadStart> {};

TEST_P(Vornkel2BadStart, GivesItsBoxAndANonZeroExit) {
  const BadStart& c = GetParam();
  const std::string dir = sample("game", c.edit);
  const h::Result r = h::run_child(VORNKEL2_PROGRAM, dir, h::Script().command(500, 40005));
  h::expect_clean_end(r, 1);
  EXPECT_EQ(h::box_texts(r), c.boxes);
  // A failed start-up leaves the settings as they were; a run that started
  // and met a fatal error writes them at its close.
  const std::string ini = jx_test::read_file(dir + "/VORNKEL2.INI");
  EXPECT_NE(ini.find("[Preferences]\r\nSky=1\r\nFog=1\r\n"), std::string::npos);
  if (c.shut_down)
    EXPECT_NE(ini.find("Mission Level"), std::string::npos);
  else
    EXPECT_EQ(ini, jx_test::read_file(std::string(VORNKEL2_DATA) + "/VORNKEL2.INI"));
}

const std::string kFrame = "* * * E R R O R ! * * *\r\n" + std::string(63, '-') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, Vornkel2BadStart,
    testing::Values(
        BadStart{"NoPalette", [] { set_texts_line("PALFile=DATA\\VORNKEL2.PAL", "PALFile=DATA\\NONE.PAL"); },
                 {"Error: Could not read DATA\\NONE.PAL"}, false},
        BadStart{"EmptyLanguagesFile", [] { repack("DATA\\LANGUAGE.TXT", ""); },
                 {"Error: No language can be used: check the languages file DATA\\LANGUAGE.TXT"}, false},
        BadStart{"Level30", [] { jx_test::write_file("DATA/LEVELS.ENG", "LEVEL 30\r\nLEVEL 31\r\n"); },
                 {"Error: " + kFrame + "Error: level number is out of range 30 ( minimum 0 maximun 29 )\r\n" +
                  std::string(63, '-') + "\r\n" + kFrame +
                  "Error: level number is out of range 31 ( minimum 0 maximun 29 )\r\n" + std::string(63, '-') +
                  "\r\n"},
                 true}),
    [](const testing::TestParamInfo<BadStart>& info) { return std::string(info.param.name); });

}  // namespace
