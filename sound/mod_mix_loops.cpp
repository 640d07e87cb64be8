// The mixer's inner loops: one voice's 8-bit signed samples read at a 16.16
// step, taken as the nearest sample or interpolated (linear, quadratic),
// times the voice's left and right volumes and added to (or, for the first
// voice of a bus in a block, written into) the block's 32-bit stereo sums.
// Each loop has a single-frame form for volume ramps, followed by a history
// shift when the caller has moved the position.
//
// The interpolating loops lag the position by one sample: the value moves
// from the previous sample (s1) to the current one (s0) across the fraction,
// so no loop reads past the sample at the current position. The history
// (s0, s1, s2) and the mode it was made for carry over between calls, which
// makes block boundaries and loop wraps seamless; a call in another mode
// restarts it from the current sample. Every loop leaves the last sample it
// read as s0, which tells the release fade that the voice was sounding.
//
// One table of 80 entries holds them all (see mod_local.h); the entries of
// sample formats 1-3, which the loader never makes, do nothing.
#include <initializer_list>

#include "sound/mod_local.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Adds with wrap-around: the sums of many loud voices wrap as the machine's
// adds do instead of being undefined.
inline int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The contribution of one frame at fraction f with volume `volume` (16.16).
template <int Mode>
inline int32_t contribution(int32_t s0, int32_t s1, int32_t s2, uint32_t f, int32_t volume) {
  if constexpr (Mode == MOD_MODE_LINEAR) {
    const int32_t value = s1 * 65536 + (s0 - s1) * int32_t(f);
    return int32_t((int64_t(value) * volume) >> 16);
  } else if constexpr (Mode == MOD_MODE_QUADRATIC) {
    const int64_t curve = (int64_t(s2 + s0 - 2 * s1) * f * f) >> 17;
    const int64_t value = int64_t(s1) * 65536 + int64_t(s1 - s2) * f + curve;
    return int32_t((value * volume) >> 16);
  } else {
    (void)s1, (void)s2, (void)f;
    return s0 * volume;
  }
}

// The history on entry: kept when it was made in this mode, else restarted
// from the current sample.
template <int Mode>
inline void history_in(MOD_MIX_VOICE& m, int32_t s0, int32_t& s1, int32_t& s2) {
  if (m.mode != Mode) {
    s1 = s2 = s0;
    m.mode = int8_t(Mode);
  } else {
    s1 = m.history[0][1];
    s2 = m.history[0][2];
  }
}

inline void history_out(MOD_MIX_VOICE& m, int32_t s0, int32_t s1, int32_t s2, int32_t left, int32_t right) {
  m.history[0][0] = m.history[1][0] = s0;
  m.history[0][1] = m.history[1][1] = s1;
  m.history[0][2] = m.history[1][2] = s2;
  m.tail[0] = left;
  m.tail[1] = right;
}

template <bool Write>
inline void put(int32_t* acc, int32_t left, int32_t right) {
  if constexpr (Write) {
    acc[0] = left;
    acc[1] = right;
  } else {
    acc[0] = add(acc[0], left);
    acc[1] = add(acc[1], right);
  }
}

// Nearest sample and whole steps: the position as one 48.16 count.
//
// With SSE2, four frames at a time: their samples go into one register and
// each product s x v is a single 16-bit multiply-add, s x (v mod 2^15) +
// (s x 128) x ((v >> 15) x 256), exact for volumes from 0 up to 2^22 (the
// mixer's are at most 2^18). Other volumes take the plain loop.
template <int Mode, bool Write>
void nearest_block(MOD_LOOP* c) {
  if (!c->frames) return;
  MOD_MIX_VOICE& m = *c->voice;
  const int8_t* __restrict p = c->sample;
  int32_t s1 = 0, s2 = 0;
  history_in<Mode>(m, p[0], s1, s2);
  const int32_t vl = c->volume[0], vr = c->volume[1];
  const uint64_t step = Mode == MOD_MODE_WHOLE ? c->step : (c->step & 0xFFFF);
  uint64_t position = c->fraction;
  int32_t* __restrict acc = c->acc;
  const uint32_t frames = c->frames;
  int32_t s0 = 0;
  uint32_t k = 0;
#if defined(__SSE2__)
  if (uint32_t(vl) < (1u << 22) && uint32_t(vr) < (1u << 22)) {
    const __m128i volume = _mm_setr_epi16(int16_t(vl & 0x7FFF), int16_t((vl >> 15) << 8), int16_t(vr & 0x7FFF),
                                          int16_t((vr >> 15) << 8), int16_t(vl & 0x7FFF), int16_t((vl >> 15) << 8),
                                          int16_t(vr & 0x7FFF), int16_t((vr >> 15) << 8));
    for (; k + 4 <= frames; k += 4, acc += 8) {
      const int32_t a = p[position >> 16];
      position += step;
      const int32_t b = p[position >> 16];
      position += step;
      const int32_t d = p[position >> 16];
      position += step;
      s0 = p[position >> 16];
      position += step;
      __m128i samples = _mm_cvtsi32_si128(a);
      samples = _mm_insert_epi16(samples, b, 1);
      samples = _mm_insert_epi16(samples, d, 2);
      samples = _mm_insert_epi16(samples, s0, 3);
      const __m128i pairs = _mm_unpacklo_epi16(samples, _mm_slli_epi16(samples, 7));
      __m128i first = _mm_madd_epi16(_mm_unpacklo_epi32(pairs, pairs), volume);
      __m128i second = _mm_madd_epi16(_mm_unpackhi_epi32(pairs, pairs), volume);
      if constexpr (!Write) {
        first = _mm_add_epi32(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc)));
        second = _mm_add_epi32(second, _mm_loadu_si128(reinterpret_cast<const __m128i*>(acc + 4)));
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(acc), first);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(acc + 4), second);
    }
  }
#endif
  for (; k < frames; ++k, acc += 2) {
    s0 = p[position >> 16];
    put<Write>(acc, s0 * vl, s0 * vr);
    position += step;
  }
  history_out(m, s0, s1, s2, s0 * vl, s0 * vr);
}

// Linear and quadratic: a carry out of the fraction moves the history on.
template <int Mode, bool Write>
void interpolated_block(MOD_LOOP* c) {
  if (!c->frames) return;
  MOD_MIX_VOICE& m = *c->voice;
  const int8_t* __restrict p = c->sample;
  int32_t s1 = 0, s2 = 0, s0 = p[0];
  history_in<Mode>(m, s0, s1, s2);
  const int32_t vl = c->volume[0], vr = c->volume[1];
  const uint32_t step = c->step & 0xFFFF;
  uint32_t f = c->fraction;
  size_t i = 0;
  int32_t* __restrict acc = c->acc;
  const uint32_t frames = c->frames;
  int32_t left = 0, right = 0;
  for (uint32_t k = 0; k < frames; ++k, acc += 2) {
    s0 = p[i];
    left = contribution<Mode>(s0, s1, s2, f, vl);
    right = contribution<Mode>(s0, s1, s2, f, vr);
    put<Write>(acc, left, right);
    f += step;
    const uint32_t carry = f >> 16;
    f &= 0xFFFF;
    if constexpr (Mode == MOD_MODE_QUADRATIC) s2 = carry ? s1 : s2;
    s1 = carry ? s0 : s1;
    i += carry;
  }
  history_out(m, s0, s1, s2, left, right);
}

template <int Mode, bool Write>
void block(MOD_LOOP* c) {
  if constexpr (Mode == MOD_MODE_LINEAR || Mode == MOD_MODE_QUADRATIC)
    interpolated_block<Mode, Write>(c);
  else
    nearest_block<Mode, Write>(c);
}

// One frame at the current position with the call's (ramping) volumes.
template <int Mode, bool Write>
void frame(MOD_LOOP* c) {
  MOD_MIX_VOICE& m = *c->voice;
  const int32_t s0 = c->sample[0];
  int32_t s1 = 0, s2 = 0;
  history_in<Mode>(m, s0, s1, s2);
  const int32_t left = contribution<Mode>(s0, s1, s2, c->fraction, c->volume[0]);
  const int32_t right = contribution<Mode>(s0, s1, s2, c->fraction, c->volume[1]);
  put<Write>(c->acc, left, right);
  history_out(m, s0, s1, s2, left, right);
}

// After a single frame the caller moved the position by one sample.
template <int Mode>
void shift(MOD_LOOP* c) {
  MOD_MIX_VOICE& m = *c->voice;
  for (int32_t* h : {m.history[0], m.history[1]}) {
    if constexpr (Mode == MOD_MODE_QUADRATIC) h[2] = h[1];
    if constexpr (Mode == MOD_MODE_LINEAR || Mode == MOD_MODE_QUADRATIC) h[1] = h[0];
  }
}

void none(MOD_LOOP*) {}

constexpr int N = MOD_MODE_NEAREST, L = MOD_MODE_LINEAR, Q = MOD_MODE_QUADRATIC, W = MOD_MODE_WHOLE;

}  // namespace

const MOD_LOOP_FN mod_mix_loops[80] = {
    // Block loops that add: nearest, linear, quadratic, whole steps; formats 0-3 each.
    block<N, false>, none, none, none, block<L, false>, none, none, none,
    block<Q, false>, none, none, none, block<W, false>, none, none, none,
    // Block loops that write.
    block<N, true>, none, none, none, block<L, true>, none, none, none,
    block<Q, true>, none, none, none, block<W, true>, none, none, none,
    // Single frames that add.
    frame<N, false>, none, none, none, frame<L, false>, none, none, none,
    frame<Q, false>, none, none, none, frame<W, false>, none, none, none,
    // Single frames that write.
    frame<N, true>, none, none, none, frame<L, true>, none, none, none,
    frame<Q, true>, none, none, none, frame<W, true>, none, none, none,
    // History shifts.
    shift<N>, none, none, none, shift<L>, none, none, none,
    shift<Q>, none, none, none, shift<W>, none, none, none,
};
