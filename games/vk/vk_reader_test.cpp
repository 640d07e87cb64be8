// VK's levels file: lines accepted and refused as one table with the exact
// error.txt entries (cameras, missions, phrases, layout keywords, 50
// levels); a second read after a language change; everything freed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/gen_info.h"
#include "games/landshell/lsh_test_util.h"
#include "games/vk/vk.h"
#include "tools/mkdata/mk_vk.h"

namespace {

using landshell::levels;

// Feeds short levels files to the landshell parser through VK's format table, then compares the
// stored records, the phrase lookups and the text of error.txt. The lines are written and parsed
// by read(), except for the sample files, and the results are looked at through the shared
// landshell::levels(). The current level and camera numbers outlive free_levels_information, so a
// fresh start also needs levels_reset_numbers. The free empties the phrase table too, so lookups
// belong between the read and the free.
class VkReader : public lsh_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // A number left by an earlier test would otherwise receive this test's lines that come before
    // any LEVEL or CAMERA.
    landshell::levels_reset_numbers();
  }
  void TearDown() override {
    landshell::free_levels_information();
    landshell::levels_reset_numbers();
    ShellTest::TearDown();
  }
  // Parses from a real file with CRLF line ends. It does not free what an earlier read stored, so
  // a test that reads twice frees in between.
  static void read(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    jx_test::write_file("levels.txt", text);
    landshell::init_levels_information(vk::levels_format(), "levels.txt");
  }
};

TEST_F(VkReader, LinesAcceptedAndRefused) {
  using L = landshell::Levels;
  // An initializer_list member works here because Case is an aggregate: the backing arrays then
  // live as long as `cases`. With a constructor they would be gone before the loop runs.
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::initializer_list<std::string> errors;
    void (*check)(const L&);
  } cases[] = {
      {"a phrase with the '=' right after it, and one with a blank before it",
       {"PHRASE saved game=partida guardada", "PHRASE EMPTY SLOT = vacio = x"},
       {"gen_phrase_search: cant find : EMPTY SLOT"},
       [](const L&) {
         EXPECT_STREQ(gen_phrase_search("SAVED GAME"), "PARTIDA GUARDADA");
         // The key runs up to the first '=' and keeps its trailing blank. The text loses its
         // leading blank and ends at the second '=', so " vacio = x" becomes "VACIO ".
         EXPECT_STREQ(gen_phrase_search("EMPTY SLOT "), "VACIO ");
         // Without the blank the key is not found. This lookup, not the read, writes the error
         // entry the case expects.
         EXPECT_STREQ(gen_phrase_search("EMPTY SLOT"), "");
       }},
      {"MESSAGE keeps its case and blanks, MISSION is upper-cased, DEFAULT_BITMAP too",
       {"LEVEL 49", "MESSAGE  Fly  low, Stay Alive ", "MISSION [1 2] * stay", "default_bitmap gfx\\def.pcx x"},
       {},
       [](const L& l) {
         ASSERT_EQ(l.records[49].message_count, 1);
         // The two blanks after the keyword are skipped, while those inside the text and at its
         // end stay.
         EXPECT_STREQ(l.records[49].messages[0], "Fly  low, Stay Alive ");
         EXPECT_STREQ(landshell::mission_text(0), "[1 2] * STAY");
         EXPECT_EQ(l.mission_count, 1);
         // The value ends at the first blank, so the trailing "x" is dropped.
         EXPECT_STREQ(l.default_bitmap, "GFX\\DEF.PCX");
       }},
      {"LEVEL 49 is the last, LEVEL 50 out of range and the lines after it store nothing",
       {"LEVEL 49", "NAME help", "LEVEL 50", "NAME lost", "SOLID_RED 3"},
       {"level number is out of range 50 ( minimum 0 maximun 49 )",
        "there isnt any level inited to process command NAME",
        "there isnt any level inited to process command SOLID_RED"},
       [](const L& l) {
         EXPECT_STREQ(l.records[49].name, "help");
         EXPECT_EQ(l.records[49].solid_red, 0);
         // The refused LEVEL 50 sets the current level to -1. If 49 stayed current, "lost" would
         // replace "help".
         EXPECT_EQ(l.current, -1);
       }},
      {"CAMERA 10 is the last, CAMERA 11 out of range; a camera value needs a CAMERA",
       {"CAMERA_DISTANCE 5", "CAMERA 10", "CAMERA_DISTANCE 350.5", "CAMERA_PROPERTIES 3", "CAMERA_ANGLE_X -0.25",
        "CAMERA 11", "CAMERA_ANGLE_Y 1", "CAMERA 10"},
       {"there isnt any camera inited to process command CAMERA_DISTANCE",
        "camera number is out of range 11 ( minimum 0 maximun 10 )",
        "there isnt any camera inited to process command CAMERA_ANGLE_Y", "camera number 10 is already defined"},
       [](const L&) {
         const landshell::CameraRecord* c = landshell::camera_record(10);
         ASSERT_NE(c, nullptr);
         // The second CAMERA 10 is reported as a duplicate and must not clear the values already
         // stored. Both 350.5 and -0.25 are exact in a float, so plain equality holds.
         EXPECT_EQ(c->distance, 350.5f);
         EXPECT_EQ(c->properties, 3);
         EXPECT_EQ(c->angle_x, -0.25f);
         // CAMERA_ANGLE_Y 1 follows the refused CAMERA 11, so it must not reach camera 10.
         EXPECT_EQ(c->angle_y, 0.0f);
         EXPECT_EQ(landshell::camera_record(0), nullptr);
       }},
      {"layout keywords are checked and dropped",
       {"GUN_X 12", "GUN_X A", "TIME_BEFORE_START 2.5", "TIME_BEFORE_START 2,5", "FUEL_MAX_SECONDS 30",
        "MISSION_GOAL_WIDTH 240"},
       {"GUN_X can only contain numbers, not this -> A", "TIME_BEFORE_START can only contain numbers, not this -> 2,5"},
       [](const L& l) { EXPECT_EQ(l.layout.mission_goal_width, 240); }},
      {"a letter in SOLID_RED", {"LEVEL 1", "SOLID_RED 1O", "SOLID_GREEN 5"},
       {"SOLID_RED can only contain numbers, not this -> 1O"},
       [](const L& l) {
         // "1O" ends in the letter O. The whole value is refused instead of storing the leading 1,
         // and level 1 stays current for SOLID_GREEN.
         EXPECT_EQ(l.records[1].solid_red, 0);
         EXPECT_EQ(l.records[1].solid_green, 5);
       }},
      {"a refused LEVEL leaves the lines after it without a record",
       {"LEVEL 2", "LEVEL two", "NAME lost"},
       {"LEVEL can only contain numbers, not this -> TWO", "there isnt any level inited to process command NAME"},
       [](const L& l) { EXPECT_EQ(l.records[2].name, nullptr); }},
      {"a text given twice keeps the second", {"LEVEL 3", "NAME first", "NAME second", "MUSIC a", "MUSIC b"}, {},
       [](const L& l) {
         EXPECT_STREQ(l.records[3].name, "second");
         EXPECT_STREQ(l.records[3].music, "b");
       }},
      {"a mission of 99 characters is reported and kept", {"MISSION " + std::string(99, 'x')},
       {"stages for mission 0 is too long -> " + std::string(99, 'X')},
       [](const L&) { EXPECT_EQ(std::string(landshell::mission_text(0)), std::string(99, 'X')); }},
      {"comments and blank lines anywhere", {"// LEVEL 5", "", "   ", "LEVEL 4", "  // NAME x", "NAME four"}, {},
       [](const L& l) {
         // A commented-out LEVEL must not open its record, and "//" counts after leading blanks
         // too.
         EXPECT_EQ(l.records[5].defined, 0);
         EXPECT_STREQ(l.records[4].name, "four");
       }},
      {"LEVEL_TYPE is not this game's", {"LEVEL_TYPE 1"},
       {"unknown command while loading levels information : LEVEL_TYPE"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the errors, the file or the current numbers of the case before.
    gen_info_reset();
    remove("error.txt");
    landshell::levels_reset_numbers();
    read(c.lines);
    // The check runs before the error comparison because its phrase lookups can add entries of
    // their own.
    if (c.check) c.check(levels());
    EXPECT_EQ(errors(), c.errors.size() ? entries(c.errors) : "");
    landshell::free_levels_information();
  }
}

TEST_F(VkReader, The200thMissionIsStoredThe201stReported) {
  std::vector<std::string> lines;
  // The text tells neighbours apart: i = 200 gives 200 % 8 + 1 = 1, so index 199 holds "[1]",
  // while the refused i = 201 would be "[2]".
  for (int i = 1; i <= 201; ++i) lines.push_back("MISSION [" + std::to_string(i % 8 + 1) + "]");
  read(lines);
  EXPECT_EQ(errors(), entries({"too many missions (max 200)"}));
  EXPECT_EQ(levels().mission_count, 200);
  EXPECT_STREQ(landshell::mission_text(199), "[1]");
  EXPECT_EQ(landshell::mission_text(200), nullptr);
}

// A second read (after a language change) starts with the numbers the first
// left: its lines before any LEVEL or CAMERA go to those records, defined or
// not, and the free releases every text.
TEST_F(VkReader, ASecondReadStartsWithThePreviousNumbers) {
  // Leaves level 7 and camera 2 as the current numbers for the next read.
  read({"LEVEL 7", "NAME seven", "CAMERA 2", "PHRASE COIN=coin"});
  landshell::free_levels_information();
  read({"NAME orphan", "MESSAGE still here", "CAMERA_DISTANCE 4", "PHRASE COIN=moneda"});
  EXPECT_EQ(errors(), "");
  // Storing a name does not define a level; that takes a LEVEL line, and the free cleared the
  // earlier mark.
  EXPECT_EQ(levels().records[7].defined, 0);
  EXPECT_STREQ(levels().records[7].name, "orphan");
  EXPECT_EQ(levels().cameras[2].distance, 4.0f);
  EXPECT_STREQ(gen_phrase_search("COIN"), "MONEDA");
  landshell::free_levels_information();
  // The phrase table went with the file.
  EXPECT_STREQ(gen_phrase_search("COIN"), "");
}

// The sample set's files read clean, with every phrase the rules look up.
TEST_F(VkReader, TheSampleFilesReadClean) {
  for (int lang = 0; lang < 2; ++lang) {
    SCOPED_TRACE(lang);
    gen_info_reset();
    jx_test::write_file("levels.txt", mk::vk_levels(lang));
    landshell::levels_reset_numbers();
    landshell::init_levels_information(vk::levels_format(), "levels.txt");
    // A missing phrase returns "" and also writes an error entry, so the check of errors() further
    // down would catch it as well.
    for (const char* p : {"SAVED GAME", "EMPTY SLOT", "COIN", "SMALL COIN", "ALL COINS", "MISSION", "SECRET", "BEE",
                          "SPIDER", "VORN", "ZARDEK", "GHOST", "SNAKE", "SKELETON", "OWL"})
      EXPECT_STRNE(gen_phrase_search(p), "") << p;
    for (int level : {1, 2, 3, int(vk::HELP_LEVEL)}) EXPECT_NE(landshell::level_record(level), nullptr) << level;
    EXPECT_NE(landshell::camera_record(1), nullptr);
    EXPECT_NE(landshell::camera_record(3), nullptr);
    EXPECT_STREQ(landshell::mission_text(0), "[1] *");
    EXPECT_EQ(errors(), "");
    landshell::free_levels_information();
  }
}

}  // namespace
