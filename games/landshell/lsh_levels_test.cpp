// The levels file: lines accepted and refused as one table, with the exact
// error.txt entries; the credits' lines; reading twice; freeing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "games/landshell/lsh_shell.h"
#include "games/landshell/lsh_test_util.h"

namespace {

using landshell::levels;
using landshell::main_levels_format;

// Each test writes its lines to a file, has them parsed into the one global set that levels()
// returns, and checks that set and error.txt. A read is refused while a set is loaded, so a test
// that reads twice on purpose must call free_levels_information() in between.
class Levels : public lsh_test::ShellTest {
 protected:
  // The set is global and outlives the fixture object, so it is freed here even when an ASSERT
  // ended the test early.
  void TearDown() override {
    landshell::free_levels_information();
    ShellTest::TearDown();
  }
  // Reads `lines` (CR LF ends) as data\levels.ENG.
  static void read(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    jx_test::write_file("levels.txt", text);
    landshell::init_levels_information(main_levels_format(), "levels.txt");
  }
  // There is no range check: n must be 0 to 29, the range that the LEVEL error text gives.
  static const landshell::LevelRecord& record(int n) { return levels().records[n]; }
};

// Every row starts from a freed set, so its errors and records come from its own lines alone.
TEST_F(Levels, LinesAcceptedAndRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    // An empty list means that the row must log nothing.
    std::initializer_list<std::string> errors;
    // Lambdas without captures convert to this pointer. An ASSERT that fails inside one returns
    // from the lambda only, so the loop below still frees the set. Rows where only the errors
    // matter pass nullptr.
    void (*check)(const landshell::Levels&);
  } cases[] = {
      {"a level's texts and numbers, comments and blank lines anywhere",
       {"// header", "", "LEVEL 1", "  // inside", "NAME   The  Green Hills ", "AREA_DEF data\\l1.def",
        "area_map data\\l1.map", "BITMAP gfx\\l1.pcx", "MUSIC snd\\l1.s3m", "SOLID_RED 10", "SOLID_GREEN -20",
        "SOLID_BLUE 30", "LEVEL_TYPE 1", "MESSAGE Find the three keys.", "MESSAGE  Then the goal"},
       {},
       [](const landshell::Levels& l) {
         const landshell::LevelRecord& r = l.records[1];
         EXPECT_EQ(r.defined, 1);
         // Blanks between the command and its text are dropped, but the double blank inside the
         // name and the one at its end are kept.
         EXPECT_STREQ(r.name, "The  Green Hills ");
         EXPECT_STREQ(r.area_def, "data\\l1.def");
         // The line says area_map in small letters: commands match in either case.
         EXPECT_STREQ(r.area_map, "data\\l1.map");
         EXPECT_STREQ(r.bitmap, "gfx\\l1.pcx");
         EXPECT_STREQ(r.music, "snd\\l1.s3m");
         EXPECT_EQ(r.solid_red, 10);
         EXPECT_EQ(r.solid_green, -20);
         EXPECT_EQ(r.solid_blue, 30);
         EXPECT_EQ(r.level_type, 1);
         ASSERT_EQ(r.message_count, 2);
         EXPECT_STREQ(r.messages[0], "Find the three keys.");
         EXPECT_STREQ(r.messages[1], "Then the goal");
         // A record that no LEVEL line names stays undefined.
         EXPECT_EQ(l.records[0].defined, 0);
       }},
      {"credits and layout values before any LEVEL",
       {"CREDITS Made by#@the jx team", "CREDITS one", "DEFAULT_BITMAP gfx\\def.pcx extra", "MISSION_GOAL_WIDTH 200",
        "MISSION_GOAL_HEIGHT 12", "MISSION_GOAL_FIRST_Y 80", "RADAR_X 5", "RADAR_Y 6", "MISSION_GOAL_SEPARATION_Y 3"},
       {},
       [](const landshell::Levels& l) {
         ASSERT_EQ(l.credit_count, 2);
         ASSERT_EQ(l.credits[0].line_count, 2);
         // Credits are stored in capitals and split at '#'.
         EXPECT_STREQ(l.credits[0].lines[0], "MADE BY");
         // The '@' stays in the stored line; credits_draw takes it off and draws that line
         // translucent.
         EXPECT_STREQ(l.credits[0].lines[1], "@THE JX TEAM");
         EXPECT_STREQ(l.credits[1].lines[0], "ONE");
         // This value ends at the first blank, so "extra" is dropped, unlike NAME, which keeps its
         // blanks.
         EXPECT_STREQ(l.default_bitmap, "gfx\\def.pcx");
         EXPECT_EQ(l.layout.mission_goal_width, 200);
         EXPECT_EQ(l.layout.mission_goal_height, 12);
         EXPECT_EQ(l.layout.mission_goal_first_y, 80);
         EXPECT_EQ(l.layout.radar_x, 5);
       }},
      {"a level command before any LEVEL",
       {"NAME nobody", "SOLID_RED 1"},
       {"there isnt any level inited to process command NAME", "there isnt any level inited to process command SOLID_RED"},
       nullptr},
      {"LEVEL 30 is out of range and the NAME after it stores nothing",
       {"LEVEL 2", "LEVEL 30", "NAME lost", "LEVEL -1"},
       {"level number is out of range 30 ( minimum 0 maximun 29 )",
        "there isnt any level inited to process command NAME",
        "level number is out of range -1 ( minimum 0 maximun 29 )"},
       [](const landshell::Levels& l) {
         // LEVEL 30 also ends level 2, so the NAME that follows must not land in the last good
         // record.
         EXPECT_EQ(l.records[2].name, nullptr);
         // -1 means that no level is current, the state in which level commands are refused.
         EXPECT_EQ(l.current, -1);
       }},
      {"a letter in SOLID_RED", {"LEVEL 0", "SOLID_RED 1O", "SOLID_GREEN 5"},
       {"SOLID_RED can only contain numbers, not this -> 1O"},
       [](const landshell::Levels& l) {
         // The value ends in a letter O. It is refused whole, not read as 1, and the next line is
         // still processed.
         EXPECT_EQ(l.records[0].solid_red, 0);
         EXPECT_EQ(l.records[0].solid_green, 5);
       }},
      {"LEVEL=5 reads =5", {"LEVEL=5"}, {"LEVEL can only contain numbers, not this -> =5"}, nullptr},
      {"a level defined again starts afresh",
       {"LEVEL 3", "NAME first", "MESSAGE a", "LEVEL 3", "MESSAGE b"},
       {"level number 3 is already defined"},
       [](const landshell::Levels& l) {
         // The second LEVEL 3 logs an error but still clears the record: the first name is gone
         // and "b" becomes message 0.
         EXPECT_EQ(l.records[3].name, nullptr);
         ASSERT_EQ(l.records[3].message_count, 1);
         EXPECT_STREQ(l.records[3].messages[0], "b");
       }},
      {"numbers saturate", {"LEVEL 4", "SOLID_BLUE 99999999999999", "SOLID_RED -99999999999999"}, {},
       [](const landshell::Levels& l) {
         // Values beyond 32 bits stop at the nearest limit and log nothing.
         EXPECT_EQ(l.records[4].solid_blue, INT32_MAX);
         EXPECT_EQ(l.records[4].solid_red, INT32_MIN);
       }},
      {"an unknown command", {"LEVELS 1", "CAMERA 2"},
       {"unknown command while loading levels information : LEVELS",
        "unknown command while loading levels information : CAMERA"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gen_info_reset();
    // The log is removed for each row, or the entries of earlier rows would spoil the exact
    // comparison.
    remove("error.txt");
    read(c.lines);
    EXPECT_EQ(errors(), c.errors.size() ? entries(c.errors) : "");
    if (c.check) c.check(levels());
    // Without this the next row's read would be refused as already inited.
    landshell::free_levels_information();
  }
}

TEST_F(Levels, MessagesAndCreditsStopAtTheirLimits) {
  std::vector<std::string> lines = {"LEVEL 7"};
  for (int i = 1; i <= 21; ++i) lines.push_back("MESSAGE m" + std::to_string(i));
  for (int i = 1; i <= 21; ++i) lines.push_back("CREDITS c" + std::to_string(i));
  // The list is already full here, so this line gives the second "Too many credits", after c21,
  // and no complaint about its nine parts.
  lines.push_back("CREDITS 1#2#3#4#5#6#7#8#9");
  read(lines);
  EXPECT_EQ(errors(), entries({"Too many messages for level 7", "Too many credits", "Too many credits"}));
  EXPECT_EQ(record(7).message_count, 20);
  // The twenty-first message is dropped; the ones stored before it are untouched.
  EXPECT_STREQ(record(7).messages[19], "m20");
  EXPECT_EQ(levels().credit_count, 20);

  landshell::free_levels_information();
  gen_info_reset();
  // With room in the list, the credit of nine parts keeps its first eight lines, logs one error
  // and still counts as a credit.
  read({"CREDITS 1#2#3#4#5#6#7#8#9", "CREDITS a##b#"});
  EXPECT_EQ(errors(), entries({"Too many lines in a credit -> 8"}));
  ASSERT_EQ(levels().credit_count, 2);
  EXPECT_EQ(levels().credits[0].line_count, 8);
  // '#'s in a row separate once; a trailing '#' adds an empty line.
  ASSERT_EQ(levels().credits[1].line_count, 3);
  EXPECT_STREQ(levels().credits[1].lines[1], "B");
  EXPECT_STREQ(levels().credits[1].lines[2], "");
}

TEST_F(Levels, ASecondReadWithoutFreeIsRefusedAndAMissingFileReported) {
  read({"LEVEL 1", "NAME one"});
  landshell::init_levels_information(main_levels_format(), "levels.txt");
  EXPECT_EQ(errors(), entries({"init_levels_information: already inited"}));
  EXPECT_STREQ(record(1).name, "one");
  // The refused call adds no file close to that of the first read.
  EXPECT_EQ(closes(), 1);

  landshell::free_levels_information();
  EXPECT_FALSE(levels().inited);
  EXPECT_EQ(landshell::level_record(1), nullptr);
  gen_info_reset();
  landshell::init_levels_information(main_levels_format(), "data\\levels.XXX");
  EXPECT_EQ(errors(), entries({"init_levels_information: cant open file data\\levels.XXX"}));
  // A file that can't be opened leaves the set uninitialised, just as it was after the free.
  EXPECT_FALSE(levels().inited);
}

}  // namespace
