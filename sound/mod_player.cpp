// The player's life cycle and the current song: init, module slots, select,
// stop, reset, the output parameters and the silence of each format.
#include <algorithm>

#include "sound/mod_local.h"

namespace {

// GLOBAL_SLOTS is the least number of global slots a song gets; larger needs are rounded up to a
// multiple of SLOT_STEP.
enum : uint32_t { DEFAULT_RATE = 44100, GLOBAL_SLOTS = 16, SLOT_STEP = 4 };

// The effect-memory map of the song's table: each code's read group and the
// counted list of the groups it writes, in one provisional block.
bool build_memory_map() {
  const mod_song* song = g_mod.song;
  const uint8_t* t = song->memory_table;
  const uint32_t size = song->memory_table_size;
  std::memset(g_mod.read_group, 0, sizeof g_mod.read_group);
  uint32_t groups = size ? t[0] : 0;
  uint8_t lists[64][32];
  uint8_t counts[64] = {};
  uint32_t at = 1;
  for (uint32_t g = 0; g < groups && g < 32; ++g) {
    if (at + 2 > size) return false;
    uint32_t n = t[at] | t[at + 1] << 8;
    at += 2;
    // n codes take 2n bytes, so this bounds the reads of the inner loop by the rest of the table.
    if (n > (size - at) / 2) return false;
    for (uint32_t k = 0; k < n; ++k, at += 2) {
      uint32_t code = t[at] | t[at + 1] << 8;
      if (code >= 64) continue;
      // The read group is stored plus one, leaving 0 for a code in no group, and the last group
      // that names a code wins. The write list keeps them all, numbered from 0: a code in groups 0
      // and 2 reads 3 here and gets the list 0, 2.
      g_mod.read_group[code] = uint8_t(g + 1);
      if (counts[code] < 32) lists[code][counts[code]++] = uint8_t(g);
    }
  }
  // One count byte for each of the 64 codes plus the entries. With at most 32 entries a code this
  // is 2112 bytes at most, so the offsets fit 16 bits.
  uint32_t bytes = 64;
  for (uint8_t c : counts) bytes += c;
  g_mod.memory_lists = static_cast<uint8_t*>(mod_pool_alloc(g_mod.pool, bytes, 4, 1));
  if (!g_mod.memory_lists) return false;
  uint32_t w = 0;
  for (uint32_t code = 0; code < 64; ++code) {
    g_mod.memory_list_at[code] = uint16_t(w);
    g_mod.memory_lists[w++] = counts[code];
    for (uint32_t k = 0; k < counts[code]; ++k) g_mod.memory_lists[w++] = lists[code][k];
  }
  g_mod.groups.count = std::min<uint32_t>(groups, 32);
  return true;
}

// Gives each playable order entry its own 64-bit map of played rows. A pattern that stands twice
// in the order list gets two maps, so its second appearance is not taken for a replay. Negative
// entries get a null pointer, which users must test for.
bool build_visited_maps() {
  uint32_t n = g_mod.order_count;
  g_mod.visited = static_cast<uint64_t**>(mod_pool_alloc(g_mod.pool, sizeof(uint64_t*) * std::max<uint32_t>(n, 1), 8, 1));
  if (!g_mod.visited) return false;
  uint32_t patterns = 0;
  for (uint32_t o = 0; o < n; ++o) patterns += g_mod.orders[o] >= 0;
  auto* maps = static_cast<uint64_t*>(mod_pool_alloc(g_mod.pool, 8 * (patterns + 1), 8, 1));
  if (!maps) return false;
  std::memset(maps, 0, 8 * (patterns + 1));
  g_mod.working = maps;
  // The first word of the block is the working map, hence the increment before use. For orders 0,
  // -1, 0 the block has three words: working, the map of order 0 and the map of order 2.
  for (uint32_t o = 0; o < n; ++o) g_mod.visited[o] = g_mod.orders[o] >= 0 ? ++maps : nullptr;
  return true;
}

// The maps are one block that begins at the working pointer, so freeing that one pointer frees
// them all; the entries of visited point into it and must not be freed themselves.
void release_song_state() {
  mod_pool_free(g_mod.pool, g_mod.memory_lists);
  if (g_mod.working) mod_pool_free(g_mod.pool, g_mod.working);
  mod_pool_free(g_mod.pool, g_mod.visited);
  mod_mix_release_buses();
  g_mod.memory_lists = nullptr;
  g_mod.visited = nullptr;
  g_mod.working = nullptr;
}

// Drops the pointers without freeing the module, which stays in its slot and can be selected
// again. A null module is also what makes stop and reset return at once.
void forget_song() {
  g_mod.module = nullptr;
  g_mod.song = nullptr;
  g_mod.orders = nullptr;
  g_mod.order_count = 0;
  g_mod.pattern = -1;
}

// A plain assignment: whatever other flags the voice had are gone.
void free_voice_flags(uint32_t v) { g_mod.vc.flags[v] = MOD_V_FREE | MOD_V_RELEASED; }

}  // namespace

// The pool must exist before this call. Returns 1 without one or when the arrays can't be
// allocated, otherwise 0. It may be called again: a running song is stopped and the counts are set
// anew.
uint8_t mod_init(uint32_t voices, uint32_t sends, uint32_t, uint32_t reserved1, uint32_t reserved2, uint32_t step_ms,
                 uint32_t block_frames) {
  if (!g_mod.pool) return 1;
  mod_handlers_install();
  // This comes before the voice count changes, because stopping walks the voices by the old count.
  if (g_mod.module) mod_stop();
  g_mod.voices.count = std::min<uint32_t>(voices, MOD_MAX_VOICES);
  g_mod.sends.count = std::min<uint32_t>(sends, 16);
  g_mod.step_ms = std::max<uint32_t>(step_ms, 1);
  g_mod.block_frames = std::max<uint32_t>(block_frames, 1);
  g_mod.reserved[0] = reserved1;
  g_mod.reserved[1] = reserved2;
  g_mod.voice_slots.count = 1;
  g_mod.global_slots.count = GLOBAL_SLOTS;
  // A rate of 0 means that no output was set yet. On a later init the rate is nonzero, so the
  // caller's output parameters survive.
  if (g_mod.rate == 0) {
    // Until mod_set_params: the front end's usual output.
    g_mod.master_volume = MOD_FULL_VOLUME;
    g_mod.rate = DEFAULT_RATE;
    g_mod.format = MOD_FORMAT_16BIT | MOD_FORMAT_STEREO | MOD_FORMAT_SIGNED;
    g_mod.separation = 256;
    g_mod.balance = 128;
  }
  if (mod_arrays_alloc()) return 1;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v) {
    free_voice_flags(v);
    mod_mix_voice_reset(v);
  }
  g_mod.pending_global_volume = 255;
  return 0;
}

// Stores the pointer only; a slot number out of range is ignored. The current song goes on with
// its old module until the next select or stop, so the caller must stop it before freeing that
// module.
void mod_set_slot(uint32_t slot, mod_module* module) {
  if (slot < MOD_SLOTS) g_mod.slots[slot] = module;
}

// Returns 0 when the song is ready, 1 for a slot that is empty or out of range, and 2 when its
// data can't be set up. The old song is gone in all three cases.
uint8_t mod_select(uint32_t slot) {
  mod_stop();
  if (slot >= MOD_SLOTS || !g_mod.slots[slot]) return 1;
  mod_module* m = g_mod.slots[slot];
  g_mod.module = m;
  g_mod.song = m->song;
  g_mod.orders = m->song->orders;
  g_mod.order_count = m->song->order_count;
  g_mod.level = uint8_t(std::clamp(mod_song_level(m->song), uint8_t(1), uint8_t(3)));
  uint32_t channels = 0;
  // The count is the highest channel number plus one, not the number of tracks: tracks on channels
  // 0 and 5 give 6 channels.
  for (uint32_t t = 0; t < m->track_count; ++t) channels = std::max<uint32_t>(channels, m->tracks[t]->channel + 1u);
  // Every slot an event can need is reserved here, so that mod_render never
  // has to grow the sets: each channel starts at most one global slot per
  // row, and a voice gets at most one voice slot from its channel's effect.
  uint32_t globals = std::max<uint32_t>(GLOBAL_SLOTS, (channels + SLOT_STEP - 1) / SLOT_STEP * SLOT_STEP);
  // These blocks stay provisional until the commit below, so one rollback undoes whichever of them
  // were made. The map builder also sets the group count, which the array allocation that follows
  // depends on.
  bool ok = build_memory_map() && mod_mix_setup_buses() && build_visited_maps();
  if (ok) {
    g_mod.channels.count = channels;
    g_mod.global_slots.count = std::max(g_mod.global_slots.count, globals);
    ok = mod_arrays_alloc() == 0;
  }
  if (!ok) {
    mod_pool_rollback(g_mod.pool);
    g_mod.memory_lists = nullptr;
    g_mod.visited = nullptr;
    g_mod.working = nullptr;
    g_mod.bus_buffers = nullptr;  // the rollback took them
    g_mod.scratch = nullptr;
    g_mod.bus_count = 0;
    // The counts go back to the layout the blocks have (a set that did grow
    // keeps its larger block); no channel is in use.
    g_mod.global_slots.count = g_mod.global_slots.allocated;
    g_mod.groups.count = g_mod.groups.allocated;
    g_mod.channels.count = 0;
    forget_song();
    return 2;
  }
  mod_pool_commit(g_mod.pool);
  g_mod.order = 0;
  g_mod.row = 0;
  g_mod.pattern = -1;
  // Entering the order may move the position on from 0. The reset has to follow, since it clears
  // the maps and marks the row where the song really starts.
  mod_enter_order();
  mod_reset();
  return 0;
}

// Voices flagged as direct don't belong to the song and play on. Without a current song this does
// nothing, so it can be called freely before a select.
void mod_stop() {
  if (!g_mod.module) return;
  // The song's voices play its samples: they end with it, so that freeing the
  // module leaves no voice on its data.
  for (uint32_t v = 0; v < g_mod.voices.count; ++v)
    if (!(g_mod.vc.flags[v] & MOD_V_DIRECT)) mod_voice_free(v);
  forget_song();
  release_song_state();
  g_mod.channels.count = 0;
}

// Puts the song's state back to its initial values but leaves the order and row as they are, along
// with the output parameters. The caller chooses the position first.
void mod_reset() {
  if (!g_mod.module) return;
  const mod_song* s = g_mod.song;
  mod_arrays_clear();
  for (uint32_t v = 0; v < g_mod.voices.count; ++v) {
    free_voice_flags(v);
    mod_mix_voice_reset(v);
  }
  for (uint32_t c = 0; c < g_mod.channels.count; ++c) {
    // The song's tables cover 32 channels; those beyond get fixed values instead of a read past
    // the end.
    g_mod.ch.volume[c] = c < 32 ? s->channel_volumes[c] : 128;
    g_mod.ch.pan[c] = c < 32 ? s->channel_pans[c] : 64;
    g_mod.ch.flags[c] = c < 32 && (s->channel_flags[c] & 32) ? MOD_CH_MUTED : 0;
    g_mod.ch.porta_target[c] = MOD_NO_TARGET;
    g_mod.ch.tremor[c] = MOD_TREMOR_SOUNDING;
    if (!g_mod.module->sends_fixed && g_mod.sends.count) {
      // The sends of a channel lie side by side, so c times the send count is its first one.
      // Unless the module fixes its sends, that one goes to bus 0 at level 128.
      g_mod.ch.send_bus[c * g_mod.sends.count] = 0;
      g_mod.ch.send_level[c * g_mod.sends.count] = 128;
    }
  }
  g_mod.subticks_per_row = s->subticks_per_row;
  g_mod.tick_duration = s->tick_duration ? s->tick_duration : 1;
  g_mod.global_volume = std::min<uint8_t>(s->global_volume, 128);
  g_mod.pending_global_volume = 255;
  g_mod.song_master = s->master_volume;
  g_mod.mix_volume = s->mix_volume;
  g_mod.song_separation = s->separation;
  g_mod.level = uint8_t(std::clamp(mod_song_level(s), uint8_t(1), uint8_t(3)));
  g_mod.step_frames_left = 0;
  g_mod.accumulator = 0;
  g_mod.break_row = 0;
  g_mod.jump_order = 0;
  g_mod.delay_rows = 0;
  g_mod.delay_extension = 0;
  g_mod.loop_counter = 0;
  g_mod.loop_pending = g_mod.loop_seen = g_mod.loop_signal = false;
  // At level 1 there is no loop start until the song sets one, so a loop effect without it repeats
  // its own row. The other levels start from row 0.
  g_mod.loop_start = g_mod.level == 1 ? -1 : 0;
  g_mod.countdown = g_mod.subticks_per_row;
  g_mod.row_subtick = 0;
  mod_reset_timing();
  for (uint32_t o = 0; o < g_mod.order_count; ++o)
    if (g_mod.visited[o]) *g_mod.visited[o] = 0;
  *g_mod.working = 0;
  // The starting row counts as played, so coming back to it is noticed as a replay. The row is
  // checked first because a jump can lead past the pattern, and shifting a 64-bit value by 64 or
  // more is undefined.
  if (g_mod.order < g_mod.order_count && g_mod.visited[g_mod.order] && g_mod.row < MOD_ROWS)
    *g_mod.visited[g_mod.order] |= 1ull << g_mod.row;
  mod_seek_row();
}

// Any argument can hold its keep value, and the output settings work without a song. Order and row
// are applied last and are ignored when no song is selected.
void mod_set_params(int32_t master_volume, uint16_t rate, uint8_t format, uint8_t play_flags, uint16_t order,
                    uint16_t row, uint16_t separation, uint16_t balance) {
  if (master_volume != MOD_KEEP_VOLUME) g_mod.master_volume = master_volume;
  // A rate of 0 would stop the sample clock: it keeps the old rate.
  if (rate != MOD_KEEP16 && rate != 0 && rate != g_mod.rate) {
    uint64_t old = g_mod.frames_per_step;
    g_mod.rate = rate;
    mod_reset_timing();
    if (old) {
      // The rest of the step is carried over as a 16.16 fraction of the old step length. Going
      // from 44100 to 22050 Hz, half a step left, 11560550 of 23121100, becomes 32768 and then
      // 5780275 of 11560550. The old length has to be saved before the timing is recomputed.
      int64_t left = g_mod.step_frames_left * 65536 / int64_t(old);
      g_mod.step_frames_left = left * int64_t(g_mod.frames_per_step) / 65536;
    }
    if (g_mod.subticks_per_step) {
      int64_t spst = int64_t(g_mod.subticks_per_step);
      g_mod.accumulator = g_mod.accumulator * 65536 / spst * spst / 65536;
    }
  }
  // Passing the format already in use still clears the mixer's history; only the keep value avoids
  // that.
  if (format != MOD_KEEP8) {
    g_mod.format = format;
    mod_mix_clear_history();
  }
  if (play_flags != MOD_KEEP8) g_mod.play_flags = play_flags;
  if (separation != MOD_KEEP16) g_mod.separation = separation;
  if (balance != MOD_KEEP16) g_mod.balance = balance;
  if (!g_mod.module || (order == MOD_KEEP16 && row == MOD_KEEP16)) return;
  // An order given alone starts at its row 0. The row comes second so that, when both are given,
  // it is applied within the new order.
  if (order != MOD_KEEP16) {
    g_mod.order = order;
    g_mod.row = 0;
    mod_enter_order();
  }
  if (row != MOD_KEEP16) {
    g_mod.row = row;
    mod_seek_row();
  }
  // A jump or break still waiting from the old row would otherwise carry the song away from the
  // position just set. The new row then runs its full length from sub-tick 0.
  g_mod.break_row = 0;
  g_mod.jump_order = 0;
  g_mod.countdown = g_mod.subticks_per_row;
  g_mod.row_subtick = 0;
  if (g_mod.order < g_mod.order_count && g_mod.visited[g_mod.order] && g_mod.row < MOD_ROWS)
    *g_mod.visited[g_mod.order] |= 1ull << g_mod.row;
}

void mod_get_params(MOD_PARAMS* out) {
  if (!out) return;
  out->master_volume = g_mod.master_volume;
  out->rate = g_mod.rate;
  out->format = g_mod.format;
  out->play_flags = g_mod.play_flags;
  // The player's order is wider than the output field, so it is capped: 65536 reads as 65535
  // instead of wrapping to 0.
  out->order = uint16_t(std::min<uint32_t>(g_mod.order, 0xFFFF));
  out->row = g_mod.row;
  out->separation = g_mod.separation;
  out->balance = g_mod.balance;
}

// Channel 256 stands for all channels, and numbers above it or past the song's count do nothing. A
// nonzero audible unmutes. The setting lasts until the next reset, which takes the mutes from the
// song again.
void mod_mute_channel(uint32_t channel, uint8_t audible) {
  uint32_t first = channel == 256 ? 0 : channel, last = channel == 256 ? g_mod.channels.count : channel + 1;
  if (channel > 256) return;
  for (uint32_t c = first; c < last && c < g_mod.channels.count; ++c)
    g_mod.ch.flags[c] = uint8_t(audible ? g_mod.ch.flags[c] & ~MOD_CH_MUTED : g_mod.ch.flags[c] | MOD_CH_MUTED);
}

void mod_fill_silence(void* buffer, uint32_t bytes) {
  auto* p = static_cast<uint8_t*>(buffer);
  if (!p) return;
  if (g_mod.format & MOD_FORMAT_SIGNED) {
    std::memset(p, 0, bytes);
  } else if (!(g_mod.format & MOD_FORMAT_16BIT)) {
    std::memset(p, 128, bytes);
  } else {
    bool big = g_mod.format & MOD_FORMAT_BIG_ENDIAN;
    // Each unsigned 16-bit sample is 0x8000, so the 0x80 goes to the even bytes in big-endian
    // order and to the odd ones otherwise. The buffer must therefore begin on a sample boundary.
    for (uint32_t i = 0; i < bytes; ++i) p[i] = uint8_t((i & 1) == (big ? 0u : 1u) ? 0x80 : 0x00);
  }
}
