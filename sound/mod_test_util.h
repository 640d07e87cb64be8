// Test rig of the module player: a player set up as the games set it up
// (16 voices, one send, 8 ms steps, 360-frame blocks, 44100 Hz signed 16-bit
// stereo), songs made with the S3M writer, and stepping by sub-tick or tick
// with the state read straight from the player's arrays.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sound/mod_local.h"
#include "tools/mkdata/mk_s3m.h"

namespace mod_test {

// Tracker version words of the three compatibility levels.
enum : uint16_t { LEVEL1 = 0x1301, LEVEL2 = 0x1320, LEVEL3 = 0x1400 };

// A song of one pattern played once: one looping 64-sample instrument at
// C4 speed 8363, speed 6, tempo 125.
inline mk::S3mSong one_pattern(uint16_t version = LEVEL3) {
  mk::S3mSong s;
  s.version = version;
  s.instruments.push_back(mk::s3m_tone("tone", 64, true));
  s.add_pattern();
  s.orders = {0};
  return s;
}

inline mk::S3mCell note(int octave, int semitone, uint8_t instrument = 1, uint8_t volume = mk::S3M_NONE,
                        char command = 0, uint8_t info = 0) {
  return mk::S3mCell{mk::s3m_note(octave, semitone), instrument, volume, command, info};
}
inline mk::S3mCell effect(char command, uint8_t info) { return mk::S3mCell{mk::S3M_NONE, 0, mk::S3M_NONE, command, info}; }

// Number of entries the pool holds (and how many are provisional).
inline std::pair<int, int> pool_entries(const MOD_POOL* pool) {
  int held = 0, provisional = 0;
  for (const MOD_POOL* b = pool; b; b = b->next)
    for (const MOD_POOL_ENTRY& e : b->entries) {
      held += e.raw != nullptr;
      provisional += e.raw && e.provisional;
    }
  return {held, provisional};
}

class Rig {
 public:
  explicit Rig(uint32_t voices = 16) {
    EXPECT_EQ(mod_use_default_callbacks(), 0);
    EXPECT_EQ(mod_init(voices, 1, 1, 0, 0, 8, 360), 0);
    pool = mod_pool_create();
    mod_set_params(MOD_FULL_VOLUME, 44100, MOD_FORMAT_16BIT | MOD_FORMAT_STEREO | MOD_FORMAT_SIGNED, 0, 0xFFFF,
                   0xFFFF, 256, 128);
  }
  ~Rig() {
    mod_pool_fail_after(-1);
    mod_stop();
    for (uint32_t s = 0; s < MOD_SLOTS; ++s) mod_free(s, pool);
    mod_arrays_free();
    EXPECT_EQ(mod_shutdown(), 1);
    EXPECT_EQ(mod_pool_destroy(pool), 1);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Converts the song into slot `slot`; null when refused.
  mod_module* convert(const mk::S3mSong& song, uint8_t mode = 2, uint32_t slot = 0) {
    mod_free(slot, pool);
    mk::Bytes bytes = mk::s3m_write(song);
    mod_module* m = mod_convert_s3m(bytes.data(), uint32_t(bytes.size()), mode, pool);
    if (m) mod_set_slot(slot, m);
    return m;
  }
  // Converts, selects and starts the song as the games do (play flags: `flags`).
  bool play(const mk::S3mSong& song, uint8_t mode = 2, uint8_t flags = MOD_PLAY | MOD_REPEAT) {
    if (!convert(song, mode)) return false;
    if (mod_select(0) != 0) return false;
    mod_reset();
    mod_set_params(MOD_FULL_VOLUME, 44100, MOD_FORMAT_16BIT | MOD_FORMAT_STEREO | MOD_FORMAT_SIGNED, flags, 0, 0,
                   256, 128);
    return true;
  }

  void subtick() { mod_tick(); }
  // Runs sub-ticks until row `row` of the current order has run its first one.
  void to_row(uint32_t row) {
    for (int guard = 0; guard < 100000 && (g_mod.row < row || (g_mod.row == row && g_mod.row_subtick == 0)); ++guard)
      mod_tick();
  }
  void tick() {
    for (int i = 0; i < 6; ++i) mod_tick();
  }
  // Runs `ticks` ticks and returns f() after each one.
  template <typename F>
  auto trace(int ticks, F f) {
    std::vector<decltype(f())> out;
    for (int i = 0; i < ticks; ++i) {
      tick();
      out.push_back(f());
    }
    return out;
  }

  // Sub-ticks the song has run in the current order (speed 6: 36 a row).
  static uint32_t played() { return g_mod.row * uint32_t(g_mod.subticks_per_row) + g_mod.row_subtick; }
  // The channel's current voice (-1 when it has none).
  static int voice(uint32_t channel) {
    return (g_mod.ch.flags[channel] & MOD_CH_HAS_VOICE) ? g_mod.ch.voice[channel] : -1;
  }
  static uint32_t period(uint32_t voice) {
    return g_mod.vc.frequency[voice] ? uint32_t(MOD_PERIOD_BASE / g_mod.vc.frequency[voice]) : 0;
  }
  // The value of the voice's first slot with `code` (0 when it has none).
  static int32_t slot_value(uint32_t voice, uint8_t code) {
    for (uint32_t s = 0; s < g_mod.voice_slots.count; ++s)
      if (g_mod.vc.slot_code[mod_slot_index(voice, s)] == code) return g_mod.vc.slot_value[mod_slot_index(voice, s)];
    return 0;
  }

  MOD_POOL* pool = nullptr;
};

}  // namespace mod_test
