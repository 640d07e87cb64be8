// Effects A-Z and the early S command: parameter memory, the row handlers
// that act when an event is read or start effect slots, and the tick handlers
// of those slots, with the differences of the three compatibility levels.
#include <algorithm>
#include <cmath>

#include "sound/mod_local.h"

namespace {

// 2^(s / 12) x 2^40 for the semitones of an octave.
constexpr uint64_t kSemitone[12] = {1099511627776, 1164891991448, 1234160073853, 1307547050779,
                                    1385297844439, 1467671940879, 1554944255988, 1647406053005,
                                    1745365914583, 1849150772653, 1959106999532, 2075601563905};
// Entry n is 2048 x 2^(n / 12), rounded, so entry 0 is 2048 and every twelve entries double it.
// Entry 60 comes to 65536, which the slot handlers use as the factor 1.0. The table is built at
// compile time and needs no install step.
struct NoteTable {
  uint32_t entry[128];
  constexpr NoteTable() : entry() {
    // The largest product stays below 2^62 (a shift of 10 at notes 120 to 127), so it fits 64
    // bits. Adding 2^39 before the shift by 40 rounds to the nearest value instead of cutting off.
    for (int n = 0; n < 128; ++n) entry[n] = uint32_t(((2048ull << (n / 12)) * kSemitone[n % 12] + (1ull << 39)) >> 40);
  }
};
constexpr NoteTable kNotes;
static_assert(kNotes.entry[60] == 65536 && kNotes.entry[127] == 3142178);

}  // namespace

// Binds to the array inside kNotes, so users of the name get a plain table of 128 entries without
// a second copy.
const uint32_t (&mod_note_table)[128] = kNotes.entry;

namespace {

int16_t g_wave64[3][64];    // levels 1-2: sine, ramp, square
int16_t g_wave256[3][256];  // level 3 and panbrello

// Fills both sets of waveforms. mod_fx_install has to run it before the first tick, because the
// static arrays hold zeros until then. There is no row for wave 3, which mod_waveform draws at
// random.
void build_tables() {
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < 64; ++i) {
    g_wave64[0][i] = int16_t(std::lround(255.0 * std::sin(2.0 * pi * i / 64.0)));
    // Rises by 8 an entry, from -248 at entry 1 to 248 at entry 63. Entry 0 is set apart because
    // the formula would give -256 there, one past the range of the sine.
    g_wave64[1][i] = int16_t(i == 0 ? -255 : 8 * i - 256);
    g_wave64[2][i] = int16_t(i >= 1 && i <= 32 ? 255 : 0);
  }
  for (int i = 0; i < 256; ++i) {
    // The sine lags by one entry: entries 0 and 1 are both 0, and the peak of 256 falls on entry
    // 65 rather than 64.
    g_wave256[0][i] = int16_t(i == 0 ? 0 : std::lround(256.0 * std::sin(2.0 * pi * (i - 1) / 256.0)));
    // This ramp falls, from 255 down to -255, while the one for levels 1-2 rises.
    g_wave256[1][i] = int16_t(255 - 2 * i);
    g_wave256[2][i] = int16_t(i < 128 ? 256 : 0);
  }
}

uint8_t ev_byte(uint32_t i) { return uint8_t(g_mod.ev_param >> (8 * i)); }
uint8_t hi(uint32_t p) { return uint8_t((p >> 4) & 15); }
uint8_t lo(uint32_t p) { return uint8_t(p & 15); }
bool fast_slides() { return !(g_mod.song->flags_b & MOD_B_SLOW_SLIDES); }

// The memory is one flat array with groups.count words for each channel. Nothing is checked here,
// so callers test the channel and the group first.
uint32_t* memory_of(uint32_t channel, uint32_t group) {
  return &g_mod.ch.memory[channel * g_mod.groups.count + group];
}

// Stores the bytes of `value` under `mask` into every group that `code` writes.
void store_memory(uint32_t channel, uint8_t code, uint32_t value, uint32_t mask) {
  if (code >= 64 || !g_mod.memory_lists || channel >= g_mod.channels.count) return;
  // A code's list starts with its length, followed by that many group numbers. One effect can
  // therefore write groups that other effects read back.
  const uint8_t* list = g_mod.memory_lists + g_mod.memory_list_at[code];
  for (uint8_t k = 0; k < list[0]; ++k)
    if (list[1 + k] < g_mod.groups.count) {
      uint32_t* m = memory_of(channel, list[1 + k]);
      *m = (*m & ~mask) | (value & mask);
    }
}

// Reads the single group a code looks at. read_group holds the group number plus 1, so 0 marks a
// code that reads none; that case and any out-of-range number give 0, the same as an empty memory.
uint32_t read_memory(uint32_t channel, uint8_t code) {
  if (code >= 64 || !g_mod.read_group[code] || channel >= g_mod.channels.count) return 0;
  uint32_t g = g_mod.read_group[code] - 1u;
  return g < g_mod.groups.count ? *memory_of(channel, g) : 0;
}

// The info byte of effects whose memory covers it alone (G, and the slide
// part of K and L): a zero info takes the remembered one.
uint8_t remember_info(uint32_t channel, uint8_t code, uint8_t info) {
  // A byte count of 0 makes an empty mask, so a zero info is answered from the memory and never
  // written over it.
  return uint8_t(mod_memory_update(channel, code, info, info ? 1 : 0));
}

// H, U, R, Y: a zero speed (and a zero depth at level 3, Y always) comes from
// the memory; the merged value is remembered under the effect's own groups.
uint8_t nibble_memory(uint32_t channel, uint8_t code, uint32_t param, uint8_t bytes) {
  // The old value must be read first, because the update below may overwrite the very group it
  // comes from.
  uint32_t before = read_memory(channel, code);
  uint8_t p = uint8_t(mod_memory_update(channel, code, param, bytes));
  // With 0x48 remembered, parameter 0x30 becomes 0x38 at level 3 but stays 0x30 for H at levels
  // 1-2, and 0x03 becomes 0x43 at level 3. With no parameter bytes at all, the update has already
  // returned the whole remembered byte.
  if (!hi(p)) p |= before & 0xF0;
  if ((g_mod.level == 3 || code == mod_fx('Y')) && !lo(p)) p |= before & 0x0F;
  // Stores the filled-in value over the raw one just saved, so a later zero nibble finds the speed
  // and depth really in use.
  store_memory(channel, code, p, 0xFF);
  return p;
}

// ---- Slides ----

// One tick's step of a slide parameter on its own scale (x `unit`): fine
// forms xF/Fx act on tick 0 only; plain ones on later ticks, and on tick 0
// too with fast slides or, where `special`, for 0F and F0. With both nibbles
// set a plain slide goes down at levels 1-2 when `both_down`.
int32_t slide_delta(uint8_t p, uint32_t tick, bool special, bool both_down, int32_t unit) {
  // The xF form is tested first, so 0xFF counts as fine up. 0x0F and 0xF0 are not fine, as their
  // other nibble is zero; they fall through to the plain slides by 15.
  bool fine_up = lo(p) == 15 && hi(p) != 0;
  bool fine_down = !fine_up && hi(p) == 15 && lo(p) != 0;
  if (fine_up || fine_down) return tick ? 0 : (fine_up ? hi(p) : -lo(p)) * unit;
  if (tick == 0 && !fast_slides() && !(special && (p == 0x0F || p == 0xF0))) return 0;
  // A parameter of 0 also ends here and gives 0, which lets K and L pass a zero slide to switch
  // the volume slide off.
  if (!lo(p)) return hi(p) * unit;
  if (!hi(p)) return -lo(p) * unit;
  // D23 at level 1 steps by -3 x 2 = -6 a tick; at level 3 the same parameter does nothing.
  return both_down && g_mod.level < 3 ? -lo(p) * unit : 0;
}

// A global slot's parameter word unpacked: the effect's parameter in bits 0-7, the voice selection
// in bits 8-15 and the channel in the upper half. Handlers check the channel against the count
// before they index with it.
struct GlobalSlot {
  uint8_t param, select;
  uint32_t channel;
};
GlobalSlot global_slot(uint32_t s) {
  uint32_t p = g_mod.gl.param[s];
  return {uint8_t(p), uint8_t(p >> 8), p >> 16};
}


// Calls f(voice) for each voice a global slot's event selected (a by-tag
// event takes the channel's last note).
template <typename F>
void each_voice(const GlobalSlot& g, F f) {
  if (g.channel >= g_mod.channels.count) return;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v)
    if (mod_voice_selected(v, g.channel, g.select, g_mod.ch.last_tag[g.channel])) f(v);
}

bool voice_sounds(uint32_t v) { return !(g_mod.vc.flags[v] & (MOD_V_FREE | MOD_V_RELEASED)); }

// Counts the channel's voices that are neither free nor released. A voice that has been released
// no longer counts, even if it has not been freed yet.
uint32_t sounding_voices(uint32_t channel) {
  uint32_t n = 0;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v) n += g_mod.vc.channel[v] == channel && voice_sounds(v);
  return n;
}

// True while the voice stands exactly on the first sample with no fraction. Sample offsets and the
// level 3 vibrato restart use this to tell a fresh note from one already under way.
bool at_sample_start(uint32_t v) {
  const mod_instrument* ins = g_mod.vc.instrument[v];
  return ins && g_mod.vc.position[v] == ins->data && g_mod.vc.fraction[v] == 0;
}

// Periods are whole numbers, so the division drops the rest and a period set earlier can read back
// slightly different. A frequency of 0 gives 0, which callers take as no period.
int64_t period_of(uint32_t frequency) { return frequency ? int64_t(MOD_PERIOD_BASE / frequency) : 0; }

uint32_t& slot_param(int32_t v, uint32_t s) { return g_mod.vc.slot_param[mod_slot_index(uint32_t(v), s)]; }
int32_t& slot_value(int32_t v, uint32_t s) { return g_mod.vc.slot_value[mod_slot_index(uint32_t(v), s)]; }
uint32_t& slot_aux(int32_t v, uint32_t s) { return g_mod.vc.slot_aux[mod_slot_index(uint32_t(v), s)]; }

// ---- Row handlers ----

// Reads the event; false at a broken one.
bool read(const uint8_t** r, const uint8_t* end) { return mod_read_event(r, end); }
// Merges the event's bytes with the memory of its code and remembers the ones given. Handlers that
// act at one level only still call it first, so the memory moves on at every level.
uint8_t param_of(uint32_t c) { return uint8_t(mod_memory_update(c, g_mod.ev_code, g_mod.ev_param, g_mod.ev_bytes)); }

void fx_a(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t x = param_of(c);
  if (!x) return;
  // A tick is six subticks. The current row changes length at once: going from speed 6 to 3 takes
  // 36 - 18 = 18 off the countdown. The floor of 1 covers a countdown with less than that left.
  int32_t rows = x * 6;
  g_mod.countdown += rows - int32_t(g_mod.subticks_per_row);
  if (g_mod.countdown < 1) g_mod.countdown = 1;
  g_mod.subticks_per_row = uint16_t(rows);
}

void fx_b(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t x = param_of(c);
  // Stored plus one, so a jump to order 0 differs from a zero field; the break row in fx_c is kept
  // the same way.
  g_mod.jump_order = x + 1u;
  mod_start_global_slot(c, g_mod.ev_code, x);
}

void fx_c(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t x = param_of(c);
  // The parameter is read as two decimal digits: 0x23 means row 23, not 35. At level 3 a row past
  // the pattern's end becomes row 0.
  uint32_t row = hi(x) * 10u + lo(x);
  if (g_mod.level == 3 && row >= MOD_ROWS) row = 0;
  g_mod.break_row = uint16_t(row + 1);
  mod_start_global_slot(c, g_mod.ev_code, x);
}

// D, I, N, P, Q, W and the tempo slide: a global slot with the parameter.
void fx_global(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  mod_start_global_slot(c, g_mod.ev_code, param_of(c));
}
void fx_global_level3(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  // Taken before the level test, so levels 1-2 update the memory even though they start no slot.
  uint8_t x = param_of(c);
  if (g_mod.level == 3) mod_start_global_slot(c, g_mod.ev_code, x);
}

// E, F, J: voice slots with the parameter.
void fx_voices(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  mod_start_voice_slots(c, g_mod.ev_code, param_of(c));
}

// Common part of G and L. It picks an instrument, moves the channel's target to the new note, then
// either goes on with a sounding voice or starts the note outright, and at last starts the slots
// that slide. `note` is tag + 1 and `instrument` is 1-based; 0 means the event carried none.
void tone_portamento(uint32_t c, uint8_t speed, uint32_t note, uint32_t instrument) {
  const bool channel_has = g_mod.ch.flags[c] & MOD_CH_HAS_INSTRUMENT;
  const mod_instrument* ins = nullptr;
  if (instrument) {
    ins = mod_instrument_lookup(instrument - 1);
    // Levels 1-2 fall back on the channel's own instrument when the given number finds nothing;
    // level 3 goes on to release the voices.
    if (!ins && g_mod.level < 3 && channel_has) ins = mod_instrument_lookup(g_mod.ch.instrument[c]);
  } else if (channel_has) {
    ins = mod_instrument_lookup(g_mod.ch.instrument[c]);
  }
  if (!ins) {
    if (instrument || channel_has) {
      g_mod.ch.instrument[c] = 0;
      g_mod.ch.flags[c] |= MOD_CH_HAS_INSTRUMENT;
    }
    // With no instrument to play, the selected voices end and no slide starts. A channel that
    // never had an instrument, and is given none now, keeps its state.
    mod_apply_to_voices(c, g_mod.ev_select, g_mod.ev_tag, [](uint32_t v, uint32_t) { mod_voice_release(v); });
    return;
  }
  if (note) {
    g_mod.ch.last_tag[c] = uint8_t(note - 1);
    // The target is kept as a frequency in the channel, so a later G or L without a note goes on
    // towards it. The slot turns it into a period on its tick 0.
    g_mod.ch.porta_target[c] = mod_frequency_of(ins, uint8_t(note - 1));
  }
  // Taken before either branch, since both may change the voices. With nothing sounding, the note
  // starts directly at the target's pitch and the slide then has no distance to cover.
  bool sounding = sounding_voices(c) > 0;
  if (sounding && instrument)
    mod_instrument_event(c, instrument - 1, g_mod.ev_select, g_mod.ev_tag);
  else if (!sounding && note)
    mod_restart_note(c, uint8_t(note - 1), ins->number, ins->volume, g_mod.ch.pan[c], 0, false);
  if (g_mod.ch.porta_target[c] != MOD_NO_TARGET) mod_start_voice_slots(c, mod_fx('G'), speed);
}

// The note and instrument bytes of a G or L event (tag + 1 and a 1-based number).
uint32_t porta_note() { return g_mod.ev_bytes >= 2 ? ev_byte(1) : 0; }
// The instrument number needs bytes 2 and 3, low byte first, so it counts only when the event
// carries all four; the note needs just two.
uint32_t porta_instrument() { return g_mod.ev_bytes == 4 ? ev_byte(2) | ev_byte(3) << 8 : 0; }

void fx_g(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t speed = remember_info(c, g_mod.ev_code, g_mod.ev_bytes ? ev_byte(0) : 0);
  tone_portamento(c, speed, porta_note(), porta_instrument());
}

void fx_l(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t slide = remember_info(c, mod_fx('D'), g_mod.ev_bytes ? ev_byte(0) : 0);
  // Any slide with a nibble of 15 is dropped here, 0x0F and 0xF0 included, but 0xFF is let
  // through. The D memory was updated before this and keeps the value as given.
  if ((lo(slide) == 15 || hi(slide) == 15) && slide != 0xFF) slide = 0;
  tone_portamento(c, uint8_t(read_memory(c, mod_fx('G'))), porta_note(), porta_instrument());
  mod_start_global_slot(c, mod_fx('D'), slide);
}

// Sets bit 64 of the channel's vibrato_kind for U and clears it for H; fx_k tests that bit at
// level 3 to choose which of the two to go on with.
void start_vibrato(uint32_t c, uint8_t code, uint8_t p, uint32_t raw) {
  if (code == mod_fx('U'))
    g_mod.ch.vibrato_kind[c] |= 64;
  else
    g_mod.ch.vibrato_kind[c] &= uint8_t(~64);
  // The raw parameter rides along for the levels 1-2 memory update on every tick.
  mod_start_voice_slots(c, code, p, raw);
}

void fx_vibrato(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  // Bit 0x100 says that a parameter byte was present, which a raw value of 0 could not show.
  // tick_vibrato reads it back as a byte count of 1 or 0.
  uint32_t raw = (g_mod.ev_bytes ? ev_byte(0) : 0) | (g_mod.ev_bytes ? 0x100u : 0);
  start_vibrato(c, g_mod.ev_code, nibble_memory(c, g_mod.ev_code, g_mod.ev_param, g_mod.ev_bytes), raw);
}

void fx_k(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t slide = remember_info(c, mod_fx('D'), g_mod.ev_bytes ? ev_byte(0) : 0);
  // Unlike L, this drops only slides with both nibbles set, one of them 15, and only at levels
  // 1-2. 0x0F and 0xF0 still slide.
  if (g_mod.level < 3 && hi(slide) && lo(slide) && (hi(slide) == 15 || lo(slide) == 15)) slide = 0;
  uint8_t code = g_mod.level == 3 && (g_mod.ch.vibrato_kind[c] & 64) ? mod_fx('U') : mod_fx('H');
  // No parameter and no bytes: speed and depth come wholly from the memory of H or U, as K's own
  // info belongs to the volume slide.
  start_vibrato(c, code, nibble_memory(c, code, 0, 0), 0);
  mod_start_global_slot(c, mod_fx('D'), slide);
}

void fx_m(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t x = param_of(c);
  if (g_mod.level == 3 && x <= 64) g_mod.ch.volume[c] = uint8_t(x * 2);
}

void fx_o(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  // The low nibble of the channel's retrigger byte holds the high part set by SAx; the high nibble
  // belongs to tick_retrigger. SA1 with O02 gives 65536 + 512 = 66048.
  uint32_t offset = (g_mod.ch.retrigger[c] & 15u) * 65536u + param_of(c) * 256u;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v) {
    // Only a voice still at its first sample is moved, so an offset without a fresh note leaves a
    // running voice alone.
    if (!mod_voice_selected(v, c, g_mod.ev_select, g_mod.ev_tag) || !at_sample_start(v)) continue;
    const mod_instrument* ins = g_mod.vc.instrument[v];
    bool loops = g_mod.vc.flags[v] & MOD_V_LOOP;
    uint32_t end_at = loops ? ins->loop_end : ins->length;
    uint32_t at = offset;
    if (at >= end_at) {
      // Rule 0 ignores an offset past the end and rule 1 wraps it into a loop. Otherwise, which
      // includes rule 1 on a sample without a loop, the voice is released.
      uint8_t rule = g_mod.song->offset_rule;
      if (rule == 0) continue;
      if (rule == 1 && loops) {
        // With a loop from 10 to 64 and an offset of 256, this gives 10 + 246 % 54 = 40. The
        // subtraction cannot go below zero, since the offset is already past the loop's end.
        at = ins->loop_begin + (at - ins->loop_begin) % (ins->loop_end - ins->loop_begin);
      } else {
        mod_voice_release(v);
        continue;
      }
    }
    g_mod.vc.position[v] = ins->data + at;
    mod_mix_voice_ramp_in(v);
  }
}

void fx_t(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t x = param_of(c);
  // Tempo 32 itself counts as a tempo at level 3 but is ignored at levels 1-2. Smaller values are
  // tempo slides at level 3 and do nothing elsewhere.
  if (g_mod.level < 3 ? x > 32 : x >= 32)
    mod_set_tick_duration(600000000u / x);
  else if (g_mod.level == 3)
    mod_start_global_slot(c, g_mod.ev_code, x);
}

void fx_v(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t x = param_of(c);
  // The same letter drives two volumes: levels 1-2 leave a pending global volume, doubled to the
  // 0-128 scale, and level 3 sets the mix volume directly. Values past the limit change only the
  // memory.
  if (g_mod.level < 3 && x <= 64) g_mod.pending_global_volume = uint8_t(x * 2);
  if (g_mod.level == 3 && x <= 128) g_mod.mix_volume = x;
}

void fx_x(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  // Two bytes are kept because doubling can pass 255: X80 arrives as 0x100 and halves back to 128.
  uint32_t pan = mod_memory_update(c, g_mod.ev_code, g_mod.ev_param, g_mod.ev_bytes) & 0xFFFF;
  // Info is doubled by the loader; past 0x80 (full right) it names no pan.
  if (g_mod.level != 3 || pan / 2 > 128) return;
  g_mod.ch.pan[c] = uint8_t(pan / 2);
  for (uint32_t v = 0; v < g_mod.voices.count; ++v)
    if (mod_voice_selected(v, c, g_mod.ev_select, g_mod.ev_tag)) g_mod.vc.pan[v] = uint8_t(pan / 2);
}

void fx_y(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  uint8_t p = nibble_memory(c, g_mod.ev_code, g_mod.ev_param, g_mod.ev_bytes);
  if (g_mod.level == 3) mod_start_voice_slots(c, g_mod.ev_code, p);
}

void fx_r(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  mod_start_voice_slots(c, g_mod.ev_code, nibble_memory(c, g_mod.ev_code, g_mod.ev_param, g_mod.ev_bytes));
}

void fx_read(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (read(r, end)) param_of(c);
}

// S commands at their row.
void pattern_loop(uint32_t c, uint8_t x) {
  const uint32_t row = g_mod.row;
  if (g_mod.level == 3) {
    if (x == 0) {
      g_mod.ch.loop_row[c] = row;
    } else if (g_mod.ch.loop_counter[c] == 0) {
      g_mod.ch.loop_counter[c] = x;
      g_mod.ch.flags[c] |= MOD_CH_LOOP_PENDING;
      g_mod.loop_pending = true;
    } else if (--g_mod.ch.loop_counter[c]) {
      g_mod.ch.flags[c] |= MOD_CH_LOOP_PENDING;
      g_mod.loop_pending = true;
    } else {
      // The start moves past the finished loop, so a later SBx without its own SB0 does not repeat
      // this stretch again. After the last row it wraps to 0.
      g_mod.ch.loop_row[c] = row >= MOD_ROWS - 1 ? 0 : row + 1;
    }
    return;
  }
  if (x == 0) {
    g_mod.loop_start = int32_t(row);
    g_mod.loop_seen = false;
    return;
  }
  // A negative start means none has been set; level 1 then loops on this row alone.
  if (g_mod.level == 1 && g_mod.loop_start < 0) g_mod.loop_start = int32_t(row);
  // loop_seen is set when a level 1 loop runs out and cleared by SB0, so the signal comes from an
  // SBx that follows a finished loop with no new start.
  if (g_mod.level == 1 && g_mod.loop_seen) g_mod.loop_signal = true;
  if (g_mod.loop_counter == 0) {
    g_mod.loop_counter = x;
    g_mod.loop_pending = true;
  } else if (--g_mod.loop_counter) {
    g_mod.loop_pending = true;
  } else {
    if (g_mod.level == 1) g_mod.loop_seen = true;
    if (g_mod.level == 2 && row == MOD_ROWS - 1) g_mod.loop_start = 0;
  }
}

void fx_s(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  const uint8_t p = param_of(c), x = lo(p);
  const bool level3 = g_mod.level == 3;
  switch (hi(p)) {
    case 0x1:
      // Bit 64 of waveforms is the glissando switch, read by tick_tone_portamento at level 2.
      if (g_mod.level == 2) g_mod.ch.waveforms[c] = uint8_t(x ? g_mod.ch.waveforms[c] | 64 : g_mod.ch.waveforms[c] & ~64);
      break;
    case 0x3:
    case 0x4: {
      if (level3 && x > 3) break;
      // One byte packs the wave choices: bits 0-1 for vibrato, 2-3 for tremolo and 4-5 for
      // panbrello. S42 therefore writes 2 << 2 and leaves the vibrato wave as it was.
      int shift = hi(p) == 3 ? 0 : 2;
      g_mod.ch.waveforms[c] = uint8_t((g_mod.ch.waveforms[c] & ~(3 << shift)) | (x & 3) << shift);
      // At levels 1-2 a wave of 4 or more keeps the position running, and a lower one restarts it
      // from 0.
      if (!level3 && !(x & 4)) (hi(p) == 3 ? g_mod.ch.vibrato_pos : g_mod.ch.tremolo_pos)[c] = 0;
      break;
    }
    case 0x5:
      if (x <= 3) g_mod.ch.waveforms[c] = uint8_t((g_mod.ch.waveforms[c] & ~0x30) | x << 4);
      break;
    case 0x6:
      if (level3) g_mod.countdown += x * 6;
      // Lengthens this row by x ticks of six subticks. Several S6x in one row add up.
      break;
    case 0x8:
      g_mod.ch.pan[c] = uint8_t(x * 8);
      break;
    case 0xA:
      if (level3) g_mod.ch.retrigger[c] = uint8_t((g_mod.ch.retrigger[c] & 0xF0) | x);
      break;
    case 0xB:
      pattern_loop(c, x);
      break;
    case 0xE:
      // At level 3 the first nonzero row delay stays in force; at levels 1-2 a later one replaces
      // it.
      if (level3 && g_mod.delay_rows) break;
      g_mod.delay_rows = x;
      // Running slots last through the repeats and expire at the next row.
      if (x) g_mod.delay_extension = x + 1u;
      break;
    default:
      break;
  }
  // Every S command gets voice slots, but tick_special acts on S8x and SCx only.
  mod_start_voice_slots(c, g_mod.ev_code, p);
}

// The early S command: a note delay holds back the channel's rest of the row.
void fx_early_s(uint32_t c, const uint8_t** r, const uint8_t* end) {
  if (!read(r, end)) return;
  // Uses the memory of S rather than that of the early code, so both forms of the command remember
  // one value.
  uint8_t p = uint8_t(mod_memory_update(c, mod_fx('S'), g_mod.ev_param, g_mod.ev_bytes));
  if (hi(p) != 0xD) return;
  uint32_t x = lo(p);
  if (x == 0) x = g_mod.level == 3 ? 1 : 0;
  g_mod.ch.subticks_wait[c] = x ? x * 6 : 0xFFFFFFFFu;  // SD0 at levels 1-2: never in this row
}

// ---- Tick handlers ----

void tick_portamento(int32_t v, uint32_t s) {
  // Slot handlers run on subticks, and this test lets through only the first one of each tick. The
  // other tick handlers open the same way.
  if (!mod_is_tick_boundary()) return;
  const uint8_t p = uint8_t(slot_param(v, s));
  const uint32_t tick = mod_tick_number();
  int64_t delta = 0;
  if (tick == 0)
    delta = hi(p) == 0xF ? lo(p) * 4 : hi(p) == 0xE ? lo(p) : 0;
  else if (p < 0xE0)
    delta = p * 4;
  if (!delta) return;
  int64_t period = period_of(g_mod.vc.frequency[v]);
  if (!period) return;
  bool down = g_mod.vc.slot_code[mod_slot_index(uint32_t(v), s)] == mod_fx('E');
  // A longer period is a lower pitch, so E adds to it and F takes away.
  mod_set_voice_period(uint32_t(v), down ? period + delta : period - delta);
}

// The glissando factor: the frequency rounded to the nearest semitone of the
// voice's sample (entries 0-107 of the note table; a tie takes the upper).
int32_t glissando_factor(uint32_t v) {
  const mod_instrument* ins = g_mod.vc.instrument[v];
  if (!ins || !ins->c4speed) return 65536;
  // Puts the voice's pitch on the scale of the note table, relative to its sample's rate. A result
  // above entry 107, or below half of entry 0, gives a factor of 0.
  uint64_t ratio = uint64_t(g_mod.vc.frequency[v]) * 256 / ins->c4speed;
  if (ratio > mod_note_table[107] || ratio * 2 < mod_note_table[0]) return 0;
  uint32_t best = 0;
  for (uint32_t n = 1; n < 108; ++n) {
    uint64_t d_best = ratio > mod_note_table[best] ? ratio - mod_note_table[best] : mod_note_table[best] - ratio;
    uint64_t d = ratio > mod_note_table[n] ? ratio - mod_note_table[n] : mod_note_table[n] - ratio;
    if (d <= d_best) best = n;
  }
  return ratio ? int32_t(uint64_t(mod_note_table[best]) * 65536 / ratio) : 0;
}

void tick_tone_portamento(int32_t v, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const uint32_t c = g_mod.vc.channel[v];
  uint32_t& target = slot_aux(v, s);
  if (mod_tick_number() == 0) {
    uint32_t f = c < g_mod.channels.count ? g_mod.ch.porta_target[c] : MOD_NO_TARGET;
    // The target period is fixed on tick 0 and kept in the slot, 0 meaning none, so the later
    // ticks need not look at the channel's target.
    target = f != MOD_NO_TARGET && f ? uint32_t(period_of(f)) : 0;
  } else if (target) {
    int64_t period = period_of(g_mod.vc.frequency[v]);
    int64_t speed = int64_t(slot_param(v, s) & 0xFF) * 4;
    if (period && period != int64_t(target)) {
      // The min and max stop the slide on the target: from 1583 with a step of 64 the sum gives
      // 1519, but a target of 1525 holds it there.
      period = period < int64_t(target) ? std::min<int64_t>(period + speed, target) : std::max<int64_t>(period - speed, target);
      mod_set_voice_period(uint32_t(v), period);
    }
    // Level 3 forgets a target once reached, so a further G without a note starts nothing. Levels
    // 1-2 keep it.
    if (g_mod.level == 3 && period == int64_t(target) && c < g_mod.channels.count) g_mod.ch.porta_target[c] = MOD_NO_TARGET;
  }
  bool glissando = g_mod.level == 2 && c < g_mod.channels.count && (g_mod.ch.waveforms[c] & 64);
  slot_value(v, s) = glissando ? glissando_factor(uint32_t(v)) : 65536;
}

int32_t wave_value(uint8_t wave, uint32_t position, bool wide) { return mod_waveform(wave, position, wide); }

void tick_vibrato(int32_t v, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const uint32_t c = g_mod.vc.channel[v];
  if (c >= g_mod.channels.count) return;
  const uint8_t code = g_mod.vc.slot_code[mod_slot_index(uint32_t(v), s)];
  if (g_mod.level < 3) {
    uint32_t raw = slot_aux(v, s);
    // Merges the raw parameter with the memory again on each tick, so a change made to that memory
    // during the row takes effect at once.
    slot_param(v, s) = nibble_memory(c, code, raw & 0xFF, raw & 0x100 ? 1 : 0);
  }
  const uint8_t p = uint8_t(slot_param(v, s));
  if (mod_tick_number() == 0) {
    // Tick 0 never advances the wave. At level 3 a fresh note also restarts it; at other levels
    // the position carries over between notes.
    if (g_mod.level == 3 && at_sample_start(uint32_t(v))) g_mod.ch.vibrato_pos[c] = 0;
  } else {
    g_mod.ch.vibrato_pos[c] = uint8_t((g_mod.ch.vibrato_pos[c] + hi(p)) & 63);
  }
  int shift = (g_mod.song->flags_a & MOD_A_NORMAL_VIBRATO) ? 5 : 4;
  if (code == mod_fx('U')) shift += 2;
  bool wide = g_mod.level == 3;
  // Positions run from 0 to 63 at every level, so the 256-entry tables are read at every fourth
  // entry.
  int32_t w = wave_value(g_mod.ch.waveforms[c] & 3, wide ? g_mod.ch.vibrato_pos[c] * 4u : g_mod.ch.vibrato_pos[c], wide);
  // H48 at level 1 reaches position 4 on tick 1: 98 x 8 = 784, and 784 >> 5 is 24. The shift
  // rounds downwards, so the mirrored -784 gives -25. U shifts by two more and is a quarter as
  // deep.
  slot_value(v, s) = (w * lo(p)) >> shift;
}

void tick_tremolo(int32_t v, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const uint32_t c = g_mod.vc.channel[v];
  if (c >= g_mod.channels.count) return;
  const uint8_t p = uint8_t(slot_param(v, s));
  if (mod_tick_number() != 0) g_mod.ch.tremolo_pos[c] = uint8_t((g_mod.ch.tremolo_pos[c] + hi(p)) & 63);
  bool wide = g_mod.level == 3;
  int32_t w = wave_value((g_mod.ch.waveforms[c] >> 2) & 3, wide ? g_mod.ch.tremolo_pos[c] * 4u : g_mod.ch.tremolo_pos[c], wide);
  int32_t value = (w * lo(p)) >> 6;
  if (wide) {
    slot_value(v, s) = value;
    // Each level uses one of two outputs and clears the other, so that the tremolo is never
    // applied twice.
    g_mod.ch.volume_offset[c] = 0;
  } else {
    slot_value(v, s) = 0;
    g_mod.ch.volume_offset[c] = int8_t(value);
  }
}

void tick_panbrello(int32_t v, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const uint32_t c = g_mod.vc.channel[v];
  if (c >= g_mod.channels.count) return;
  const uint8_t p = uint8_t(slot_param(v, s));
  const uint8_t wave = (g_mod.ch.waveforms[c] >> 4) & 3;
  // Advances on tick 0 as well, unlike vibrato and tremolo, and wraps at 256 by itself in its
  // byte.
  g_mod.ch.panbrello_pos[c] = uint8_t(g_mod.ch.panbrello_pos[c] + hi(p));
  if (wave == 3) {
    uint8_t hold = g_mod.ch.vibrato_kind[c] >> 4;
    if (hold) {
      g_mod.ch.vibrato_kind[c] = uint8_t((g_mod.ch.vibrato_kind[c] & 0x0F) | (hold - 1) << 4);
      return;
    }
    g_mod.ch.vibrato_kind[c] = uint8_t((g_mod.ch.vibrato_kind[c] & 0x0F) | hi(p) << 4);
  }
  g_mod.ch.pan_offset[c] = int8_t((wave_value(wave, g_mod.ch.panbrello_pos[c], true) * lo(p)) >> 6);
}

void tick_arpeggio(int32_t v, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const uint8_t p = uint8_t(slot_param(v, s));
  uint32_t step = mod_tick_number() % 3;
  // The entries from 60 up are factors with 65536 as 1.0, so J47 cycles through the plain pitch, 4
  // semitones up and 7 semitones up, starting over with each row.
  slot_value(v, s) = step == 0 ? 65536 : int32_t(mod_note_table[60 + (step == 1 ? hi(p) : lo(p))]);
}

void tick_special(int32_t v, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const uint8_t p = uint8_t(slot_param(v, s));
  if (hi(p) == 0x8 && mod_tick_number() == 0) g_mod.vc.pan[v] = uint8_t(lo(p) * 8);
  if (hi(p) == 0xC) {
    uint32_t at = lo(p);
    if (at == 0 && g_mod.level == 3) at = 1;
    // Compares for equality, so a cut at a tick the row never reaches has no effect. SC0 cuts at
    // tick 1 at level 3 and is ignored elsewhere.
    if (at && mod_tick_number() == at) mod_voice_release(uint32_t(v));
  }
}

void tick_volume_slide(int32_t, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const GlobalSlot g = global_slot(s);
  int32_t delta = slide_delta(g.param, mod_tick_number(), true, true, 2);
  if (!delta || g.channel >= g_mod.channels.count) return;
  // Channel and voices each slide from their own volume, as the two may differ. The unit of 2
  // turns steps on the 0-64 scale into steps of the internal 0-128 one.
  g_mod.ch.note_volume[g.channel] = mod_clamp128(g_mod.ch.note_volume[g.channel] + delta);
  each_voice(g, [&](uint32_t v) { mod_set_note_volume(v, mod_clamp128(g_mod.vc.note_volume[v] + delta)); });
}

void tick_channel_volume_slide(int32_t, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const GlobalSlot g = global_slot(s);
  int32_t delta = slide_delta(g.param, mod_tick_number(), false, false, 2);
  if (delta && g.channel < g_mod.channels.count)
    g_mod.ch.volume[g.channel] = mod_clamp128(g_mod.ch.volume[g.channel] + delta);
}

void tick_pan_slide(int32_t, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const GlobalSlot g = global_slot(s);
  // The sign is turned because the low nibble slides right, towards 128: P04 gives -8 from
  // slide_delta and so +8 here.
  int32_t delta = -slide_delta(g.param, mod_tick_number(), false, false, 2);
  if (!delta || g.channel >= g_mod.channels.count) return;
  g_mod.ch.pan[g.channel] = mod_clamp128(g_mod.ch.pan[g.channel] + delta);
  each_voice(g, [&](uint32_t v) { g_mod.vc.pan[v] = mod_clamp128(g_mod.vc.pan[v] + delta); });
}

void tick_mix_volume_slide(int32_t, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const GlobalSlot g = global_slot(s);
  g_mod.mix_volume = mod_clamp128(g_mod.mix_volume + slide_delta(g.param, mod_tick_number(), false, false, 1));
}

void tick_tempo_slide(int32_t, uint32_t s) {
  if (!mod_is_tick_boundary() || mod_tick_number() == 0) return;
  const GlobalSlot g = global_slot(s);
  // Works in quarters of a tempo step so that less is lost in rounding. A duration of 4800000
  // gives 500, or tempo 125; T05 takes 20 off, and 480 gives 5000000, or tempo 120.
  int64_t tempo4 = 2400000000ll / (g_mod.tick_duration ? g_mod.tick_duration : 1);
  if (hi(g.param) == 1) tempo4 += 4 * lo(g.param);
  else if (hi(g.param) == 0) tempo4 -= 4 * lo(g.param);
  else return;
  // Keeps the tempo between 32 and 255.
  tempo4 = std::clamp<int64_t>(tempo4, 128, 1020);
  mod_set_tick_duration(uint32_t(2400000000ll / tempo4));
}

void tick_tremor(int32_t, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const GlobalSlot g = global_slot(s);
  if (g.channel >= g_mod.channels.count) return;
  // The state lives in the channel and outlasts the slot, so the pattern goes on across rows
  // instead of starting over.
  uint8_t& state = g_mod.ch.tremor[g.channel];
  bool phase = state & MOD_TREMOR_PHASE;
  uint8_t count = state & 15;
  bool flipped = false;
  if (count) {
    --count;
  } else {
    phase = !phase;
    // The flip tick is not counted, so a nibble of n lasts n + 1 ticks. I21 from a cleared state
    // flips on at once with a count of 2 and sounds for 3 ticks, then is silent for 2.
    count = phase ? hi(g.param) : lo(g.param);
    flipped = true;
  }
  if (g_mod.level == 3) {
    state = uint8_t((phase ? MOD_TREMOR_PHASE | MOD_TREMOR_SOUNDING : 0) | count);
    return;
  }
  // Levels 1-2 leave the channel marked as sounding and silence the voices by their note volume
  // instead, written only when the phase turns.
  state = uint8_t(MOD_TREMOR_SOUNDING | (phase ? MOD_TREMOR_PHASE : 0) | count);
  if (!flipped) return;
  uint8_t volume = phase ? g_mod.ch.remembered_volume[g.channel] : 0;
  each_voice(g, [&](uint32_t v) { mod_set_note_volume(v, volume); });
}

// Volume change of a retrigger for the upper nibble of Q, on the 0-128 scale. Entries 6, 7, 14 and
// 15 scale the volume, and 0 and 8 leave it alone. The result can leave the range, so the caller
// clamps it.
int32_t retrigger_volume(int32_t v, uint8_t x) {
  static const int8_t kAdd[16] = {0, -2, -4, -8, -16, -32, 0, 0, 0, 2, 4, 8, 16, 32, 0, 0};
  if (x == 6) return v * 2 / 3;
  if (x == 7) return v / 2;
  if (x == 14) return v * 3 / 2;
  if (x == 15) return v * 2;
  return v + kAdd[x];
}

void tick_retrigger(int32_t, uint32_t s) {
  if (!mod_is_tick_boundary()) return;
  const GlobalSlot g = global_slot(s);
  const uint32_t c = g.channel;
  if (c >= g_mod.channels.count) return;
  uint8_t interval = lo(g.param);
  if (interval == 0) {
    if (g_mod.level < 3) return;
    interval = 1;
  }
  uint8_t& state = g_mod.ch.retrigger[c];
  // The upper nibble counts the ticks still to wait and the lower one is SAx's offset, which has
  // to survive; subtracting 16 touches the count alone.
  if (state >> 4) {
    state = uint8_t(state - 16);
    return;
  }
  if ((g_mod.level < 3 || sounding_voices(c)) && (g_mod.ch.flags[c] & MOD_CH_HAS_INSTRUMENT)) {
    uint8_t volume = mod_clamp128(retrigger_volume(g_mod.ch.note_volume[c], hi(g.param)));
    // Passes the channel's last frequency, which mod_set_voice_period keeps up to date, where
    // tone_portamento passes 0.
    mod_restart_note(c, g_mod.ch.last_tag[c], g_mod.ch.instrument[c], volume, g_mod.ch.pan[c], g_mod.ch.frequency[c],
                     false);
  }
  // The wait is set even if no note could be restarted. With Q's interval at 3 it starts at 2, so
  // restarts fall on ticks 0 and 3.
  state = uint8_t((state & 0x0F) | (interval - 1) << 4);
}

}  // namespace

// ---- Shared with the interpreter and the voices ----

uint32_t mod_memory_update(uint32_t channel, uint8_t code, uint32_t param, uint8_t bytes) {
  // Four bytes are a case of their own because shifting a 32-bit value by 32 is undefined. One
  // byte of 0x05 over a remembered 0x1234 merges to 0x1205.
  uint32_t mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
  uint32_t merged = (param & mask) | (read_memory(channel, code) & ~mask);
  if (mask) store_memory(channel, code, param, mask);
  return merged;
}

// Every portamento ends here. The song's flags decide what happens at the limits, then frequency,
// mixing step and the channel's copy are set together so that they agree.
void mod_set_voice_period(uint32_t v, int64_t period) {
  switch (g_mod.song->flags_a & MOD_A_CLAMP_MASK) {
    case 0:
      // Wraps to 16 bits: 53 - 60 = -7 becomes 65529, a very low note. A wrap to exactly 0 ends
      // the voice below, as a negative period does in the next case.
      period &= 0xFFFF;
      break;
    case 32:
      if (period < 0) period = 0;
      break;
    default:
      period = std::clamp<int64_t>(period, 1, 65535);
      break;
  }
  if (period <= 0) return mod_voice_release(v);
  uint32_t f = mod_saturate32(MOD_PERIOD_BASE / uint64_t(period));
  g_mod.vc.frequency[v] = f;
  g_mod.vc.step[v] = mod_step_of(f);
  uint32_t c = g_mod.vc.channel[v];
  if (c < g_mod.channels.count) g_mod.ch.frequency[c] = f;
}

int32_t mod_waveform(uint8_t wave, uint32_t index, bool wide) {
  if ((wave & 3) == 3) {
    // Without a random source r stays 0 and the wave is a constant -255; with one, values run from
    // -255 to 256.
    uint32_t r = 0;
    if (g_mod.random) g_mod.random(&r);
    return int32_t(r & 511) - 255;
  }
  return wide ? g_wave256[wave & 3][index & 255] : g_wave64[wave & 3][index & 63];
}

// Builds the waves and fills the handler tables from one list. K and L have no tick handler
// because they start slots under the codes of H or U, G and D.
void mod_fx_install() {
  build_tables();
  MOD_ROW_HANDLER* row = mod_row_handlers;
  MOD_SLOT_HANDLER* tick = mod_tick_handlers;
  struct Row {
    char letter;
    MOD_ROW_HANDLER handler;
    MOD_SLOT_HANDLER ticks;
    bool seeks;  // acts in a silent scan too
  };
  static const Row kEffects[] = {
      {'A', fx_a, nullptr, true},
      {'B', fx_b, nullptr, true},
      {'C', fx_c, nullptr, true},
      {'D', fx_global, tick_volume_slide, false},
      {'E', fx_voices, tick_portamento, false},
      {'F', fx_voices, tick_portamento, false},
      {'G', fx_g, tick_tone_portamento, false},
      {'H', fx_vibrato, tick_vibrato, false},
      {'I', fx_global, tick_tremor, false},
      {'J', fx_voices, tick_arpeggio, false},
      {'K', fx_k, nullptr, false},
      {'L', fx_l, nullptr, false},
      {'M', fx_m, nullptr, false},
      {'N', fx_global_level3, tick_channel_volume_slide, false},
      {'O', fx_o, nullptr, false},
      {'P', fx_global, tick_pan_slide, false},
      {'Q', fx_global, tick_retrigger, false},
      {'R', fx_r, tick_tremolo, false},
      {'S', fx_s, tick_special, true},
      {'T', fx_t, tick_tempo_slide, true},
      {'U', fx_vibrato, tick_vibrato, false},
      {'V', fx_v, nullptr, false},
      {'W', fx_global_level3, tick_mix_volume_slide, false},
      {'X', fx_x, nullptr, false},
      {'Y', fx_y, tick_panbrello, false},
      {'Z', fx_read, nullptr, false},
  };
  for (const Row& e : kEffects) {
    uint8_t code = mod_fx(e.letter);
    row[code] = e.handler;
    tick[code] = e.ticks;
    // Only the marked effects are entered for silent scans; the other entries are left as they
    // were.
    if (e.seeks) mod_seek_handlers[code] = e.handler;
  }
  row[MOD_EV_EARLY_S] = mod_seek_handlers[MOD_EV_EARLY_S] = fx_early_s;
}
