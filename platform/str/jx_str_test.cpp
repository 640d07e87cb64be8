/*
 * Checks the string functions through their results and through the message boxes that their
 * errors leave in a log. The fixture starts the error and string modules and empties the log
 * before each test, so the box counts cover one test alone. Several tests work in small local
 * buffers to pin down the boundary cases of cutting, trimming and tokenizing.
 */
#include "platform/str/jx_str.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"
#include "tests/jx_test_util.h"

namespace {

struct StrTest : testing::Test {
  JX_MODULE_INIT err{0}, str{1};
  // The error module starts first because jx_str_init registers its messages with it; the log is
  // cleared last, so nothing from the setup is counted.
  void SetUp() override {
    jx_error_init(&err);
    jx_str_init(&str);
    os_msgbox_sink_clear();
  }
  std::string last_box() {
    auto log = os_msgbox_sink_log();
    // An empty log gives an empty string, so a missing message fails the comparison instead of
    // reading a nonexistent entry.
    return log.empty() ? "" : log.back().text;
  }
};

TEST_F(StrTest, CreateCountsTheTerminatorAndCutsToAGivenLength) {
  char* s = nullptr;
  ASSERT_EQ(jx_str_create(&s, "abc", 0), 1);
  EXPECT_STREQ(s, "abc");
  jx_str_destroy(s);
  ASSERT_EQ(jx_str_create(&s, "abc", 2), 1);
  EXPECT_STREQ(s, "ab");
  jx_str_destroy(s);
  ASSERT_EQ(jx_str_create(&s, nullptr, 8), 1);
  EXPECT_STREQ(s, "");
  jx_str_destroy(s);
  // A non-null marker value, never dereferenced, shows that the failing call really writes null.
  s = reinterpret_cast<char*>(1);
  EXPECT_EQ(jx_str_create(&s, nullptr, 0), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

TEST_F(StrTest, CreateTakesLengthPlusOneFromTheHeap) {
  JX_MEM_INIT mem{0, 0};
  ASSERT_EQ(jx_mem_init(&mem), 1);
  // Measured after the manager has started, so the difference holds only this one string's cost.
  int32_t before = jx_mem_get_used();
  char* s = nullptr;
  jx_str_create(&s, "abc", 0);  // length 4 with the terminator, one more byte allocated
  int32_t grown = jx_mem_get_used() - before;
  jx_str_destroy(s);
  jx_mem_deinit();
  // 5 bytes requested, their record and its node in the tracking list.
  EXPECT_EQ(grown, 5 + JX_MEM_RECORD_SIZE + int32_t(sizeof(JX_LIST_NODE)));
}

TEST_F(StrTest, CopyOnlyIntoAnEqualOrLongerText) {
  // The buffer has room for 16 bytes, yet the three characters it holds set the limit.
  char dst[16] = "abc";
  EXPECT_EQ(jx_str_copy(dst, "wxyz"), 0);
  EXPECT_STREQ(dst, "abc");
  EXPECT_EQ(last_box(), "In module String \n\n String too big\n\n");
  char dst2[16] = "abcd";
  EXPECT_EQ(jx_str_copy(dst2, "wxyz"), 1);
  EXPECT_STREQ(dst2, "wxyz");
}

TEST_F(StrTest, ConcatRefusesEveryNonEmptySource) {
  char dst[16] = "ab";
  EXPECT_EQ(jx_str_concat(dst, "c"), 0);
  EXPECT_STREQ(dst, "ab");
  EXPECT_EQ(jx_str_concat(dst, ""), 1);
}

TEST_F(StrTest, InPlaceEdits) {
  struct Case {
    const char* in;
    const char* trimmed;
  } cases[] = {{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"\ta\t", "\ta\t"}, {" x", "x"}, {"x ", "x"}};
  // The all-space case passes through both trimming passes, and the tab case shows that other
  // white space stays.
  for (const Case& c : cases) {
    char buf[32];
    strcpy(buf, c.in);
    jx_str_trim(buf);
    EXPECT_STREQ(buf, c.trimmed) << "'" << c.in << "'";
  }
  char t[] = "Hello, W\xC3\xA9rld";
  jx_str_upper(t);
  EXPECT_STREQ(t, "HELLO, W\xC3\xA9RLD");  // bytes above 127 untouched
  jx_str_lower(t);
  EXPECT_STREQ(t, "hello, w\xC3\xA9rld");
  jx_str_replace_char(t, 'l', 'L');
  EXPECT_STREQ(t, "heLLo, w\xC3\xA9rLd");
}

TEST_F(StrTest, FindAndNullArguments) {
  EXPECT_EQ(jx_str_find("abc", "c"), 2);
  EXPECT_EQ(jx_str_find("abc", "x"), -1);
  EXPECT_EQ(jx_str_find(nullptr, "x"), -1);
  EXPECT_EQ(last_box(), "In module String \n\n Passed a NULL string to string function.  Shame on you.\n\n");
  jx_str_upper(nullptr);
  jx_str_trim(nullptr);
  // One box each from the null find, the upper and the trim; the search that merely found nothing
  // adds none.
  EXPECT_EQ(os_msgbox_sink_log().size(), 3u);
  EXPECT_EQ(jx_str_destroy(nullptr), 0);
  EXPECT_EQ(last_box(), "In module String \n\n Trying to destroy a null string\n\n");
}

TEST_F(StrTest, CutField) {
  struct Case {
    const char* text;
    char sep;
    int max;
    const char* field;
    const char* rest;
  } cases[] = {
      {"abc,def", ',', 10, "abc", "def"},
      {"abcdef", ',', 3, "abc", "def"},
      {",x", ',', 5, "", "x"},
      {"abc", ',', 10, "abc", ""},
  };
  // The second case stops at the maximum with no separator to drop, so "def" stays whole; the
  // third yields an empty field, which is still a success.
  for (const Case& c : cases) {
    char text[32], field[32];
    strcpy(text, c.text);
    ASSERT_EQ(jx_str_cut_field(text, c.sep, field, c.max), field) << c.text;
    EXPECT_STREQ(field, c.field) << c.text;
    EXPECT_STREQ(text, c.rest) << c.text;
  }
  // The old "zz" shows that the field is emptied even when there is no text left to cut.
  char empty[4] = "", field[4] = "zz";
  EXPECT_EQ(jx_str_cut_field(empty, ',', field, 3), nullptr);
  EXPECT_STREQ(field, "");
  char text[8] = "a,b";
  EXPECT_EQ(jx_str_cut_field(text, 0, field, 3), nullptr);
  EXPECT_EQ(jx_str_cut_field(text, ',', field, 0), nullptr);
  // Only the zero separator and the zero maximum are errors; running out of text is not.
  EXPECT_EQ(os_msgbox_sink_log().size(), 2u);
}

TEST_F(StrTest, NumbersUseTheCLocaleUnderACommaLocale) {
  const char* old = setlocale(LC_NUMERIC, nullptr);
  // Copied at once, because a later setlocale call may overwrite the string it returned.
  std::string saved = old ? old : "C";
  // The decimal point is checked as well, since the test proves nothing unless the locale really
  // uses a comma.
  const bool comma = setlocale(LC_NUMERIC, "de_DE.UTF-8") && strcmp(localeconv()->decimal_point, ",") == 0;
  if (comma) {
    EXPECT_DOUBLE_EQ(jx_str_to_double(" 2.5"), 2.5);
    EXPECT_FLOAT_EQ(jx_str_to_float("-0.25e1"), -2.5f);
  }
  // Restored before the missing locale is reported, so the comma does not stay in force for later
  // tests.
  setlocale(LC_NUMERIC, saved.c_str());
  jx_test::need(comma, "the de_DE.UTF-8 locale (scripts/deps.sh --test makes it)");
}

TEST_F(StrTest, NumbersUseTheCLocaleWhateverTheProcessLocale) {
  EXPECT_DOUBLE_EQ(jx_str_to_double(" 2.5"), 2.5);
  EXPECT_FLOAT_EQ(jx_str_to_float("-0.25e1"), -2.5f);
  EXPECT_EQ(jx_str_to_int(" 42 "), 42);
  EXPECT_EQ(jx_str_to_long("-17x"), -17);
  EXPECT_EQ(jx_str_to_int("x1"), 0);
  // Reading stops at the "x", so the value is that of the leading 0 and not 16.
  EXPECT_DOUBLE_EQ(jx_str_to_double("0x10"), 0.0);  // decimal only
  EXPECT_DOUBLE_EQ(jx_str_to_double("inf"), 0.0);
  char buf[64];
  EXPECT_EQ(jx_str_from_short(buf, -5), 2);
  EXPECT_STREQ(buf, "-5");
  jx_str_from_ushort(buf, 65535);
  EXPECT_STREQ(buf, "65535");
  jx_str_from_float(buf, 1.5f);
  EXPECT_STREQ(buf, "1.500000");
  jx_str_from_uchar(buf, 'A');
  EXPECT_STREQ(buf, "A");
}

}  // namespace

TEST_F(StrTest, TokensStopAtTheStopSetAndTellTheirLength) {
  const char* cursor = "  name =file.pcx%1, 12";
  char out[8];
  // Stopping at the space keeps the blank before "=" out of the name; the cursor rests on it, for
  // the next call to skip.
  EXPECT_EQ(jx_str_get_token(&cursor, out, sizeof out, " ", " =", 1), 4);
  EXPECT_STREQ(out, "NAME");
  EXPECT_STREQ(cursor, " =file.pcx%1, 12");
  // Cut to the buffer, the whole length returned, the cursor on the stop.
  EXPECT_EQ(jx_str_get_token(&cursor, out, sizeof out, " =", ",", 0), 10);
  EXPECT_STREQ(out, "file.pc");
  EXPECT_STREQ(cursor, ", 12");
  EXPECT_EQ(jx_str_get_token(&cursor, out, sizeof out, ", ", ",", 0), 2);
  EXPECT_STREQ(out, "12");
  // At the end of the text the token is empty and the length 0, and repeating the call would not
  // move the cursor.
  EXPECT_EQ(jx_str_get_token(&cursor, out, sizeof out, ", ", ",", 0), 0);
  EXPECT_STREQ(out, "");
  // Empty sets take the rest; only ASCII letters change case.
  cursor = "a\xe9z{~";
  // "z" is the last letter to change and "{" directly follows it in ASCII, so this pins the upper
  // edge of the range.
  EXPECT_EQ(jx_str_get_token(&cursor, out, sizeof out, "", "", 1), 5);
  EXPECT_STREQ(out, "A\xe9Z{~");
  EXPECT_STREQ(cursor, "");
}
