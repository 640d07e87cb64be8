// Formats from data files: at most one conversion, of the expected kind.
#include "games/common/jx_format.h"

#include <cstdio>
#include <cstring>

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

constexpr int kMaxDigits = 3;

// Steps over a width or precision; false when it is too long.
bool skip_number(const char*& p) {
  int n = 0;
  while (digit(*p)) ++p, ++n;
  return n <= kMaxDigits;
}

// The conversion character of each kind.
bool of_kind(char c, JX_FORMAT_KIND kind) {
  if (kind == JX_FORMAT_TEXT) return c == 's';
  return c != 0 && strchr("diuxXo", c) != nullptr;
}

size_t copy_plain(char* out, size_t cap, const char* text) {
  if (!out || cap == 0) return 0;
  const size_t n = text ? strnlen(text, cap - 1) : 0;
  if (n) memcpy(out, text, n);
  out[n] = 0;
  return n;
}

size_t written(int n, size_t cap) {
  if (n < 0 || cap == 0) return 0;
  return size_t(n) < cap ? size_t(n) : cap - 1;
}

}  // namespace

int jx_format_check(const char* format, JX_FORMAT_KIND kind) {
  if (!format) return 0;
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && strchr("-+ #0", *p)) ++p;
    // A width or precision of thousands only pads: snprintf would still walk
    // every column of it, so more than three digits is refused.
    if (!skip_number(p)) return 0;
    if (*p == '.') {
      ++p;
      if (!skip_number(p)) return 0;
    }
    if (!of_kind(*p, kind) || ++conversions > 1) return 0;
  }
  return 1;
}

size_t jx_format_text(char* out, size_t cap, const char* format, const char* value) {
  if (!out || cap == 0) return 0;
  if (!jx_format_check(format, JX_FORMAT_TEXT)) return copy_plain(out, cap, format);
  return written(snprintf(out, cap, format, value ? value : ""), cap);
}

size_t jx_format_int(char* out, size_t cap, const char* format, int32_t value) {
  if (!out || cap == 0) return 0;
  if (!jx_format_check(format, JX_FORMAT_INTEGER)) return copy_plain(out, cap, format);
  return written(snprintf(out, cap, format, int(value)), cap);
}
