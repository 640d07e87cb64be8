/*
 * Loads small fonts written to disk and checks the finished table, the pixels of each glyph and
 * the message boxes that come up. The fixture starts the error, memory, file and font modules for
 * each test and ends with a check that no memory is left in use. Most tests write a variant of the
 * tiny font, load it into the shared font_ record and compare glyphs as rows of characters. Since
 * jx_font_load clears its record without freeing it, a test that loads twice must call
 * jx_font_free in between.
 */
#include "platform/font/jx_font.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/font/jx_font_local.h"
#include "platform/font/jx_font_test_util.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "tests/jx_test_util.h"

namespace {

using font_test::Art;
using font_test::art_of;
using font_test::crlf;

class Font : public testing::Test {
 protected:
  // The modules are started in the order they depend on each other and stopped in reverse. The box
  // log is cleared last, so a test sees only the messages of its own loads.
  void SetUp() override {
    jx_error_init(nullptr);
    ASSERT_EQ(jx_mem_init(&mem_), 1);
    jx_io_init(&io_);
    ASSERT_EQ(jx_font_init(&init_), 1);
    font_test::write_tiny_font();
    os_msgbox_sink_clear();
  }
  void TearDown() override {
    jx_font_free(&font_);
    jx_font_deinit();
    jx_io_deinit();
    // Every block the fonts took was given back.
    EXPECT_EQ(jx_mem_deinit(), 1);
    // The profile is a setting of the whole program and one test changes it, so it is put back for
    // the next test.
    jx_profile_set(JX_PROFILE_MAIN);
  }

  // The font file `name` in fonts/: the tiny font's first source alone, with
  // lines of [Font Properties] and of [File001] changed ("Key=Value" replaces
  // the key's line, "Key" alone drops it) and more lines appended.
  static void write_variant(const char* name, const std::vector<std::string>& properties,
                            const std::vector<std::string>& source = {}, const std::vector<std::string>& more = {}) {
    std::vector<std::string> lines = {"[Font Properties]", "Name=Tiny", "Width=4", "Height=5", "NumFiles=1",
                                      "Palette=tiny.pal", "[File001]", "Name=tiny.pcx", "Type=1", "NumLines=2",
                                      "Line001=AB", "Line002=IC"};
    // The key is compared together with its "=", from the start of the line. "Width=0" therefore
    // replaces "Width=4", "Name" alone drops the name, and "Version=7", which has no line yet,
    // goes in at `to`, just ahead of [File001].
    auto apply = [&lines](size_t from, size_t to, const std::string& c) {
      const size_t eq = c.find('=');
      const std::string key = (eq == std::string::npos ? c : c.substr(0, eq)) + "=";
      for (size_t i = from; i < to && i < lines.size(); ++i)
        if (lines[i].rfind(key, 0) == 0) {
          if (eq == std::string::npos) lines.erase(lines.begin() + long(i));
          else lines[i] = c;
          return;
        }
      lines.insert(lines.begin() + long(to), c);  // a key the file lacks
    };
    // The source's changes go first because they leave the property lines where they are. Adding
    // or dropping a property moves the source's lines away from position 7.
    for (const std::string& c : source) apply(7, lines.size(), c);
    for (const std::string& c : properties) apply(1, 6, c);
    lines.insert(lines.end(), more.begin(), more.end());
    jx_test::write_file(std::string("fonts/") + name, crlf(lines));
  }

  // The texts of the boxes shown since the last call.
  static std::vector<std::string> boxes() {
    std::vector<std::string> t;
    for (const auto& b : os_msgbox_sink_log()) t.push_back(b.text);
    os_msgbox_sink_clear();
    return t;
  }
  static bool shown(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& t : texts)
      if (t.find(part) != std::string::npos) return true;
    return false;
  }

  // A character the font lacks gives the art of the default glyph, not an empty one. An empty Art
  // means there was no frame at all, as after a refused load.
  Art glyph(uint32_t code, int16_t frame = 1) const {
    PCX_BITMAP* b = jx_font_get_frame(&font_, code, frame);
    return b ? art_of(*b) : Art{};
  }
  // jx_font_find_char counts entries from 1, hence the - 1. A code the font lacks gives the
  // default entry here, so a result that is not null does not prove the character exists.
  const JX_FONT_GLYPH* entry(uint32_t code) const {
    const int i = jx_font_find_char(&font_, code);
    return i > 0 ? &font_.glyphs[i - 1] : nullptr;
  }

  JX_MEM_INIT mem_{0, 0};
  JX_IO_INIT io_{0, nullptr, nullptr};
  JX_MODULE_INIT init_{1};
  JX_FONT font_{};
};

bool same(const JX_RECT& a, const JX_RECT& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST_F(Font, LoadsASheetAnAnimationAliasesAndAddsTheSpace) {
  // Upper case and a backslash are used on purpose: the path must still find fonts/tiny.fnt, and
  // the loader must cut the directory at the backslash to find the picture and palette.
  ASSERT_EQ(jx_font_load(&font_, "FONTS\\TINY.FNT", 3), 1);
  EXPECT_EQ(font_.version, 1);
  EXPECT_STREQ(font_.name, "Tiny");
  EXPECT_EQ(font_.cell_width, 4);
  EXPECT_EQ(font_.cell_height, 5);
  ASSERT_NE(font_.palette, nullptr);
  EXPECT_EQ(font_.palette->colors[7][0], 7);

  // Sorted by code point: the space the loader added, the star, the sheet, the aliases.
  ASSERT_EQ(font_.glyph_count, 8);
  const uint32_t codes[] = {' ', '*', 'A', 'B', 'C', 'I', 'a', 'i'};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(font_.glyphs[i].code, codes[i]) << i;
  EXPECT_EQ(font_.default_glyph, 1);

  EXPECT_EQ(glyph('A'), (Art{".1..", "1.1.", "111.", "1.1.", "1.1."}));
  EXPECT_EQ(glyph('C'), (Art{"....", ".44.", "4...", "4...", ".44."}));
  EXPECT_EQ(glyph('*'), font_test::star_art(1));
  // The C has pixels in columns 0 to 2 of rows 1 to 4, which gives x 0, y 1, width 3 and height 4.
  // For the I, a single column 1 over all five rows, the column box is trimmed only sideways and
  // the row box only up and down.
  EXPECT_TRUE(same(jx_font_get_frame(&font_, 'C', 1)->tight_box, JX_RECT{0, 1, 3, 4}));
  EXPECT_TRUE(same(jx_font_get_frame(&font_, 'I', 1)->column_box, JX_RECT{1, 0, 1, 5}));
  EXPECT_TRUE(same(jx_font_get_frame(&font_, 'I', 1)->row_box, JX_RECT{0, 0, 4, 5}));
  const PCX_BITMAP* space = jx_font_get_frame(&font_, ' ', 1);
  EXPECT_EQ(art_of(*space), Art(5, "...."));
  EXPECT_TRUE(same(space->tight_box, JX_RECT{0, 0, 4, 5}));
  EXPECT_TRUE(same(space->column_box, JX_RECT{0, 0, 2, 5}));

  // Aliases share their target's glyph; "u" has no partner in MapDst.
  EXPECT_EQ(entry('a')->own, 0);
  EXPECT_EQ(entry('a')->glyph, entry('A')->glyph);
  EXPECT_EQ(entry('i')->glyph, entry('I')->glyph);
  EXPECT_EQ(jx_font_find_char(&font_, 'u'), font_.default_glyph);
  EXPECT_EQ(jx_font_get_char(&font_, 0x20AC), entry(' ')->glyph);

  // Flag 1: frames keep the palette of what they were cut from.
  EXPECT_EQ(jx_font_get_frame(&font_, 'A', 1)->palette->colors[1][2], 5);
  EXPECT_EQ(jx_font_get_frame(&font_, '*', 1)->palette->colors[1][0], 12);  // 6-bit 3, widened
  // The space is made by the loader and not cut from a source, so it has the font's palette even
  // with flag 1.
  EXPECT_EQ(space->palette, font_.palette);

  // Without flag 4 the star keeps its first frame; the second is a duplicate.
  EXPECT_EQ(jx_font_get_frame_count(&font_, '*'), 1);
  const auto texts = boxes();
  // Exactly one box also shows that a repeated character does not make the load incomplete.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "In module Font \n\n A character is defined more than once in the font\n\n*");
}

TEST_F(Font, Flag4GivesAnimatedGlyphsAFrameEachAndFramesWrapAround) {
  ASSERT_EQ(jx_font_load(&font_, "fonts/tiny.fnt", 7), 1);
  EXPECT_TRUE(boxes().empty());
  ASSERT_EQ(jx_font_get_frame_count(&font_, '*'), 2);
  EXPECT_EQ(glyph('*', 2), font_test::star_art(2));
  PCX_BITMAP* first = jx_font_get_frame(&font_, '*', 1);
  // Frame numbers count from 1. Zero and negative numbers give the first frame, and larger ones
  // wrap: with two frames, 3 is frame 1 again and 4 is frame 2.
  EXPECT_EQ(jx_font_get_frame(&font_, '*', 0), first);
  EXPECT_EQ(jx_font_get_frame(&font_, '*', -4), first);
  EXPECT_EQ(jx_font_get_frame(&font_, '*', 3), first);
  EXPECT_EQ(jx_font_get_frame(&font_, '*', 4), jx_font_get_frame(&font_, '*', 2));

  // Two sources defining A and B: two frames each, in source order.
  write_variant("twice.fnt", {"NumFiles=2"}, {},
                {"[File002]", "Name=tiny.pcx", "Type=2", "Width=4", "Height=5", "NumLines=1", "Line001=BA"});
  jx_font_free(&font_);
  ASSERT_EQ(jx_font_load(&font_, "fonts/twice.fnt", 6), 1);
  ASSERT_EQ(jx_font_get_frame_count(&font_, 'A'), 2);
  EXPECT_EQ(glyph('A', 2), glyph('B', 1));
  EXPECT_EQ(glyph('B', 2), glyph('A', 1));
  EXPECT_EQ(jx_font_get_frame(&font_, 'A', 3), jx_font_get_frame(&font_, 'A', 1));
}

TEST_F(Font, Version2ReadsUtf8RowsAndItsOwnSections) {
  ASSERT_EQ(jx_font_load(&font_, "fonts/utf8.fnt", 3), 1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(font_.version, 2);
  // The load succeeds only if the Palette key is there, so a null palette means that its value is
  // empty.
  EXPECT_EQ(font_.palette, nullptr);
  // The three codes take two, three and four bytes in UTF-8, and the last lies above 16 bits, so a
  // code cut short anywhere on the way would show here.
  EXPECT_EQ(glyph(0xE9), (Art{".1..", "1.1.", "111.", "1.1.", "1.1."}));
  EXPECT_EQ(glyph(0x20AC), (Art{"22..", "2.2.", "22..", "2.2.", "22.."}));
  EXPECT_EQ(glyph(0x1D11E), (Art{".3..", ".3..", ".3..", ".3..", ".3.."}));
  EXPECT_EQ(glyph('C'), (Art{"....", ".44.", "4...", "4...", ".44."}));
}

TEST_F(Font, FourthGameBuildReadsVersion1IntoATableByByte) {
  jx_profile_set(JX_PROFILE_VK);
  ASSERT_EQ(jx_font_load(&font_, "fonts/tiny.fnt", 3), 1);
  ASSERT_EQ(font_.glyph_count, 256);
  EXPECT_EQ(font_.glyphs[int('A')].code, uint32_t('A'));
  // In this table a character's position is its byte plus 1, and so the default glyph, the space,
  // is entry 33. A code past 255 has no place in it and falls back to the space.
  EXPECT_EQ(jx_font_find_char(&font_, 'A'), 'A' + 1);
  EXPECT_EQ(font_.default_glyph, ' ' + 1);
  EXPECT_EQ(jx_font_find_char(&font_, 0x20AC), ' ' + 1);
  EXPECT_EQ(font_.glyphs[int('a')].glyph, font_.glyphs[int('A')].glyph);
  EXPECT_EQ(glyph('C'), (Art{"....", ".44.", "4...", "4...", ".44."}));
  jx_font_free(&font_);

  // Version 2 is unknown: File001 is looked for and not found.
  boxes();
  ASSERT_EQ(jx_font_load(&font_, "fonts/utf8.fnt", 3), 1);
  EXPECT_EQ(font_.version, 1);
  EXPECT_TRUE(shown(boxes(), "Some characters couldn't be loaded"));
  EXPECT_EQ(jx_font_find_char(&font_, 0xE9), ' ' + 1);
}

TEST_F(Font, SearchGivesTheSameGlyphsLinearlyAndByHalvesAndNothingWhileLoading) {
  // A sheet of ten cells of distinct pixels; eight and nine characters plus the space.
  Art wide(5, std::string(40, '.'));
  // Cell c has one pixel in column 1, on row c % 5. Cells 0 and 9 share a colour but differ in
  // row, so no two cells look alike and a mixed up glyph would be seen.
  for (int c = 0; c < 10; ++c) wide[size_t(c % 5)][size_t(c * 4 + 1)] = char('1' + c % 9);
  font_test::save_picture("fonts/wide.pcx", wide);
  for (const char* row : {"ZYXWVUTS", "ZYXWVUTSR"}) {
    SCOPED_TRACE(row);
    // The letters are given in falling order, so the table is right only if the loader sorts it.
    // The picture is one row high, which is why Line002 is dropped.
    write_variant("wide.fnt", {}, {"Name=wide.pcx", "NumLines=1", std::string("Line001=") + row, "Line002"});
    jx_font_free(&font_);
    ASSERT_EQ(jx_font_load(&font_, "fonts/wide.fnt", 3), 1);
    ASSERT_EQ(font_.glyph_count, int(strlen(row)) + 1);
    for (uint32_t code = 0; code < 128; ++code) {
      // The expected place comes from a plain scan of the table, with the default glyph for codes
      // it does not hold. All codes below 128 are tried, so misses before, between and after the
      // entries are covered too.
      int want = font_.default_glyph;
      for (int i = 0; i < font_.glyph_count; ++i)
        if (font_.glyphs[i].code == code) want = i + 1;
      EXPECT_EQ(jx_font_find_char(&font_, code), want) << code;
    }
    // While a font loads, a miss is a miss.
    g_font.loading = font_.glyph_count;
    EXPECT_EQ(jx_font_find_char(&font_, 'q'), 0);
    EXPECT_EQ(jx_font_find_char(&font_, 'Z'), jx_font_find_char(&font_, 'Z'));
    g_font.loading = -1;
    EXPECT_EQ(jx_font_find_char(&font_, 'q'), font_.default_glyph);
  }
}

TEST_F(Font, AlreadyDefinedCharactersKeepTheirFirstCellAndLaterCellsStillLoad) {
  font_test::save_picture("fonts/abca.pcx", {"1111222233334444", "1111222233334444", "1111222233334444",
                                             "1111222233334444", "1111222233334444"});
  // Five cells of 4 need 20 columns and the picture has 16. The second A sits on the cell of 4s
  // and is refused as a repeat, so A must still show the 1s.
  write_variant("abca.fnt", {}, {"Name=abca.pcx", "NumLines=1", "Line001=ABCAD", "Line002"});
  ASSERT_EQ(jx_font_load(&font_, "fonts/abca.fnt", 3), 1);
  EXPECT_EQ(glyph('A'), Art(5, "1111"));
  EXPECT_EQ(glyph('B'), Art(5, "2222"));
  EXPECT_EQ(glyph('C'), Art(5, "3333"));
  // D's cell lies past the picture: skipped, the load incomplete, error 8 named.
  EXPECT_EQ(jx_font_find_char(&font_, 'D'), font_.default_glyph);
  // The boxes come in the order of the work: the size is checked before a row is cut, the repeat
  // is found during the cutting, and the incomplete load is reported at the end.
  const auto texts = boxes();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0],
            "In module Font \n\n The size of the bitmap is smaller than the size of the character\n\n"
            "Bitmap fonts/abca.fnt [fonts/abca.pcx] is 16x5, and characters \"ABCAD\" are 20x5");
  EXPECT_EQ(texts[1], "In module Font \n\n A character is defined more than once in the font\n\nA");
  EXPECT_TRUE(shown({texts[2]}, "Some characters couldn't be loaded"));
}

TEST_F(Font, CellsOutsideThePictureAreSkippedQuietlyWhenNotVerbose) {
  // The font module keeps a pointer to init_, so this takes effect even though SetUp has already
  // called jx_font_init.
  init_.verbose = 0;
  // X is the third cell of its row and would start at x 8, and Q's row would start at y 10. Both
  // lie outside the picture, while the C beside X still loads.
  write_variant("out.fnt", {}, {"NumLines=3", "Line002=ICX", "Line003=Q"});
  ASSERT_EQ(jx_font_load(&font_, "fonts/out.fnt", 3), 1);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(glyph('C'), (Art{"....", ".44.", "4...", "4...", ".44."}));
  EXPECT_EQ(jx_font_find_char(&font_, 'X'), font_.default_glyph);
  EXPECT_EQ(jx_font_find_char(&font_, 'Q'), font_.default_glyph);
  // Without boxes the error is still recorded, and this is the only sign that the load was
  // incomplete.
  EXPECT_EQ(jx_error_pending_row(), JX_FONT_ERR_INCOMPLETE);
}

// A font file that does not load: its error, and the kept-open mode left.
struct Refused {
  const char* what;
  std::vector<std::string> changes;
  int row;
  const char* detail;
};

TEST_F(Font, BadPropertiesFailTheLoadWithTheirError) {
  const Refused cases[] = {
      {"no name", {"Name"}, JX_FONT_ERR_FORMAT, "fonts/bad.fnt"},
      {"width 0", {"Width=0"}, JX_FONT_ERR_FORMAT, "fonts/bad.fnt"},
      {"negative height", {"Height=-5"}, JX_FONT_ERR_FORMAT, "fonts/bad.fnt"},
      {"width past 16 bits", {"Width=40000"}, JX_FONT_ERR_FORMAT, "fonts/bad.fnt"},
      {"no height", {"Height"}, JX_FONT_ERR_FORMAT, "fonts/bad.fnt"},
      {"no file count", {"NumFiles"}, JX_FONT_ERR_FORMAT, "fonts/bad.fnt"},
      {"no palette key", {"Palette"}, JX_FONT_ERR_FORMAT, "fonts/bad.fnt"},
      {"palette missing", {"Palette=none.pal"}, JX_FONT_ERR_PALETTE, "fonts/none.pal"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    // The font name comes first in the file: it is copied before the checks.
    write_variant("bad.fnt", c.changes);
    // Throws away boxes left by earlier rounds, so that the count below belongs to this load
    // alone.
    boxes();
    EXPECT_EQ(jx_font_load(&font_, "fonts/bad.fnt", 3), 0);
    const auto texts = boxes();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(jx_error_pending_row(), c.row);
    EXPECT_NE(texts[0].find(std::string("\n\n") + c.detail), std::string::npos) << texts[0];
    // The cell size is stored only after the properties and the palette have been accepted, so any
    // refusal leaves it at 0.
    EXPECT_EQ(font_.cell_width, 0);
    EXPECT_EQ(jx_font_get_frame(&font_, 'A', 1), nullptr);
    // Turning the mode on and off again must work after each refusal, which shows that
    // jx_font_load did not return with the file still held open.
    EXPECT_EQ(jx_io_ini_set_mode("fonts/bad.fnt", JX_INI_KEEP_OPEN), 1);
    EXPECT_EQ(jx_io_ini_set_mode("fonts/bad.fnt", JX_INI_KEEP_CLOSE), 1);
    jx_font_free(&font_);  // frees the name copy
    EXPECT_EQ(font_.name, nullptr);
  }
  EXPECT_EQ(jx_font_load(&font_, "fonts/none.fnt", 3), 0);
  EXPECT_EQ(jx_error_pending_row(), JX_FONT_ERR_FILE);
  EXPECT_EQ(jx_font_load(nullptr, "fonts/tiny.fnt", 3), 0);
  EXPECT_EQ(jx_error_pending_row(), JX_FONT_ERR_POINTER);
}

TEST_F(Font, SourcesThatCannotBeReadAreSkippedAndTheRestLoads) {
  struct Case {
    const char* what;
    std::vector<std::string> more;
  };
  // Each case puts a faulty File002 between two good sources, and none may give a glyph for Z. A
  // height of 2 over three rows makes cells 0 high, and a cut from x 2 with width 4 ends at column
  // 6, past the picture. The blank animation has no Width or Height, so its pixels are searched
  // and none are found.
  const Case cases[] = {
      {"no type", {"[File002]", "Name=tiny.pcx", "NumLines=1", "Line001=Z"}},
      {"type 3", {"[File002]", "Name=tiny.pcx", "Type=3", "NumLines=1", "Line001=Z"}},
      {"no rows", {"[File002]", "Name=tiny.pcx", "Type=1", "NumLines=0", "Line001=Z"}},
      {"missing picture", {"[File002]", "Name=gone.pcx", "Type=1", "NumLines=1", "Line001=Z"}},
      {"missing row", {"[File002]", "Name=tiny.pcx", "Type=1", "NumLines=1"}},
      {"no section", {}},
      {"type 2 of width 0", {"[File002]", "Name=tiny.pcx", "Type=2", "Width=0", "NumLines=1", "Line001=Z"}},
      {"blank animation", {"[File002]", "Name=blank.fli", "Type=5", "NumLines=1", "Line001=Z"}},
      {"row height 0", {"[File002]", "Name=star.fli", "Type=7", "X=0", "Y=0", "Width=4", "Height=2", "NumLines=3",
                        "Line001=Z"}},
      {"cut outside", {"[File002]", "Name=star.fli", "Type=5", "X=2", "Y=0", "Width=4", "Height=5", "NumLines=1",
                       "Line001=Z"}},
  };
  font_test::save_animation("fonts/blank.fli", {Art(5, "...."), Art(5, "....")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> more = c.more;
    // The star comes after the faulty source, so finding it shows that the loader went on, and the
    // B from File001 shows that earlier glyphs were kept.
    more.insert(more.end(), {"[File003]", "Name=star.fli", "Type=4", "NumLines=1", "Line001=*"});
    write_variant("src.fnt", {"NumFiles=3"}, {}, more);
    jx_font_free(&font_);
    boxes();
    ASSERT_EQ(jx_font_load(&font_, "fonts/src.fnt", 3), 1);
    EXPECT_EQ(jx_font_find_char(&font_, 'Z'), font_.default_glyph);
    EXPECT_EQ(glyph('*'), font_test::star_art(1));
    EXPECT_EQ(glyph('B'), (Art{"22..", "2.2.", "22..", "2.2.", "22.."}));
    const auto texts = boxes();
    int incomplete = 0;
    for (const auto& t : texts) incomplete += t.find("Some characters couldn't be loaded") != std::string::npos;
    // However many parts fail, the incomplete load is reported once.
    EXPECT_EQ(incomplete, 1);
  }
}

TEST_F(Font, AnAnimationCutToTheBoxOfItsPixels) {
  // With no Width or Height the loader measures the pixels itself: columns 0 to 2 and rows 1 to 3
  // make a cell of 3x3 in place of the font's 4x5. Flag 4 is set so that both frames are kept and
  // can be compared.
  write_variant("box.fnt", {}, {"Name=star.fli", "Type=5", "NumLines=1", "Line001=*", "Line002"});
  ASSERT_EQ(jx_font_load(&font_, "fonts/box.fnt", 7), 1);
  // Both frames' pixels lie in columns 0-2 of rows 1-3.
  EXPECT_EQ(glyph('*', 1), (Art{".5.", "555", ".5."}));
  EXPECT_EQ(glyph('*', 2), (Art{"6.6", ".6.", "6.6"}));
}

TEST_F(Font, CountsPastWhatTheFileCouldHoldEndQuickly) {
  // The file is under 200 bytes, so fewer than 20 sources and rows are tried in place of two
  // billion. The real rows come first and are read before the budget runs out, so B is still
  // there.
  write_variant("huge.fnt", {"NumFiles=2000000000"}, {"NumLines=2000000000"});
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(jx_font_load(&font_, "fonts/huge.fnt", 3), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  EXPECT_EQ(glyph('B'), (Art{"22..", "2.2.", "22..", "2.2.", "22.."}));
  EXPECT_TRUE(shown(boxes(), "Some characters couldn't be loaded"));
}

TEST_F(Font, VersionOtherThan2ReadsAsVersion1) {
  write_variant("v7.fnt", {"Version=7"});
  ASSERT_EQ(jx_font_load(&font_, "fonts/v7.fnt", 3), 1);
  EXPECT_EQ(font_.version, 1);
  EXPECT_EQ(glyph('I'), (Art{".3..", ".3..", ".3..", ".3..", ".3.."}));
  EXPECT_TRUE(boxes().empty());  // Version is read quietly, and found here anyway
}

TEST_F(Font, FreeReleasesEverythingOnceAndForgetsTheRecord) {
  init_.verbose = 0;  // names given to blocks stay with the memory manager
  // The module's decode buffer stays between loads: grown by a first one.
  ASSERT_EQ(jx_font_load(&font_, "fonts/tiny.fnt", 7), 1);
  jx_font_free(&font_);
  // The starting amount is taken after a full load and free, so buffers the module keeps for later
  // loads are already counted and only the font's own blocks can make a difference.
  const int32_t before = jx_mem_get_used();
  ASSERT_EQ(jx_font_load(&font_, "fonts/tiny.fnt", 7), 1);
  EXPECT_GT(jx_mem_get_used(), before);
  jx_font_free(&font_);
  EXPECT_EQ(jx_mem_get_used(), before);
  EXPECT_EQ(font_.glyphs, nullptr);
  EXPECT_EQ(font_.cell_width, 0);
  // A freed record is empty but valid: asking it for a glyph gives null or 0 and does not touch
  // the old blocks.
  EXPECT_EQ(jx_font_get_frame(&font_, 'A', 1), nullptr);
  EXPECT_EQ(jx_font_get_frame_count(&font_, 'A'), 0);
  jx_font_free(nullptr);
  EXPECT_TRUE(boxes().empty());  // no foreign or double free reported
}

TEST_F(Font, InitRegistersOnceAndAgainAfterTheErrorModuleRestarts) {
  // SetUp has already registered the module, so a second call returns 0. Restarting the error
  // module drops the registered names, and jx_font_init must notice this and register again, which
  // the name lookup at the end confirms.
  EXPECT_EQ(jx_font_init(&init_), 0);
  jx_error_init(nullptr);
  EXPECT_EQ(jx_font_init(&init_), 1);
  EXPECT_STREQ(jx_error_module_name(g_font.module), "Font");
}

}  // namespace
