// Private declarations of the module player: pools, the module format, the
// state arrays, the song and timing state, the interpreter's handler tables,
// and the mixer's seam. Tests read the player's state through g_mod.
#pragma once
#include <cstdint>
#include <cstring>

#include "sound/mod.h"

// ---- Pools ----
enum { MOD_POOL_ENTRIES = 16 };
struct MOD_POOL_ENTRY {
  void* raw;      // from the memory manager; null: the entry is free
  void* aligned;  // handed out
  uint8_t provisional;
};
struct MOD_POOL {
  MOD_POOL_ENTRY entries[MOD_POOL_ENTRIES];
  MOD_POOL* next;
};
// Test hook: after `n` more successful block requests every request fails
// (pool blocks and entries alike); -1 turns it off.
void mod_pool_fail_after(int32_t n);

// ---- The module format ----
enum { MOD_CHANNELS_PER_PATTERN = 32, MOD_ROWS = 64 };

struct mod_song_name {
  char name[32];  // the file's 28 bytes, then zeros
};

// Behaviour flags of the song record.
enum : uint8_t {
  MOD_A_NORMAL_VIBRATO = 1,  // clear: ST2 vibrato depth
  MOD_A_CLAMP_MASK = 0x60,   // 0 wrap to 16 bits, 32 zero floor, 64/96 clamp 1-65535
  MOD_A_ROW_END_EVENTS = 0x80,
  MOD_B_CHANNEL_INSTRUMENT = 2,  // an unknown instrument falls back to the channel's
  MOD_B_SLOW_SLIDES = 8,         // normal volume slides skip the row's first tick
  MOD_C_STEREO = 1,
  MOD_C_RULE_MASK = 0x18,  // instrument-event rule: 8, 0 or 16
};

struct mod_song {
  uint8_t master_volume;  // 0-127
  uint8_t mix_volume;     // 0-128
  uint8_t global_volume;  // 0-128
  uint16_t subticks_per_row;
  uint32_t tick_duration;  // 600000000 / tempo
  uint8_t separation;
  uint16_t restart_order;
  uint8_t flags_a, flags_b, flags_c;
  uint8_t offset_rule;  // sample offsets past the end: 0 ignored, 1 wrap or release, 2 release
  uint16_t order_count;
  uint8_t last_channel;
  uint32_t freq_low, freq_high;  // Hz x 256
  uint8_t* channel_volumes;      // 32 each
  uint8_t* channel_pans;
  uint8_t* channel_flags;  // 16, or 48 to start muted
  int16_t* orders;         // pattern, -2 skip, -1 end
  uint8_t* memory_table;   // count byte, then (uint16 count, count x uint16 codes) per group
  uint32_t memory_table_size;
};
inline uint8_t mod_song_level(const mod_song* s) { return s->flags_c >> 5; }

enum : uint16_t { MOD_INSTRUMENT_LOOP = 4, MOD_INSTRUMENT_BASE = 0x80, MOD_NO_INSTRUMENT = 0xFFFF };
struct mod_instrument {
  uint16_t number;      // 0-based index, MOD_NO_INSTRUMENT for an empty one
  const int8_t* data;   // null when the length is 0
  uint16_t flags;
  uint8_t volume;       // 0-128
  uint32_t length, loop_begin, loop_end;  // samples; begin < end <= length when looping
  uint32_t c4speed;     // Hz
  uint8_t global_volume;
};

struct mod_track {
  uint16_t pattern;
  uint8_t channel;
  const uint8_t* data;  // inside the pattern's block, held by its channel-0 track
  uint32_t length;
};

struct mod_bus_stage {
  int16_t type;  // 1 the output stage
  uint8_t parameter_count;
  uint8_t flags;
  uint16_t link;
  int32_t index;
};
struct mod_bus_group {
  uint16_t id;
  uint16_t stage_count;
  mod_bus_stage* stages;  // follow the record in its allocation
};

struct mod_module {
  mod_song_name* name;
  mod_song* song;
  uint32_t first_count;  // 0 for S3M
  uint32_t instrument_count;
  uint32_t track_count;  // 32 per pattern
  uint32_t bus_group_count;
  void* first_block;  // the first pointer group (none for S3M)
  mod_instrument** instruments;
  mod_track** tracks;
  mod_bus_group** bus_groups;
  uint32_t sends_fixed;  // non-zero: mod_reset leaves the channel sends alone
};

// Track events: a delta byte, prefixes, then code | size bit 0 << 7, tag |
// size bit 1 << 7, duration, 0/1/2/4 parameter bytes.
enum : uint8_t {
  MOD_EV_NOTE_ON = 0,
  MOD_EV_NOTE_OFF = 2,
  MOD_EV_VOLUME = 4,
  MOD_EV_INSTRUMENT = 6,
  MOD_EV_EFFECT = 32,  // + letter 1-26
  MOD_EV_EARLY_S = 59,
  MOD_EV_PLAIN = 123,
  MOD_EV_ALL_VOICES = 124,
  MOD_EV_CURRENT_VOICE = 125,
  MOD_EV_IGNORED = 127,
};
constexpr uint8_t mod_fx(char letter) { return uint8_t(MOD_EV_EFFECT + (letter - 'A' + 1)); }
inline bool mod_is_prefix(uint8_t code) { return (code >= 16 && code <= 31) || code >= 123; }

// ---- State arrays ----
struct MOD_COUNT {
  uint32_t count;
  uint32_t allocated;  // the count the block was laid out for; 0 unallocated
};
enum { MOD_ARRAY_1D = 1, MOD_ARRAY_2D = 2, MOD_ARRAY_3D = 3 };
struct MOD_ARRAY_ENTRY {
  uint8_t kind;  // 0 ends the list
  uint8_t size;  // element bytes
  void* var;     // address of the pointer that receives the array
  MOD_COUNT* inner;
  MOD_COUNT* innermost;
};
struct MOD_ARRAY_SET {
  MOD_COUNT* count;
  const MOD_ARRAY_ENTRY* entries;
  void* block;
};

// Channel flags.
enum : uint8_t { MOD_CH_MUTED = 1, MOD_CH_HAS_VOICE = 2, MOD_CH_HAS_INSTRUMENT = 4, MOD_CH_LOOP_PENDING = 8 };
// Voice flags.
enum : uint16_t {
  MOD_V_FORMAT = 3,
  MOD_V_INSTRUMENT = 8,
  MOD_V_LOOP = 16,
  MOD_V_FREE = 64,
  MOD_V_RELEASED = 128,
  MOD_V_DIRECT = 512,
};
// Voice-selection flags of an event.
enum : uint8_t { MOD_SEL_ALL = 1, MOD_SEL_CURRENT = 2 };
enum : uint32_t { MOD_NO_TARGET = 0xFFFFFFFF };

struct MOD_CHANNEL_ARRAYS {
  uint8_t* volume;  // 0-128
  uint8_t* flags;
  uint8_t* voice;
  uint16_t* instrument;
  uint8_t* pan;  // 0-128
  uint8_t* last_tag;
  uint8_t* note_volume;
  uint32_t* frequency;  // Hz x 256
  uint32_t* memory;     // [groups]
  uint8_t* send_bus;    // [sends]
  uint8_t* send_level;  // [sends]
  uint32_t* loop_row;
  uint8_t* loop_counter;
  uint8_t* vibrato_pos;
  uint8_t* tremolo_pos;
  uint8_t* tremor;     // bit 5 sounding, bit 4 phase, bits 0-3 ticks left
  uint8_t* retrigger;  // high nibble ticks to the next retrigger, low nibble SAx
  uint8_t* waveforms;  // bits 0-1 vibrato, 2-3 tremolo, 4-5 panbrello, bit 6 glissando
  uint8_t* vibrato_kind;  // bit 6 after U; high nibble also the random panbrello hold
  uint32_t* porta_target;
  int8_t* pan_offset;
  int8_t* volume_offset;
  uint8_t* panbrello_pos;
  uint8_t* remembered_volume;
  // The interpreter's place in the channel's track.
  const mod_track** track;
  const uint8_t** read;
  int32_t* rows_wait;     // -1: no track
  uint32_t* subticks_wait;
};
enum : uint8_t { MOD_TREMOR_SOUNDING = 32, MOD_TREMOR_PHASE = 16 };

struct MOD_VOICE_ARRAYS {
  uint8_t* channel;
  const int8_t** position;
  uint16_t* fraction;
  uint32_t* loop_length;
  const int8_t** end;
  uint16_t* flags;
  uint16_t* instrument_number;
  const mod_instrument** instrument;
  uint8_t* tag;
  uint32_t* frequency;  // Hz x 256
  uint32_t* step;       // 16.16 samples per frame
  uint8_t* volume;      // note volume x global volume / 128
  uint8_t* instrument_volume;
  uint8_t* note_volume;
  uint8_t* pan;
  // [voice slots] per voice
  uint8_t* slot_code;
  uint32_t* slot_param;
  int32_t* slot_value;
  uint32_t* slot_aux;
  uint32_t* slot_rows;
  uint16_t* slot_subticks;
};

struct MOD_GLOBAL_ARRAYS {
  uint8_t* code;
  uint32_t* param;  // bits 0-7 parameter, 8-15 selection flags, 16-31 channel
  uint32_t* rows;
  uint16_t* subticks;
};

uint8_t mod_arrays_alloc();  // 0, or 1 at the first failure (that set unchanged)
void mod_arrays_clear();
// One set: 0 = channels, 1 = voices, 2 = global slots.
uint32_t mod_array_set_size(int set);
uint8_t mod_array_set_alloc(int set);
void mod_array_set_free(int set);

// ---- Per-voice mixer state (the mixer's own; the interpreter resets it) ----
enum { MOD_MAX_VOICES = 256, MOD_VOLUME_UNSET = -1 };
struct MOD_MIX_VOICE {
  int32_t history[2][3];  // left, right: current sample and the two before
  int8_t mode;            // loop mode the history was made for; -1 invalid
  bool fading;            // released: the tail is fading out
  int32_t tail[2];        // last output contribution, faded out on release
  int32_t current[2];     // MOD_VOLUME_UNSET: starts at its target
  int32_t target[2];
  int32_t ramp[2];        // per frame while a ramp runs, else 0
};

// One call of a mixing loop (mod_mix_loops.cpp): `frames` frames of the
// voice's 8-bit samples from `sample` on, at a 16.16 step, times the 16.16
// volumes, into `acc` (two 32-bit sums a frame). The loops read no sample
// past sample + the samples the frames step over; the caller moves the
// position. They keep the voice's history, mode and tail.
struct MOD_LOOP {
  const int8_t* sample;
  uint32_t fraction;  // 0-65535
  uint32_t step;      // 16.16
  int32_t* acc;
  uint32_t frames;
  int32_t volume[2];
  MOD_MIX_VOICE* voice;
};
typedef void (*MOD_LOOP_FN)(MOD_LOOP* call);
// The table's five groups of 16 entries; within a group, mode + the voice's
// sample format (voice flags bits 0-1; only format 0 has loops).
enum : uint8_t {
  MOD_LOOPS_ADD = 0,
  MOD_LOOPS_WRITE = 16,
  MOD_FRAME_ADD = 32,  // one frame, no position change
  MOD_FRAME_WRITE = 48,
  MOD_HISTORY_SHIFT = 64,  // after a single frame moved the position one sample
  // Modes: the output format's interpolation bits, or whole steps for a step of 1.0 or more.
  MOD_MODE_NEAREST = 0,
  MOD_MODE_LINEAR = 4,
  MOD_MODE_QUADRATIC = 8,
  MOD_MODE_WHOLE = 12,
};
extern const MOD_LOOP_FN mod_mix_loops[80];

// Output conversion (mod_mix_out.cpp) of a block of sums into the format,
// indexed by mod_convert_index: interleaved into `left`, or split into both.
typedef void (*MOD_CONVERT_FN)(const int32_t* acc, uint32_t frames, uint8_t* left, uint8_t* right);
extern const MOD_CONVERT_FN (&mod_mix_convert)[32];
extern const MOD_CONVERT_FN (&mod_mix_convert_split)[32];
inline uint32_t mod_convert_index(uint8_t format) { return ((format >> 4) & 7u) * 4 + (format & 3u); }

// Where one mix step writes: an interleaved buffer (left), two one-channel
// buffers (left and right), or nothing (voices only advance).
struct MOD_OUTPUT {
  uint8_t* left;
  uint8_t* right;
};

// ---- The player ----
struct MOD_PLAYER {
  MOD_ALLOC_CALLBACK alloc;
  uintptr_t alloc_context;
  MOD_FREE_CALLBACK free;
  uintptr_t free_context, context3, context4;
  MOD_RANDOM_CALLBACK random;
  uint32_t random_state;  // the default random callback's generator
  MOD_POOL* pool;         // internal
  mod_module* slots[MOD_SLOTS];

  // Output parameters.
  int32_t master_volume;
  uint16_t rate;
  uint8_t format, play_flags;
  uint16_t separation, balance;

  // mod_init.
  uint32_t step_ms, block_frames, reserved[2];
  MOD_COUNT channels, voices, voice_slots, global_slots, sends, groups;
  MOD_CHANNEL_ARRAYS ch;
  MOD_VOICE_ARRAYS vc;
  MOD_GLOBAL_ARRAYS gl;
  MOD_MIX_VOICE mix[MOD_MAX_VOICES];
  bool rendering;  // inside mod_render: slot growth is refused (no memory manager there)

  // The current song (module null: none).
  mod_module* module;
  const mod_song* song;
  const int16_t* orders;
  uint16_t order_count;
  uint8_t level;  // 1-3
  uint8_t* memory_lists;  // per code below 64: count byte, group numbers
  uint16_t memory_list_at[64];
  uint8_t read_group[64];  // group + 1, 0 none
  uint64_t** visited;      // per order entry; null for skip and end entries
  uint64_t* working;
  int32_t** bus_buffers;  // per bus group, block_frames x 2 sums
  uint32_t bus_count;
  uint32_t bus_written;   // bit per bus: written in this block
  int32_t* scratch;       // block_frames x 2 sums for voices with several sends

  // Song values.
  uint8_t global_volume, pending_global_volume;  // pending 255: none
  uint8_t song_master, mix_volume, song_separation;
  uint16_t subticks_per_row;
  uint32_t tick_duration;

  // Timing (16.16 unless said).
  uint64_t frames_per_step, subticks_per_step;
  int64_t step_frames_left, accumulator;

  // Position.
  uint32_t order;
  uint16_t row;
  int32_t pattern;  // -1 none
  int32_t countdown;
  uint32_t row_subtick;  // sub-ticks since the row (or its repeat) began

  // Jump state.
  uint16_t break_row;    // row + 1, 0 none
  uint32_t jump_order;   // order + 1, 0 none
  uint32_t delay_rows;
  uint32_t delay_extension;  // rows for every running slot, 0 none
  int32_t loop_start;        // song-wide (levels 1-2); -1 unset
  uint8_t loop_counter;
  bool loop_pending, loop_seen, loop_signal;

  // The event being read.
  uint8_t ev_code, ev_tag, ev_duration, ev_bytes, ev_select;
  uint32_t ev_param;
  uint16_t ev_subticks;

  // Silent scans.
  bool scanning;
  uint64_t scan_frames;  // 32.32
};
extern MOD_PLAYER g_mod;

// ---- Interpreter (mod_play.cpp) ----
typedef void (*MOD_ROW_HANDLER)(uint32_t channel, const uint8_t** read, const uint8_t* end);
typedef void (*MOD_SLOT_HANDLER)(int32_t voice, uint32_t slot);  // voice -1: a global slot
extern MOD_ROW_HANDLER mod_row_handlers[128];
extern MOD_ROW_HANDLER mod_seek_handlers[128];
extern MOD_SLOT_HANDLER mod_tick_handlers[128];

void mod_handlers_install();  // fills the handler tables (mod_init)
void mod_tick();
void mod_next_row();
void mod_seek_row();
void mod_enter_order();
void mod_song_looped();
void mod_reset_timing();
void mod_set_tick_duration(uint32_t duration);
bool mod_read_event(const uint8_t** read, const uint8_t* end);
void mod_dispatch(MOD_ROW_HANDLER const* table, uint32_t channel, const uint8_t** read, const uint8_t* end);
uint32_t mod_render_frames(MOD_OUTPUT* out, uint32_t frames);

// Voice selection and slots.
typedef void (*MOD_VOICE_OP)(uint32_t voice, uint32_t channel);
uint32_t mod_apply_to_voices(uint32_t channel, uint8_t select, uint8_t tag, MOD_VOICE_OP op);
uint32_t mod_count_voices(uint32_t channel, uint8_t select, uint8_t tag);
bool mod_voice_selected(uint32_t voice, uint32_t channel, uint8_t select, uint8_t tag);
void mod_start_voice_slots(uint32_t channel, uint8_t code, uint32_t param, uint32_t aux = 0);
void mod_start_global_slot(uint32_t channel, uint8_t code, uint32_t param);
bool mod_is_tick_boundary();
uint32_t mod_tick_number();

// ---- Effects (mod_fx.cpp) ----
void mod_fx_install();  // fills the effect rows of the handler tables
uint32_t mod_memory_update(uint32_t channel, uint8_t code, uint32_t param, uint8_t bytes);
void mod_set_voice_period(uint32_t voice, int64_t period);
int32_t mod_waveform(uint8_t wave, uint32_t index, bool fine_table);
extern const uint32_t (&mod_note_table)[128];  // 2048 x 2^(n / 12) rounded; 65536 at C-4 (60)

// ---- Voices and note events (mod_voice.cpp) ----
void mod_voice_install();
int32_t mod_voice_alloc();  // -1: no voices
void mod_voice_release(uint32_t voice);
void mod_voice_stop(uint32_t voice);
void mod_voice_free(uint32_t voice);
const mod_instrument* mod_instrument_lookup(uint32_t number);
uint32_t mod_frequency_of(const mod_instrument* ins, uint8_t tag);
uint32_t mod_step_of(uint32_t frequency);
void mod_set_note_volume(uint32_t voice, uint8_t volume);
// A note on outside the event stream (retrigger, portamento, instrument rule
// 16): releases the channel's voices and starts `tag` with the instrument.
// frequency 0: from the note; keep_target: the channel's portamento target stays.
void mod_restart_note(uint32_t channel, uint8_t tag, uint32_t instrument, uint8_t volume, uint8_t pan,
                      uint32_t frequency, bool keep_target);
void mod_instrument_event(uint32_t channel, uint32_t number, uint8_t select, uint8_t tag);

// ---- Mixer (mod_mix.cpp) ----
// Mixes the voices into `frames` frames of output, block by block, and moves
// the output pointers on; no output (both null): the voices only advance.
// Allocates nothing: it runs on the timer thread.
void mod_mix(MOD_OUTPUT* out, uint32_t frames);
void mod_mix_voice_reset(uint32_t voice);       // history invalid, no tail, volume unset
void mod_mix_voice_ramp_in(uint32_t voice);     // as reset, from silence
void mod_mix_clear_history();                   // a new output format
bool mod_mix_setup_buses();                     // provisional blocks of the internal pool (buses, scratch)
void mod_mix_release_buses();

// ---- Shared small helpers ----
inline uint32_t mod_frame_size() {
  return 1u << (((g_mod.format & MOD_FORMAT_STEREO) ? 1 : 0) + ((g_mod.format & MOD_FORMAT_16BIT) ? 1 : 0));
}
inline uint32_t mod_sample_size() { return (g_mod.format & MOD_FORMAT_16BIT) ? 2 : 1; }
inline uint8_t mod_clamp128(int32_t v) { return uint8_t(v < 0 ? 0 : v > 128 ? 128 : v); }
inline uint32_t mod_saturate32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(v); }
// Period and frequency (Hz x 256) are each other's 14317056 x 256 / x.
enum : uint64_t { MOD_PERIOD_BASE = 14317056ull * 256 };
inline uint32_t mod_slot_index(uint32_t voice, uint32_t slot) { return voice * g_mod.voice_slots.count + slot; }
