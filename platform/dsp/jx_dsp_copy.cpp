/*
 * Installs one depth's opaque and transparent copies as both pairs, or leaves everything as it was
 * when the depth has none.
 */
#include "platform/dsp/jx_dsp_copy.h"

#include "platform/bit/jx_bit_blit.h"

void jx_dsp_copy_select(int32_t virtual_depth) {
  JX_BIT_COPY_FN opaque, transparent;
  if (!jx_bit_copy_members_for_depth(virtual_depth, &opaque, &transparent)) return;
  jx_bit_copy_set_soft_pair(opaque, transparent);
  jx_bit_copy_set_screen_pair(opaque, transparent);
  jx_bit_copy_set_display_up(1);
}
