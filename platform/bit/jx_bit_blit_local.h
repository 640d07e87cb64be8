// Private to the software blitters: the one core every member draws through.
#pragma once
#include <cstdint>

#include "platform/types/jx_types.h"

// Clips, centres, scales or doubles `source` onto `destination`, both holding
// N-byte pixels; keyed leaves out source pixels equal to `key`.
template <int N>
void jx_bit_blit_core(PCX_BITMAP* destination, PCX_BITMAP* source, const JX_RECT* destination_rect,
                      const JX_RECT* source_rect, uint8_t flags, bool keyed, uint32_t key);
