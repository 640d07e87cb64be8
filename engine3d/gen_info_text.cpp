// Text parsing of the engine's text files: strings, lines, tokens, keys, numbers.
#include <charconv>
#include <climits>
#include <cstring>

#include "engine3d/gen_info.h"
#include "platform/str/jx_str.h"

namespace {

// Only the ASCII letters a to z change. The locale plays no part, and bytes above 127 pass through
// as they are.
char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

}  // namespace

void gen_string_upper(char* text) {
  if (!text) return;
  for (; *text; text++) *text = upper(*text);
}

// A null pointer equals nothing, not even another null. Lengths are compared first, so memcmp
// stays inside both strings.
int gen_string_equal(const char* a, const char* b) {
  if (!a || !b) return 0;
  size_t la = strlen(a);
  return la == strlen(b) && memcmp(a, b, la) == 0 ? 1 : 0;
}

int32_t gen_string_find(const char* text, const char* pattern) {
  // strstr would find an empty pattern at position 0, so it is turned away here and counts as not
  // found.
  if (!text || !pattern || !*pattern) return -1;
  const char* p = strstr(text, pattern);
  return p ? int32_t(p - text) : -1;
}

int32_t gen_string_find_last(const char* text, char c) {
  if (!text) return -1;
  const char* p = strrchr(text, c);
  // strrchr can also find the terminator, so a search for the zero character is turned into -1.
  return (p && c) ? int32_t(p - text) : -1;
}

// The accepted values are 2 to 32768. Both 1 and 65536 give 0.
int gen_is_power_of_two(int32_t value) {
  for (int i = 1; i <= 15; i++)
    if (value == (1 << i)) return 1;
  return 0;
}

int32_t gen_byte_sum(const uint8_t* bytes, int32_t count) {
  int32_t sum = 0;
  for (int32_t i = 0; i < count; i++) sum += bytes[i];
  return sum;
}

void gen_check_number(const char* text, const char* key) {
  int32_t bad = 0;  // each is reported
  for (const char* p = text; *p; p++) {
    char c = *p;
    if (!((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-')) bad++;
  }
  // The whole text is scanned before reporting, and one error is raised per bad character: "%N%S"
  // gives four. The caller isn't told and goes on to parse the text.
  gen_fatal_error_repeated(bad, "%s can only contain numbers, not this -> %s", key, text);
}

int32_t gen_read_line(JX_FILE* file, char* buffer) {
  int32_t n = jx_io_read_line(file, buffer, GEN_LINE_SIZE);
  // Lengths and the negative end result pass straight through; only the too-long code becomes an
  // error and an exit.
  if (n != JX_IO_LINE_TOO_LONG) return n;
  gen_fatal_error("Line is too long! -> %i", GEN_LINE_SIZE);
  gen_exit(1);
  return -1;  // only when the exit hook returns
}

// A line ends at CR, with a following LF taken along; an LF elsewhere is dropped like other bytes
// below 32. The result is the length before dropping, so it can exceed the length of the stored
// text. The buffer must hold GEN_LINE_SIZE bytes.
int32_t gen_read_line_held(const char* bytes, int32_t size, int32_t* pos, char* buffer) {
  const char* p = bytes + *pos;
  const char* end = bytes + size;
  const char* cr = static_cast<const char*>(memchr(p, 13, size_t(end - p)));
  const char* stop = cr ? cr : end;
  const int32_t length = int32_t(stop - p);  // dropped bytes count too
  const bool too_long = length > GEN_LINE_SIZE - 1;
  // At most GEN_LINE_SIZE - 1 bytes are copied, which leaves room for the terminator even when the
  // line is too long.
  const char* kept = too_long ? p + (GEN_LINE_SIZE - 1) : stop;
  int32_t stored = 0;
  // Eight bytes at a time while none is below 32 (the test is exact for a
  // bound up to 128), else one: the bytes below 32 are dropped.
  constexpr uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
  for (const char* q = p; q < kept;) {
    // With fewer than eight bytes left, the single-byte path runs, so the block read never goes
    // beyond the kept part.
    if (kept - q >= 8) {
      uint64_t w;
      memcpy(&w, q, 8);
      // Subtracting 32 sets the top bit of a byte below 32: 0x1F becomes 0xFF. Masking with ~w
      // leaves out bytes that had the top bit already, such as 0xFF, which must be kept.
      if (((w - kOnes * 32) & ~w & kHigh) == 0) {
        memcpy(buffer + stored, q, 8);
        stored += 8;
        q += 8;
        continue;
      }
    }
    // The byte is made unsigned so that values from 128 up don't turn negative and fail the test
    // against 32.
    const unsigned char c = static_cast<unsigned char>(*q++);
    if (c >= 32) buffer[stored++] = char(c);
  }
  buffer[stored] = 0;
  if (too_long) {
    // As the stream reader: the byte past the limit is taken, then the report.
    *pos += GEN_LINE_SIZE;
    gen_fatal_error("Line is too long! -> %i", GEN_LINE_SIZE);
    gen_exit(1);
    return -1;
  }
  if (!cr) {
    *pos = size;
    // An empty rest means the end and gives -1, while an empty line closed by CR gives 0. A last
    // line without CR is returned normally, and the next call gives -1.
    return length == 0 ? -1 : length;
  }
  *pos = int32_t(cr - bytes) + 1;
  if (*pos < size && bytes[*pos] == 10) ++*pos;
  return length;
}

void gen_get_token(const char** cursor, char* out, int32_t out_size, const char* skip, const char* stop,
                   int upper_case) {
  // The case changed here, in a loop the fuzz build leaves without
  // comparison tracing: a definition file's every line goes through it.
  jx_str_get_token(cursor, out, out_size, skip, stop, 0);
  // With a size of zero there is no room for a terminator, so the buffer must not be walked.
  if (upper_case && out_size > 0) gen_string_upper(out);
}

static int read_key(const char* text, const char* key, char* token) {
  // The first match anywhere counts, even inside a longer word: "X " in "MAX 4 X = 12" matches the
  // end of MAX and reads 4.
  int32_t at = gen_string_find(text, key);
  if (at < 0) return -1;
  const char* cursor = text + at + strlen(key);
  gen_get_token(&cursor, token, GEN_KEY_VALUE_SIZE, " =", " ", 1);
  gen_check_number(token, key);
  return 0;
}

int gen_get_key_int(const char* text, const char* key, int32_t* out) {
  char token[GEN_KEY_VALUE_SIZE];
  // A missing key leaves the output untouched, so a caller can fill in a default beforehand.
  if (read_key(text, key, token) < 0) return -1;
  *out = gen_parse_int(token);
  return 0;
}

int gen_get_key_float(const char* text, const char* key, float* out) {
  char token[GEN_KEY_VALUE_SIZE];
  if (read_key(text, key, token) < 0) return -1;
  *out = float(gen_parse_float(token));
  return 0;
}

int32_t gen_parse_int(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + (*p - '0');
    // Clamping after each digit keeps the 64-bit value from overflowing. The limit is one above
    // INT32_MAX so that INT32_MIN can still be reached after negation; a positive value is brought
    // down by the last check.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return int32_t(v);
}

double gen_parse_float(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') p++;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  // Only digits and one point: no exponent, hex, inf or nan.
  const char* end = p;
  while (*end >= '0' && *end <= '9') end++;
  if (*end == '.') {
    end++;
    while (*end >= '0' && *end <= '9') end++;
  }
  double v = 0;
  // A lone point is skipped and gives 0. from_chars ignores the locale and accepts no plus sign,
  // which is why the sign was taken off before.
  if (end > p && !(end == p + 1 && *p == '.')) std::from_chars(p, end, v, std::chars_format::fixed);
  return negative ? -v : v;
}

void gen_swap_short(int16_t* a, int16_t* b) {
  int16_t t = *a;
  *a = *b;
  *b = t;
}
void gen_swap_short2(int16_t* a, int16_t* b) { gen_swap_short(a, b); }
void gen_swap_int(int32_t* a, int32_t* b) {
  int32_t t = *a;
  *a = *b;
  *b = t;
}
void gen_swap_int2(int32_t* a, int32_t* b) { gen_swap_int(a, b); }
void gen_swap_float(float* a, float* b) {
  float t = *a;
  *a = *b;
  *b = t;
}
float gen_float_value(float value) { return value; }
