/*
 * Checks text decoding, measuring and drawing against a tiny font of 4 x 5 glyphs that is written
 * to the working folder and loaded afresh for each test. Drawn bitmaps are read back as ASCII art
 * and compared with expected pictures, so a wrong pixel shows up in its row. Errors arrive as
 * message boxes in a captured log, which the tests drain to see what a call raised. Decoding and
 * layout run from tables of cases, while limits and refused arguments have checks of their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/font/jx_font.h"
#include "platform/font/jx_font_local.h"
#include "platform/font/jx_font_test_util.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"

namespace {

using font_test::Art;
using font_test::art_of;

class Text : public testing::Test {
 protected:
  // The error and file modules come up before the font module, and the font's files must exist
  // before the load. ASSERT stops a test here rather than letting it run on a font that did not
  // load.
  void SetUp() override {
    jx_error_init(nullptr);
    jx_io_init(&io_);
    ASSERT_EQ(jx_font_init(&init_), 1);
    font_test::write_tiny_font();
    ASSERT_EQ(jx_font_load(&font_, "fonts/tiny.fnt", 3), 1);
    // Boxes raised while loading must not count towards a test's own errors.
    os_msgbox_sink_clear();
  }
  void TearDown() override {
    jx_font_free(&font_);
    jx_font_deinit();
    jx_io_deinit();
    // The decoding test switches the profile, which turns UTF-8 off; without this reset later
    // tests in the process would inherit it.
    jx_profile_set(JX_PROFILE_MAIN);
  }
  // Returns the texts logged since the last call and empties the log, so two calls in a row never
  // report the same box twice.
  static std::vector<std::string> boxes() {
    std::vector<std::string> t;
    for (const auto& b : os_msgbox_sink_log()) t.push_back(b.text);
    os_msgbox_sink_clear();
    return t;
  }

  JX_IO_INIT io_{0, nullptr, nullptr};
  // A member because the module goes on reading it after jx_font_init: clearing its verbose field
  // later silences the errors without another init.
  JX_MODULE_INIT init_{1};
  JX_FONT font_{};
};

// --- Decoding ------------------------------------------------------------------

struct Decode {
  const char* what;
  const char* text;
  // Bit 1 grows the array and bit 2 reads UTF-8, so 3 does both and 0 stores bytes in a fixed
  // array.
  uint8_t mode;
  int32_t capacity;  // of a fixed array (mode without 1); 0 for a growing one
  // The returned count, which leaves out the terminator; codes therefore has one entry more,
  // except for the array of no entries.
  int want;
  std::vector<uint32_t> codes;  // the entries written, the terminating 0 included
  const char* error;            // error 9's detail when verbose, or null
};

TEST_F(Text, DecodesBytesAndUtf8IntoCodePoints) {
  // The malformed cases pin down what is kept. A sequence cut by the end of the text yields no
  // code, while one with a bad continuation byte still yields its masked bits: C3 41 gives 3 << 6
  // | 1 = 0xC1.
  const Decode cases[] = {
      {"bytes", "Ab", 1, 0, 2, {0x41, 0x62, 0}, nullptr},
      {"bytes above 127", "\xE9\x80", 1, 0, 2, {0xE9, 0x80, 0}, nullptr},
      {"bytes into a fixed array", "Abcdef", 0, 4, 3, {0x41, 0x62, 0x63, 0}, nullptr},
      {"ASCII", "Ab", 3, 0, 2, {0x41, 0x62, 0}, nullptr},
      {"2 bytes", "A\xC3\xA9", 3, 0, 2, {0x41, 0xE9, 0}, nullptr},
      {"3 bytes", "\xE2\x82\xAC!", 3, 0, 2, {0x20AC, 0x21, 0}, nullptr},
      {"4 bytes", "\xF0\x9D\x84\x9E", 3, 0, 1, {0x1D11E, 0}, nullptr},
      {"lone continuation", "\x80Z", 3, 0, 2, {0x80, 0x5A, 0}, nullptr},
      {"0xFF lead", "\xFFZ", 3, 0, 2, {0xFF, 0x5A, 0}, nullptr},
      {"cut by the end", "A\xE2\x82", 3, 0, 1, {0x41, 0}, "In A\xE2\x82, \xE2\x82 is an invalid UTF-8 code"},
      {"2 bytes, bad second", "\xC3" "A.", 3, 0, 2, {0xC1, 0x2E, 0}, "In \xC3" "A., \xC3 is an invalid UTF-8 code"},
      {"3 bytes, bad third", "\xE2\x82Z", 3, 0, 1, {0x209A, 0}, "In \xE2\x82Z, \xE2\x82Z is an invalid UTF-8 code"},
      {"4 bytes cut", "\xF0\x9D", 3, 0, 0, {0}, "In \xF0\x9D, \xF0\x9D is an invalid UTF-8 code"},
      {"fixed array, full", "abcdef", 2, 4, 3, {0x61, 0x62, 0x63, 0}, nullptr},
      {"fixed array, exact", "abc", 2, 4, 3, {0x61, 0x62, 0x63, 0}, nullptr},
      {"fixed array of none", "abc", 2, 0, 0, {}, nullptr},
      {"empty", "", 3, 0, 0, {0}, nullptr},
  };
  for (const Decode& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the log, so boxes left by an earlier case are not blamed on this one.
    boxes();
    // A fixed array lies inside guard entries that must stay untouched.
    std::vector<uint32_t> fixed(size_t(c.capacity) + 2, 0xDEADBEEF);
    // The fixed array starts after the front guard. With capacity 0 the two guards are neighbours,
    // so writing even a terminator would be noticed.
    uint32_t* array = c.mode & 1 ? nullptr : fixed.data() + 1;
    int32_t capacity = c.capacity;
    EXPECT_EQ(jx_font_utf_8_to_unicode(&array, &capacity, c.text, c.mode), c.want);
    // Stops before the entries are read through a null pointer; null is acceptable only when no
    // entries are expected.
    ASSERT_TRUE(array || c.codes.empty());
    for (size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(array[i], c.codes[i]) << i;
    if (!(c.mode & 1)) {
      EXPECT_EQ(fixed.front(), 0xDEADBEEF);
      EXPECT_EQ(fixed.back(), 0xDEADBEEF);
      // A fixed array must never be reallocated, so its address has to stay the same.
      EXPECT_EQ(array, fixed.data() + 1);
    } else {
      // The decoder allocated this array, and its caller has to free it.
      jx_mem_free(array);
    }
    const auto texts = boxes();
    if (c.error) {
      ASSERT_EQ(texts.size(), 1u);
      // The whole box is compared, module line and message included, with the case's detail at the
      // end.
      EXPECT_EQ(texts[0], std::string("In module Font \n\n The string isn't UTF-8 compliant\n\n") + c.error);
    } else {
      EXPECT_TRUE(texts.empty());
    }
  }
  // Without the verbose switch nothing is checked or shown.
  init_.verbose = 0;
  uint32_t* array = nullptr;
  int32_t capacity = 0;
  // The malformed pair still decodes to one code; only the report is gone.
  EXPECT_EQ(jx_font_utf_8_to_unicode(&array, &capacity, "\xC3" "A", 3), 1);
  EXPECT_TRUE(boxes().empty());
  // An array exactly as long as the bytes and terminator is still grown.
  capacity = 3;
  // Brings the allocation to 3 entries, in line with the capacity set above.
  array = static_cast<uint32_t*>(jx_mem_realloc(array, 3 * sizeof(uint32_t)));
  EXPECT_EQ(jx_font_utf_8_to_unicode(&array, &capacity, "Ab", 1), 2);
  EXPECT_EQ(capacity, 3);
  jx_mem_free(array);
  EXPECT_EQ(jx_font_utf_8_to_unicode(nullptr, &capacity, "A", 3), 0);
  // The null check comes before any use of the array, so the pointer freed above is not touched.
  EXPECT_EQ(jx_font_utf_8_to_unicode(&array, nullptr, "A", 3), 0);
  // The fourth game's build has no UTF-8.
  jx_profile_set(JX_PROFILE_VK);
  array = nullptr;
  capacity = 0;
  // The same two bytes decode to the single code 0xE9 in the table above; here each one is a code
  // of its own.
  EXPECT_EQ(jx_font_utf_8_to_unicode(&array, &capacity, "\xC3\xA9", 3), 2);
  EXPECT_EQ(array[0], 0xC3u);
  jx_mem_free(array);
}

// --- Measuring -----------------------------------------------------------------

TEST_F(Text, MeasuresFixedCellsOrColumnBoxes) {
  JX_RECT m;
  ASSERT_EQ(jx_font_measure(&font_, "AI", &m, 0), 1);
  // Two cells of 4, with no gaps counted.
  EXPECT_EQ(m.w, 8);
  EXPECT_EQ(m.h, 5);
  ASSERT_EQ(jx_font_measure(&font_, "AI", &m, JX_TEXT_PROPORTIONAL), 1);
  // Each column box brings one gap, the last glyph's included.
  EXPECT_EQ(m.w, (3 + 1) + (1 + 1));
  // Unknown characters measure as the space, half a cell wide.
  ASSERT_EQ(jx_font_measure(&font_, "A?", &m, JX_TEXT_PROPORTIONAL), 1);
  EXPECT_EQ(m.w, (3 + 1) + (2 + 1));
  EXPECT_EQ(jx_font_measure(&font_, "", &m, 0), 0);
  // The previous call left 7 here, so this shows that a refused call clears the rectangle.
  EXPECT_EQ(m.w, 0);
  EXPECT_EQ(jx_font_measure(&font_, nullptr, &m, 0), 0);
  // A zeroed font has a cell width of 0, which is treated as no font.
  JX_FONT none{};
  EXPECT_EQ(jx_font_measure(&none, "A", &m, 0), 0);
}

// --- Drawing -------------------------------------------------------------------

struct Layout {
  const char* what;
  const char* text;
  int32_t flags;
  // Without one a null rectangle is passed, and the text gets the destination's full width and one
  // cell of height.
  bool has_rect;
  JX_RECT rect;
  int w, h;  // the destination
  // How far the pen moved, with the gap after the last glyph: three fixed cells of 4 give 15.
  int result;
  Art want;
};

TEST_F(Text, PrintfLaysTheTextOutInEachMode) {
  const int FIT = JX_TEXT_FIT, PROP = JX_TEXT_PROPORTIONAL, ASPECT = JX_TEXT_ASPECT, CENTER = JX_TEXT_CENTER;
  const Layout cases[] = {
      {"natural, fixed cells and a gap", "AIC", 0, false, {}, 16, 6, 15,
       {".1....3.........", "1.1...3....44...", "111...3...4.....", "1.1...3...4.....", "1.1...3....44...",
        "................"}},
      {"natural, proportional: glyphs keep their place in the cell", "AIC", PROP, false, {}, 12, 5, 10,
       {".1..3.......", "1.1.3..44...", "111.3.4.....", "1.1.3.4.....", "1.1.3..44..."}},
      {"natural, cut at the rectangle's right edge", "AB", 0, true, {1, 0, 6, 5}, 8, 5, 10,
       {"..1...2.", ".1.1..2.", ".111..2.", ".1.1..2.", ".1.1..2."}},
      {"natural, an alias, an unknown character, the star's first frame", "a?*", 0, false, {}, 15, 5, 15,
       {".1.............", "1.1........5...", "111.......555..", "1.1........5...", "1.1............"}},
      // 23 pixels for 7 glyphs: slots of 2 with the remainder 2 going to the 3rd and 6th.
      {"fit, fixed: the remainder to the 3rd and 6th glyphs", "ABIABIA", FIT, true, {0, 0, 23, 5}, 24, 5, 23,
       {"...2...3.....2...3......", "11.22..3..11.22..3..11..", "11.2...3..11.2...3..11..",
        "11.22..3..11.22..3..11..", "11.2...3..11.2...3..11.."}},
      {"fit, fixed, aspect: slots of the cell's shape at double height", "AI", FIT | ASPECT, true, {0, 0, 20, 10}, 20,
       10, 16,
       {"..11......33........", "..11......33........", "11..11....33........", "11..11....33........",
        "111111....33........", "111111....33........", "11..11....33........", "11..11....33........",
        "11..11....33........", "11..11....33........"}},
      {"fit, proportional: both glyphs one pixel wider", "AI", FIT | PROP, true, {0, 0, 7, 5}, 8, 5, 8,
       {"..1..33.", "11.1.33.", "1111.33.", "11.1.33.", "11.1.33."}},
      {"fit, proportional, aspect, centred", "AI", FIT | PROP | ASPECT | CENTER, true, {0, 0, 20, 10}, 20, 10, 10,
       {"......11...33.......", "......11...33.......", "....11..11.33.......", "....11..11.33.......",
        "....111111.33.......", "....111111.33.......", "....11..11.33.......", "....11..11.33.......",
        "....11..11.33.......", "....11..11.33......."}},
      {"fit, proportional, aspect, not centred", "AI", FIT | PROP | ASPECT, true, {0, 0, 12, 10}, 12, 10, 10,
       {"..11...33...", "..11...33...", "11..11.33...", "11..11.33...", "111111.33...", "111111.33...",
        "11..11.33...", "11..11.33...", "11..11.33...", "11..11.33..."}},
      {"fit, proportional, aspect, centred but too wide: squeezed", "AI", FIT | PROP | ASPECT | CENTER, true,
       {0, 0, 8, 10}, 8, 10, 9,
       {"..11..33", "..11..33", "11..1.33", "11..1.33", "11111.33", "11111.33", "11..1.33", "11..1.33", "11..1.33",
        "11..1.33"}},
  };
  for (const Layout& c : cases) {
    SCOPED_TRACE(c.what);
    PCX_BITMAP dst = font_test::blank(c.w, c.h);
    // The text goes through "%s", so its characters are never taken as format directives.
    EXPECT_EQ(jx_font_printf(&font_, &dst, c.has_rect ? &c.rect : nullptr, c.flags, "%s", c.text), c.result);
    EXPECT_EQ(font_test::joined(art_of(dst)), font_test::joined(c.want));
    jx_bit_free(&dst);
  }
  // None of the layouts raises an error, not even the one with an unknown character.
  EXPECT_TRUE(boxes().empty());
}

TEST_F(Text, PrintfDrawsNothingOutsideItsDestination) {
  PCX_BITMAP dst = font_test::blank(8, 5);
  // The first four rectangles only touch an edge: x = 8 starts right after the last column, and x
  // = -4 with width 4 ends just before the first. The last two are empty.
  const JX_RECT outside[] = {{8, 0, 4, 5}, {-4, 0, 4, 5}, {0, 5, 4, 5}, {0, -5, 4, 5}, {0, 0, 0, 5}, {0, 0, 4, 0}};
  for (const JX_RECT& r : outside) EXPECT_EQ(jx_font_printf(&font_, &dst, &r, 0, "A"), 0);
  // The format is not empty here but its result is, so the call gets past the first check and ends
  // with nothing to draw.
  EXPECT_EQ(jx_font_printf(&font_, &dst, nullptr, 0, "%s", ""), 0);
  EXPECT_EQ(jx_font_printf(nullptr, &dst, nullptr, 0, "A"), 0);
  EXPECT_EQ(jx_font_printf(&font_, nullptr, nullptr, 0, "A"), 0);
  // One comparison covers all the calls above, since they share the bitmap.
  EXPECT_EQ(font_test::joined(art_of(dst)), font_test::joined(Art(5, "........")));
  jx_bit_free(&dst);
}

TEST_F(Text, PrintfCutsALongResultAt255Characters) {
  PCX_BITMAP dst = font_test::blank(8, 5);
  const std::string text(300, 'A');
  // In 8 pixels the first A leaves 3 and the second uses them up, so the pen stops after two
  // advances of 5.
  EXPECT_EQ(jx_font_printf(&font_, &dst, nullptr, 0, "%s", text.c_str()), 10);
  const auto texts = boxes();
  ASSERT_EQ(texts.size(), 1u);
  // Only the start is compared, because the detail goes on with the rest of the cut text.
  EXPECT_EQ(texts[0].find("In module Font \n\n The formatted text is longer than the text buffer and was cut\n\nAAA"),
            0u);
  // The buffer's last byte holds the terminator, so 255 of the 300 characters reach the decoder.
  EXPECT_EQ(g_font.code_count, 255);
  jx_bit_free(&dst);
}

TEST_F(Text, DrawCharPlacesOneGlyph) {
  // Proportional at its size: the tight box, in its place in the cell.
  PCX_BITMAP dst = font_test::blank(6, 5);
  const JX_RECT r = {1, 0, 9, 5};
  // The rectangle is wider than the glyph, so its 9 pixels shrink to the cell's 4, which is also
  // the result. The blank top row of C stays blank because the tight box is moved down by its
  // offset.
  EXPECT_EQ(jx_font_draw_char(&font_, 'C', 1, &dst, &r, JX_TEXT_PROPORTIONAL), 4);
  EXPECT_EQ(font_test::joined(art_of(dst)), font_test::joined({"......", "..44..", ".4....", ".4....", "..44.."}));
  jx_bit_free(&dst);
  // Fit and proportional: the column box stretched over the rectangle.
  dst = font_test::blank(5, 5);
  const JX_RECT f = {1, 0, 3, 5};
  EXPECT_EQ(jx_font_draw_char(&font_, 'I', 1, &dst, &f, JX_TEXT_FIT | JX_TEXT_PROPORTIONAL), 3);
  EXPECT_EQ(font_test::joined(art_of(dst)), font_test::joined(Art(5, ".333.")));
  jx_bit_free(&dst);
  EXPECT_EQ(jx_font_draw_char(&font_, 'I', 1, nullptr, &f, 0), 0);
}

}  // namespace
