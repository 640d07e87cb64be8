// The eight software members, their dispatchers and the routing of
// jx_bit_copy / jx_bit_copy_transp.
#include <cstring>

#include "platform/bit/jx_bit_blit.h"
#include "platform/bit/jx_bit_blit_local.h"
#include "platform/bit/jx_bit_convert.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/screen/jx_screen.h"


namespace {

// A copy call passes through these two tables, where slot 0 is opaque and slot 1 keyed.
// jx_bit_copy and jx_bit_copy_transp pick a table by the display-up flag and flag 0x80, and the
// slot then holds either a dispatcher, which looks up a member by source depth, or a member
// itself. The member checks or converts the depths before it enters the shared core.
JX_BIT_COPY_FN g_soft[2] = {jx_bit_copy_soft_bitmap, jx_bit_copy_transp_soft_bitmap};
JX_BIT_COPY_FN g_screen[2] = {jx_bit_copy_soft_bitmap, jx_bit_copy_transp_soft_bitmap};
int g_display_up = 0;

// The core steps through both bitmaps with one fixed pixel size, so each member that calls it must
// pass this test first. Null bitmaps fail here before their depth is read.
bool both(const PCX_BITMAP* d, const PCX_BITMAP* s, int bits) {
  return d && s && d->bits_per_pixel == bits && s->bits_per_pixel == bits;
}

void convert(PCX_BITMAP* b, uint8_t options) {
  if (b) jx_bit_convert(b, options);
}

// A layout whose three widths are all zero counts as not set yet.
bool layout16_known() {
  const JX_DSP_LAYOUT16* l = jx_dsp_layout16();
  return l && (l->width[0] | l->width[1] | l->width[2]) != 0;
}

// Brings both bitmaps to `bits` (the target with 0x40 for keyed members):
// bitmaps of another depth are converted in place and for good.
void to_depth(PCX_BITMAP* d, PCX_BITMAP* s, int bits, bool keyed) {
  // Without a layout both bitmaps keep their depth, and the caller's second depth test then drops
  // the copy unless both already hold 16 bits.
  if (bits == 16 && !layout16_known()) return;
  // Depth and key flag share one byte: 16 keyed gives 0x10 | 0x40 = 0x50, 32 keyed gives 0x60.
  uint8_t options = uint8_t(bits | (keyed ? 0x40 : 0));
  // Only a differing depth is converted, so later draws of the same pair skip this work. A 15-bit
  // bitmap differs from 16 and is converted too.
  if (s && s->bits_per_pixel != bits) convert(s, options);
  if (d && d->bits_per_pixel != bits) convert(d, options);
}

}  // namespace

void jx_bit_copy_soft_8(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  if (both(d, s, 8)) jx_bit_blit_core<1>(d, s, dr, sr, flags, false, 0);
}
void jx_bit_copy_transp_soft_8(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  if (both(d, s, 8)) jx_bit_blit_core<1>(d, s, dr, sr, flags, true, 0);
}

void jx_bit_copy_soft_16(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  // Two 8-bit bitmaps are copied as indices; going on to to_depth would change both for good.
  if (both(d, s, 8)) return jx_bit_copy_soft_8(d, s, dr, sr, flags);
  to_depth(d, s, 16, false);
  // Tested again because to_depth reports no result: a bitmap still at another depth must not
  // reach the 2-byte core.
  if (both(d, s, 16)) jx_bit_blit_core<2>(d, s, dr, sr, flags, false, 0);
}
void jx_bit_copy_transp_soft_16(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  if (both(d, s, 8)) return jx_bit_copy_transp_soft_8(d, s, dr, sr, flags);
  to_depth(d, s, 16, true);
  // The key is fetched on each copy, so it is the screen's current one.
  if (both(d, s, 16)) jx_bit_blit_core<2>(d, s, dr, sr, flags, true, jx_dsp_color_key16());
}

// Nothing is converted here: a 32-bit source on a 24-bit target draws nothing.
void jx_bit_copy_soft_24(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  if (both(d, s, 24)) jx_bit_blit_core<3>(d, s, dr, sr, flags, false, 0);
}
// 24 and 32 bits have no key in these copies: every pixel is drawn.
void jx_bit_copy_transp_soft_24(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  jx_bit_copy_soft_24(d, s, dr, sr, flags);
}

void jx_bit_copy_soft_32(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  if (both(d, s, 8)) return jx_bit_copy_soft_8(d, s, dr, sr, flags);
  to_depth(d, s, 32, false);
  if (both(d, s, 32)) jx_bit_blit_core<4>(d, s, dr, sr, flags, false, 0);
}
void jx_bit_copy_transp_soft_32(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  if (both(d, s, 8)) return jx_bit_copy_transp_soft_8(d, s, dr, sr, flags);
  // The keyed request affects only the conversion; the core below is called unkeyed.
  to_depth(d, s, 32, true);
  if (both(d, s, 32)) jx_bit_blit_core<4>(d, s, dr, sr, flags, false, 0);
}

// The outputs are written only on success, and either may be null when the caller wants just one
// member.
int jx_bit_copy_members_for_depth(int bits, JX_BIT_COPY_FN* opaque, JX_BIT_COPY_FN* transparent) {
  JX_BIT_COPY_FN o = nullptr, t = nullptr;
  switch (bits) {
    case 8: o = jx_bit_copy_soft_8; t = jx_bit_copy_transp_soft_8; break;
    case 15:
    case 16: o = jx_bit_copy_soft_16; t = jx_bit_copy_transp_soft_16; break;
    case 24: o = jx_bit_copy_soft_24; t = jx_bit_copy_transp_soft_24; break;
    case 32: o = jx_bit_copy_soft_32; t = jx_bit_copy_transp_soft_32; break;
    default: return 0;
  }
  if (opaque) *opaque = o;
  if (transparent) *transparent = t;
  return 1;
}

void jx_bit_copy_soft_bitmap(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  JX_BIT_COPY_FN o;
  // The null test must come first, since the lookup reads the source's depth. The target's depth
  // plays no part: an 8-bit source on a 32-bit target picks the 8-bit member, which draws nothing.
  if (!s || !jx_bit_copy_members_for_depth(s->bits_per_pixel, &o, nullptr)) {
    jx_dsp_message_box("Unknown bitmap type in jx_bit_copy_soft_bitmap ()", nullptr, 0);
    return;
  }
  o(d, s, dr, sr, flags);
}

void jx_bit_copy_transp_soft_bitmap(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr,
                                    uint8_t flags) {
  JX_BIT_COPY_FN t;
  if (!s || !jx_bit_copy_members_for_depth(s->bits_per_pixel, nullptr, &t)) {
    jx_dsp_message_box("Unknown bitmap type in jx_bit_copy_transp_soft_bitmap ()", nullptr, 0);
    return;
  }
  t(d, s, dr, sr, flags);
}

void jx_bit_copy(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  (g_display_up && !(flags & JX_COPY_SOFTWARE) ? g_screen[0] : g_soft[0])(d, s, dr, sr, flags);
}

void jx_bit_copy_transp(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  (g_display_up && !(flags & JX_COPY_SOFTWARE) ? g_screen[1] : g_soft[1])(d, s, dr, sr, flags);
}

// Each slot falls back on its own, so a slot is never null and the copies call it unchecked.
void jx_bit_copy_set_soft_pair(JX_BIT_COPY_FN opaque, JX_BIT_COPY_FN transparent) {
  g_soft[0] = opaque ? opaque : jx_bit_copy_soft_bitmap;
  g_soft[1] = transparent ? transparent : jx_bit_copy_transp_soft_bitmap;
}

void jx_bit_copy_set_screen_pair(JX_BIT_COPY_FN opaque, JX_BIT_COPY_FN transparent) {
  g_screen[0] = opaque ? opaque : jx_bit_copy_soft_bitmap;
  g_screen[1] = transparent ? transparent : jx_bit_copy_transp_soft_bitmap;
}

void jx_bit_copy_set_display_up(int up) { g_display_up = up; }

// Judged by the opaque slot alone; a single call with flag 0x80 still goes to the software pair.
int jx_bit_copy_through_gl() { return g_display_up && g_screen[0] == jx_bit_copy_gl ? 1 : 0; }
