// jx_format: formats that come from data files (the About box's "Title" and
// "Memory" texts), checked before they reach snprintf.
//
// A format from data may hold at most one conversion, and only of the kind the
// caller hands a value of: a text (%s) or an integer (%d, %i, %u, %x, %X, %o).
// Flags (-+ #0), a width and a precision of at most three digits are allowed; '*',
// length modifiers, positional arguments and every other conversion (%n, %p,
// %f, ...) are refused, and "%%" is a plain percent sign. A refused format is
// shown as plain text, never used as a format. Results are cut to the buffer.
#pragma once
#include <cstddef>
#include <cstdint>

enum JX_FORMAT_KIND { JX_FORMAT_TEXT, JX_FORMAT_INTEGER };

// 1 when `format` holds no conversion or exactly one of `kind`; 0 otherwise
// (also for a null format).
int jx_format_check(const char* format, JX_FORMAT_KIND kind);
// `format` applied to `value` into `out` (cap bytes, always terminated when
// cap > 0); a refused format is copied as it stands. Returns the length written.
size_t jx_format_text(char* out, size_t cap, const char* format, const char* value);
size_t jx_format_int(char* out, size_t cap, const char* format, int32_t value);
