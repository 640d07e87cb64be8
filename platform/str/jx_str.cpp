/*
 * Implements creation, in-place editing, number conversion and tokenizing of terminated strings.
 * Functions that write into a caller's string cannot know its capacity, so copying is bounded by
 * the text already there and the other edits never lengthen it. Bad arguments are reported through
 * raise, which uses the module number and settings stored by jx_str_init, so that call comes
 * before the others. The number readers for whole strings add a null check to the two parsers,
 * which themselves need a valid pointer.
 */
#include "platform/str/jx_str.h"

#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/mem/jx_mem.h"

namespace {

// The ERR_ constants below index these rows, so both must keep the same order.
const char* const kStrErrors[] = {
    "Could not malloc space",
    "String too big",
    "Trying to destroy a null string",
    "Passed a NULL string to string function.  Shame on you.",
    nullptr,
};

enum { ERR_MALLOC = 0, ERR_TOO_BIG = 1, ERR_DESTROY_NULL = 2, ERR_NULL = 3 };

JX_MODULE_INIT* g_init = nullptr;
int g_module = -1;

void raise(int row) { jx_error_raise(g_module, row, g_init); }

// Reports and returns true for null, so a caller can test and leave in one line.
bool null_text(const void* p) {
  if (p) return false;
  raise(ERR_NULL);
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Each byte upper-cased, ASCII letters only.
constexpr auto kUpper = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 0; c < 256; c++) t[size_t(c)] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return t;
}();

}  // namespace

int jx_str_init(JX_MODULE_INIT* init) {
  g_init = init;
  g_module = jx_error_register("String", kStrErrors);
  return 1;
}

int jx_str_deinit() { return 1; }

int jx_str_create(char** out, const char* text, uint16_t length) {
  if (length == 0 && text == nullptr) {
    if (out) *out = nullptr;
    return 0;
  }
  size_t n = length;
  // The terminator is counted here and another byte is added at the allocation, so "abc" gives n =
  // 4 and takes 5 bytes.
  if (n == 0) n = strlen(text) + 1;
  // The allocator takes a signed 32-bit size, so a longer request is refused before the cast could
  // change it.
  if (n + 1 > size_t(INT32_MAX)) {
    if (out) *out = nullptr;
    raise(ERR_MALLOC);
    return 0;
  }
  char* s = static_cast<char*>(jx_mem_malloc(int32_t(n + 1)));
  if (out) *out = s;
  if (s == nullptr) {
    raise(ERR_MALLOC);
    return 0;
  }
  // A length without a text reserves the space and leaves an empty string in it.
  if (text == nullptr) {
    s[0] = 0;
    return 1;
  }
  memcpy(s, text, n);
  s[n] = 0;
  return 1;
}

int jx_str_destroy(char* s) {
  if (s == nullptr) {
    raise(ERR_DESTROY_NULL);
    return 0;
  }
  jx_mem_free(s);
  return 1;
}

int jx_str_copy(char* destination, const char* source) {
  if (destination == nullptr || source == nullptr) {
    raise(ERR_NULL);
    return 0;
  }
  // The current text is the only proof of room: a 16-byte buffer holding "abc" refuses "wxyz".
  if (strlen(source) > strlen(destination)) {
    raise(ERR_TOO_BIG);
    return 0;
  }
  memmove(destination, source, strlen(source) + 1);
  return 1;
}

int jx_str_concat(char* destination, const char* source) {
  if (destination == nullptr || source == nullptr) {
    raise(ERR_NULL);
    return 0;
  }
  size_t d = strlen(destination), s = strlen(source);
  // True for every source of at least one character, so nothing is ever written here.
  if (d + s > d) {
    raise(ERR_TOO_BIG);
    return 0;
  }
  return 1;  // an empty source appends nothing
}

int jx_str_length(const char* text) { return text ? int(strlen(text)) : 0; }

int jx_str_find(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) {
    raise(ERR_NULL);
    return -1;
  }
  const char* p = strstr(text, pattern);
  return p ? int(p - text) : -1;
}

void jx_str_upper(char* text) {
  if (null_text(text)) return;
  for (; *text; ++text)
    if (*text >= 'a' && *text <= 'z') *text = char(*text - 'a' + 'A');
}

void jx_str_lower(char* text) {
  if (null_text(text)) return;
  for (; *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = char(*text - 'A' + 'a');
}

void jx_str_trim(char* text) {
  if (null_text(text)) return;
  // The backward pass stops at one character, so a text of three spaces shrinks to a single space,
  // which the forward pass then removes.
  size_t n = strlen(text);
  while (n > 1 && text[n - 1] == ' ') text[--n] = 0;
  size_t start = 0;
  while (text[start] == ' ') ++start;
  if (start) memmove(text, text + start, strlen(text + start) + 1);
}

void jx_str_replace_char(char* text, char old_char, char new_char) {
  if (null_text(text)) return;
  for (; *text; ++text)
    if (*text == old_char) *text = new_char;
}

char* jx_str_cut_field(char* text, char separator, char* field, int32_t maximum) {
  // A zero separator would match the terminator further down, and the step over the separator
  // would leave the text.
  if (text == nullptr || field == nullptr || maximum <= 0 || separator == 0) {
    raise(ERR_NULL);
    return nullptr;
  }
  field[0] = 0;
  // An empty text returns null without an error, which ends a loop over fields; an empty field, as
  // in ",x", still returns the field pointer.
  if (text[0] == 0) return nullptr;
  int32_t i = 0;
  const char* p = text;
  while (*p && *p != separator && i < maximum) field[i++] = *p++;
  field[i] = 0;
  // The separator is dropped even when the maximum stopped the copy right in front of it: "abc,d"
  // with maximum 3 leaves "d".
  if (*p == separator) ++p;
  memmove(text, p, strlen(p) + 1);
  return field;
}

double jx_str_parse_double(const char* text, const char** end) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (is_digit(*p)) ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (is_digit(*p)) ++p, digits = true;
  }
  // Without a digit nothing counts as read, so the end goes back to the start of the text, before
  // any skipped spaces or sign.
  if (!digits) {
    if (end) *end = text;
    return 0.0;
  }
  if (*p == 'e' || *p == 'E') {
    // The exponent is taken only when a digit follows, so "1e+" reads as 1 and the end stays on
    // the "e".
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (is_digit(*q)) {
      while (is_digit(*q)) ++q;
      p = q;
    }
  }
  // Parse exactly the span found, with '.' as the decimal point whatever the locale.
  char buf[128];
  // The span is copied so that strtod_l sees only the checked characters: "0x10" hands over "0"
  // and never reaches the hex form.
  size_t n = size_t(p - start);
  double v;
  if (n < sizeof buf) {
    memcpy(buf, start, n);
    buf[n] = 0;
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    v = strtod_l(buf, nullptr, c);
    freelocale(c);
  } else {
    v = 0.0;  // absurdly long numbers are not numbers
    p = text;
  }
  if (end) *end = p;
  return v;
}

long jx_str_parse_long(const char* text, const char** end) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  if (!is_digit(*p)) {
    if (end) *end = text;
    return 0;
  }
  unsigned long v = 0;
  bool over = false;
  while (is_digit(*p)) {
    unsigned d = unsigned(*p++ - '0');
    // Tests before multiplying, since v * 10 + d could wrap. After an overflow the digits are
    // still consumed, so the end lies behind the whole number.
    if (v > (ULONG_MAX - d) / 10) over = true;
    if (!over) v = v * 10 + d;
  }
  if (end) *end = p;
  // The negative range reaches one further than the positive, and negating in unsigned arithmetic
  // lets LONG_MIN through without signed overflow.
  if (neg) return over || v > (unsigned long)LONG_MAX + 1 ? LONG_MIN : long(0 - v);
  return over || v > (unsigned long)LONG_MAX ? LONG_MAX : long(v);
}

int32_t jx_str_get_token(const char** cursor, char* out, int32_t out_size, const char* skip, const char* stop,
                         int upper) {
  // Whole runs found by the C library, not one set search a character.
  const char* p = *cursor;
  if (skip) p += strspn(p, skip);
  // The length is measured before any cut, and both the cursor and the result use it, so a small
  // buffer does not leave half a token behind.
  const size_t length = stop ? strcspn(p, stop) : strlen(p);
  // With an out_size of 0 nothing is written, not even a terminator, but the cursor still
  // advances.
  if (out_size > 0) {
    const size_t n = length < size_t(out_size - 1) ? length : size_t(out_size - 1);
    memcpy(out, p, n);
    if (upper)
      for (size_t i = 0; i < n; i++) out[i] = char(kUpper[static_cast<unsigned char>(out[i])]);
    out[n] = 0;
  }
  *cursor = p + length;
  return int32_t(length);
}

int jx_str_to_int(const char* text) { return text ? int(jx_str_parse_long(text, nullptr)) : 0; }
long jx_str_to_long(const char* text) { return text ? jx_str_parse_long(text, nullptr) : 0; }
float jx_str_to_float(const char* text) { return text ? float(jx_str_parse_double(text, nullptr)) : 0.0f; }
double jx_str_to_double(const char* text) { return text ? jx_str_parse_double(text, nullptr) : 0.0; }
int jx_str_print(const char* text) { return printf("%s", text ? text : ""); }
int jx_str_print_line(const char* text) { return printf("%s\n", text ? text : ""); }

// These writers do not check the buffer, so the caller must provide the room. The largest negative
// double takes a sign, 309 digits, a point, 6 decimals and the terminator: 318 bytes.
int jx_str_from_short(char* buf, int16_t v) { return sprintf(buf, "%hd", v); }
int jx_str_from_ushort(char* buf, uint16_t v) { return sprintf(buf, "%hu", v); }
int jx_str_from_int(char* buf, int v) { return sprintf(buf, "%d", v); }
int jx_str_from_uint(char* buf, unsigned v) { return sprintf(buf, "%u", v); }
int jx_str_from_long(char* buf, long v) { return sprintf(buf, "%ld", v); }
int jx_str_from_ulong(char* buf, unsigned long v) { return sprintf(buf, "%lu", v); }
int jx_str_from_float(char* buf, float v) { return sprintf(buf, "%f", double(v)); }
int jx_str_from_double(char* buf, double v) { return sprintf(buf, "%lf", v); }
int jx_str_from_char(char* buf, signed char v) { return sprintf(buf, "%c", v); }
int jx_str_from_uchar(char* buf, unsigned char v) { return sprintf(buf, "%c", v); }
