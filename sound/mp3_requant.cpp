// Requantisation (|q|^(4/3) x 2^(e/4)), the reordering of short blocks into
// subband order, joint stereo (mid/side, intensity) and the mono downmix.
// Values are requantised in the order they were coded; the stereo stage
// works band by band in that order, then the values are put in subband order.
#include <cmath>
#include <cstring>
#include <numbers>

#include "sound/mp3_local.h"

namespace {

float pow43[8207];   // n^(4/3) for every magnitude a table can give (15 + 2^13 - 1)
float quarter[4];    // 2^(i/4)
float is_ratio[7];   // MPEG-1 intensity: kr = 1 / (1 + tan(is_pos x pi / 12)); 0 at 6
float lsf_k[2][16];  // MPEG-2 intensity: k^n, k = 2^(-1/4) or 2^(-1/2)
float lsf_mix[2][16];  // (1 + k^n) / 2 for the downmix
const float kSqrtHalf = 0.707106781f;

inline float gain_of(int32_t e) {  // 2^(e/4) as 2^(e div 4) x 2^((e mod 4)/4); 0 below 2^(-127/4)
  if (e < -127) return 0.0f;
  const uint32_t power = uint32_t((e >> 2) + 127) << 23;  // e div 4 >= -32: a normal float
  float p;
  memcpy(&p, &power, sizeof p);
  return p * quarter[e & 3];
}

bool short_block(const MP3_GRANULE_INFO* gi) { return gi->window_switching && gi->block_type == 2; }

// The gain of each value of the long bands from line 0 to `end`.
void long_gains(const MP3_GRANULE_INFO* gi, const uint8_t* sf, int32_t end, bool pretab, float* gains) {
  const int16_t* band = mp3_work.band_l;
  const int m = gi->scalefac_scale ? 4 : 2;
  const int32_t base = gi->global_gain - 210;
  for (int b = 0; b < 22 && band[b] < end; ++b) {
    const float g = gain_of(base - m * (sf[b] + (pretab ? mp3_pretab[b] : 0)));
    const int32_t stop = band[b + 1] < end ? band[b + 1] : end;
    for (int32_t i = band[b]; i < stop; ++i) gains[i] = g;
  }
}

// The gain of each value of the short bands from first_band, window by window
// within each band, to line `end`.
void short_gains(const MP3_GRANULE_INFO* gi, const uint8_t (*sf)[3], int first_band, int32_t end, float* gains) {
  const int16_t* band = mp3_work.band_s;
  const int m = gi->scalefac_scale ? 4 : 2;
  const int32_t base = gi->global_gain - 210;
  int32_t i = 3 * band[first_band];
  for (int b = first_band; b < 13 && i < end; ++b) {
    const int32_t width = band[b + 1] - band[b];
    for (int w = 0; w < 3 && i < end; ++w) {
      const float g = gain_of(base - 8 * gi->subblock_gain[w] - m * sf[b][w]);
      const int32_t stop = i + width < end ? i + width : end;
      for (; i < stop; ++i) gains[i] = g;
    }
  }
}

// sign(q) x |q|^(4/3) x gain, four values at a time up to `end` (a multiple of 4).
void scale_values(const int32_t* q, const float* gains, int32_t end, float* out) {
  typedef float v4 __attribute__((vector_size(16)));
  typedef int32_t v4i __attribute__((vector_size(16)));
  for (int32_t i = 0; i < end; i += 4) {
    v4i qv;
    memcpy(&qv, q + i, sizeof qv);
    const v4i sign = qv >> 31, magnitude = (qv ^ sign) - sign;
    const v4 p = {pow43[magnitude[0]], pow43[magnitude[1]], pow43[magnitude[2]], pow43[magnitude[3]]};
    v4 g;
    memcpy(&g, gains + i, sizeof g);
    const v4 r = p * g;
    v4i bits;
    memcpy(&bits, &r, sizeof bits);
    bits ^= qv & int32_t(0x80000000u);
    memcpy(out + i, &bits, sizeof bits);
  }
}

// One channel's values in coded order; zeros from its count on.
void requant_coded(int gr, int ch, const MP3_SIDE_INFO* si, float* out) {
  MP3_WORK& w = mp3_work;
  const MP3_GRANULE_INFO* gi = &si->gr[gr][ch];
  const int32_t end = (w.count[ch] + 3) & ~3;  // past the count the values are 0
  const uint8_t* sf = w.scalefac_l[gr][ch];
  float* gains = w.gains;
  if (!short_block(gi)) {
    long_gains(gi, sf, end, gi->preflag != 0, gains);
  } else if (!gi->mixed) {
    short_gains(gi, w.scalefac_s[ch], 0, end, gains);
  } else {
    long_gains(gi, sf, end < 36 ? end : 36, false, gains);
    if (end > 36) short_gains(gi, w.scalefac_s[ch], 3, end, gains);
  }
  scale_values(w.q[ch], gains, end, out);
  memset(out + end, 0, sizeof(float) * size_t(MP3_GRANULE - end));
}

// Coded order to subband order: line f of window w goes to 18 (f / 6) + 6 w + f % 6.
void reorder(const MP3_GRANULE_INFO* gi, const float* in, float* out) {
  if (!short_block(gi)) {
    if (in != out) memcpy(out, in, sizeof(float) * MP3_GRANULE);
    return;
  }
  const int16_t* band = mp3_work.band_s;
  const int first = gi->mixed ? 3 : 0;
  if (gi->mixed) memcpy(out, in, sizeof(float) * 36);
  int32_t i = 3 * band[first];
  for (int b = first; b < 13; ++b) {
    const int32_t width = band[b + 1] - band[b];
    for (int w = 0; w < 3; ++w) {
      int32_t sb = band[b] / 6, line = band[b] % 6;
      for (int32_t k = 0; k < width; ++k, ++i) {
        out[18 * sb + 6 * w + line] = in[i];
        if (++line == 6) line = 0, ++sb;
      }
    }
  }
}

// One stretch of coded values that shares a scale factor.
struct Segment {
  int band, window;  // window -1 for a long band
  int32_t start, end;
};

// The granule's segments in coded order, up to line `end`.
template <typename F>
void for_segments(const MP3_GRANULE_INFO* gi, int32_t end, F f) {
  const int16_t* bl = mp3_work.band_l;
  const int16_t* bs = mp3_work.band_s;
  if (!short_block(gi)) {
    for (int b = 0; b < 22 && bl[b] < end; ++b) f(Segment{b, -1, bl[b], bl[b + 1] < end ? bl[b + 1] : end});
    return;
  }
  int first = 0;
  if (gi->mixed) {
    for (int b = 0; bl[b] < 36 && bl[b] < end; ++b) f(Segment{b, -1, bl[b], bl[b + 1] < end ? bl[b + 1] : end});
    first = 3;
  }
  int32_t i = 3 * bs[first];
  for (int b = first; b < 13 && i < end; ++b) {
    const int32_t width = bs[b + 1] - bs[b];
    for (int w = 0; w < 3 && i < end; ++w, i += width) f(Segment{b, w, i, i + width < end ? i + width : end});
  }
}

// Intensity: the first band above the right channel's last non-zero value
// (per window for short blocks; MPEG-1 windows share the highest).
struct Bound {
  int band_l;
  int band_s[3];
};

Bound intensity_bound(const MP3_GRANULE_INFO* gi, bool mpeg1) {
  const int32_t* q = mp3_work.q[1];
  Bound bound{0, {0, 0, 0}};
  if (!short_block(gi)) {
    int32_t last = mp3_work.count[1] - 1;
    while (last >= 0 && q[last] == 0) --last;
    if (last >= 0) {
      const int16_t* bl = mp3_work.band_l;
      int b = 0;
      while (b < 21 && bl[b + 1] <= last) ++b;
      bound.band_l = b + 1;
    }
    return bound;
  }
  const int first = gi->mixed ? 3 : 0;
  const int16_t* bs = mp3_work.band_s;
  for (int w = 0; w < 3; ++w) bound.band_s[w] = first;
  for (int b = first; b < 13; ++b) {
    const int32_t width = bs[b + 1] - bs[b];
    for (int w = 0; w < 3; ++w) {
      const int32_t at = 3 * bs[b] + w * width;
      for (int32_t k = 0; k < width; ++k)
        if (q[at + k]) {
          bound.band_s[w] = b + 1;
          break;
        }
    }
  }
  if (mpeg1) {
    const int top = bound.band_s[0] > bound.band_s[1] ? bound.band_s[0] : bound.band_s[1];
    for (int w = 0; w < 3; ++w) bound.band_s[w] = top > bound.band_s[2] ? top : bound.band_s[2];
  }
  return bound;
}

// The intensity position of a segment, or -1 where it is not intensity-coded.
int intensity_position(const Segment& seg, const Bound& bound, int gr, bool mpeg1) {
  const MP3_WORK& w = mp3_work;
  const bool short_seg = seg.window >= 0;
  if (short_seg ? seg.band < bound.band_s[seg.window] : seg.band < bound.band_l) return -1;
  const int pos = short_seg ? w.scalefac_s[1][seg.band][seg.window] : w.scalefac_l[gr][1][seg.band];
  if (mpeg1) return pos < 7 ? pos : -1;  // the ratio table has 7 entries
  const int slen = short_seg ? w.right_slen_s[seg.band] : w.right_slen_l[seg.band];
  return pos == (1 << slen) - 1 ? -1 : pos;
}

}  // namespace

void mp3_requant_init() {
  for (int n = 0; n < 8207; ++n) pow43[n] = float(pow(double(n), 4.0 / 3.0));
  for (int i = 0; i < 4; ++i) quarter[i] = float(pow(2.0, i / 4.0));
  for (int i = 0; i < 6; ++i) is_ratio[i] = float(1.0 / (1.0 + tan(i * std::numbers::pi / 12.0)));
  is_ratio[6] = 0.0f;
  for (int scale = 0; scale < 2; ++scale)
    for (int n = 0; n < 16; ++n) {
      const double k = pow(2.0, -(scale ? 0.5 : 0.25) * n);
      lsf_k[scale][n] = float(k);
      lsf_mix[scale][n] = float((1.0 + k) / 2.0);
    }
}

void mp3_requantize(int gr, int ch, const MP3_SIDE_INFO* si, const mp3_stream*) {
  MP3_WORK& w = mp3_work;
  const MP3_GRANULE_INFO* gi = &si->gr[gr][ch];
  if (short_block(gi)) {
    requant_coded(gr, ch, si, w.hx[ch]);
    reorder(gi, w.hx[ch], w.xr[ch]);
  } else {
    requant_coded(gr, ch, si, w.xr[ch]);
  }
}

void mp3_stereo(int gr, const MP3_SIDE_INFO* si, const mp3_stream* s) {
  MP3_WORK& w = mp3_work;
  const MP3_GRANULE_INFO* gi = &si->gr[gr][0];
  const bool mpeg1 = s->header.version == 1, ms = s->header.mode_ext & 2, intensity = s->header.mode_ext & 1;
  requant_coded(gr, 0, si, w.hx[0]);
  requant_coded(gr, 1, si, w.hx[1]);
  float* l = w.hx[0];
  float* r = w.hx[1];
  const Bound bound = intensity ? intensity_bound(gi, mpeg1) : Bound{};
  const int scale = w.intensity_scale & 1;
  const int32_t end = w.count[0] > w.count[1] ? w.count[0] : w.count[1];
  for_segments(gi, intensity ? MP3_GRANULE : end, [&](const Segment& seg) {
    const int pos = intensity ? intensity_position(seg, bound, gr, mpeg1) : -1;
    if (pos >= 0) {
      float gl, gr_;
      if (mpeg1) gl = 1.0f - is_ratio[pos], gr_ = is_ratio[pos];
      else if (pos & 1) gl = lsf_k[scale][(pos + 1) >> 1], gr_ = 1.0f;
      else gl = 1.0f, gr_ = lsf_k[scale][pos >> 1];
      for (int32_t i = seg.start; i < seg.end; ++i) {
        const float v = l[i];
        l[i] = v * gl;
        r[i] = v * gr_;
      }
    } else if (ms) {
      for (int32_t i = seg.start; i < seg.end; ++i) {
        const float m = l[i], d = r[i];
        l[i] = (m + d) * kSqrtHalf;
        r[i] = (m - d) * kSqrtHalf;
      }
    }
  });
  reorder(gi, l, w.xr[0]);
  reorder(&si->gr[gr][1], r, w.xr[1]);
}

void mp3_downmix(int gr, const MP3_SIDE_INFO* si, const mp3_stream* s) {
  MP3_WORK& w = mp3_work;
  const MP3_GRANULE_INFO* gi = &si->gr[gr][0];
  if (s->header.mode != 1 || s->header.mode_ext == 0) {
    mp3_requantize(gr, 0, si, s);
    mp3_requantize(gr, 1, si, s);
    for (int i = 0; i < MP3_GRANULE; ++i) w.xr[0][i] = (w.xr[0][i] + w.xr[1][i]) * 0.5f;
    return;
  }
  const bool mpeg1 = s->header.version == 1, ms = s->header.mode_ext & 2, intensity = s->header.mode_ext & 1;
  requant_coded(gr, 0, si, w.hx[0]);
  requant_coded(gr, 1, si, w.hx[1]);
  float* l = w.hx[0];
  const float* r = w.hx[1];
  const Bound bound = intensity ? intensity_bound(gi, mpeg1) : Bound{};
  const int scale = w.intensity_scale & 1;
  for_segments(gi, MP3_GRANULE, [&](const Segment& seg) {
    const int pos = intensity ? intensity_position(seg, bound, gr, mpeg1) : -1;
    // The mean of the two channels as the stereo stage would leave them.
    if (pos >= 0) {
      const float g = mpeg1 ? 0.5f : lsf_mix[scale][(pos + 1) >> 1];
      for (int32_t i = seg.start; i < seg.end; ++i) l[i] *= g;
    } else if (ms) {
      for (int32_t i = seg.start; i < seg.end; ++i) l[i] *= kSqrtHalf;
    } else {
      for (int32_t i = seg.start; i < seg.end; ++i) l[i] = (l[i] + r[i]) * 0.5f;
    }
  });
  reorder(gi, l, w.xr[0]);
}
