// The event interpreter: the render loop that interleaves sub-ticks with the
// mix, one sub-tick (slot expiry, due events, slot tick handlers, row
// countdown), the end of a row (skipped events, pattern loops, breaks and
// jumps, orders, the visited-row maps that tell when the song has looped),
// positioning the tracks, reading events, voice selection and effect slots.
#include <initializer_list>

#include "sound/mod_local.h"

MOD_ROW_HANDLER mod_row_handlers[128];
MOD_ROW_HANDLER mod_seek_handlers[128];
MOD_SLOT_HANDLER mod_tick_handlers[128];

namespace {

// Table for the sub-tick in progress. mod_tick picks it once, so prefixes and the events run at
// the end of a row use the same one.
MOD_ROW_HANDLER const* g_active = mod_row_handlers;
bool g_expires_global[128];

// Ends a scan of a song that never stops playing by itself; both scan loops count against it.
enum : uint32_t { SCAN_LIMIT = 1u << 26 };  // sub-ticks a silent scan may run

// Skips one event with its prefixes; false when the track ends inside it.
bool skip_event(const uint8_t** p, const uint8_t* end) {
  while (*p < end && mod_is_prefix(**p & 127)) ++*p;
  // The three bytes are code, tag and duration; parameter bytes follow them.
  if (end - *p < 3) return false;
  // The top bits of the first two bytes form the parameter size, with 3 standing for four bytes.
  // For example 0x81 0x85 gives size 3, so the event takes 3 + 4 = 7 bytes.
  uint8_t size = uint8_t((*p)[0] >> 7 | ((*p)[1] >> 7) << 1);
  uint32_t bytes = 3u + (size == 3 ? 4 : size);
  if (uint32_t(end - *p) < bytes) return false;
  *p += bytes;
  return true;
}

const uint8_t* track_end(uint32_t c) { return g_mod.ch.track[c]->data + g_mod.ch.track[c]->length; }

// A null track is what ends the event loops for a channel, so it must be set whenever no further
// event can be read.
void drop_track(uint32_t c) {
  g_mod.ch.track[c] = nullptr;
  g_mod.ch.rows_wait[c] = -1;
  g_mod.ch.subticks_wait[c] = 0;
}

// After an event: the channel's next delta, or the end of its track.
void next_delta(uint32_t c, const uint8_t* read) {
  // A cut-off event leaves the read position at the end, so it also drops the track here. A delta
  // of 0 means the next event falls on the same row.
  const uint8_t* end = track_end(c);
  if (read >= end) return drop_track(c);
  g_mod.ch.rows_wait[c] = *read++;
  g_mod.ch.read[c] = read;
}

// Levels 1-2 never hold a note volume of exactly 64 (S3M volume 32).
void avoid_volume_64() {
  for (uint32_t c = 0; c < g_mod.channels.count; ++c)
    if (g_mod.ch.note_volume[c] == 64) g_mod.ch.note_volume[c] = 63;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v)
    if (g_mod.vc.note_volume[v] == 64) {
      g_mod.vc.note_volume[v] = 63;
      // The product has to follow the lowered note volume: a global volume of 128 gives 128 * 63 /
      // 128 = 63.
      g_mod.vc.volume[v] = uint8_t(g_mod.global_volume * 63 / 128);
    }
}

void process_event(uint32_t c) {
  // A voice selection lasts for one event; without this reset a prefix would leak into the next
  // event.
  g_mod.ev_select = 0;
  const uint8_t* read = g_mod.ch.read[c];
  mod_dispatch(g_active, c, &read, track_end(c));
  // A handler can only raise the signal; it is consumed here, once the handler has returned, so
  // one signal counts as one loop.
  if (g_mod.loop_signal) {
    g_mod.loop_signal = false;
    mod_song_looped();
  }
  next_delta(c, read);
  if (g_mod.level < 3) avoid_volume_64();
}

void expire_voice_slot(int32_t voice, uint32_t slot) { g_mod.vc.slot_code[mod_slot_index(uint32_t(voice), slot)] = 0; }
void expire_global_slot(int32_t, uint32_t slot) { g_mod.gl.code[slot] = 0; }

// Counts one sub-tick off a slot; true when it has run out.
bool slot_runs_out(uint32_t* rows, uint16_t* subticks, bool first) {
  // Rows count down only on a row's first sub-tick, and sub-ticks only once no rows are left. With
  // 2 rows and 3 sub-ticks, the second row start gives 0 rows and 2 sub-ticks, and the slot runs
  // out two sub-ticks later. A slot at 0 and 0 runs out at once.
  if (first && *rows) --*rows;
  if (*rows == 0 && *subticks) --*subticks;
  return *rows == 0 && *subticks == 0;
}

// Levels 1-2: a channel without a running retrigger forgets its countdown.
// One pass over the global slots marks the channels that keep it.
void clear_idle_retriggers() {
  // Mostly no channel counts down: one pass without branches tells.
  const uint32_t channels = g_mod.channels.count < 256 ? g_mod.channels.count : 256;
  uint8_t counting = 0;
  // The countdown is the high nibble, so the OR of all channels is below 0x10 exactly when none is
  // counting.
  for (uint32_t c = 0; c < channels; ++c) counting |= g_mod.ch.retrigger[c];
  if (counting < 0x10) return;
  bool keeps[256] = {};
  // The upper half of a global slot's parameter is its channel, as packed by
  // mod_start_global_slot.
  for (uint32_t s = 0; s < g_mod.global_slots.count; ++s)
    if (g_mod.gl.code[s] == mod_fx('Q') && g_mod.gl.param[s] >> 16 < 256) keeps[g_mod.gl.param[s] >> 16] = true;
  for (uint32_t c = 0; c < g_mod.channels.count && c < 256; ++c)
    if (!keeps[c]) g_mod.ch.retrigger[c] &= 0x0F;
}

void bookkeeping() {
  // 255 means no change is waiting. The new volume is taken over after the slot handlers, so the
  // whole sub-tick works with the old one.
  if (g_mod.pending_global_volume != 255) {
    g_mod.global_volume = g_mod.pending_global_volume;
    g_mod.pending_global_volume = 255;
  }
  // Replaces the rows left of each running slot, however many it had, and then clears itself so
  // that it applies once.
  if (g_mod.delay_extension) {
    uint32_t slots = g_mod.voices.count * g_mod.voice_slots.count;
    for (uint32_t i = 0; i < slots; ++i)
      if (g_mod.vc.slot_code[i]) g_mod.vc.slot_rows[i] = g_mod.delay_extension;
    for (uint32_t s = 0; s < g_mod.global_slots.count; ++s)
      if (g_mod.gl.code[s]) g_mod.gl.rows[s] = g_mod.delay_extension;
    g_mod.delay_extension = 0;
  }
  if (g_mod.level < 3) clear_idle_retriggers();
}

// Returns whether the row was already marked, before marking it if asked. Orders out of range or
// without a map read as unvisited and are never marked.
bool visited_bit(uint32_t order, uint32_t row, bool set) {
  if (order >= g_mod.order_count || row >= MOD_ROWS || !g_mod.visited || !g_mod.visited[order]) return false;
  uint64_t bit = 1ull << row;
  bool was = *g_mod.visited[order] & bit;
  if (set) *g_mod.visited[order] |= bit;
  return was;
}

void clear_visited() {
  for (uint32_t o = 0; o < g_mod.order_count && g_mod.visited; ++o)
    if (g_mod.visited[o]) *g_mod.visited[o] = 0;
  if (g_mod.working) *g_mod.working = 0;
}

// A pattern loop's jump back to `to`: the rows it replays are unplayed again.
void loop_back(uint32_t to) {
  // The row just played is needed below as the end of the replayed range, so it is saved before
  // being overwritten.
  uint32_t from = g_mod.row;
  g_mod.row = uint16_t(to);
  g_mod.loop_pending = false;
  // The working map holds the order's marks as they were on entry. Looping from row 12 to row 4
  // sets rows 4 to 12 back to those marks; otherwise the replay would count as the song looping.
  if (g_mod.order < g_mod.order_count && g_mod.visited && g_mod.visited[g_mod.order] && g_mod.working)
    for (uint32_t r = to; r <= from && r < MOD_ROWS; ++r) {
      uint64_t bit = 1ull << r;
      *g_mod.visited[g_mod.order] = (*g_mod.visited[g_mod.order] & ~bit) | (*g_mod.working & bit);
    }
  // Tracks can only be read forwards, so going back means searching them again from their start.
  mod_seek_row();
}

void loop_jump() {
  uint32_t to = g_mod.row;
  if (g_mod.level == 3) {
    // Each channel has its own loop start here. If several are pending, all flags are cleared and
    // the highest channel's row wins.
    for (uint32_t c = 0; c < g_mod.channels.count; ++c)
      if (g_mod.ch.flags[c] & MOD_CH_LOOP_PENDING) {
        to = g_mod.ch.loop_row[c];
        g_mod.ch.flags[c] &= uint8_t(~MOD_CH_LOOP_PENDING);
      }
  } else {
    // A negative start means none was set in this order, and the loop goes back to row 0.
    to = g_mod.loop_start < 0 ? 0 : uint32_t(g_mod.loop_start);
  }
  loop_back(to);
}

uint64_t frames_per_subtick() {
  // Both operands have 16 fraction bits, so the shift leaves a result with 32. A step of 480
  // frames and 3 sub-ticks gives 160 frames.
  return g_mod.subticks_per_step ? (g_mod.frames_per_step << 32) / g_mod.subticks_per_step : 0;
}

}  // namespace

// ---- Reading events ----

bool mod_read_event(const uint8_t** read, const uint8_t* end) {
  const uint8_t* p = *read;
  // On a cut-off event the ev_ fields keep their former values, so a caller must check the result
  // before using them. Moving to the end makes next_delta drop the track.
  if (end - p < 3) {
    *read = end;
    return false;
  }
  uint8_t size = uint8_t(p[0] >> 7 | (p[1] >> 7) << 1);
  uint8_t bytes = size == 3 ? 4 : size;
  if (end - p < 3 + bytes) {
    *read = end;
    return false;
  }
  g_mod.ev_code = p[0] & 127;
  g_mod.ev_tag = p[1] & 127;
  g_mod.ev_duration = p[2];
  g_mod.ev_bytes = bytes;
  g_mod.ev_param = 0;
  // The lowest byte comes first: bytes 0x34 0x12 give 0x1234.
  for (uint8_t i = 0; i < bytes; ++i) g_mod.ev_param |= uint32_t(p[3 + i]) << (8 * i);
  // Slots take their sub-tick count from here, so a value left by an earlier event must not carry
  // over.
  g_mod.ev_subticks = 0;
  *read = p + 3 + bytes;
  return true;
}

// Only looks at the code byte; the handler has to move the read position past the event, since
// next_delta takes the byte after it as the delta.
void mod_dispatch(MOD_ROW_HANDLER const* table, uint32_t channel, const uint8_t** read, const uint8_t* end) {
  if (*read >= end) return;
  MOD_ROW_HANDLER h = table[**read & 127];
  if (h) h(channel, read, end);
}

namespace {

void read_only(uint32_t, const uint8_t** read, const uint8_t* end) { mod_read_event(read, end); }

void read_with_memory(uint32_t channel, const uint8_t** read, const uint8_t* end) {
  // Memory is updated only from a complete event, as a cut-off one leaves stale fields.
  if (mod_read_event(read, end)) mod_memory_update(channel, g_mod.ev_code, g_mod.ev_param, g_mod.ev_bytes);
}

// Prefixes: record the voice selection and go on with the next byte's code.
void prefix(uint32_t channel, const uint8_t** read, const uint8_t* end) {
  uint8_t code = **read & 127;
  // The prefix is consumed before dispatching again, so the recursion always moves on. Of several
  // selecting prefixes the last one wins, and a prefix at the very end of a track is caught by
  // mod_dispatch.
  ++*read;
  if (code == MOD_EV_ALL_VOICES) g_mod.ev_select = MOD_SEL_ALL;
  if (code == MOD_EV_CURRENT_VOICE) g_mod.ev_select = MOD_SEL_CURRENT;
  if (code == MOD_EV_PLAIN) g_mod.ev_select = 0;
  mod_dispatch(g_active, channel, read, end);
}

void ignored(uint32_t, const uint8_t** read, const uint8_t* end) {
  while (*read < end && (**read & 127) == MOD_EV_IGNORED) ++*read;
  // The event after the run is read only to step over it; it is not dispatched.
  mod_read_event(read, end);
}

}  // namespace

void mod_handlers_install() {
  for (int c = 0; c < 128; ++c) {
    mod_row_handlers[c] = mod_seek_handlers[c] = read_with_memory;
    mod_tick_handlers[c] = nullptr;
    g_expires_global[c] = false;
  }
  for (uint8_t c : {1, 3, 5}) mod_row_handlers[c] = read_only;
  for (int c = 16; c <= 31; ++c) mod_row_handlers[c] = mod_seek_handlers[c] = prefix;
  for (int c = 123; c <= 126; ++c) mod_row_handlers[c] = mod_seek_handlers[c] = prefix;
  mod_row_handlers[MOD_EV_IGNORED] = mod_seek_handlers[MOD_EV_IGNORED] = ignored;
  for (char l : {'B', 'C', 'D', 'I', 'N', 'P', 'Q', 'T', 'W'}) g_expires_global[mod_fx(l)] = true;
  g_expires_global[MOD_EV_EARLY_S] = true;
  // These run after the defaults are filled in, so that handlers they install are not overwritten.
  mod_voice_install();
  mod_fx_install();
}

// ---- Voice selection and slots ----

bool mod_voice_selected(uint32_t v, uint32_t channel, uint8_t select, uint8_t tag) {
  if (g_mod.vc.flags[v] & MOD_V_FREE) return false;
  if (g_mod.vc.channel[v] != channel) return false;
  // Selecting all voices outranks selecting the current one; without either, the tag decides, and
  // several voices may share it.
  if (select & MOD_SEL_ALL) return true;
  if (select & MOD_SEL_CURRENT)
    return (g_mod.ch.flags[channel] & MOD_CH_HAS_VOICE) && g_mod.ch.voice[channel] == v;
  return g_mod.vc.tag[v] == tag;
}

uint32_t mod_apply_to_voices(uint32_t channel, uint8_t select, uint8_t tag, MOD_VOICE_OP op) {
  uint32_t n = 0;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v)
    if (mod_voice_selected(v, channel, select, tag)) {
      op(v, channel);
      ++n;
    }
  return n;
}

uint32_t mod_count_voices(uint32_t channel, uint8_t select, uint8_t tag) {
  uint32_t n = 0;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v) n += mod_voice_selected(v, channel, select, tag);
  return n;
}

namespace {

// Grows a slot count by 4 and resizes the sets; refused inside mod_render,
// where the memory manager may not be called (the event is then dropped).
bool grow_slots(MOD_COUNT* count) {
  if (g_mod.rendering) return false;
  uint32_t old = count->count;
  // The count is raised before allocating because the sets are sized from it, and put back if that
  // fails.
  count->count += 4;
  if (mod_arrays_alloc() == 0) return true;
  count->count = old;
  mod_arrays_alloc();  // lays back out any set that had already grown
  return false;
}

int32_t free_voice_slot(uint32_t v) {
  for (uint32_t s = 0; s < g_mod.voice_slots.count; ++s)
    if (!g_mod.vc.slot_code[mod_slot_index(v, s)]) return int32_t(s);
  // The old count is the index of the first added slot: growing from 8 to 12 returns 8. It must be
  // read before growing.
  uint32_t first_new = g_mod.voice_slots.count;
  return grow_slots(&g_mod.voice_slots) ? int32_t(first_new) : -1;
}

int32_t free_global_slot() {
  for (uint32_t s = 0; s < g_mod.global_slots.count; ++s)
    if (!g_mod.gl.code[s]) return int32_t(s);
  uint32_t first_new = g_mod.global_slots.count;
  return grow_slots(&g_mod.global_slots) ? int32_t(first_new) : -1;
}

// Frequency factors start at 1.0.
int32_t initial_value(uint8_t code) { return code == mod_fx('G') || code == mod_fx('J') ? 65536 : 0; }

}  // namespace

// Uses the selection, tag and duration of the event last read, so it belongs in a handler after
// mod_read_event.
void mod_start_voice_slots(uint32_t channel, uint8_t code, uint32_t param, uint32_t aux) {
  for (uint32_t v = 0; v < g_mod.voices.count; ++v) {
    if (!mod_voice_selected(v, channel, g_mod.ev_select, g_mod.ev_tag)) continue;
    int32_t s = free_voice_slot(v);
    // A voice without room is passed over, and the others still get their slot.
    if (s < 0) continue;
    // Computed only after the slot is found, since finding it may have resized the sets.
    uint32_t i = mod_slot_index(v, uint32_t(s));
    g_mod.vc.slot_code[i] = code;
    g_mod.vc.slot_param[i] = param;
    g_mod.vc.slot_value[i] = initial_value(code);
    g_mod.vc.slot_aux[i] = aux;
    g_mod.vc.slot_rows[i] = g_mod.ev_duration;
    g_mod.vc.slot_subticks[i] = g_mod.ev_subticks;
  }
}

void mod_start_global_slot(uint32_t channel, uint8_t code, uint32_t param) {
  if (g_mod.scanning) return;  // global slots do not run in a scan
  int32_t s = free_global_slot();
  if (s < 0) return;
  g_mod.gl.code[s] = code;
  // Packs parameter, selection and channel into one word: parameter 0x23 on channel 5 without a
  // selection becomes 0x00050023.
  g_mod.gl.param[s] = (param & 0xFF) | uint32_t(g_mod.ev_select) << 8 | channel << 16;
  g_mod.gl.rows[s] = g_mod.ev_duration;
  g_mod.gl.subticks[s] = g_mod.ev_subticks;
}

// A tick is six sub-ticks, so sub-ticks 0, 6 and 12 of a row are boundaries and sub-tick 13 lies
// in tick 2.
bool mod_is_tick_boundary() { return g_mod.row_subtick % 6 == 0; }
uint32_t mod_tick_number() { return g_mod.row_subtick / 6; }

// ---- Sub-ticks and rows ----

void mod_tick() {
  // Expiry comes before events, and events before slot handlers. A slot started now therefore gets
  // its first step in this same sub-tick and is not counted down until a later one.
  const bool first = g_mod.row_subtick == 0;
  const uint32_t slots = g_mod.voice_slots.count;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v)
    for (uint32_t s = 0; s < slots; ++s) {
      uint32_t i = mod_slot_index(v, s);
      uint8_t code = g_mod.vc.slot_code[i];
      if (code && slot_runs_out(&g_mod.vc.slot_rows[i], &g_mod.vc.slot_subticks[i], first))
        (g_expires_global[code] ? expire_global_slot : expire_voice_slot)(int32_t(v), s);
    }
  if (!g_mod.scanning)
    for (uint32_t s = 0; s < g_mod.global_slots.count; ++s) {
      uint8_t code = g_mod.gl.code[s];
      if (code && slot_runs_out(&g_mod.gl.rows[s], &g_mod.gl.subticks[s], first))
        (g_expires_global[code] ? expire_global_slot : expire_voice_slot)(-1, s);
    }

  g_active = g_mod.scanning ? mod_seek_handlers : mod_row_handlers;
  // Runs all events due now, including chains with a delta of 0. The loop stops when the channel
  // has to wait for a row or sub-tick, or its track is dropped.
  for (uint32_t c = 0; c < g_mod.channels.count; ++c)
    while (g_mod.ch.track[c] && g_mod.ch.rows_wait[c] == 0 && g_mod.ch.subticks_wait[c] == 0) process_event(c);

  for (uint32_t v = 0; v < g_mod.voices.count; ++v)
    for (uint32_t s = 0; s < g_mod.voice_slots.count; ++s) {
      uint8_t code = g_mod.vc.slot_code[mod_slot_index(v, s)];
      if (code && mod_tick_handlers[code]) mod_tick_handlers[code](int32_t(v), s);
    }
  if (!g_mod.scanning)
    for (uint32_t s = 0; s < g_mod.global_slots.count; ++s) {
      uint8_t code = g_mod.gl.code[s];
      if (code && mod_tick_handlers[code]) mod_tick_handlers[code](-1, s);
    }

  --g_mod.countdown;
  ++g_mod.row_subtick;
  bookkeeping();
  // A delayed row repeats its sub-ticks without moving on. Events already run are behind the read
  // position and do not run again, while row_subtick 0 makes the slots count another row.
  if (g_mod.delay_rows && g_mod.countdown <= 0) {
    g_mod.countdown = g_mod.subticks_per_row;
    g_mod.row_subtick = 0;
    --g_mod.delay_rows;
  } else if (g_mod.countdown <= 0) {
    mod_next_row();
  } else {
    // Only an event due on this row counts its sub-ticks: one held back by 3 during sub-tick 0
    // runs in sub-tick 3.
    for (uint32_t c = 0; c < g_mod.channels.count; ++c)
      if (g_mod.ch.track[c] && g_mod.ch.rows_wait[c] == 0 && g_mod.ch.subticks_wait[c]) --g_mod.ch.subticks_wait[c];
  }
}

void mod_next_row() {
  for (uint32_t c = 0; c < g_mod.channels.count; ++c) {
    if (!g_mod.ch.track[c] || g_mod.ch.rows_wait[c] != 0) continue;
    g_mod.ch.subticks_wait[c] = 0;
    // Events the row was too short for still run here when the flag is set; otherwise they are
    // stepped over below without effect.
    if (g_mod.song->flags_a & MOD_A_ROW_END_EVENTS) {
      while (g_mod.ch.track[c] && g_mod.ch.rows_wait[c] == 0) process_event(c);
      continue;
    }
    const uint8_t* read = g_mod.ch.read[c];
    const uint8_t* end = track_end(c);
    for (;;) {
      if (!skip_event(&read, end) || read >= end) {
        drop_track(c);
        break;
      }
      // A delta of 0 leads to another event of the ended row, which is skipped too. Deltas 0 and
      // then 4 skip two events and leave a wait of 4, which the pass below lowers to 3.
      uint8_t delta = *read++;
      if (delta) {
        g_mod.ch.rows_wait[c] = delta;
        g_mod.ch.read[c] = read;
        break;
      }
    }
  }
  // A live track waits at least one row by now, so the count cannot fall below zero.
  for (uint32_t c = 0; c < g_mod.channels.count; ++c)
    if (g_mod.ch.track[c]) --g_mod.ch.rows_wait[c];
  g_mod.countdown = g_mod.subticks_per_row;
  g_mod.row_subtick = 0;

  // The row has not been advanced yet, so loop_back sees the row just played. From level 2 on a
  // loop comes before a break or jump; on level 1 it comes after them.
  if (g_mod.level >= 2 && g_mod.loop_pending) return loop_jump();
  ++g_mod.row;
  // Both are stored plus one so that 0 means none: break_row 17 goes to row 16. A break alone
  // takes the next order, a jump alone starts at row 0. Row and order must be set before
  // mod_enter_order, which seeks with them.
  if (g_mod.break_row || g_mod.jump_order) {
    g_mod.row = uint16_t(g_mod.break_row ? g_mod.break_row - 1 : 0);
    g_mod.order = g_mod.jump_order ? g_mod.jump_order - 1 : g_mod.order + 1;
    g_mod.break_row = 0;
    g_mod.jump_order = 0;
    mod_enter_order();
  } else if (g_mod.level == 1 && g_mod.loop_pending) {
    // Undoes the step above so that the replayed range ends at the row just played.
    --g_mod.row;
    return loop_jump();
  } else if (g_mod.row >= MOD_ROWS) {
    g_mod.row = 0;
    ++g_mod.order;
    mod_enter_order();
  }
  // mod_enter_order may have ended the song, and then there is no row to mark.
  if (!(g_mod.play_flags & MOD_PLAY)) return;
  if (visited_bit(g_mod.order, g_mod.row, true)) mod_song_looped();
}

void mod_song_looped() {
  g_mod.play_flags |= MOD_LOOPED;
  if (!(g_mod.play_flags & MOD_REPEAT)) g_mod.play_flags &= uint8_t(~MOD_PLAY);
  // The current row is marked again after clearing, so the next loop is noticed when the song
  // comes back to it.
  clear_visited();
  visited_bit(g_mod.order, g_mod.row, true);
}

// Orders of -2 are skipped and other negative ones end the list. With orders 0, -2, 3, -1 and
// restart 0, entering order 1 plays pattern 3 from order 2, and entering order 3 goes back to
// order 0.
void mod_enter_order() {
  const int16_t* orders = g_mod.orders;
  const uint32_t n = g_mod.order_count;
  for (int pass = 0; pass < 2; ++pass) {
    while (g_mod.order < n && orders[g_mod.order] == -2) ++g_mod.order;
    if (g_mod.order < n && orders[g_mod.order] >= 0) {
      g_mod.pattern = orders[g_mod.order];
      break;
    }
    uint32_t r = g_mod.song->restart_order;
    while (r < n && orders[r] == -2) ++r;
    // An empty list or a restart that leads to no pattern ends the song instead of searching
    // forever.
    if (pass == 1 || r >= n || orders[r] < 0) {
      g_mod.play_flags &= uint8_t(~MOD_PLAY);  // the song has ended
      g_mod.pattern = -1;
      mod_seek_row();
      return;
    }
    g_mod.order = g_mod.song->restart_order;
  }
  // Taken before the new row is marked, so a pattern loop can later restore the marks left by
  // earlier visits.
  if (g_mod.working) *g_mod.working = g_mod.visited && g_mod.visited[g_mod.order] ? *g_mod.visited[g_mod.order] : 0;
  g_mod.loop_start = -1;
  g_mod.loop_counter = 0;
  g_mod.loop_pending = false;
  if (g_mod.level >= 2) {
    g_mod.loop_start = 0;
    g_mod.loop_seen = false;
  }
  mod_seek_row();
}

// Places each channel at its first event on or after g_mod.row. Row and pattern must be set
// beforehand; events passed over are not run.
void mod_seek_row() {
  const uint32_t channels = g_mod.channels.count;
  for (uint32_t c = 0; c < channels; ++c) drop_track(c);
  if (g_mod.pattern < 0) return;
  for (uint32_t t = 0; t < g_mod.module->track_count; ++t) {
    const mod_track* track = g_mod.module->tracks[t];
    // If several tracks match a channel, the last one is used.
    if (track->pattern == g_mod.pattern && track->channel < channels) g_mod.ch.track[track->channel] = track;
  }
  for (uint32_t c = 0; c < channels; ++c) {
    const mod_track* track = g_mod.ch.track[c];
    if (!track) continue;
    const uint8_t* p = track->data;
    const uint8_t* end = p + track->length;
    uint32_t sum = 0;
    // Stays null unless an event is found below, so a channel with nothing left to play is silent
    // until the next seek.
    g_mod.ch.track[c] = nullptr;
    while (p < end) {
      sum += *p++;
      // The sum of the deltas is the event's row. With deltas 0, 4 and 8, seeking row 6 stops at
      // the event on row 12 with a wait of 6.
      if (sum >= g_mod.row) {
        g_mod.ch.track[c] = track;
        g_mod.ch.rows_wait[c] = int32_t(sum - g_mod.row);
        g_mod.ch.read[c] = p;
        break;
      }
      if (!skip_event(&p, end)) break;
    }
  }
}

// ---- Timing ----

void mod_reset_timing() {
  uint64_t step = g_mod.step_ms ? g_mod.step_ms : 1;
  // Frames with 16 fraction bits: 10 ms at 48000 Hz is 480 * 65536.
  g_mod.frames_per_step = step * g_mod.rate * 65536 / 1000;
  uint32_t duration = g_mod.tick_duration ? g_mod.tick_duration : 1;
  // Multiplying first keeps the fraction. A step of 10 with a duration of 4800000 gives 3 * 65536,
  // which is three sub-ticks.
  g_mod.subticks_per_step = step * 65536 * 1440000 / duration;
}

void mod_set_tick_duration(uint32_t duration) {
  uint64_t old = g_mod.subticks_per_step;
  g_mod.tick_duration = duration ? duration : 1;
  mod_reset_timing();
  // Keeps the accumulator at the same share of a step: halving the duration doubles both. The old
  // rate must be read before mod_reset_timing, and a zero one has nothing to scale.
  if (old) g_mod.accumulator = g_mod.accumulator * int64_t(g_mod.subticks_per_step) / int64_t(old);
}

// ---- Rendering ----

uint32_t mod_render_frames(MOD_OUTPUT* out, uint32_t frames) {
  if (!(g_mod.play_flags & MOD_PLAY)) {
    mod_mix(out, frames);
    return frames;
  }
  for (;;) {
    // Less than one whole frame is left, so a new step begins and its sub-ticks are run before it
    // is mixed. With 0x4000 accumulated and 0x30000 per step, the accumulator falls to -0x2C000
    // and three ticks bring it back to 0x4000.
    if (g_mod.step_frames_left < 0x10000) {
      g_mod.step_frames_left += int64_t(g_mod.frames_per_step);
      g_mod.accumulator -= int64_t(g_mod.subticks_per_step);
      while (g_mod.accumulator < 0) {
        // A tick may stop the song, so this is tested each time; the accumulator is still paid
        // back, which ends the loop.
        if (g_mod.play_flags & MOD_PLAY) mod_tick();
        g_mod.accumulator += 0x10000;
      }
      continue;
    }
    uint32_t whole = uint32_t(g_mod.step_frames_left >> 16);
    // A request that ends inside a step leaves the rest for the next call, so sub-ticks do not
    // depend on the buffer size.
    if (frames < whole) break;
    mod_mix(out, whole);
    frames -= whole;
    // The fraction goes into the next step. Steps of 485.1 frames would otherwise drift by 0.1
    // frame each.
    g_mod.step_frames_left &= 0xFFFF;
  }
  mod_mix(out, frames);
  g_mod.step_frames_left -= int64_t(frames) << 16;
  return frames;
}

namespace {

void render(MOD_OUTPUT out, uint32_t frames) {
  if (!g_mod.module) {
    mod_mix(&out, frames);
    return;
  }
  // While this is set grow_slots refuses to allocate, so it must be cleared again before
  // returning.
  g_mod.rendering = true;
  mod_render_frames(&out, frames);
  g_mod.rendering = false;
}

}  // namespace

void mod_render(void* buffer, uint32_t bytes) {
  if (!buffer) return;
  // Rounds down to whole frames: 1027 bytes with 4-byte frames fill 1024.
  if (!g_mod.module) return mod_fill_silence(buffer, bytes / mod_frame_size() * mod_frame_size());
  render(MOD_OUTPUT{static_cast<uint8_t*>(buffer), nullptr}, bytes / mod_frame_size());
}

void mod_render_split(void* left, void* right, uint32_t bytes) {
  if (!left || !right) return;
  // The size is that of each buffer, so it is divided by the sample size and not the frame size.
  uint32_t frames = bytes / mod_sample_size();
  if (!g_mod.module) {
    mod_fill_silence(left, frames * mod_sample_size());
    mod_fill_silence(right, frames * mod_sample_size());
    return;
  }
  render(MOD_OUTPUT{static_cast<uint8_t*>(left), static_cast<uint8_t*>(right)}, frames);
}

// Moves the song on as a render of the same size would, but with no output buffer.
void mod_advance(uint32_t bytes) {
  if (g_mod.module) render(MOD_OUTPUT{nullptr, nullptr}, bytes / mod_frame_size());
}

// ---- Silent scans ----

namespace {

// One sub-tick of a scan; mode 1 runs it in full and moves the voices on.
void scan_subtick(uint8_t mode) {
  // Only mode 0 uses the seek handlers and leaves out global slots.
  g_mod.scanning = mode == 0;
  uint64_t before = g_mod.scan_frames >> 32;
  mod_tick();
  g_mod.scanning = false;
  // Added after the tick, so a tempo change in this sub-tick already counts.
  g_mod.scan_frames += frames_per_subtick();
  if (mode == 1) {
    MOD_OUTPUT none{nullptr, nullptr};
    // Passes on the difference of the whole parts, so fractions add up: two sub-ticks of 160.5
    // frames move the voices by 160 and then 161.
    mod_mix(&none, uint32_t((g_mod.scan_frames >> 32) - before));
  }
}

int32_t scanned_frames() {
  uint64_t f = g_mod.scan_frames >> 32;
  return f > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(f);
}

void start_from(uint32_t order, uint32_t row) {
  g_mod.order = order;
  g_mod.row = 0;
  mod_enter_order();
  g_mod.row = uint16_t(row);
  mod_reset();
}

}  // namespace

uint8_t mod_scan_position(uint8_t mode, int32_t* out) {
  if (!g_mod.module) {
    if (out) *out = -1;
    return 2;
  }
  const uint32_t order = g_mod.order, row = g_mod.row;
  // Without the repeat flag a loop clears MOD_PLAY, which ends the scan.
  g_mod.play_flags = MOD_PLAY;
  start_from(0, 0);
  g_mod.scan_frames = 0;
  for (uint32_t n = 0; n < SCAN_LIMIT && (g_mod.play_flags & MOD_PLAY); ++n) {
    // Tested before the sub-tick runs, so the first row gives 0 frames and the song is left
    // standing at the start of the target row.
    if (g_mod.row_subtick == 0 && g_mod.order == order && g_mod.row == row) {
      if (out) *out = scanned_frames();
      return 0;
    }
    scan_subtick(mode);
  }
  g_mod.play_flags = MOD_PLAY;
  // The target was never reached, so the song is put back there directly and the time is reported
  // as -1.
  start_from(order, row);
  if (out) *out = -1;
  return 2;
}

uint8_t mod_get_song_length(int32_t* out) {
  if (!g_mod.module) {
    if (out) out[0] = out[1] = -1;
    return 2;
  }
  g_mod.play_flags = MOD_PLAY;
  clear_visited();
  // Rows are marked on arrival, and the scan starts on this one without arriving.
  visited_bit(g_mod.order, g_mod.row, true);
  g_mod.scan_frames = 0;
  for (uint32_t n = 0; n < SCAN_LIMIT && (g_mod.play_flags & MOD_PLAY); ++n) scan_subtick(0);
  if (out) out[0] = scanned_frames();
  // The scan stopped where the song loops to, and this measures the time from the start to that
  // row. So out needs room for two values: the length from the starting position and the loop
  // point, or -1 if it is not reached.
  return mod_scan_position(0, out ? out + 1 : nullptr);
}

uint8_t mod_get_length(int32_t* out) {
  // The scans overwrite the play flags and may leave the looped flag set, so the caller's flags
  // are saved and put back.
  uint8_t flags = g_mod.play_flags;
  uint8_t r = mod_get_song_length(out);
  g_mod.play_flags = flags;
  return r;
}

uint8_t mod_seek(uint8_t mode, int32_t* out) {
  uint8_t flags = g_mod.play_flags;
  uint8_t r = mod_scan_position(mode, out);
  g_mod.play_flags = flags;
  return r;
}
