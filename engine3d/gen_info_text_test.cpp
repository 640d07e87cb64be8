// Text parsing and the small tables of gen_info.
#include <cmath>
#include <cstring>

#include "engine3d/gen_test_fixture.h"
#include "platform/base/jx_base.h"

using GenText = GenTest;

namespace {

// All lines of a file as gen_read_line gives them, then its -1.
std::vector<std::pair<int32_t, std::string>> read_lines(const std::string& bytes) {
  jx_test::write_file("lines.txt", bytes);
  JX_FILE* f = jx_io_fopen("lines.txt", "rb");
  std::vector<std::pair<int32_t, std::string>> out;
  // The buffer is stored with each result, the final -1 included, so the two readers must also
  // leave the same text behind at the end.
  static char buffer[GEN_LINE_SIZE];
  // The cap of 100 calls turns a reader that never reports the end into a failed comparison
  // instead of an endless loop.
  for (int guard = 0; guard < 100; guard++) {
    int32_t n = gen_read_line(f, buffer);
    out.emplace_back(n, buffer);
    if (n < 0) break;
  }
  jx_io_fclose(f);
  return out;
}

using Lines = std::vector<std::pair<int32_t, std::string>>;

// The same from the bytes held in memory.
Lines read_held_lines(const std::string& bytes) {
  Lines out;
  static char buffer[GEN_LINE_SIZE];
  int32_t pos = 0;
  for (int guard = 0; guard < 100; guard++) {
    // The size is passed separately, so zero bytes inside the data don't end it. The position
    // lives outside the loop because each call continues where the last one stopped.
    int32_t n = gen_read_line_held(bytes.c_str(), int32_t(bytes.size()), &pos, buffer);
    out.emplace_back(n, buffer);
    if (n < 0) break;
  }
  return out;
}

}  // namespace

TEST_F(GenText, ReadLineLimit) {
  // 9999 characters and a terminator fill the buffer of 10000 exactly. The line end isn't counted,
  // and the second result is the -1 at the end.
  Lines ok = read_lines(std::string(9999, 'a') + "\r\n");
  ASSERT_EQ(ok.size(), 2u);
  EXPECT_EQ(ok[0].first, 9999);
  EXPECT_TRUE(exits().empty());

  Lines too_long = read_lines(std::string(10000, 'a') + "\r\n");
  EXPECT_EQ(too_long[0].first, -1);
  // The number in the message is the limit, not the length of the line.
  EXPECT_EQ(errors(), entry("Line is too long! -> 10000"));
  // The fixture records the exit and returns, which is why the reader's -1 can be seen at all.
  ASSERT_EQ(exits().size(), 1u);
  EXPECT_NE(exits()[0], 0);
}

// Lines cut from bytes in memory are those of the stream, byte for byte.
TEST_F(GenText, HeldLinesMatchTheStream) {
  using namespace std::string_literals;
  // The s suffix builds a string from the full literal, so its zero byte stays in the data. The
  // "\x03" literal is split from "cc" because hex digits after it would join the escape. The row
  // of 10005 dropped bytes shows that these count towards the limit too.
  const std::string files[] = {
      "",
      "a\r\nb\r\n",
      "a\rb\nc\n\rd",  // lone CR, LF alone, LF CR, no end
      "x\x01y\0z\x1f\x7f\xff end\r\n"s,
      "\r\n\r\n\r",
      "a\r\r\n\n",
      std::string(9999, 'a') + "\r\n",
      std::string(9998, 'a') + "\x01\r\nnext",
      std::string(9998, 'b') + "\x03" "cc\r\nnext\r\n",  // too long, a dropped byte before the limit
      std::string(10005, '\x02') + "\r\n",
  };
  for (const std::string& bytes : files) {
    const size_t before = exits().size();
    const Lines stream = read_lines(bytes);
    const size_t stream_exits = exits().size() - before;
    EXPECT_EQ(read_held_lines(bytes), stream) << bytes.substr(0, 40);
    // The count was taken before both readers ran, so a line that makes the stream exit once must
    // give two exits in total.
    EXPECT_EQ(exits().size() - before, 2 * stream_exits) << bytes.substr(0, 40);
  }
}

TEST_F(GenText, Tokens) {
  const char* text = "  NAME= b";
  const char* cursor = text;
  char out[32];
  // Leading spaces are skipped and the token ends before the equals sign, where the cursor stays.
  // The next call has to list that sign among its skipped characters to get past it.
  gen_get_token(&cursor, out, sizeof out, " ", " =", 0);
  EXPECT_STREQ(out, "NAME");
  EXPECT_EQ(*cursor, '=');
  gen_get_token(&cursor, out, sizeof out, " =", " ", 1);
  EXPECT_STREQ(out, "B");
  EXPECT_EQ(*cursor, 0);

  // A token longer than the buffer is cut; the cursor still reaches the stop.
  cursor = "ABCDEFGH,rest";
  char small[4];
  // Four bytes hold three characters and the terminator. The rest of the token is passed over, so
  // the next read doesn't begin in the middle of it.
  gen_get_token(&cursor, small, sizeof small, " ", ",", 0);
  EXPECT_STREQ(small, "ABC");
  EXPECT_STREQ(cursor, ",rest");
}

TEST_F(GenText, KeyReaders) {
  int32_t i = 7;
  float f = 7;
  EXPECT_EQ(gen_get_key_int("MAX 4 X = 12", "X ", &i), 0);
  EXPECT_EQ(i, 4);  // "X " first matches the end of MAX
  // The key carries its trailing space, and the reader then skips the equals sign and stops at the
  // space before POINTS.
  EXPECT_EQ(gen_get_key_float("RADIOUS = -2.5 POINTS 3", "RADIOUS ", &f), 0);
  EXPECT_EQ(f, -2.5f);
  EXPECT_EQ(gen_get_key_int("NOTHING", "X ", &i), -1);
  // The value 4 is left from the earlier read, since a missing key doesn't write to the output.
  EXPECT_EQ(i, 4);
  EXPECT_EQ(error_count(), 0);

  // Letters are reported once each; the text is an argument, never a format.
  EXPECT_EQ(gen_get_key_float("A %n%s", "A ", &f), 0);
  EXPECT_EQ(f, 0.0f);
  // All four characters of the value are bad, giving four reports, yet the read succeeds with 0.
  // The text is shown in upper case because the token is converted before it is checked.
  EXPECT_EQ(error_count(), 4);
  EXPECT_TRUE(has_error("A  can only contain numbers, not this -> %N%S"));

  // A value longer than 99 characters is cut.
  std::string long_value = "V 0." + std::string(150, '1');
  EXPECT_EQ(gen_get_key_float(long_value.c_str(), "V ", &f), 0);
  // The cut drops only digits far beyond float precision, so the result is unchanged.
  EXPECT_FLOAT_EQ(f, 0.11111111f);
}

TEST_F(GenText, DecimalNumbersOnly) {
  // Each text goes through both parsers. Reading stops at the first character that doesn't fit, so
  // "1e5" gives 1 and "0x10" gives 0, and the integer result is clamped to the 32-bit range.
  struct Case {
    const char* text;
    double real;
    int32_t integer;
  } cases[] = {
      {"12.75", 12.75, 12},  {"-0.5", -0.5, 0},   {".5", 0.5, 0},        {"1e5", 1, 1},
      {"0x10", 0, 0},        {"inf", 0, 0},       {"nan", 0, 0},         {"+3", 3, 3},
      {"99999999999", 99999999999.0, INT32_MAX},  {"-99999999999", -99999999999.0, INT32_MIN},
      {"", 0, 0},            {"-", 0, 0},         {"5.", 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text "-" yields negative zero, which compares equal to 0.
    EXPECT_EQ(gen_parse_float(c.text), c.real);
    EXPECT_EQ(gen_parse_int(c.text), c.integer);
  }
}

TEST_F(GenText, Strings) {
  // An array is used because the conversion writes in place, which a string literal doesn't allow.
  char text[] = "Abc-z";
  gen_string_upper(text);
  EXPECT_STREQ(text, "ABC-Z");
  EXPECT_EQ(gen_string_equal("AB", "AB"), 1);
  EXPECT_EQ(gen_string_equal("AB", "ab"), 0);
  EXPECT_EQ(gen_string_equal("AB", "ABC"), 0);
  EXPECT_EQ(gen_string_find("HELLO", "LL"), 2);
  EXPECT_EQ(gen_string_find("HELLO", ""), -1);
  EXPECT_EQ(gen_string_find("HELLO", "Z"), -1);
  EXPECT_EQ(gen_string_find_last("A\\B\\C", '\\'), 3);
  EXPECT_EQ(gen_string_find_last("ABC", 'Z'), -1);
  // 1 and 65536 are powers of two but lie outside the accepted range of 2 to 32768.
  for (int32_t v : {1, 0, 3, 65536, -2}) EXPECT_EQ(gen_is_power_of_two(v), 0) << v;
  for (int32_t v : {2, 4, 256, 32768}) EXPECT_EQ(gen_is_power_of_two(v), 1) << v;
  const uint8_t bytes[] = {255, 1, 2};
  // 255 + 1 + 2 is 258, which shows that the bytes are read as unsigned and the sum isn't kept in
  // a byte.
  EXPECT_EQ(gen_byte_sum(bytes, 3), 258);
  EXPECT_EQ(gen_byte_sum(bytes, 0), 0);
  int16_t a = 1, b = 2;
  gen_swap_short2(&a, &b);
  // Both results are checked in one number: 2 and 1 after the swap give 21.
  EXPECT_EQ(a * 10 + b, 21);
  float x = 1, y = 2;
  gen_swap_float(&x, &y);
  EXPECT_EQ(x, 2.0f);
}

TEST_F(GenText, Holes) {
  EXPECT_EQ(gen_hole_create(), 0);
  EXPECT_EQ(gen_hole_create(), 1);
  // Points 0 to 99 fill the hole and the 101st is refused with a report, so the last stored y is
  // -99.
  for (int i = 0; i < 101; i++) gen_hole_add_coordinate(1, float(i), -float(i));
  gen_hole_add_coordinate(2, 0, 0);
  EXPECT_EQ(errors(), entry("gen_hole_add_coordinate: too many coordinates 100") +
                          entry("gen_hole_add_coordinate: hole number out of range 2"));
  ASSERT_NE(gen_hole_get(1), nullptr);
  EXPECT_EQ(gen_hole_get(1)->count, 100);
  EXPECT_EQ(gen_hole_get(1)->y[99], -99.0f);
  EXPECT_EQ(gen_hole_get(0)->count, 0);
  gen_hole_free_all();
  EXPECT_EQ(gen_hole_count(), 0);
}

TEST_F(GenText, SkyboxUpperCasesACopy) {
  gen_skybox_reset();
  EXPECT_EQ(gen_skybox_defined(), 1);  // texture 0 before the first definition file
  // A null name takes the texture off a face. The skybox counts as undefined only after this has
  // been done for the faces.
  for (int face = 0; face < 6; face++) gen_skybox_texture(face, nullptr, 1, 1);
  EXPECT_EQ(gen_skybox_defined(), 0);
  // The lookup knows only the upper-case name, so the 7 read back below proves that the name was
  // converted before the search.
  gen_skybox_set_texture_seek([](const char* name) { return strcmp(name, "SKYBOX0") == 0 ? 7 : -1; });
  gen_skybox_texture(0, "skybox0", 2.0f, 3.0f);  // a constant text: must not be written
  gen_skybox_texture(1, "skybox_rain1", 1, 1);
  gen_skybox_texture(6, "skybox0", 1, 1);
  int32_t tex;
  float s, t;
  gen_skybox_get(0, &tex, &s, &t);
  EXPECT_EQ(tex, 7);
  EXPECT_EQ(s, 2.0f);
  EXPECT_EQ(t, 3.0f);
  gen_skybox_get(1, &tex, &s, &t);
  EXPECT_EQ(tex, -1);
  EXPECT_EQ(errors(), entry("gen_skybox_texture: cant find texture SKYBOX_RAIN1") +
                          entry("gen_skybox_texture: face out of range 6"));
  // One face with a texture is enough, although face 1 failed its lookup.
  EXPECT_EQ(gen_skybox_defined(), 1);
  // The lookup is taken out again so that later tests don't use it.
  gen_skybox_set_texture_seek(nullptr);
}

TEST_F(GenText, Phrases) {
  EXPECT_EQ(gen_phrase_add("Hello", "Hola"), 0);
  EXPECT_EQ(gen_phrase_add("Bye", "Adios"), 1);
  EXPECT_STREQ(gen_phrase_search("Bye"), "Adios");
  // The search is case-sensitive, and a miss returns an empty text instead of null, besides the
  // report.
  EXPECT_STREQ(gen_phrase_search("hello"), "");
  EXPECT_EQ(errors(), entry("gen_phrase_search: cant find : hello"));
  gen_phrase_free_all();
  EXPECT_STREQ(gen_phrase_search("Bye"), "");
}

TEST_F(GenText, BitLists) {
  gen_bit_list list{};
  EXPECT_EQ(gen_bit_list_get(&list, 0), 0);
  EXPECT_TRUE(has_error("gen_bit_list_get: list not created"));

  // Four words of 32 bits give elements 0 to 127, which is why 127 works and 128 is reported
  // below.
  gen_bit_list_create(&list, 4);
  gen_bit_list_set(&list, 127, 1);
  EXPECT_EQ(list.words, 4);
  EXPECT_EQ(list.highest, 127);
  EXPECT_EQ(gen_bit_list_get(&list, 127), 1);
  EXPECT_EQ(gen_bit_list_get(&list, 126), 0);
  // Element 300 would lie in word 9, since 9 x 32 is 288, while the list ends with word 3. The
  // call is refused and the size stays the same.
  gen_bit_list_set(&list, 300, 1);
  EXPECT_TRUE(has_error("gen_bit_list_set: more than one allocation required, element: 300 allocated bytes:4 bytes "));
  EXPECT_EQ(list.words, 4);
  EXPECT_EQ(gen_bit_list_get(&list, 128), 0);
  EXPECT_TRUE(has_error("gen_bit_list_get: element out of range: 128 (max 127)"));

  for (int e = 0; e < 32; e++) gen_bit_list_set(&list, e, 1);
  EXPECT_EQ(gen_bit_list_find_empty(&list, 0, 31), -1);
  gen_bit_list_set(&list, 7, 0);
  EXPECT_EQ(gen_bit_list_find_empty(&list, 0, 31), 7);
  EXPECT_EQ(list.last_found, 7);
  // Elements 8 to 31 are taken, so the search crosses into the second word and finds 32.
  EXPECT_EQ(gen_bit_list_find_empty(&list, 8, 40), 32);
  for (int e = 32; e < 64; e++) gen_bit_list_set(&list, e, 1);
  gen_bit_list_set(&list, 7, 1);
  gen_bit_list_set(&list, 50, 0);
  gen_bit_list_set(&list, 3, 0);
  // Element 3 is free as well but lies before the start of the range, so 50 is the answer.
  EXPECT_EQ(gen_bit_list_find_empty(&list, 5, 127), 50);
  // From the last one found: first above it, then from the start.
  EXPECT_EQ(gen_bit_list_find_empty_from_last(&list, 0, 127), 50);
  gen_bit_list_set(&list, 50, 1);
  // With 50 taken again, everything up to 63 is full and the next free element is 64.
  EXPECT_EQ(gen_bit_list_find_empty_from_last(&list, 0, 127), 64);
  for (int e = 64; e < 128; e++) gen_bit_list_set(&list, e, 1);
  // Nothing is free from 64 to 127 now, so the search goes back to the start of the range and
  // finds 3.
  EXPECT_EQ(gen_bit_list_find_empty_from_last(&list, 0, 127), 3);

  // The three calls below break the range rules in turn: first above last, last beyond 127, and a
  // negative first. Each gives -1 and exactly one report.
  int before = error_count();
  EXPECT_EQ(gen_bit_list_find_empty(&list, 10, 5), -1);
  EXPECT_EQ(gen_bit_list_find_empty(&list, 0, 128), -1);
  EXPECT_EQ(gen_bit_list_find_empty(&list, -1, 5), -1);
  EXPECT_EQ(error_count(), before + 3);
  EXPECT_TRUE(has_error("gen_bit_list_find_empty: first (10) > last (5)"));
  EXPECT_TRUE(has_error("gen_bit_list_find_empty: last (128) > allocated_bytes"));
  gen_bit_list_free(&list);
  EXPECT_EQ(list.created, 0);
  EXPECT_EQ(list.data, nullptr);
}

TEST_F(GenText, WaterWave) {
  for (int corner = 0; corner < 5; corner++) EXPECT_EQ(gen_water_wave(corner, 3, 4, 0.0f, 1.0f), 0.0f);
  // Amplitude 2, phase 0.5 at cell (3, 4): 2 x (sin(2 vz + 0.5 x 10 / 23) / 2 +
  // sin(2 vx + 0.5) / 2 - 1) at the corner's vertex, worked out by hand.
  // Corner 2 (and any unknown corner) is vertex (x + 1, z + 1).
  const struct {
    int corner;
    float value;
  } corners[] = {{0, -0.85018977f}, {1, -2.49707025f}, {2, -1.91370312f}, {3, -0.26682264f}};
  for (const auto& c : corners) EXPECT_NEAR(gen_water_wave(c.corner, 3, 4, 2.0f, 0.5f), c.value, 2e-6) << c.corner;
  // An unknown corner takes the same vertex as corner 2, so the results must be exactly equal,
  // without a tolerance.
  EXPECT_EQ(gen_water_wave(9, 3, 4, 2.0f, 0.5f), gen_water_wave(2, 3, 4, 2.0f, 0.5f));
  for (int corner = 0; corner < 4; corner++) {
    float v = gen_water_wave(corner, corner, 7, 1.5f, 0.3f);
    EXPECT_LE(v, 0.0f);
    // Half of each sine, added up and less 1, lies between -2 and 0. Times the amplitude 1.5 this
    // gives -3 to 0.
    EXPECT_GE(v, -3.0f);
  }
}
