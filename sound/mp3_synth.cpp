// Alias reduction, IMDCT with windows and overlap, the polyphase synthesis
// filter bank with the channel gains, and the output stage (8 or 16 bits,
// nearest-lower resampling to the output rate).
//
// The hot loops run on four floats at a time (the compiler's vector type):
// the IMDCT on four outputs of one subband, the synthesis on four slots.
#include <cmath>
#include <cstring>
#include <numbers>

#include "sound/mp3_local.h"

namespace {

typedef float v4 __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

inline v4 load4(const float* p) {
  v4 v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, v4 v) { memcpy(p, &v, sizeof v); }

// IMDCT of long blocks: the 18-point DCT-IV y of a subband's values (as
// [k][n], padded to 20), from which the 36 samples follow by symmetry:
// y[9..17], -y[17..9] | -y[8..0], -y[0..8]. The windows carry those signs and
// are laid out as two halves of 18 + 2 padding.
alignas(16) float dct4_18[18][20];
alignas(16) float window_long[4][40];
// Short blocks: the three 12-point transforms of a subband with the short
// window, at offsets 6, 12 and 18 of the 36 samples, as one matrix [k][sample].
alignas(16) float imdct_short[18][40];

// Synthesis: the 32-point DCT-II by halving, and the window D[i] x 32768 with
// each coefficient in all four lanes, as [j][m] for D[32 m + j].
float dct_half[5][16];  // 1 / (2 cos(pi (2k + 1) / (2N))) for N = 32, 16, 8, 4, 2
v4 synth_window[32][16];

// X[m] = sum of x[k] cos(pi m (2k + 1) / (2N)) on four slots at once; x is
// used as scratch.
template <int N>
[[gnu::always_inline]] inline void dct2(v4* x, v4* out) {
  if constexpr (N == 1) {
    out[0] = x[0];
  } else {
    constexpr int level = N == 32 ? 0 : N == 16 ? 1 : N == 8 ? 2 : N == 4 ? 3 : 4;
    v4 a[N / 2], b[N / 2], ea[N / 2], eb[N / 2];
#pragma GCC unroll 16
    for (int k = 0; k < N / 2; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * dct_half[level][k];
    }
    dct2<N / 2>(a, ea);
    dct2<N / 2>(b, eb);
#pragma GCC unroll 16
    for (int m = 0; m < N / 2 - 1; ++m) {
      out[2 * m] = ea[m];
      out[2 * m + 1] = eb[m] + eb[m + 1];
    }
    out[N - 2] = ea[N / 2 - 1];
    out[N - 1] = eb[N / 2 - 1];
  }
}

// Clipped to 16 bits, then cut toward zero.
inline v4i to_samples(v4 f) {
  f = f < 32767.0f ? f : 32767.0f;
  f = f > -32768.0f ? f : -32768.0f;
  return __builtin_convertvector(f, v4i);
}

const v4 kOddNegated = {1.0f, -1.0f, 1.0f, -1.0f};

}  // namespace

void mp3_synth_init() {
  const double pi = std::numbers::pi;
  double window[4][36];
  for (int i = 0; i < 36; ++i) {
    const double normal = sin(pi / 36 * (i + 0.5));
    window[0][i] = normal;
    window[1][i] = i < 18 ? normal : i < 24 ? 1.0 : i < 30 ? sin(pi / 12 * (i - 18 + 0.5)) : 0.0;
    window[3][i] = i < 6 ? 0.0 : i < 12 ? sin(pi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : normal;
  }
  auto column = [](int i) { return i < 18 ? i : i + 2; };
  memset(dct4_18, 0, sizeof dct4_18);
  for (int k = 0; k < 18; ++k)
    for (int n = 0; n < 18; ++n) dct4_18[k][n] = float(cos(pi / 72 * (2 * n + 1) * (2 * k + 1)));
  memset(window_long, 0, sizeof window_long);
  for (int type = 0; type < 4; type += type == 1 ? 2 : 1)
    for (int i = 0; i < 36; ++i) window_long[type][column(i)] = float(i < 9 ? window[type][i] : -window[type][i]);
  memset(imdct_short, 0, sizeof imdct_short);
  for (int w = 0; w < 3; ++w)
    for (int k = 0; k < 6; ++k)
      for (int i = 0; i < 12; ++i)
        imdct_short[6 * w + k][column(6 + 6 * w + i)] =
            float(cos(pi / 24 * (2 * i + 1 + 6) * (2 * k + 1)) * sin(pi / 12 * (i + 0.5)));
  for (int level = 0, n = 32; n >= 2; ++level, n /= 2)
    for (int k = 0; k < n / 2; ++k) dct_half[level][k] = float(1.0 / (2.0 * cos(pi * (2 * k + 1) / (2.0 * n))));
  for (int j = 0; j < 32; ++j)
    for (int m = 0; m < 16; ++m) synth_window[j][m] = v4{} + mp3_synth_window[32 * m + j];
}

void mp3_antialias(int ch) {
  float* xr = mp3_work.xr[ch];
  for (int sb = 1; sb < 32; ++sb) {
    float* lo = xr + 18 * sb - 1;
    float* hi = xr + 18 * sb;
    for (int i = 0; i < 8; ++i) {
      const float below = lo[-i], above = hi[i];
      lo[-i] = below * mp3_alias_cs[i] - above * mp3_alias_ca[i];
      hi[i] = above * mp3_alias_cs[i] + below * mp3_alias_ca[i];
    }
  }
}

void mp3_imdct(mp3_stream* s, int block_type, int sb, int ch) {
  const float* x = mp3_work.xr[ch] + 18 * sb;
  v4 z[10];
  if (block_type != 2) {
    v4 y[5] = {};
    for (int k = 0; k < 18; ++k) {
      const v4 xk = v4{} + x[k];
#pragma GCC unroll 5
      for (int c = 0; c < 5; ++c) y[c] += xk * load4(dct4_18[k] + 4 * c);
    }
    // y[9..17], y[17..9] | y[8..0], y[0..8]; the window holds the signs.
    z[0] = __builtin_shufflevector(y[2], y[3], 1, 2, 3, 4);
    z[1] = __builtin_shufflevector(y[3], y[4], 1, 2, 3, 4);
    z[2] = __builtin_shufflevector(y[3], y[4], 5, 5, 4, 3);
    z[3] = __builtin_shufflevector(y[2], y[3], 6, 5, 4, 3);
    z[4] = __builtin_shufflevector(y[2], y[2], 2, 1, 0, 0);
    z[5] = __builtin_shufflevector(y[1], y[2], 4, 3, 2, 1);
    z[6] = __builtin_shufflevector(y[0], y[1], 4, 3, 2, 1);
    z[7] = __builtin_shufflevector(y[0], y[0], 0, 0, 1, 2);
    z[8] = __builtin_shufflevector(y[0], y[1], 3, 4, 5, 6);
    z[9] = __builtin_shufflevector(y[1], y[2], 3, 4, 4, 4);
    const float* win = window_long[block_type & 3];
#pragma GCC unroll 10
    for (int c = 0; c < 10; ++c) z[c] *= load4(win + 4 * c);
  } else {
    for (int c = 0; c < 10; ++c) z[c] = v4{};
    for (int k = 0; k < 18; ++k) {
      const v4 xk = v4{} + x[k];
#pragma GCC unroll 10
      for (int c = 0; c < 10; ++c) z[c] += xk * load4(imdct_short[k] + 4 * c);
    }
  }
  // First half plus the stored overlap; odd samples of odd subbands negated.
  float* overlap = s->overlap[ch][sb];
  float* time = mp3_work.time[ch][sb];
  const v4 sign = sb & 1 ? kOddNegated : v4{} + 1.0f;
#pragma GCC unroll 5
  for (int c = 0; c < 5; ++c) {
    store4(time + 4 * c, (z[c] + load4(overlap + 4 * c)) * sign);
    store4(overlap + 4 * c, z[5 + c]);
  }
}

void mp3_synthesis(mp3_stream* s, int ch) {
  MP3_WORK& w = mp3_work;
  const float(*time)[20] = w.time[ch];
  float(*history)[36] = s->synth[ch];
  for (int first = 0; first < 18; first += 4) {
    const int slots = 18 - first < 4 ? 18 - first : 4;
    v4 x[32], a[32];
#pragma GCC unroll 32
    for (int k = 0; k < 32; ++k) x[k] = load4(time[k] + first);
    dct2<32>(x, a);
    // The 64 matrixed values of each slot, V[i] = A[16 + i] folded onto A[0..31].
    const int e = 15 + first;
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) store4(history[i] + e, a[16 + i]);
    store4(history[16] + e, v4{});
#pragma GCC unroll 16
    for (int i = 17; i < 32; ++i) store4(history[i] + e, -a[48 - i]);
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) store4(history[32 + i] + e, -a[16 - i]);
#pragma GCC unroll 16
    for (int i = 16; i < 32; ++i) store4(history[32 + i] + e, -a[i - 16]);

    // Window: the entry m slots back gives its first half (m even) or its
    // second (m odd); four outputs at a time, each summed over m in order.
    for (int j0 = 0; j0 < 32; j0 += 4) {
      v4 acc[4] = {};
#pragma GCC unroll 16
      for (int m = 0; m < 16; m += 2) {
#pragma GCC unroll 4
        for (int jj = 0; jj < 4; ++jj) {
          acc[jj] += load4(history[j0 + jj] + e - m) * synth_window[j0 + jj][m];
          acc[jj] += load4(history[32 + j0 + jj] + e - m - 1) * synth_window[j0 + jj][m + 1];
        }
      }
      // acc[jj] holds output j0 + jj of four slots: turn to four outputs of each slot.
      const v4 t0 = __builtin_shufflevector(acc[0], acc[1], 0, 4, 1, 5);
      const v4 t1 = __builtin_shufflevector(acc[2], acc[3], 0, 4, 1, 5);
      const v4 t2 = __builtin_shufflevector(acc[0], acc[1], 2, 6, 3, 7);
      const v4 t3 = __builtin_shufflevector(acc[2], acc[3], 2, 6, 3, 7);
      const v4 slot_out[4] = {__builtin_shufflevector(t0, t1, 0, 1, 4, 5), __builtin_shufflevector(t0, t1, 2, 3, 6, 7),
                              __builtin_shufflevector(t2, t3, 0, 1, 4, 5), __builtin_shufflevector(t2, t3, 2, 3, 6, 7)};
      for (int l = 0; l < slots; ++l) {
        float* out = w.out[0] + 32 * (first + l) + j0;
        if (s->output_channels == 1) {
          store4(out, slot_out[l] * s->volume);
        } else if (s->source_channels == 1) {
          store4(out, slot_out[l] * s->gain_left);
          store4(out + MP3_GRANULE, slot_out[l] * s->gain_right);
        } else {
          store4(out + ch * MP3_GRANULE, slot_out[l] * (ch ? s->gain_right : s->gain_left));
        }
      }
    }
  }
  // The last 15 slots become the history of the next granule.
  for (int i = 0; i < 64; ++i) memcpy(history[i], history[i] + 18, 15 * sizeof(float));
}

void mp3_channel_to_pcm(mp3_stream* s, const MP3_GRANULE_INFO* gi, int ch) {
  const int block_type = gi->window_switching ? gi->block_type : 0;
  if (block_type != 2) mp3_antialias(ch);
  const float* xr = mp3_work.xr[ch];
  for (int sb = 0; sb < 32; ++sb) {
    // Every subband goes through the IMDCT, including what alias reduction
    // spread above the coded values; an all-zero one transforms to zeros, so
    // its output is the overlap alone.
    v4i bits[4];
    memcpy(bits, xr + 18 * sb, sizeof bits);
    uint32_t tail[2];
    memcpy(tail, xr + 18 * sb + 16, sizeof tail);
    const v4i any = (bits[0] | bits[1] | bits[2] | bits[3]) & 0x7FFFFFFF;
    const bool silent = ((any[0] | any[1] | any[2] | any[3]) | ((tail[0] | tail[1]) & 0x7FFFFFFFu)) == 0;
    if (!silent) {
      mp3_imdct(s, gi->window_switching && gi->mixed && sb < 2 ? 0 : block_type, sb, ch);
      continue;
    }
    float* overlap = s->overlap[ch][sb];
    float* time = mp3_work.time[ch][sb];
    const v4 sign = sb & 1 ? kOddNegated : v4{} + 1.0f;
    for (int c = 0; c < 5; ++c) {
      store4(time + 4 * c, load4(overlap + 4 * c) * sign);
      store4(overlap + 4 * c, v4{});
    }
  }
  mp3_synthesis(s, ch);
}

// The granule's samples as 16 bits, interleaved for two output channels.
void mp3_to_pcm(const mp3_stream* s) {
  typedef int16_t v4s __attribute__((vector_size(8)));
  MP3_WORK& w = mp3_work;
  if (s->output_channels == 1) {
    for (int i = 0; i < MP3_GRANULE; i += 4) {
      const v4s v = __builtin_convertvector(to_samples(load4(w.out[0] + i)), v4s);
      memcpy(w.pcm + i, &v, sizeof v);
    }
    return;
  }
  typedef int16_t v8s __attribute__((vector_size(16)));
  for (int i = 0; i < MP3_GRANULE; i += 4) {
    const v4s left = __builtin_convertvector(to_samples(load4(w.out[0] + i)), v4s);
    const v4s right = __builtin_convertvector(to_samples(load4(w.out[1] + i)), v4s);
    const v8s both = __builtin_shufflevector(left, right, 0, 4, 1, 5, 2, 6, 3, 7);
    memcpy(w.pcm + 2 * i, &both, sizeof both);
  }
}

// The granule at the output rate (the nearest earlier sample, a 16.16 step
// carried from granule to granule) in the output format; samples that would
// not fit the buffer are dropped.
void mp3_output(mp3_stream* s) {
  mp3_to_pcm(s);
  const int channels = s->output_channels;
  const int bytes = s->output_bits / 8;
  const int32_t frame = channels * bytes;
  const int32_t room = s->out_capacity - s->out_avail;
  const uint64_t fit = room > 0 ? uint64_t(room / frame) : 0;
  uint8_t* out = s->out + s->out_avail;
  const int16_t* pcm = mp3_work.pcm;
  const bool same_rate = s->source_rate == s->output_rate;
  uint64_t step = 65536, p = 0;
  if (!same_rate) {
    step = uint64_t(s->source_rate) * 65536 / uint64_t(s->output_rate);
    if (step == 0) step = 1;
    p = s->resample_pos;
  }
  const uint64_t end = uint64_t(MP3_GRANULE) << 16;
  const uint64_t count = p < end ? (end - p + step - 1) / step : 0;
  const int32_t n = int32_t(count < fit ? count : fit);
  if (same_rate && bytes == 2) {
    memcpy(out, pcm, size_t(n) * size_t(frame));
  } else if (bytes == 2) {
    uint64_t q = p;
    for (int32_t k = 0; k < n; ++k, q += step) memcpy(out + k * frame, pcm + (q >> 16) * uint64_t(channels), size_t(frame));
  } else {
    uint64_t q = p;
    for (int32_t k = 0; k < n; ++k, q += step) {
      const int16_t* v = pcm + (q >> 16) * uint64_t(channels);
      for (int c = 0; c < channels; ++c) out[k * channels + c] = uint8_t((int32_t(v[c]) + 32768) >> 8);
    }
  }
  s->resample_pos = same_rate ? 0 : uint32_t(p + count * step - end);
  const int32_t written = n * frame;
  s->out_avail += written;
  s->pass_bytes += written;
}
