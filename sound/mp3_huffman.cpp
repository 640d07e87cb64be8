// Huffman decoding of one granule and channel: the big-values regions in
// pairs, the count1 part in quadruples, then the position put back on the
// granule's end as the side information gives it. Each pair with its linbits
// and sign bits (at most 47 bits) comes out of one 64-bit load of the ring.
#include <cstring>

#include "sound/mp3_local.h"

namespace {

// Length, x and y (an entry's low 13 bits) of the code that begins the
// left-aligned window w.
inline uint32_t find_code(const MP3_HUFFMAN& t, uint64_t w) {
  const uint32_t top = uint32_t(w >> (64 - MP3_CODE_BITS));
  const uint32_t prefix = top >> (MP3_CODE_BITS - MP3_CUE_BITS);
  const uint32_t cue = t.cue[prefix];
  const int length = int(cue >> 8) & 31;
  if (length <= MP3_CUE_BITS) return cue & 0x1FFF;
  // A longer code: the last entry not above the window.
  int lo = int(cue >> 16), hi = int(t.cue[prefix + 1] >> 16);
  while (lo < hi) {
    const int mid = (lo + hi + 1) >> 1;
    if ((t.entries[mid] >> 13) <= top) lo = mid;
    else hi = mid - 1;
  }
  return t.entries[lo] & 0x1FFF;
}

// A value with its linbits and sign from the window; advances w and used.
// Without branches on the data: signs and large values are unpredictable.
inline int32_t big_value(int32_t v, int linbits, uint64_t* w, int* used) {
  const int extra = v == 15 ? linbits : 0;
  v += int32_t(extra ? *w >> (64 - extra) : 0);
  *w <<= extra;
  *used += extra;
  const int nonzero = v != 0;
  const int32_t negative = -int32_t((*w >> 63) & uint64_t(nonzero));
  *w <<= nonzero;
  *used += nonzero;
  return (v ^ negative) - negative;
}

}  // namespace

int mp3_huffman_pair(mp3_stream* s, int table, int32_t* x, int32_t* y) {
  const uint32_t e = find_code(mp3_huffman[table], mp3_bits64(s->reservoir, uint32_t(s->main_bit)));
  const int length = int(e >> 8) & 31;
  mp3_skip_bits(s, length);
  *x = int32_t(e >> 4) & 15;
  *y = int32_t(e) & 15;
  return length;
}

int mp3_count1_signs(mp3_stream* s, int value, int32_t* out) {
  int signs = 0;
  for (int i = 0; i < 4; ++i) {
    const int32_t v = (value >> (3 - i)) & 1;
    if (v) ++signs;
    out[i] = v && mp3_main_bits(s, 1) ? -v : v;
  }
  return signs;
}

void mp3_huffman_decode(mp3_stream* s, const MP3_SIDE_INFO* si, int gr, int ch, int32_t part2) {
  const MP3_GRANULE_INFO* gi = &si->gr[gr][ch];
  const int16_t* band = mp3_work.band_l;
  const uint8_t* ring = s->reservoir;
  int32_t* q = mp3_work.q[ch];
  const uint32_t start = uint32_t(s->main_bit);
  const int32_t budget = gi->part2_3_length - part2;
  uint32_t pos = start;

  // Region ends: never past the band table nor the granule.
  const int32_t big = gi->big_values * 2 < MP3_GRANULE ? gi->big_values * 2 : MP3_GRANULE;
  int32_t end[3];
  if (gi->window_switching) {
    end[0] = gi->block_type == 2 && !gi->mixed ? 3 * mp3_work.band_s[3] : band[8];
    end[1] = big;
  } else {
    const int r0 = gi->region0_count + 1, r1 = gi->region0_count + gi->region1_count + 2;
    end[0] = band[r0 < 22 ? r0 : 22];
    end[1] = band[r1 < 22 ? r1 : 22];
  }
  end[2] = big;
  for (int r = 0; r < 2; ++r)
    if (end[r] > big) end[r] = big;

  int32_t i = 0;
  for (int r = 0; r < 3; ++r) {
    const int table = gi->table_select[r];
    if (table == 0) {  // no bits: zeros
      for (; i < end[r]; i += 2) q[i] = q[i + 1] = 0;
      continue;
    }
    const MP3_HUFFMAN& t = mp3_huffman[table];
    const int linbits = t.linbits;
    for (; i < end[r]; i += 2) {
      uint64_t w = mp3_bits64(ring, pos);
      const uint32_t e = find_code(t, w);
      int used = int(e >> 8) & 31;
      w <<= used;
      q[i] = big_value(int32_t(e >> 4) & 15, linbits, &w, &used);
      q[i + 1] = big_value(int32_t(e) & 15, linbits, &w, &used);
      pos += uint32_t(used);
    }
  }

  const MP3_HUFFMAN& quads = mp3_huffman[32 + gi->count1_table];
  while (int32_t(pos - start) < budget && i < MP3_GRANULE) {
    uint64_t w = mp3_bits64(ring, pos);
    const uint32_t e = find_code(quads, w);
    int used = int(e >> 8) & 31;
    w <<= used;
    for (int k = 0; k < 4; ++k) q[i + k] = big_value((int32_t(e) >> (7 - k)) & 1, 0, &w, &used);
    pos += uint32_t(used);
    i += 4;
  }
  // Put the position on the granule's end; a quadruple that overran stays decoded.
  s->main_bit = int32_t((start + uint32_t(budget)) & (MP3_RING_BITS - 1));

  const int32_t count = i < MP3_GRANULE ? i : MP3_GRANULE;
  mp3_work.count[ch] = count;
  memset(q + count, 0, sizeof(int32_t) * size_t(MP3_GRANULE + 2 - count));
}
