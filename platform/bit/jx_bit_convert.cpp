// Bit-depth conversions: one routine per supported pair, chosen by a table.
#include "platform/bit/jx_bit_convert.h"

#include <cstring>

#include "platform/bit/jx_bit_fill.h"
#include "platform/bit/jx_bit_local.h"
#include "platform/error/jx_error.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"

namespace {

// Start of the colour triples, so colour i is at offset 3 * i. For a bitmap with its own palette
// the pointer is good only until convert() frees that palette, which happens after the last row is
// filled.
const uint8_t* palette_of(const PCX_BITMAP* b) {
  return (b->palette ? b->palette : jx_dsp_screen_palette())->colors[0];
}

// Exact match on three bytes in a row; a near magenta such as (248, 0, 248) does not count.
bool is_magenta(const uint8_t* c) { return c[0] == 255 && c[1] == 0 && c[2] == 255; }

// The common frame: a new buffer of the target depth filled by `fill`
// (source row, target row, row number), then swapped in. 4- and 8-bit
// sources drop their palette.
template <typename Fill>
int convert(PCX_BITMAP* b, int target_bits, const char* tag, Fill fill) {
  // Gives 0 without a message box, unlike the failed allocation below.
  if (!b->pixels || b->line_width <= 0 || b->line_count <= 0) return 0;
  const size_t w = size_t(b->line_width), h = size_t(b->line_count);
  const size_t src_row = size_t(jx_bit_row_bytes(b->line_width, b->bits_per_pixel));
  // Both row sizes come from line_width, the stored width, so padding pixels to the right of the
  // visible picture are converted too.
  const size_t dst_row = size_t(jx_bit_row_bytes(b->line_width, target_bits));
  // The size is checked against the limit while still a size_t, before the cast to int32_t could
  // cut it. A size over the limit is reported like a failed allocation.
  uint8_t* out = dst_row * h <= JX_BIT_MAX_BYTES ? static_cast<uint8_t*>(jx_mem_malloc(int32_t(dst_row * h))) : nullptr;
  if (!out) {
    jx_dsp_message_box("Not enough memory to allocate the bitmap conversion buffer.", nullptr, 0);
    return 0;
  }
  if (jx_dsp_debug()) jx_mem_name(out, tag);
  // The old buffer is only read until here, so each return above leaves the bitmap as it was.
  for (size_t y = 0; y < h; ++y) fill(b->pixels + y * src_row, out + y * dst_row, w);
  // Must be read before bits_per_pixel is overwritten below, or the palette would never be
  // dropped.
  const bool indexed = b->bits_per_pixel == 4 || b->bits_per_pixel == 8;
  jx_mem_free(b->pixels);
  b->pixels = out;
  b->bits_per_pixel = uint16_t(target_bits);
  if (indexed && b->palette) {
    jx_pal_free(b->palette);
    b->palette = nullptr;
  }
  return 1;
}

// Index of pixel x of a 4- or 8-bit row.
inline unsigned index_at(const uint8_t* row, size_t x, bool four) {
  return four ? (x & 1 ? row[x >> 1] & 15u : row[x >> 1] >> 4) : row[x];
}

// 4 or 8 bits to 24 or 32.
int indexed_to_rgb(PCX_BITMAP* b, int target, bool key, const char* tag) {
  if (!b->pixels) return 0;
  const uint8_t* pal = palette_of(b);
  const bool four = b->bits_per_pixel == 4;
  // At 4 bits an index is at most 15, so a larger transparent index matches no pixel and only
  // magenta counts.
  const unsigned tindex = b->transparent_index;
  const size_t step = size_t(target / 8);
  bool seen = false;
  const int ok = convert(b, target, tag, [&](const uint8_t* s, uint8_t* d, size_t w) {
    for (size_t x = 0; x < w; ++x, d += step) {
      const unsigned i = index_at(s, x, four);
      const uint8_t* c = pal + 3 * i;
      d[0] = c[0];
      d[1] = c[1];
      d[2] = c[2];
      const bool transparent = i == tindex || is_magenta(c);
      // Alpha exists only at 32 bits. Without the key a transparent pixel becomes opaque there and
      // keeps its palette colour.
      if (step == 4) d[3] = transparent && key ? 0 : 255;
      // At 24 bits a transparent pixel is noted even without the key, whereas at 32 bits without
      // the key nothing is noted. The transparent index is not recoloured: at 24 bits it is
      // written in its own palette colour.
      if (transparent && (key || step == 3)) seen = true;
    }
  });
  // The mark is only set, not cleared: a bitmap already marked stays marked even when no
  // transparent pixel turns up.
  if (ok && seen) b->has_transparency = 1;
  return ok;
}

// 15 bits to 24 or 32.
int from15_to_rgb(PCX_BITMAP* b, int target, bool key, const char* tag) {
  const size_t step = size_t(target / 8);
  bool seen = false;
  const int ok = convert(b, target, tag, [&](const uint8_t* s, uint8_t* d, size_t w) {
    for (size_t x = 0; x < w; ++x, d += step) {
      uint16_t p;
      // Rows are plain bytes, so words are moved with memcpy and not through a uint16_t pointer,
      // which could break alignment and aliasing rules.
      memcpy(&p, s + 2 * x, 2);
      jx_bit_rgb_from_15(p, d);
      // Works on the expanded colour because jx_bit_rgb_from_15 widens 0x7C1F to exactly (255, 0,
      // 255).
      const bool transparent = is_magenta(d);
      if (step == 4) d[3] = transparent && key ? 0 : 255;
      if (transparent && (key || step == 3)) seen = true;
    }
  });
  if (ok && seen) b->has_transparency = 1;
  return ok;
}

// Serves 24 and 32 bits: step is the size of a source pixel, and the fourth byte of a 32-bit one
// is skipped. It neither looks for transparent pixels nor marks the bitmap.
int to16_from_bytes(PCX_BITMAP* b, size_t step, const char* tag) {
  return convert(b, 16, tag, [step](const uint8_t* s, uint8_t* d, size_t w) {
    for (size_t x = 0; x < w; ++x, s += step) {
      const uint16_t p = jx_dsp_rgb_to_pixel(s[0], s[1], s[2]);
      memcpy(d + 2 * x, &p, 2);
    }
  });
}

// Packs the 256 palette colours once and then only looks them up. The table holds words of the
// current screen layout, so a later change of layout does not reach a converted bitmap.
int to16_from_8(PCX_BITMAP* b, bool key) {
  if (!b->pixels) return 0;
  const uint8_t* pal = palette_of(b);
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = jx_dsp_rgb_to_pixel(pal[3 * i], pal[3 * i + 1], pal[3 * i + 2]);
  const unsigned tindex = b->transparent_index;
  const uint16_t magenta = jx_dsp_color_key16();
  bool seen = false;
  const int ok = convert(b, 16, "Bitmap 8->16 BPP Conversion", [&](const uint8_t* s, uint8_t* d, size_t w) {
    for (size_t x = 0; x < w; ++x) {
      const unsigned i = s[x];
      uint16_t p = table[i];
      // The transparent index marks the bitmap even without the key, though its pixel keeps its
      // own colour; a magenta palette entry counts only with the key.
      if (i == tindex) seen = true;
      if (key && (i == tindex || is_magenta(pal + 3 * i))) {
        p = magenta;
        seen = true;
      }
      memcpy(d + 2 * x, &p, 2);
    }
  });
  if (ok && seen) b->has_transparency = 1;
  return ok;
}

void show(const char* text) { jx_dsp_message_box(text, nullptr, 0); }

}  // namespace

// Moves each five-bit part to the top of a byte and leaves the low three bits 0, so 0x0421 gives
// (8, 8, 8) and 0x7FFF gives (248, 248, 248). Bit 15 is masked away.
void jx_bit_rgb_from_15(uint16_t p, uint8_t rgb[3]) {
  rgb[0] = uint8_t((p >> 7) & 0xF8);
  rgb[1] = uint8_t((p >> 2) & 0xF8);
  rgb[2] = uint8_t((p << 3) & 0xF8);
  // Only magenta is widened to the full 255, so that the exact test in is_magenta finds it after
  // the expansion.
  if (rgb[0] == 248 && rgb[1] == 0 && rgb[2] == 248) rgb[0] = rgb[2] = 255;
}

int jx_bit_convert_4_to_24(PCX_BITMAP* b, uint8_t) { return indexed_to_rgb(b, 24, false, "Bitmap 4->27 BPP Conversion"); }
int jx_bit_convert_4_to_32(PCX_BITMAP* b, uint8_t o) { return indexed_to_rgb(b, 32, o & JX_BIT_KEY, "Bitmap 4->32 BPP Conversion"); }
int jx_bit_convert_8_to_24(PCX_BITMAP* b, uint8_t) { return indexed_to_rgb(b, 24, false, "Bitmap 8->24 BPP Conversion"); }
int jx_bit_convert_8_to_32(PCX_BITMAP* b, uint8_t o) { return indexed_to_rgb(b, 32, o & JX_BIT_KEY, "Bitmap 8->32 BPP Conversion"); }
int jx_bit_convert_15_to_24(PCX_BITMAP* b, uint8_t) { return from15_to_rgb(b, 24, false, "Bitmap 15->24 BPP Conversion"); }
int jx_bit_convert_15_to_32(PCX_BITMAP* b, uint8_t o) { return from15_to_rgb(b, 32, o & JX_BIT_KEY, "Bitmap 15->32 BPP Conversion"); }

// Copies the colour and adds an alpha byte. Magenta is looked for only with the key; without it
// the bitmap isn't marked.
int jx_bit_convert_24_to_32(PCX_BITMAP* b, uint8_t o) {
  const bool key = o & JX_BIT_KEY;
  bool seen = false;
  const int ok = convert(b, 32, "Bitmap 24->32 BPP Conversion", [&](const uint8_t* s, uint8_t* d, size_t w) {
    for (size_t x = 0; x < w; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      const bool transparent = key && is_magenta(s);
      d[3] = transparent ? 0 : 255;
      seen |= transparent;
    }
  });
  if (ok && seen) b->has_transparency = 1;
  return ok;
}

int jx_bit_convert_8_to_16(PCX_BITMAP* b, uint8_t) { return to16_from_8(b, false); }
int jx_bit_convert_8_to_16_key(PCX_BITMAP* b, uint8_t) { return to16_from_8(b, true); }

int jx_bit_convert_15_to_16(PCX_BITMAP* b, uint8_t) {
  // Needed here because the shortcut below returns 1 without passing through convert() and its own
  // test.
  if (!b->pixels) return 0;
  const JX_DSP_LAYOUT16* l = jx_dsp_layout16();
  // Describes 5-5-5 as jx_dsp_rgb_to_pixel uses it: the shifts act on a component still in the top
  // bits of its byte. Red moves from bits 3-7 up by 7 to bits 10-14, green up by 2 to 5-9, and
  // blue down by 3 to 0-4.
  const bool same = l->width[0] == 5 && l->width[1] == 5 && l->width[2] == 5 && l->shift[0] == 7 && l->shift[1] == 2 &&
                    l->shift[2] == -3;
  if (same) {  // the words already are screen pixels
    b->bits_per_pixel = 16;
    return 1;
  }
  return convert(b, 16, "Bitmap 15->16 BPP Conversion", [](const uint8_t* s, uint8_t* d, size_t w) {
    for (size_t x = 0; x < w; ++x) {
      uint16_t p;
      memcpy(&p, s + 2 * x, 2);
      uint8_t c[3];
      jx_bit_rgb_from_15(p, c);
      p = jx_dsp_rgb_to_pixel(c[0], c[1], c[2]);
      memcpy(d + 2 * x, &p, 2);
    }
  });
}

int jx_bit_convert_24_to_16(PCX_BITMAP* b, uint8_t) { return to16_from_bytes(b, 3, "Bitmap 24->16 BPP Conversion"); }
int jx_bit_convert_32_to_16(PCX_BITMAP* b, uint8_t) { return to16_from_bytes(b, 4, "Bitmap 32->16 BPP Conversion"); }

namespace {

typedef int (*Routine)(PCX_BITMAP*, uint8_t);
// What each source depth does with each target: a routine, or a refusal text
// (null routine and null text: the invalid-parameter message).
struct Row {
  int source;
  // A null entry sends jx_bit_convert to the refusal at the same position, so both arrays must
  // keep the same order of targets.
  Routine to[4];            // targets 8, 16, 24, 32
  const char* refusal[4];   // when there is no routine
};

// The tests compare these texts with the ones shown, so a change of wording has to be made there
// too.
const char kRefuse1[] = "1->4, 8, 16, 24, 32 BPP conversion parameter in function jx_bit_convert isn't supported yet.";
const char kRefuse2[] = "4->8, 16 BPP conversion parameter in function jx_bit_convert isn't supported yet.";
const char kRefuse3[] = "15->8 BPP conversion parameter in function jx_bit_convert isn't supported yet.";
const char kRefuse4[] = "24->8 BPP conversion parameter in function jx_bit_convert isn't supported yet.";
const char kRefuse5[] = "32 -> 8, 24 BPP conversion parameter in function jx_bit_convert isn't supported yet.";
const char kInvalid[] = "Invalid BPP conversion parameter in function jx_bit_convert.";

// 8 to 16 is empty because jx_bit_convert picks between two routines itself. The entries for an
// equal depth (8 to 8, 24 to 24) are reached when a stray low bit in the options defeats the early
// return, as with 0x09 on an 8-bit bitmap. Depths without a row, such as 16, end in the message
// after the loop.
const Row kTable[] = {
    {4, {nullptr, nullptr, jx_bit_convert_4_to_24, jx_bit_convert_4_to_32}, {kRefuse2, kRefuse2, nullptr, nullptr}},
    {8, {nullptr, nullptr, jx_bit_convert_8_to_24, jx_bit_convert_8_to_32}, {kInvalid, nullptr, nullptr, nullptr}},
    {15, {nullptr, jx_bit_convert_15_to_16, jx_bit_convert_15_to_24, jx_bit_convert_15_to_32}, {kRefuse3, nullptr, nullptr, nullptr}},
    {24, {nullptr, jx_bit_convert_24_to_16, nullptr, jx_bit_convert_24_to_32}, {kRefuse4, nullptr, kInvalid, nullptr}},
    {32, {nullptr, jx_bit_convert_32_to_16, nullptr, nullptr}, {kRefuse5, nullptr, kRefuse5, kRefuse5}},
};

}  // namespace

int jx_bit_convert(PCX_BITMAP* b, uint8_t options) {
  if (!b) return 0;
  // The mask leaves out the key bit but keeps bits 0 and 2. 0x60 on a 32-bit bitmap gives 0x20 =
  // 32 and returns 1; 0x21 gives 33, doesn't match and goes on to a refusal.
  if (b->bits_per_pixel == (options & 0x3D)) return 1;
  const int target = options & 0x38;
  if (b->bits_per_pixel == 1) {
    show(kRefuse1);
    return 0;
  }
  for (const Row& row : kTable) {
    if (row.source != b->bits_per_pixel) continue;
    // Three bits allow eight targets, of which four have a slot. Others, such as 0x28 = 40, or 0
    // when no target bit is set, give the invalid-parameter message.
    const int slot = target == 8 ? 0 : target == 16 ? 1 : target == 24 ? 2 : target == 32 ? 3 : -1;
    if (slot < 0) {
      show(kInvalid);
      return 0;
    }
    // Must come before the table lookup, whose entry for this pair is empty and would show a
    // refusal.
    if (row.source == 8 && slot == 1) return options & JX_BIT_KEY ? jx_bit_convert_8_to_16_key(b, options) : jx_bit_convert_8_to_16(b, options);
    if (row.to[slot]) return row.to[slot](b, options);
    show(row.refusal[slot] ? row.refusal[slot] : kInvalid);
    return 0;
  }
  // The only message with numbers in it, so it is formatted into the error detail first and shown
  // from there. It prints the low six bits of the options, stray ones included.
  jx_error_set_detail("Invalid conversion from %d to %d BPP in function jx_bit_convert.", int(b->bits_per_pixel), options & 0x3F);
  show(jx_error_detail());
  return 0;
}
