// Reports: error.txt, history.txt, the information record and the message box.
#include <sys/stat.h>

#include "engine3d/gen_test_fixture.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"

using GenInfo = GenTest;

// The file is seeded with text from before the run, so the first check proves that the first error
// replaces the content. The second error must then be added behind it.
TEST_F(GenInfo, FirstErrorRewritesLaterOnesAppend) {
  jx_test::write_file("error.txt", "left by an earlier run\n");
  gen_fatal_error("first %i", 1);
  EXPECT_EQ(errors(), entry("first 1"));
  gen_fatal_error("second %s", "two");
  EXPECT_EQ(errors(), entry("first 1") + entry("second two"));
  EXPECT_EQ(closes(), 2);
  EXPECT_EQ(gen_error_happened(), 1);
}

TEST_F(GenInfo, FourthGameLinesEndInLf) {
  // The profile is switched before the error because it decides the line end of the entry, here a
  // bare line feed.
  jx_profile_set(JX_PROFILE_VK);
  gen_fatal_error("vk");
  EXPECT_EQ(errors(), entry("vk", "\n"));
}

TEST_F(GenInfo, LongMessageIsCutAtItsBuffer) {
  std::string long_text(2000, 'x');
  gen_fatal_error("%s", long_text.c_str());
  // The text sent to a sink starts with the 7 characters of "Error: ". With 492 kept characters
  // that makes 499, which leaves one byte of 500 for the terminator. History text has no prefix
  // and keeps 1499.
  EXPECT_EQ(errors(), entry(std::string(492, 'x')));
  gen_history("%s", std::string(3000, 'y').c_str());
  EXPECT_EQ(jx_test::read_file("history.txt"), std::string(1499, 'y'));
}

TEST_F(GenInfo, ReadOnlyErrorFileStillClosesTheProgram) {
  mkdir("error.txt", 0755);  // cannot be opened as a file, even by root
  gen_fatal_error("lost");
  EXPECT_EQ(gen_error_happened(), 1);
  EXPECT_EQ(closes(), 1);
}

TEST_F(GenInfo, ErrorSinkTakesTheTextInPlaceOfTheFile) {
  static std::string got;
  got.clear();
  // The callback is a plain function pointer, so the lambda can't capture, and the string it fills
  // has to be static.
  gen_set_error_sink([](const char* text) { got += text; });
  gen_fatal_error("sunk %i", 7);
  // Passing null sends later errors to the file again, which the "filed" error at the end relies
  // on.
  gen_set_error_sink(nullptr);
  EXPECT_EQ(got, "Error: sunk 7");
  EXPECT_FALSE(jx_test::file_exists("error.txt"));
  EXPECT_EQ(gen_error_happened(), 1);
  EXPECT_EQ(closes(), 1);
  gen_fatal_error("filed");
  EXPECT_EQ(errors(), entry("filed"));
}

TEST_F(GenInfo, DroppedErrorsStillCountAndClose) {
  // The counter is compared as a difference, so errors counted before this point don't matter.
  const uint32_t before = gen_error_count();
  gen_set_error_sink(gen_error_drop);
  gen_fatal_error("dropped %s", "text");
  // A repeated error counts once for each repetition: 1 + 3 gives 4 errors and 4 closes.
  gen_fatal_error_repeated(3, "dropped %i", 1);
  gen_set_error_sink(nullptr);
  EXPECT_EQ(gen_error_count() - before, 4u);
  EXPECT_EQ(gen_error_happened(), 1);
  EXPECT_EQ(closes(), 4);
  EXPECT_FALSE(jx_test::file_exists("error.txt"));
}

TEST_F(GenInfo, ErrorFileDelete) {
  jx_test::write_file("error.txt", "old");
  gen_error_file_delete();
  EXPECT_FALSE(jx_test::file_exists("error.txt"));
  gen_fatal_error("kept");
  // Once this run has reported an error, the delete call leaves the file alone, so the entry
  // survives.
  gen_error_file_delete();
  EXPECT_EQ(errors(), entry("kept"));
}

TEST_F(GenInfo, FourthGameEmptiesErrorFileAndAppendsAfter) {
  jx_profile_set(JX_PROFILE_VK);
  jx_test::write_file("error.txt", "old");
  // Under this profile the file is emptied instead of removed, and the first error then adds to an
  // empty file.
  gen_error_file_delete();
  EXPECT_TRUE(jx_test::file_exists("error.txt"));
  EXPECT_EQ(errors(), "");
  gen_fatal_error("a");
  EXPECT_EQ(errors(), entry("a", "\n"));
}

TEST_F(GenInfo, HistoryIsWrittenUnchanged) {
  jx_test::write_file("history.txt", "old run\n");
  // The percent sign arrives through an argument, so it is written as it stands. The first write
  // also replaces the old run's text.
  gen_history("%s\n", "100% done");
  gen_history("line %i\r\n", 2);
  EXPECT_EQ(jx_test::read_file("history.txt"), "100% done\nline 2\r\n");
  EXPECT_EQ(gen_error_happened(), 0);
}

TEST_F(GenInfo, HistoryThatCannotBeOpenedIsAFatalError) {
  mkdir("history.txt", 0755);
  gen_history("dropped\n");
  EXPECT_EQ(errors(), entry("Cant create or modify history file: history.txt"));
}

TEST_F(GenInfo, InformationRecord) {
  // The fields start non-zero, so the zeros checked below prove that a get without a record clears
  // the output as well as reporting.
  gen_information out{1, 2, 3};
  gen_information_get(&out);
  EXPECT_EQ(errors(), entry("gen_information_get: you have to init gen_information!"));
  EXPECT_EQ(out.hardware_opengl, 0);
  EXPECT_EQ(out.texture_memory, 0);
  gen_information in{1, 16, 0};
  gen_information_set(&in);
  gen_information_get(&out);
  EXPECT_EQ(out.texture_memory, 16);
  // The count is still 1, so the get after the set reported nothing.
  EXPECT_EQ(error_count(), 1);
  gen_information_set(nullptr);
  gen_information_get(nullptr);
  EXPECT_TRUE(has_error("you cant send a NULL pointer to gen_information_set"));
  EXPECT_TRUE(has_error("you cant send a NULL pointer to gen_information_get"));
}

TEST_F(GenInfo, MessageBox) {
  os_msgbox_sink_clear();
  EXPECT_EQ(gen_message("map %ix%i", 3, 4), OS_IDOK);
  auto log = os_msgbox_sink_log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, "Message");
  EXPECT_EQ(log[0].text, "map 3x4");
  EXPECT_EQ(log[0].type & 0xF, 0u);
}
