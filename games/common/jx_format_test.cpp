// Formats from data files and the About box's texts.
#include "games/common/jx_format.h"

#include <gtest/gtest.h>

#include <string>

#include "games/common/jx_about.h"
#include "os/os_test.h"
#include "platform/error/jx_error.h"
#include "platform/io/jx_io.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"
#include "platform/str/jx_str.h"
#include "tests/jx_test_util.h"

namespace {

// Each format is checked against both kinds, because the same string can be good for one and
// refused for the other. In "%02137064512s" the flag loop takes the 0, then skip_number counts ten
// digits where three are allowed. "%1$s" gets past the width 1 and fails on the '$'. In "50%" the
// character after the sign is the terminator, which of_kind must reject itself, since strchr would
// find it.
TEST(Format, AtMostOneConversionOfTheExpectedKind) {
  const struct {
    const char* format;
    bool text, integer;
  } kCases[] = {
      {"About", true, true},         {"About %s", true, false},     {"%d bytes", false, true},
      {"%-12.4s|", true, false},     {"%+05d", false, true},        {"%x %%", false, true},
      {"100%% sure", true, true},    {"%s %s", false, false},       {"%d%d", false, false},
      {"%n", false, false},          {"%*d", false, false},         {"%ld", false, false},
      {"%1$s", false, false},        {"%p", false, false},          {"%f", false, false},
      {"%", false, false},           {"50%", false, false},         {"%.*s", false, false},
      {"%s%d", false, false},        {"%c", false, false},          {"%999s", true, false},
      {"%.999d", false, true},       {"%1000s", false, false},      {"%02137064512s", false, false},
      {"%.1000d", false, false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(jx_format_check(c.format, JX_FORMAT_TEXT), c.text ? 1 : 0) << c.format;
    EXPECT_EQ(jx_format_check(c.format, JX_FORMAT_INTEGER), c.integer ? 1 : 0) << c.format;
  }
  // The null format has its own check because the table's loop prints c.format on failure.
  EXPECT_EQ(jx_format_check(nullptr, JX_FORMAT_TEXT), 0);
}

// With 16 bytes, 15 characters and the terminator fit. "A very long title: %s" is cut to the same
// 15 either way: as text by snprintf, as an integer by copy_plain after the refusal.
TEST(Format, RefusedFormatsAreShownAsTheyStandAndResultsAreCut) {
  char out[16];
  const struct {
    const char* format;
    const char* value;
    int32_t number;
    const char* text, *integer;
  } kCases[] = {
      {"About %s", "JX", 42, "About JX", "About %s"},
      {"%d bytes", "JX", 42, "%d bytes", "42 bytes"},
      {"%s %n", "JX", 42, "%s %n", "%s %n"},
      {"A very long title: %s", "JXZARDEK", 7, "A very long tit", "A very long tit"},
      {"%08x", "JX", 255, "%08x", "000000ff"},
  };
  for (const auto& c : kCases) {
    jx_format_text(out, sizeof out, c.format, c.value);
    EXPECT_STREQ(out, c.text) << c.format;
    // The buffer is reused, so this result has to replace the text result completely, terminator
    // included.
    jx_format_int(out, sizeof out, c.format, c.number);
    EXPECT_STREQ(out, c.integer) << c.format;
  }
}

TEST(AboutBox, TextsComeFromTheTextsFileThroughCheckedFormats) {
  JX_MODULE_INIT quiet{0};
  JX_MEM_INIT mem{0, 0};
  jx_error_init(&quiet);
  jx_list_init(&quiet);
  jx_mem_init(&mem);
  jx_str_init(&quiet);
  JX_IO_INIT io{0, nullptr, nullptr};
  jx_io_init(&io);
  jx_test::write_file("texts.txt",
                      "[Application]\r\nTitle=JXZARDEK\r\nVersion=Version 1.0\r\n"
                      "[AboutBox_ENG]\r\nTitle=About %s\r\nMemory=%d bytes\r\nCopyright1=(c) JX\r\n"
                      "Reserved=All rights reserved\r\nLicense=Free\r\n"
                      "[AboutBox_BAD]\r\nTitle=%s and %s\r\nMemory=%s\r\n");
  JX_ABOUT_TEXTS t;
  jx_about_read("texts.txt", "ENG", &t);
  EXPECT_STREQ(t.caption, "About JXZARDEK");
  // The expected count is taken after the read, so it matches only while the memory in use stays
  // the same between the two.
  const std::string memory = std::to_string(jx_mem_get_used()) + " bytes";
  const std::vector<std::pair<int, std::string>> want = {{101, "JXZARDEK"}, {102, "Version 1.0"}, {107, memory},
                                                         {104, "(c) JX"},   {105, ""},            {106, "All rights reserved"},
                                                         {103, "Free"}};
  // The ids are compared in display order, not numeric order: 107, the memory line, comes third.
  // The table of wanted lines must have at least JX_ABOUT_LINES entries.
  for (int i = 0; i < JX_ABOUT_LINES; ++i) {
    EXPECT_EQ(t.id[i], want[size_t(i)].first);
    EXPECT_EQ(t.line[i], want[size_t(i)].second) << t.id[i];
  }
  // Formats the data gets wrong are shown as they stand, never used.
  jx_about_read("texts.txt", "BAD", &t);
  // Two conversions are one too many, so the title is copied unchanged.
  EXPECT_STREQ(t.caption, "%s and %s");
  // A lone %s passes as text, but this line is formatted from an integer.
  EXPECT_STREQ(t.line[2], "%s");

  // The dialog: its template with the seven texts and OK, answered by the sink.
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_about_show(nullptr, "texts.txt", "ENG"), JX_ABOUT_OK);
  const auto log = os_msgbox_sink_log();
  // Stops here on a wrong count, since log[0] is read next.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].dialog, "AboutBox");
  EXPECT_EQ(log[0].caption, "About JXZARDEK");
  ASSERT_EQ(log[0].texts.size(), 7u);
  EXPECT_EQ(log[0].texts[0], (std::pair<int, std::string>{101, "JXZARDEK"}));
  EXPECT_EQ(log[0].buttons, (std::vector<std::pair<int, std::string>>{{1, "OK"}}));
  // The modules go down in the reverse of their start order.
  jx_io_deinit();
  jx_str_deinit();
  jx_mem_deinit();
  jx_list_deinit();
  jx_error_deinit();
}

}  // namespace
