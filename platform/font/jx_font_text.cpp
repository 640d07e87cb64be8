// Text: decoding to code points, measuring, and drawing glyphs into a bitmap.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/font/jx_font_local.h"
#include "platform/mem/jx_mem.h"

namespace {

// Grows a decode array to `want` entries; false (error 3) when it cannot.
bool grow_to(uint32_t** array, int32_t* capacity, int64_t want) {
  // The allocator takes a signed 32-bit byte count, so anything larger is turned away before the
  // cast could wrap.
  if (want * int64_t(sizeof(uint32_t)) > INT32_MAX) {
    jx_font_raise(JX_FONT_ERR_MEMORY);
    return false;
  }
  // The new pointer is held apart until it is known to be valid. On failure the caller's array and
  // capacity keep their old values, which still match each other.
  auto* a = static_cast<uint32_t*>(jx_mem_realloc(*array, int32_t(want * sizeof(uint32_t))));
  if (!a) {
    jx_font_raise(JX_FONT_ERR_MEMORY);
    return false;
  }
  *array = a;
  *capacity = int32_t(want);
  if (jx_font_verbose()) {
    char name[64];
    snprintf(name, sizeof name, "jx_font_utf_8_to_unicode buffer [%d]", int(want));
    jx_mem_name(a, name);
  }
  return true;
}

// Error 9 for a sequence of `length` bytes of which `have` are there; a
// 2-byte sequence shows its first byte only.
void bad_sequence(const char* text, const uint8_t* seq, int length, int have) {
  // The decoded result does not depend on this switch: callers store or drop the sequence in the
  // same way whether it is reported or not.
  if (!jx_font_verbose()) return;
  const int shown = length == 2 ? 1 : have;
  jx_error_set_detail("In %s, %.*s is an invalid UTF-8 code", text, shown, reinterpret_cast<const char*>(seq));
  jx_font_raise(JX_FONT_ERR_UTF8);
}

int sequence_length(uint8_t b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;  // a continuation byte or 0xF8-0xFF in lead position: the byte itself
}

// Joins the payload bits of the lead byte and its continuation bytes. E2 82 AC gives 2 << 12 | 2
// << 6 | 0x2C = 0x20AC. The top two bits of a continuation byte are masked off unchecked, so C3 41
// gives 0xC1.
uint32_t sequence_value(const uint8_t* s, int length) {
  switch (length) {
    case 2: return uint32_t(s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    case 3: return uint32_t(s[0] & 0x0F) << 12 | uint32_t(s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    case 4: return uint32_t(s[0] & 0x07) << 18 | uint32_t(s[1] & 0x3F) << 12 | uint32_t(s[2] & 0x3F) << 6 | (s[3] & 0x3F);
    default: return s[0];
  }
}

// Stores each byte as one code and returns the count without the terminator. A growing array
// becomes exactly as long as the text with its terminator; a fixed one of 4 entries takes "Abcdef"
// as three codes and a 0.
int decode_bytes(uint32_t** array, int32_t* capacity, const char* text, bool grow) {
  const int64_t n = int64_t(strlen(text)) + 1;  // the terminator included
  if (grow && n >= *capacity && !grow_to(array, capacity, n)) return 0;
  if (*capacity <= 0 || !*array) return 0;
  // A fixed array keeps what fits, and its terminator.
  const int32_t m = n < *capacity ? int32_t(n) : *capacity;
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  for (int32_t i = 0; i < m - 1; ++i) (*array)[i] = s[i];
  (*array)[m - 1] = 0;
  return m - 1;
}

// Decodes sequence by sequence, asking for room before each entry and once more for the
// terminator. The returned count leaves the terminator out; 0 can mean empty text, no room or no
// memory.
int decode_utf8(uint32_t** array, int32_t* capacity, const char* text, bool grow) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text);
  int32_t count = 0;
  size_t i = 0;
  // Room for one more entry: 1 yes, 0 a full fixed array, -1 no memory.
  auto room = [&]() {
    if (*array && count < *capacity) return 1;
    if (!grow) return 0;
    // Grows ten entries at a time, because the number of code points is not known before the text
    // is decoded.
    return grow_to(array, capacity, int64_t(*capacity) + 10) ? 1 : -1;
  };
  while (s[i]) {
    const int r = room();
    if (r < 0) return 0;
    // A full fixed array gives up its last code for the terminator: with 4 entries "abcdef" has
    // stored a, b, c and d by now, d becomes 0 and the result is 3.
    if (r == 0) {
      if (count == 0) return 0;
      (*array)[count - 1] = 0;
      return count - 1;
    }
    const int length = sequence_length(s[i]);
    // Counts the bytes that are really there and stops at the terminator, so a sequence cut short
    // is never read past the end of the text.
    int have = 1;
    while (have < length && s[i + have]) ++have;
    if (have < length) {  // cut short by the terminator: no code point, and the end
      bad_sequence(text, s + i, length, have);
      break;
    }
    // A bad continuation byte is reported but still used: E2 82 5A is stored as 0x209A and all
    // three bytes are consumed. The break leaves only this check, so one sequence raises at most
    // one error.
    for (int k = 1; k < length; ++k)
      if ((s[i + k] & 0xC0) != 0x80) {
        bad_sequence(text, s + i, length, length);
        break;
      }
    (*array)[count++] = sequence_value(s + i, length);
    i += size_t(length);
  }
  // The loop can end with the array exactly full, so the terminator needs its own request for
  // room; without it the write would land one entry past the end.
  const int r = room();
  if (r < 0) return 0;
  if (r > 0) {
    (*array)[count] = 0;
    return count;
  }
  if (count == 0) return 0;
  (*array)[count - 1] = 0;
  return count - 1;
}

// Translates text flags into blitter flags. The aspect flag is passed on only together with fit;
// otherwise the layout code deals with it by itself. Proportional and centre have no blitter flag
// here.
uint8_t blitter_flags(int32_t flags) {
  uint8_t b = 0;
  if (flags & JX_TEXT_FIT) {
    b |= JX_COPY_SCALE;
    if (flags & JX_TEXT_ASPECT) b |= JX_COPY_KEEP_ASPECT;
  }
  if (flags & JX_TEXT_ALTERNATE) b |= JX_COPY_EVERY_OTHER_ROW;
  if (flags & JX_TEXT_TRANSLUCENT) b |= JX_COPY_TRANSLUCENT;
  return b;
}

// A missing glyph counts as 0 wide, so in proportional text it moves the pen by the one-pixel gap
// alone.
int32_t column_width(const PCX_BITMAP* g) { return g ? g->column_box.w : 0; }

// Draws `from` of g into d, cut at the right edge `right` (the source cut in
// proportion, so a scaled glyph is clipped, not squeezed).
void draw_clipped(PCX_BITMAP* dst, PCX_BITMAP* g, JX_RECT d, JX_RECT from, int32_t right, uint8_t blit) {
  if (!g || d.w <= 0 || d.h <= 0) return;
  if (d.x + d.w > right) {
    const int32_t nw = right - d.x;
    if (nw <= 0) return;
    // The source is cut first, while d.w still holds the full width. A 4-pixel source drawn 8 wide
    // with 4 pixels left becomes 2 source pixels over 4.
    from.w = int16_t(int64_t(from.w) * nw / d.w);
    d.w = int16_t(nw);
  }
  jx_bit_copy_transp(dst, g, &d, &from, blit);
}

JX_RECT whole(const PCX_BITMAP* g) { return JX_RECT{0, 0, g->line_width, g->line_count}; }

// Pens and widths are computed in wider integers but rectangles hold 16 bits. Saturating keeps a
// far-off position far off, where a plain cast could wrap it back into view.
int16_t clamp16(int64_t v) { return int16_t(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v); }

// One pixel more or less for some glyphs, spread evenly over the row, until
// the widths add up to the rectangle.
void spread(int32_t* w, int32_t n, int64_t rem) {
  if (rem == 0 || n <= 0) return;
  int64_t q = n / rem;
  int step = 1;
  if (rem < 0) {
    rem = -rem;
    q = -q;
    step = -1;
  }
  // With more pixels to share than glyphs the quotient is 0 and the widths stay as they were.
  if (q == 0) return;
  int64_t countdown = q;
  for (int32_t i = 0; i < n; ++i) {
    if (rem != 0 && countdown == 1) {
      w[i] += step;
      --rem;
      countdown = rem == 0 ? 2 * int64_t(n) : q;
    } else {
      --countdown;
    }
  }
}

// Fit, proportional: each glyph's column box scaled into its share.
int32_t print_fit_proportional(const JX_FONT* f, PCX_BITMAP* dst, JX_RECT r, int32_t flags, uint8_t blit,
                               const JX_RECT& m) {
  // The codes are those jx_font_measure left in g_font, so it must have run on this text with no
  // other decode in between.
  const int32_t n = g_font.code_count;
  const uint32_t* codes = g_font.codes;
  bool aspect = flags & JX_TEXT_ASPECT;
  if (aspect && (flags & JX_TEXT_CENTER)) {
    // The width the measured text takes at the rectangle's height. Text measuring 6 x 5 in a 20 x
    // 10 rectangle gives 12, so the row starts 4 pixels in and is 12 wide.
    const int64_t gw = int64_t(m.w) * r.h / m.h;
    if (r.w > gw) {
      r.x = clamp16(r.x + ((r.w - gw) >> 1));
      r.w = int16_t(gw);
    } else if (r.w < gw) {
      aspect = false;  // too wide to keep the aspect: squeezed to the width
      blit &= uint8_t(~JX_COPY_KEEP_ASPECT);
    }
  }
  int32_t w[JX_FONT_TEXT_SIZE];
  PCX_BITMAP* frames[JX_FONT_TEXT_SIZE];  // each glyph looked up once
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    PCX_BITMAP* g = frames[i] = jx_font_get_frame(f, codes[i], 1);
    w[i] = 0;
    if (!g || g->line_count <= 0) continue;
    // Source pixels per destination pixel in 16.16 fixed point. At double height s is 0x8000, so a
    // column box 3 wide becomes 6. Without aspect the ratio comes from the widths instead.
    const int64_t s = aspect ? (int64_t(g->line_count) << 16) / r.h : (int64_t(m.w) << 16) / r.w;
    w[i] = s > 0 ? int32_t((int64_t(column_width(g)) << 16) / s) : 0;
    sum += w[i];
  }
  // What is left after the glyphs and the n - 1 gaps between them. Text kept in aspect is not
  // adjusted, as that would change the glyphs' shape.
  if (!aspect) spread(w, n, int64_t(r.w) - sum - n + 1);
  const int32_t right = r.x + r.w;
  int32_t px = r.x;
  for (int32_t i = 0; i < n && px < right; ++i) {
    PCX_BITMAP* g = frames[i];
    if (g) draw_clipped(dst, g, JX_RECT{clamp16(px), r.y, clamp16(w[i]), r.h}, g->column_box, right, blit);
    px += w[i] + 1;
  }
  // The gap after the last glyph is included, so a filled rectangle 7 wide can return 8.
  return px - r.x;
}

// Fit, fixed cells: every glyph gets a slot of the row.
int32_t print_fit_fixed(const JX_FONT* f, PCX_BITMAP* dst, JX_RECT r, int32_t flags, uint8_t blit) {
  const int32_t n = g_font.code_count;
  const uint32_t* codes = g_font.codes;
  if (n <= 0) return 0;
  int32_t slot[JX_FONT_TEXT_SIZE];
  if (flags & JX_TEXT_ASPECT) {
    // The slot leaves out the one-pixel gap, which the loop adds back: a 4 x 5 cell at height 10
    // gives 7 + 1 = 8 pixels per glyph, whatever the rectangle's width.
    const int32_t s = int32_t(int64_t(f->cell_width) * r.h / f->cell_height) - 1;
    for (int32_t i = 0; i < n; ++i) slot[i] = s;
  } else {
    const int32_t s = r.w / n - 1;
    for (int32_t i = 0; i < n; ++i) slot[i] = s;
    // Division drops up to n - 1 pixels: 23 over 7 glyphs gives slots of 2 plus the gap, 21 in
    // all, and two slots grow by one.
    spread(slot, n, int64_t(r.w) - int64_t(n) * (s + 1));
  }
  const int32_t right = r.x + r.w;
  int32_t px = r.x;
  for (int32_t i = 0; i < n && px < right; ++i) {
    const int32_t s = slot[i] < right - px ? slot[i] : right - px;
    PCX_BITMAP* g = jx_font_get_frame(f, codes[i], 1);
    // A rectangle with fewer pixels than glyphs leaves slots of 0 or -1. These draw nothing, and
    // with the gap added the pen still never moves back.
    if (g && s > 0) {
      JX_RECT d = {clamp16(px), r.y, int16_t(s), r.h};
      if (g->line_width < f->cell_width) {  // a narrower cell, centred in its slot
        // A glyph 2 wide in a 4-wide cell with a slot of 6 is drawn 3 wide, 1 pixel in.
        const int64_t gw = int64_t(g->line_width) * s / f->cell_width;
        d.x = clamp16(px + (s - gw) / 2);
        d.w = clamp16(gw);
      }
      if (d.w > 0) jx_bit_copy_transp(dst, g, &d, nullptr, blit);
    }
    px += slot[i] + 1;
  }
  return px - r.x;
}

// At the glyphs' own size; the pen stops where the rectangle's width runs out.
int32_t print_natural(const JX_FONT* f, PCX_BITMAP* dst, JX_RECT r, int32_t flags, uint8_t blit, const char* text) {
  const int32_t n = jx_font_decode(f, text);
  if (n < 0) return 0;
  // Taken only after decoding, since growing the shared array may move it.
  const uint32_t* codes = g_font.codes;
  int32_t px = r.x, remaining = r.w;
  for (int32_t i = 0; i < n && remaining > 0; ++i) {
    PCX_BITMAP* g = jx_font_get_frame(f, codes[i], 1);
    int32_t advance = f->cell_width + 1;
    if (flags & JX_TEXT_PROPORTIONAL) {
      advance = column_width(g) + 1;
      if (g) {
        // The tight box keeps its place in the cell: glyphs share one baseline.
        const JX_RECT& t = g->tight_box;
        JX_RECT d = {clamp16(px), clamp16(int32_t(r.y) + t.y), clamp16(remaining < t.w ? remaining : t.w),
                     clamp16(int32_t(r.h) - t.y < t.h ? int32_t(r.h) - t.y : t.h)};
        if (d.w > 0 && d.h > 0) jx_bit_copy_transp(dst, g, &d, &t, blit);
      }
    } else if (g) {
      JX_RECT d = {clamp16(px), r.y, clamp16(remaining), r.h};
      jx_bit_copy_transp(dst, g, &d, nullptr, blit);
    }
    // The full advance is added even where the glyph was cut. Two 4-wide cells in a rectangle 6
    // wide return 10, so the result can exceed the rectangle.
    px += advance;
    remaining -= advance;
  }
  return px - r.x;
}

}  // namespace

// Both pointers are updated when the array grows, and the caller keeps ownership of it. A null
// array with capacity 0 is a valid start for growing.
int jx_font_utf_8_to_unicode(uint32_t** array, int32_t* capacity, const char* text, uint8_t mode) {
  if (!array || !capacity || !text) return 0;
  const bool grow = mode & JX_DECODE_GROW;
  // The fourth game's build has no UTF-8: every byte is a character.
  if ((mode & JX_DECODE_UTF8) && !jx_profile_is_vk()) return decode_utf8(array, capacity, text, grow);
  return decode_bytes(array, capacity, text, grow);
}

// Decodes into the one array in g_font that measuring and printing share, so each call replaces
// the codes of the last. Returns -1 only when there is no array at all.
int32_t jx_font_decode(const JX_FONT* font, const char* text) {
  const int n = jx_font_utf_8_to_unicode(&g_font.codes, &g_font.code_capacity, text, jx_font_decode_mode(font));
  if (!g_font.codes) return -1;
  g_font.code_count = n;
  return n;
}

// Besides the size this leaves the decoded codes in g_font, which the fit modes of jx_font_printf
// rely on. The rectangle is cleared first, so a failed call reports 0 x 0.
int jx_font_measure(const JX_FONT* font, const char* text, JX_RECT* out, int32_t flags) {
  if (out) *out = JX_RECT{};
  if (!font || font->cell_width == 0 || !text || !text[0] || !out) return 0;
  const int32_t n = jx_font_decode(font, text);
  if (n < 0) return 0;
  int64_t width = 0;
  if (flags & JX_TEXT_PROPORTIONAL) {
    for (int32_t i = 0; i < n; ++i) width += column_width(jx_font_get_frame(font, g_font.codes[i], 1)) + 1;
  } else {
    // Fixed cells are counted without the gap print_natural adds: two 4-wide cells measure 8 here.
    // The proportional width above includes one gap per glyph, the last one too.
    width = int64_t(n) * font->cell_width;
  }
  *out = JX_RECT{0, 0, clamp16(width), font->cell_height};
  return 1;
}

// Draws one glyph and returns the width of the destination rectangle used, or 0 when nothing was
// drawn. Fit stretches to the rectangle; the other modes only narrow one that is wider than the
// glyph.
int jx_font_draw_char(const JX_FONT* font, uint32_t code, int16_t frame, PCX_BITMAP* destination,
                      const JX_RECT* rect, int32_t flags) {
  if (!font || !destination || !rect) return 0;
  PCX_BITMAP* g = jx_font_get_frame(font, code, frame);
  // The line count is a divisor in the aspect calculations below.
  if (!g || g->line_count <= 0) return 0;
  JX_RECT r = *rect;
  uint8_t blit = blitter_flags(flags);
  const bool fit = flags & JX_TEXT_FIT, proportional = flags & JX_TEXT_PROPORTIONAL, aspect = flags & JX_TEXT_ASPECT;
  JX_RECT from = whole(g);
  if (fit && proportional) {
    from = g->column_box;
    if (aspect && (flags & JX_TEXT_CENTER)) {
      const int64_t gw = int64_t(g->line_width) * r.h / g->line_count;
      if (gw < r.w) {
        r.x = clamp16(r.x + ((r.w - gw) >> 1));
        r.w = int16_t(gw);
      } else if (gw > r.w) {
        blit &= uint8_t(~JX_COPY_KEEP_ASPECT);
      }
    }
  } else if (fit) {
    // The width follows from the height alone: a 4 x 5 glyph at height 10 gets 8 pixels, even if
    // the rectangle is narrower.
    if (aspect) r.w = clamp16(int64_t(g->line_width) * r.h / g->line_count);
  } else if (proportional) {
    from = g->tight_box;
    if (r.w > g->line_width) r.w = aspect ? clamp16(int64_t(g->column_box.w) * r.h / g->line_count) : g->line_width;
    r.y = clamp16(int32_t(r.y) + from.y);  // the tight box keeps its place in the cell
  } else if (r.w > g->line_width) {
    r.w = aspect ? clamp16(int64_t(g->line_width) * r.h / g->line_count) : g->line_width;
  }
  jx_bit_copy_transp(destination, g, &r, &from, blit);
  return r.w;
}

int jx_font_printf(const JX_FONT* font, PCX_BITMAP* destination, const JX_RECT* rect, int32_t flags,
                   const char* format, ...) {
  if (!font || font->cell_width == 0 || !format || !format[0] || !destination) return 0;
  JX_RECT r = {0, 0, destination->line_width, font->cell_height};
  if (rect) {
    r = *rect;
    // Only rectangles that are empty or wholly outside are refused; partly visible ones go on. The
    // fit code also divides by this width and height, so neither may be 0.
    if (r.w <= 0 || r.h <= 0 || r.x >= destination->line_width || r.x + r.w <= 0 ||
        r.y >= destination->line_count || r.y + r.h <= 0)
      return 0;
  }
  char local[JX_FONT_TEXT_SIZE];
  char* text = g_font.text ? g_font.text : local;
  const int32_t size = g_font.text ? g_font.text_size : int32_t(sizeof local);
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(text, size_t(size), format, ap);
  va_end(ap);
  if (n < 0) return 0;
  // vsnprintf returns the length the full text would have had, so reaching the buffer size means
  // it was cut. The error is raised and the shortened text is still drawn.
  if (n >= size) {
    jx_error_set_detail("%s", text);
    jx_font_raise(JX_FONT_ERR_TEXT_SIZE);
  }
  const uint8_t blit = blitter_flags(flags);
  if (!(flags & JX_TEXT_FIT)) return print_natural(font, destination, r, flags, blit, text);
  JX_RECT m;
  // Needed in both fit modes: it fills g_font.codes for them. The size itself is used only by the
  // proportional one.
  if (!jx_font_measure(font, text, &m, flags & (JX_TEXT_PROPORTIONAL | JX_TEXT_ASPECT))) return 0;
  if (flags & JX_TEXT_PROPORTIONAL) return print_fit_proportional(font, destination, r, flags, blit, m);
  return print_fit_fixed(font, destination, r, flags, blit);
}
