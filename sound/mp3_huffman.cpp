// Huffman decoding of one granule and channel: the big-values regions in
// pairs, the count1 part in quadruples, then the position put back on the
// granule's end as the side information gives it.
#include <cstring>

#include "sound/mp3_local.h"

int mp3_huffman_pair(mp3_stream* s, int table, int32_t* x, int32_t* y) {
  const MP3_HUFFMAN& t = mp3_huffman[table];
  const uint32_t w = mp3_peek_bits(s, 19);
  const uint32_t prefix = w >> 15;
  uint32_t e = t.entries[t.cue[prefix]];
  int length = int(e >> 8) & 31;
  if ((e >> 13) >> (19 - length) != w >> (19 - length)) {
    // The code is longer than the prefix: the last entry not above the window.
    int lo = t.cue[prefix], hi = t.cue[prefix + 1];
    while (lo < hi) {
      const int mid = (lo + hi + 1) >> 1;
      if ((t.entries[mid] >> 13) <= w) lo = mid;
      else hi = mid - 1;
    }
    e = t.entries[lo];
    length = int(e >> 8) & 31;
  }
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

namespace {

inline int32_t big_value(mp3_stream* s, int32_t v, int linbits) {
  if (v == 15 && linbits) v += int32_t(mp3_main_bits(s, linbits));
  if (v && mp3_main_bits(s, 1)) v = -v;
  return v;
}

}  // namespace

void mp3_huffman_decode(mp3_stream* s, const MP3_SIDE_INFO* si, int gr, int ch, int32_t part2) {
  const MP3_GRANULE_INFO* gi = &si->gr[gr][ch];
  const int16_t* band = mp3_work.band_l;
  int32_t* q = mp3_work.q[ch];
  const int32_t start = s->main_bit;
  const int32_t budget = gi->part2_3_length - part2;

  // Region ends: never past the band table nor the granule.
  const int32_t big = gi->big_values * 2 < MP3_GRANULE ? gi->big_values * 2 : MP3_GRANULE;
  int32_t end[3];
  if (gi->window_switching) {
    end[0] = gi->block_type == 2 && !gi->mixed ? 3 * (mp3_work.band_s[3]) : band[8];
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
    if (table == 0) {
      for (; i < end[r]; i += 2) q[i] = q[i + 1] = 0;
      continue;
    }
    const int linbits = mp3_huffman[table].linbits;
    for (; i < end[r]; i += 2) {
      int32_t x, y;
      mp3_huffman_pair(s, table, &x, &y);
      q[i] = big_value(s, x, linbits);
      q[i + 1] = big_value(s, y, linbits);
    }
  }

  const int table = 32 + gi->count1_table;
  while (((s->main_bit - start) & (MP3_RING_BITS - 1)) < budget && i < MP3_GRANULE) {
    int32_t v, unused;
    mp3_huffman_pair(s, table, &v, &unused);
    mp3_count1_signs(s, v, q + i);
    i += 4;
  }
  if (((s->main_bit - start) & (MP3_RING_BITS - 1)) != budget) s->main_bit = (start + budget) & (MP3_RING_BITS - 1);

  const int32_t count = i < MP3_GRANULE ? i : MP3_GRANULE;
  mp3_work.count[ch] = count;
  memset(q + count, 0, sizeof(int32_t) * size_t(MP3_GRANULE + 2 - count));
}
