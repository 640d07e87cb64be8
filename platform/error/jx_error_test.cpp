/*
 * Checks the texts, limits and switches of the error registry through the boxes caught by the
 * message box sink. The fixture rebuilds the registry for each test, and the tests raise errors
 * with records whose verbose switch they control. The last test works without the fixture, as it
 * initialises the registry once per case to see what happens to Warning.txt.
 */
#include "platform/error/jx_error.h"

#include <gtest/gtest.h>

#include <string>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"
#include "tests/jx_test_util.h"

namespace {

const char* const kFileTable[] = {"malloc failed", "Could not open file", nullptr};

// Each test starts with "Error" at index 0 and "File I/O" at index 1, both verbose, and an empty
// sink. The force switch is cleared afterwards because jx_error_init leaves it alone and it would
// leak into the next test.
struct ErrorTest : testing::Test {
  JX_MODULE_INIT error_init{1};
  JX_MODULE_INIT module_init{1};
  int module = -1;
  void SetUp() override {
    jx_error_init(&error_init);
    module = jx_error_register("File I/O", kFileTable);
    os_msgbox_sink_clear();
  }
  void TearDown() override { jx_error_set_force(0); }
};

TEST_F(ErrorTest, ReportTextAndCaptionAreExact) {
  jx_error_set_detail("%s", "DATA\\TEXTS.TXT");
  jx_error_raise(module, 1, &module_init);
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Alert");
  EXPECT_EQ(log[0].text, "In module File I/O \n\n Could not open file\n\nDATA\\TEXTS.TXT");
  // The low byte holds the button set and the icon: 0x30 is the exclamation icon with a plain OK
  // button.
  EXPECT_EQ(log[0].type & 0xFF, 0x30u);
  EXPECT_STREQ(jx_error_detail(), "");  // emptied by the report
}

TEST_F(ErrorTest, FileLineTextStaysOnEveryLaterReport) {
  jx_error_set_file_line("game.c", 42);
  jx_error_raise(module, 0, &module_init);
  jx_error_raise(module, 1, &module_init);
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 2u);
  // The detail is empty but its separators remain, hence four line breaks in a row before the file
  // line.
  EXPECT_EQ(log[0].text, "In module File I/O \n\n malloc failed\n\n\n\n(File: game.c, Line: 42)");
  EXPECT_EQ(log[1].text, "In module File I/O \n\n Could not open file\n\n\n\n(File: game.c, Line: 42)");
}

TEST_F(ErrorTest, QuietModuleShowsNothingAndKeepsItsDetailForTheNextReport) {
  JX_MODULE_INIT quiet{0};
  jx_error_set_detail("kept");
  jx_error_raise(module, 1, &quiet);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  // The quiet raise was still recorded as pending, though no box appeared.
  EXPECT_EQ(jx_error_pending_row(), 1);
  jx_error_raise(module, 0, &module_init);
  ASSERT_EQ(os_msgbox_sink_log().size(), 1u);
  EXPECT_EQ(os_msgbox_sink_log()[0].text, "In module File I/O \n\n malloc failed\n\nkept");
}

TEST_F(ErrorTest, NullRecordIsQuietAndForceSwitchShowsEverything) {
  jx_error_raise(module, 0, nullptr);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
  jx_error_set_force(1);
  JX_MODULE_INIT quiet{0};
  jx_error_raise(module, 0, &quiet);
  EXPECT_EQ(os_msgbox_sink_log().size(), 1u);
}

// The same record is raised twice and only the second raise shows a box, so the switch can't have
// been cached.
TEST_F(ErrorTest, VerboseSwitchIsReadAtRaiseTime) {
  JX_MODULE_INIT rec{0};
  jx_error_raise(module, 0, &rec);
  rec.verbose = 1;
  jx_error_raise(module, 0, &rec);
  EXPECT_EQ(os_msgbox_sink_log().size(), 1u);
}

TEST_F(ErrorTest, LongNameIsCutAndWarned) {
  // One character over the limit of 40.
  std::string name(41, 'N');
  int idx = jx_error_register(name.c_str(), kFileTable);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(std::string(jx_error_module_name(idx)), std::string(40, 'N'));
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  // The warning comes from module "Error", not from the module being registered.
  EXPECT_EQ(log[0].text, "In module Error \n\n Warning!  Module name over 40 characters.  Tisk Tisk.\n\n");
}

// Names need not be unique, so the loop can fill the registry with "M".
TEST_F(ErrorTest, RegistryHoldsOneHundredModulesAndRefusesMore) {
  while (jx_error_module_count() < JX_ERROR_MAX_MODULES) ASSERT_GE(jx_error_register("M", kFileTable), 0);
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_error_register("Extra", kFileTable), -1);
  EXPECT_EQ(jx_error_module_count(), JX_ERROR_MAX_MODULES);
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].text.find("Warning!  Too many modules in jx_error"), std::string::npos);
}

TEST_F(ErrorTest, FailedRegistrationIndexRaisesNothing) {
  jx_error_raise(-1, 0, &module_init);
  // Index 105 lies above any possible count, so the upper bound is tested as well as -1.
  jx_error_raise(JX_ERROR_MAX_MODULES + 5, 0, &module_init);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST_F(ErrorTest, OverlongDetailAndFileLineAreTruncatedNotOverflowed) {
  std::string big(2000, 'x');
  jx_error_set_detail("%s", big.c_str());
  EXPECT_EQ(std::string(jx_error_detail()).size(), size_t(JX_ERROR_DETAIL_SIZE - 1));
  jx_error_set_file_line(big.c_str(), 7);
  EXPECT_EQ(std::string(jx_error_file_line()).size(), size_t(JX_ERROR_FILE_LINE_SIZE - 1));
  jx_error_raise(module, 1, &module_init);
  // The box text has its own 512-byte buffer; the 511 characters of detail plus the module and row
  // texts overrun it, leaving 511 and the terminator.
  EXPECT_EQ(os_msgbox_sink_log()[0].text.size(), 511u);
}

TEST(ErrorInit, WarningTxtDeletedOnlyWhenVerboseAndNotInTheFourthGame) {
  struct Case {
    JX_PROFILE profile;
    int verbose;
    bool kept;
  } cases[] = {{JX_PROFILE_MAIN, 1, false}, {JX_PROFILE_MAIN, 0, true}, {JX_PROFILE_VK, 1, true}};
  for (const Case& c : cases) {
    // Written afresh for each case, since the one before may have deleted it.
    jx_test::write_file("Warning.txt", "old\r\n");
    jx_profile_set(c.profile);
    JX_MODULE_INIT init{c.verbose};
    jx_error_init(&init);
    EXPECT_EQ(jx_test::file_exists("Warning.txt"), c.kept) << c.profile << " " << c.verbose;
  }
  // The profile is global, so it is put back for the tests that follow.
  jx_profile_set(JX_PROFILE_MAIN);
}

}  // namespace
