// Output conversion: a block of 32-bit stereo sums into the output format,
// with clipping. Mono takes L + R clipped to +/-0x1000000 and shifted to 16
// bits; stereo clips each side to +/-0x800000 and shifts it. 8-bit values are
// the 16-bit ones shifted by 8; unsigned formats add half the range; bit 5
// stores 16-bit samples high byte first, bit 6 puts right before left. The
// split forms write mono into both buffers, left and right into the first
// and second. One table entry per combination of format bits 0-1 and 4-6.
#include <utility>

#include "sound/mod_local.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The table index's format bits.
constexpr uint8_t format_of(uint32_t index) { return uint8_t((index & 3) | (index >> 2) << 4); }

inline int32_t mono(const int32_t* acc) {
  const int64_t v = int64_t(acc[0]) + acc[1];
  return v >= 0x1000000 ? 32767 : v < -0x1000000 ? -32768 : int32_t(v >> 9);
}
inline int32_t side(int32_t v) { return (v > 0x7FFFFF ? 0x7FFFFF : v < -0x800000 ? -0x800000 : v) >> 8; }

// Stores one 16-bit value (-32768..32767) in the format.
template <uint8_t F>
inline uint8_t* store(uint8_t* out, int32_t v) {
  if constexpr (F & MOD_FORMAT_16BIT) {
    const uint16_t u = uint16_t((F & MOD_FORMAT_SIGNED) ? v : v + 0x8000);
    out[(F & MOD_FORMAT_BIG_ENDIAN) ? 1 : 0] = uint8_t(u);
    out[(F & MOD_FORMAT_BIG_ENDIAN) ? 0 : 1] = uint8_t(u >> 8);
    return out + 2;
  } else {
    out[0] = uint8_t((F & MOD_FORMAT_SIGNED) ? v >> 8 : (v >> 8) + 128);
    return out + 1;
  }
}

template <uint8_t F>
void convert(const int32_t* acc, uint32_t frames, uint8_t* out, uint8_t*) {
  uint32_t k = 0;
#if defined(__SSE2__)
  // Signed 16-bit stereo, left first, low byte first (the games' format):
  // four frames at a time. Shifting first and saturating to 16 bits gives
  // the same values as clipping to 24 bits and shifting.
  if constexpr (F == (MOD_FORMAT_STEREO | MOD_FORMAT_16BIT | MOD_FORMAT_SIGNED)) {
    for (; k + 4 <= frames; k += 4, acc += 8, out += 16) {
      const __m128i a = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc)), 8);
      const __m128i b = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + 4)), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(a, b));
    }
  }
#endif
  for (; k < frames; ++k, acc += 2) {
    if constexpr (F & MOD_FORMAT_STEREO) {
      const bool swap = F & MOD_FORMAT_SWAP;
      out = store<F>(out, side(acc[swap ? 1 : 0]));
      out = store<F>(out, side(acc[swap ? 0 : 1]));
    } else {
      out = store<F>(out, mono(acc));
    }
  }
}

template <uint8_t F>
void convert_split(const int32_t* acc, uint32_t frames, uint8_t* left, uint8_t* right) {
  for (uint32_t k = 0; k < frames; ++k, acc += 2) {
    if constexpr (F & MOD_FORMAT_STEREO) {
      left = store<F>(left, side(acc[0]));
      right = store<F>(right, side(acc[1]));
    } else {
      const int32_t v = mono(acc);
      left = store<F>(left, v);
      right = store<F>(right, v);
    }
  }
}

template <size_t... I>
constexpr auto table(std::index_sequence<I...>) {
  struct Tables {
    MOD_CONVERT_FN interleaved[32], split[32];
  };
  return Tables{{convert<format_of(I)>...}, {convert_split<format_of(I)>...}};
}
constexpr auto kTables = table(std::make_index_sequence<32>());

}  // namespace

const MOD_CONVERT_FN (&mod_mix_convert)[32] = kTables.interleaved;
const MOD_CONVERT_FN (&mod_mix_convert_split)[32] = kTables.split;
