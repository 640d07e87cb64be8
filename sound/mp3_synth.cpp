// Alias reduction, IMDCT with windows and overlap, the polyphase synthesis
// filter bank with the channel gains, and the output stage (8 or 16 bits,
// nearest-lower resampling to the output rate).
//
// The hot loops run on four floats at a time (the compiler's vector type);
// sums keep the order of the plain arithmetic within each lane.
#include <cmath>
#include <cstring>
#include <numbers>

#include "sound/mp3_local.h"

namespace {

typedef float v4 __attribute__((vector_size(16)));

inline v4 load4(const float* p) {
  v4 v;
  memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, v4 v) { memcpy(p, &v, sizeof v); }

// IMDCT tables.
alignas(16) float dct4_18[18][20];  // cos(pi / 72 (2n + 1)(2k + 1)), [k][n], padded to 20
float imdct12[6][12];               // cos(pi / 24 (2i + 1 + 6)(2k + 1)), [k][i]
float window_long[4][36];           // normal, start, (unused), stop
float window_short[12];

// Synthesis: the 32-point DCT-II by halving, and the window D[i] x 32768.
float dct_half[5][16];  // 1 / (2 cos(pi (2k + 1) / (2N))) for N = 32, 16, 8, 4, 2
alignas(16) float synth_window[512];

// X[m] = sum of x[k] cos(pi m (2k + 1) / (2N)), on floats or on four slots at
// once; x is used as scratch.
template <int N, typename T>
[[gnu::always_inline]] inline void dct2(T* x, T* out) {
  if constexpr (N == 1) {
    out[0] = x[0];
  } else {
    constexpr int level = N == 32 ? 0 : N == 16 ? 1 : N == 8 ? 2 : N == 4 ? 3 : 4;
    T a[N / 2], b[N / 2], ea[N / 2], eb[N / 2];
    for (int k = 0; k < N / 2; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * dct_half[level][k];
    }
    dct2<N / 2>(a, ea);
    dct2<N / 2>(b, eb);
    for (int m = 0; m < N / 2 - 1; ++m) {
      out[2 * m] = ea[m];
      out[2 * m + 1] = eb[m] + eb[m + 1];
    }
    out[N - 2] = ea[N / 2 - 1];
    out[N - 1] = eb[N / 2 - 1];
  }
}

inline int16_t to_sample(float f) {  // clipped, then cut toward zero
  return int16_t(f > 32767.0f ? 32767.0f : f < -32768.0f ? -32768.0f : f);
}

}  // namespace

void mp3_synth_init() {
  const double pi = std::numbers::pi;
  for (int k = 0; k < 18; ++k)
    for (int n = 0; n < 20; ++n) dct4_18[k][n] = n < 18 ? float(cos(pi / 72 * (2 * n + 1) * (2 * k + 1))) : 0.0f;
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 12; ++i) imdct12[k][i] = float(cos(pi / 24 * (2 * i + 1 + 6) * (2 * k + 1)));
  for (int i = 0; i < 36; ++i) {
    const double normal = sin(pi / 36 * (i + 0.5));
    window_long[0][i] = float(normal);
    window_long[1][i] = float(i < 18 ? normal : i < 24 ? 1.0 : i < 30 ? sin(pi / 12 * (i - 18 + 0.5)) : 0.0);
    window_long[2][i] = 0.0f;
    window_long[3][i] = float(i < 6 ? 0.0 : i < 12 ? sin(pi / 12 * (i - 6 + 0.5)) : i < 18 ? 1.0 : normal);
  }
  for (int i = 0; i < 12; ++i) window_short[i] = float(sin(pi / 12 * (i + 0.5)));
  for (int level = 0, n = 32; n >= 2; ++level, n /= 2)
    for (int k = 0; k < n / 2; ++k) dct_half[level][k] = float(1.0 / (2.0 * cos(pi * (2 * k + 1) / (2.0 * n))));
  memcpy(synth_window, mp3_synth_window, sizeof synth_window);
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
  float* overlap = s->overlap[ch] + 18 * sb;
  float z[36];
  if (block_type != 2) {
    // The 36-point IMDCT from an 18-point DCT-IV and its symmetries.
    v4 acc[5] = {};
    for (int k = 0; k < 18; ++k) {
      const v4 xk = {x[k], x[k], x[k], x[k]};
      for (int j = 0; j < 5; ++j) acc[j] += xk * load4(dct4_18[k] + 4 * j);
    }
    float y[20];
    for (int j = 0; j < 5; ++j) store4(y + 4 * j, acc[j]);
    const float* win = window_long[block_type & 3];
    for (int i = 0; i < 9; ++i) z[i] = y[i + 9] * win[i];
    for (int i = 9; i < 27; ++i) z[i] = -y[26 - i] * win[i];
    for (int i = 27; i < 36; ++i) z[i] = -y[i - 27] * win[i];
  } else {
    memset(z, 0, sizeof z);
    for (int w = 0; w < 3; ++w) {
      const float* xw = x + 6 * w;
      for (int i = 0; i < 12; ++i) {
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k) sum += xw[k] * imdct12[k][i];
        z[6 + 6 * w + i] += sum * window_short[i];
      }
    }
  }
  float(*time)[32] = mp3_work.time[ch];
  const bool odd = sb & 1;
  for (int i = 0; i < 18; ++i) {
    const float t = z[i] + overlap[i];
    overlap[i] = z[18 + i];
    time[i][sb] = odd && (i & 1) ? -t : t;
  }
}

void mp3_synthesis(mp3_stream* s, int ch) {
  MP3_WORK& w = mp3_work;
  const float(*time)[32] = w.time[ch];
  for (int first = 0; first < 18; first += 4) {
    const int slots = 18 - first < 4 ? 18 - first : 4;
    // Four slots matrixed at once, one per lane.
    v4 x[32], a[32];
    for (int k = 0; k < 32; ++k)
      for (int j = 0; j < 4; ++j) x[k][j] = j < slots ? time[first + j][k] : 0.0f;
    dct2<32>(x, a);
    for (int j = 0; j < slots; ++j) {
      const int slot = first + j;
      // The 64 matrixed values: V[i] = A[16 + i], folded onto A[0..31].
      const int pos = (s->synth_pos[ch] - 1) & 31;
      s->synth_pos[ch] = pos;
      float* v = s->synth[ch][pos];
      for (int i = 0; i < 16; ++i) v[i] = a[16 + i][j];
      v[16] = 0.0f;
      for (int i = 17; i < 32; ++i) v[i] = -a[48 - i][j];
      for (int i = 0; i < 16; ++i) v[32 + i] = -a[16 - i][j];
      for (int i = 16; i < 32; ++i) v[32 + i] = -a[i - 16][j];

      // Window: the entry m slots back gives its first half (m even) or its second (m odd).
      v4 acc[8] = {};
      for (int m = 0; m < 16; ++m) {
        const float* e = s->synth[ch][(pos + m) & 31] + (m & 1) * 32;
        const float* d = synth_window + 32 * m;
        for (int k = 0; k < 8; ++k) acc[k] += load4(e + 4 * k) * load4(d + 4 * k);
      }
      float out[32];
      for (int k = 0; k < 8; ++k) store4(out + 4 * k, acc[k]);

      if (s->output_channels == 1) {
        int16_t* pcm = w.pcm + 32 * slot;
        for (int i = 0; i < 32; ++i) pcm[i] = to_sample(out[i] * s->volume);
      } else if (s->source_channels == 1) {
        int16_t* pcm = w.pcm + 64 * slot;
        for (int i = 0; i < 32; ++i) {
          pcm[2 * i] = to_sample(out[i] * s->gain_left);
          pcm[2 * i + 1] = to_sample(out[i] * s->gain_right);
        }
      } else {
        int16_t* pcm = w.pcm + 64 * slot + ch;
        const float gain = ch ? s->gain_right : s->gain_left;
        for (int i = 0; i < 32; ++i) pcm[2 * i] = to_sample(out[i] * gain);
      }
    }
  }
}

void mp3_channel_to_pcm(mp3_stream* s, const MP3_GRANULE_INFO* gi, int ch) {
  const int block_type = gi->window_switching ? gi->block_type : 0;
  if (block_type != 2) mp3_antialias(ch);
  const int limit = mp3_work.limit[ch];
  const float* xr = mp3_work.xr[ch];
  float(*time)[32] = mp3_work.time[ch];
  for (int sb = 0; sb < 32; ++sb) {
    bool silent = sb >= limit;
    if (!silent) {
      // An all-zero subband transforms to zeros: the overlap alone, as above the limit.
      silent = true;
      for (int i = 0; i < 18 && silent; ++i) silent = xr[18 * sb + i] == 0.0f;
    }
    if (!silent) {
      mp3_imdct(s, gi->window_switching && gi->mixed && sb < 2 ? 0 : block_type, sb, ch);
      continue;
    }
    float* overlap = s->overlap[ch] + 18 * sb;
    const bool odd = sb & 1;
    for (int i = 0; i < 18; ++i) {
      time[i][sb] = odd && (i & 1) ? -overlap[i] : overlap[i];
      overlap[i] = 0.0f;
    }
  }
  mp3_synthesis(s, ch);
}

void mp3_output(mp3_stream* s) {
  const int channels = s->output_channels;
  const int bytes = s->output_bits / 8;
  const int32_t capacity = s->out_capacity;
  uint8_t* out = s->out + s->out_avail;
  const int16_t* pcm = mp3_work.pcm;
  int32_t written = 0;
  auto put = [&](int32_t index) {
    if (s->out_avail + written + channels * bytes > capacity) return;
    for (int c = 0; c < channels; ++c) {
      const int16_t v = pcm[index * channels + c];
      if (bytes == 2) {
        memcpy(out + written, &v, 2);
        written += 2;
      } else {
        out[written++] = uint8_t((int32_t(v) + 32768) >> 8);
      }
    }
  };
  if (s->source_rate == s->output_rate) {
    if (bytes == 2 && s->out_avail + 2 * channels * MP3_GRANULE <= capacity) {
      memcpy(out, pcm, size_t(2 * channels * MP3_GRANULE));
      written = 2 * channels * MP3_GRANULE;
    } else {
      for (int32_t i = 0; i < MP3_GRANULE; ++i) put(i);
    }
    s->resample_pos = 0;
  } else {
    uint64_t step = uint64_t(s->source_rate) * 65536 / uint64_t(s->output_rate);
    if (step == 0) step = 1;
    const uint64_t end = uint64_t(MP3_GRANULE) << 16;
    uint64_t p = s->resample_pos;
    for (; p < end; p += step) put(int32_t(p >> 16));
    s->resample_pos = uint32_t(p - end);
  }
  s->out_avail += written;
  s->pass_bytes += written;
}
