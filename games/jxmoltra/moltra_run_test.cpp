// The built program, run headless as a child on a copy of its sample set: a
// clean start and exit with its preferences written, the cheat code typed,
// and bad levels files, each with its exact box and a non-zero exit code,
// never a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/jx_harness.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_moltra.h"

namespace {

namespace h = jx_harness;

// A copy of the built sample set, changed by `edit`.
std::string sample(const std::string& name, const std::function<void()>& edit = nullptr) {
  return h::sample(JXMOLTRA_DATA, name, edit);
}
using h::expect_clean_end;

TEST(MoltraRun, StartsTakesTheCheatCodeAndExitsWithItsPreferencesWritten) {
  const std::string dir = sample("game", [] { std::filesystem::remove("JXMOLTRA.INI"); });
  h::Script s;
  const int code[] = {25, 18, 37, 20, 19, 23, 31};  // P E K T R I S
  for (int i = 0; i < 7; ++i) s.press(uint32_t(100 + 30 * i), code[i]);
  const h::Result r = h::run_child(JXMOLTRA_PROGRAM, dir, s.command(400, 40005));
  expect_clean_end(r, 0);
  EXPECT_TRUE(r.boxes.empty()) << h::box_texts(r).front();
  const std::string ini = jx_test::read_file(dir + "/JXMOLTRA.INI");
  EXPECT_NE(ini.find("[Preferences]\r\nStars=1\r\nFloor=1\r\n"), std::string::npos) << ini;
}

struct BadLevels {
  const char* name;
  std::vector<std::string> lines;
  std::string box;
};

class MoltraBadLevels : public testing::TestWithParam<BadLevels> {};

TEST_P(MoltraBadLevels, GiveTheirBoxAndANonZeroExit) {
  const BadLevels& c = GetParam();
  const std::string dir = sample("game", [&c] { jx_test::write_file("DATA/LEVELS.TXT", mk::crlf(c.lines)); });
  const h::Result r = h::run_child(JXMOLTRA_PROGRAM, dir, h::Script().command(300, 40005));
  expect_clean_end(r, 1);
  EXPECT_EQ(h::box_texts(r), std::vector<std::string>{"Error: Error: " + c.box});
}

std::vector<std::string> with(std::vector<std::string> lines, const std::string& extra) {
  lines.push_back(extra);
  return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MoltraBadLevels,
    testing::Values(BadLevels{"Frames", with(mk::moltra_movement_lines(), ">8 0 50 -90 20"),
                              "Parameters missing in movement definition 8"},
                    BadLevels{"Type", with(mk::moltra_movement_lines(), "!7"), "Level type should be 1 or 2!"},
                    BadLevels{"FormatText", with(mk::moltra_movement_lines(), "=%s%s%s%n"),
                              "Parameter missing in levels.txt file, during definition of level 1"},
                    BadLevels{"Empty", {}, "There is no complete level in levels.txt file"}),
    [](const testing::TestParamInfo<BadLevels>& info) { return std::string(info.param.name); });

}  // namespace
