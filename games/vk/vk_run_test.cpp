// The built program, run headless as a child on a copy of its sample set:
// the main menu, Options and High-Scores against their goldens (read back as
// F9 writes them), Exit with its settings and the high-score file written
// back, and the levels files the game refuses, each with its box and a
// non-zero exit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "games/landshell/lsh_test_util.h"
#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_vk.h"

namespace {

namespace h = jx_harness;

enum { KEY_F9 = 67 };

std::string sample(const std::string& name, const std::function<void()>& edit = nullptr) {
  return h::sample(VK_DATA, name, edit);
}
using lsh_test::snapshot_matches;

// Any key, then `moves` downs and Enter in the main menu, then F9 and the close.
h::Script menu_script(int moves, bool enter) {
  h::Script s;
  s.press(300, h::KEY_SPACE);
  uint32_t at = 700;
  for (int i = 0; i < moves; ++i, at += 300) s.press(at, h::KEY_DOWN);
  if (enter) s.press(at, h::KEY_ENTER), at += 600;
  return s.press(at + 300, KEY_F9).command(at + 600, 40005);
}

TEST(VkRun, MenusAsThePlayerSeesThem) {
  struct Case {
    const char* name;
    int moves;
    bool enter;
    const char* golden;
  } cases[] = {
      {"main", 0, false, "vk/main_menu.tga"},
      {"options", 4, true, "vk/options_menu.tga"},
      {"scores", 2, true, "vk/high_scores_menu.tga"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = sample(c.name);
    const h::Result r = h::run_child(VK_PROGRAM, dir, menu_script(c.moves, c.enter));
    h::expect_clean_end(r, 0);
    EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
    EXPECT_FALSE(jx_test::file_exists(dir + "/error.txt"));
    EXPECT_TRUE(snapshot_matches(dir, c.golden));
  }
}

// Quit, Yes: item 4001 ends the program with 0, the settings written with the
// 13 [Preferences] keys in their order, the high-score file written back.
TEST(VkRun, ExitWritesSettingsAndHighScores) {
  const std::string dir = sample("exit", [] {
    jx_test::write_file("SCORES.INI",
                        "[High-Scores]\r\nNumScores=2\r\nMaxSizeName=8\r\nMaxSizeScore=5\r\nName_01=ANNA\r\n"
                        "Score_01=700\r\nName_02=BO\r\nScore_02=20\r\n");
  });
  h::Script s;
  s.press(300, h::KEY_SPACE);
  for (int i = 0; i < 5; ++i) s.press(700 + 300 * uint32_t(i), h::KEY_DOWN);
  s.press(2300, h::KEY_ENTER).press(2900, h::KEY_UP).press(3300, h::KEY_ENTER);
  const h::Result r = h::run_child(VK_PROGRAM, dir, s);
  h::expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty());
  EXPECT_FALSE(jx_test::file_exists(dir + "/error.txt"));
  const std::string ini = jx_test::read_file(dir + "/VK.INI");
  // llvmpipe is no hardware OpenGL: the software mode's defaults.
  EXPECT_NE(ini.find("[Preferences]\r\nSky=0\r\nFog=0\r\nCross=1\r\nView_distance=0\r\nShadows=1\r\n"
                     "Mouse_sensitivity=2\r\nGame_Mode=0\r\nArea=0\r\nMission Level=1\r\nChopper_Type=0\r\n"
                     "Gun_Type=0\r\nLast_Avaliable_Mission=3\r\nDemo_Save_Activated=0\r\n"),
            std::string::npos)
      << ini;
  EXPECT_NE(ini.find("[Sound]\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Display]\r\n"), std::string::npos) << ini;
  EXPECT_EQ(jx_test::read_file(dir + "/SCORES.INI"),
            "[High-Scores]\r\nNumScores=2\r\nMaxSizeName=8\r\nMaxSizeScore=5\r\nName_01=    ANNA\r\n"
            "Score_01=  700\r\nName_02=      BO\r\nScore_02=   20\r\n");
  for (const std::string& name : h::names_in(dir)) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

// The sample set packed again with the English levels file replaced.
void levels_file(const std::string& text) {
  std::vector<mk::SetFile> files = mk::vk_set();
  for (mk::SetFile& f : files)
    if (f.path == "DATA\\LEVELS.ENG") f.bytes = mk::text_bytes(text);
  std::string error;
  EXPECT_TRUE(mk::write_set_packed(files, ".", &error)) << error;
}

// Each refusal: its error.txt entry, the shell's box with it, a non-zero exit,
// no sanitizer report; the high-score file untouched or written whole.
TEST(VkRun, RefusedLevelsFiles) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  } cases[] = {
      {"level50", "LEVEL 50\r\n", "level number is out of range 50 ( minimum 0 maximun 49 )"},
      {"camera11", "CAMERA 11\r\n", "camera number is out of range 11 ( minimum 0 maximun 10 )"},
      {"solid", "LEVEL 1\r\nSOLID_RED 1x\r\n", "SOLID_RED can only contain numbers, not this -> 1X"},
      {"missions", "", "too many missions (max 200)"},
  };
  for (int i = 0; i < 201; ++i) cases[3].text += "MISSION [1]\r\n";
  const std::string scores = mk::vk_scores_ini();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = sample(std::string("bad_") + c.name, [&] { levels_file(c.text); });
    const h::Result r = h::run_child(VK_PROGRAM, dir, h::Script().command(1500, 40005));
    h::expect_clean_end(r, 1);
    // This build writes error.txt with LF line ends.
    const std::string entry = "* * * E R R O R ! * * *\n" + std::string(63, '-') + "\nError: " + c.message + "\n" +
                              std::string(63, '-') + "\n";
    EXPECT_EQ(jx_test::read_file(dir + "/error.txt"), entry);
    EXPECT_EQ(h::box_texts(r), std::vector<std::string>{"Error: " + entry});
    const std::string after = jx_test::read_file(dir + "/SCORES.INI");
    EXPECT_TRUE(after == scores || after.find("Score_05=  1000\r\n") != std::string::npos) << after;
  }
}

}  // namespace
