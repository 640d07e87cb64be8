// The player's state arrays: per channel, per voice (with a row of event slots
// each) and per global slot, one array per field. The arrays of a set live in
// one zero-filled block of the internal pool, laid out by the set's
// descriptor; resizing keeps every element at its indices.
#include <algorithm>

#include "sound/mod_local.h"

MOD_PLAYER g_mod;

namespace {

MOD_COUNT* const kNone = nullptr;

const MOD_ARRAY_ENTRY kChannelEntries[] = {
    {MOD_ARRAY_1D, 1, &g_mod.ch.volume, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.flags, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.voice, kNone, kNone},
    {MOD_ARRAY_1D, 2, &g_mod.ch.instrument, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.pan, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.last_tag, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.note_volume, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.ch.frequency, kNone, kNone},
    {MOD_ARRAY_2D, 4, &g_mod.ch.memory, &g_mod.groups, kNone},
    {MOD_ARRAY_2D, 1, &g_mod.ch.send_bus, &g_mod.sends, kNone},
    {MOD_ARRAY_2D, 1, &g_mod.ch.send_level, &g_mod.sends, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.ch.loop_row, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.loop_counter, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.vibrato_pos, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.tremolo_pos, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.tremor, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.retrigger, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.waveforms, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.vibrato_kind, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.ch.porta_target, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.pan_offset, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.volume_offset, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.panbrello_pos, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.ch.remembered_volume, kNone, kNone},
    {MOD_ARRAY_1D, sizeof(void*), &g_mod.ch.track, kNone, kNone},
    {MOD_ARRAY_1D, sizeof(void*), &g_mod.ch.read, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.ch.rows_wait, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.ch.subticks_wait, kNone, kNone},
    {0, 0, nullptr, kNone, kNone},
};

const MOD_ARRAY_ENTRY kVoiceEntries[] = {
    {MOD_ARRAY_1D, 1, &g_mod.vc.channel, kNone, kNone},
    {MOD_ARRAY_1D, sizeof(void*), &g_mod.vc.position, kNone, kNone},
    {MOD_ARRAY_1D, 2, &g_mod.vc.fraction, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.vc.loop_length, kNone, kNone},
    {MOD_ARRAY_1D, sizeof(void*), &g_mod.vc.end, kNone, kNone},
    {MOD_ARRAY_1D, 2, &g_mod.vc.flags, kNone, kNone},
    {MOD_ARRAY_1D, 2, &g_mod.vc.instrument_number, kNone, kNone},
    {MOD_ARRAY_1D, sizeof(void*), &g_mod.vc.instrument, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.vc.tag, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.vc.frequency, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.vc.step, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.vc.volume, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.vc.instrument_volume, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.vc.note_volume, kNone, kNone},
    {MOD_ARRAY_1D, 1, &g_mod.vc.pan, kNone, kNone},
    {MOD_ARRAY_2D, 1, &g_mod.vc.slot_code, &g_mod.voice_slots, kNone},
    {MOD_ARRAY_2D, 4, &g_mod.vc.slot_param, &g_mod.voice_slots, kNone},
    {MOD_ARRAY_2D, 4, &g_mod.vc.slot_value, &g_mod.voice_slots, kNone},
    {MOD_ARRAY_2D, 4, &g_mod.vc.slot_aux, &g_mod.voice_slots, kNone},
    {MOD_ARRAY_2D, 4, &g_mod.vc.slot_rows, &g_mod.voice_slots, kNone},
    {MOD_ARRAY_2D, 2, &g_mod.vc.slot_subticks, &g_mod.voice_slots, kNone},
    {0, 0, nullptr, kNone, kNone},
};

const MOD_ARRAY_ENTRY kGlobalEntries[] = {
    {MOD_ARRAY_1D, 1, &g_mod.gl.code, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.gl.param, kNone, kNone},
    {MOD_ARRAY_1D, 4, &g_mod.gl.rows, kNone, kNone},
    {MOD_ARRAY_1D, 2, &g_mod.gl.subticks, kNone, kNone},
    {0, 0, nullptr, kNone, kNone},
};

MOD_ARRAY_SET g_sets[3] = {
    {&g_mod.channels, kChannelEntries, nullptr},
    {&g_mod.voices, kVoiceEntries, nullptr},
    {&g_mod.global_slots, kGlobalEntries, nullptr},
};

// Rows and inner sizes of one entry, at the current counts or at those the
// block was laid out for.
struct Shape {
  uint64_t rows, inner, innermost;
};
Shape shape(const MOD_ARRAY_SET& set, const MOD_ARRAY_ENTRY& e, bool allocated) {
  auto n = [&](const MOD_COUNT* c) -> uint64_t { return c ? (allocated ? c->allocated : c->count) : 1; };
  return {allocated ? set.count->allocated : set.count->count, e.kind >= MOD_ARRAY_2D ? n(e.inner) : 1,
          e.kind >= MOD_ARRAY_3D ? n(e.innermost) : 1};
}

// Offsets of each array in a block laid out for the given counts; the total.
uint64_t layout(const MOD_ARRAY_SET& set, bool allocated, uint64_t* offsets) {
  uint64_t at = 0;
  for (int i = 0; set.entries[i].kind; ++i) {
    const MOD_ARRAY_ENTRY& e = set.entries[i];
    at = (at + e.size - 1) / e.size * e.size;
    if (offsets) offsets[i] = at;
    Shape s = shape(set, e, allocated);
    at += s.rows * s.inner * s.innermost * e.size;
  }
  return at;
}

void point(const MOD_ARRAY_ENTRY& e, void* address) { std::memcpy(e.var, &address, sizeof address); }

// Visits the set's count cells (its own and the inner ones of its entries).
template <typename F>
void each_count(MOD_ARRAY_SET& set, F f) {
  f(set.count);
  for (int i = 0; set.entries[i].kind; ++i) {
    if (set.entries[i].inner) f(set.entries[i].inner);
    if (set.entries[i].innermost) f(set.entries[i].innermost);
  }
}
bool unchanged(MOD_ARRAY_SET& set) {
  bool same = true;
  each_count(set, [&](MOD_COUNT* c) { same = same && c->count == c->allocated; });
  return same && set.block;
}

enum { MAX_ENTRIES = 32 };

}  // namespace

uint32_t mod_array_set_size(int set) {
  uint64_t size = layout(g_sets[set], false, nullptr);
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : uint32_t(size);
}

// Allocates the set when it has no block, else resizes it to the current
// counts keeping each element at its indices. The old block, its layout and
// counts stay untouched on failure (the requested counts go back to them).
uint8_t mod_array_set_alloc(int index) {
  MOD_ARRAY_SET& set = g_sets[index];
  if (unchanged(set)) return 0;
  uint64_t size = layout(set, false, nullptr);
  uint8_t* block = nullptr;
  if (size) {
    if (size <= 0x7FFFFFF0) block = static_cast<uint8_t*>(mod_pool_alloc(g_mod.pool, uint32_t(size), 8, 0));
    if (!block) {
      each_count(set, [](MOD_COUNT* c) { c->count = c->allocated; });
      return 1;
    }
    std::memset(block, 0, size_t(size));
  }
  uint64_t new_at[MAX_ENTRIES], old_at[MAX_ENTRIES];
  layout(set, false, new_at);
  layout(set, true, old_at);
  for (int i = 0; set.entries[i].kind; ++i) {
    const MOD_ARRAY_ENTRY& e = set.entries[i];
    if (set.block && block) {
      Shape o = shape(set, e, true), n = shape(set, e, false);
      const uint8_t* from = static_cast<const uint8_t*>(set.block) + old_at[i];
      uint8_t* to = block + new_at[i];
      uint64_t inner = std::min(o.inner, n.inner), innermost = std::min(o.innermost, n.innermost);
      for (uint64_t r = 0; r < std::min(o.rows, n.rows); ++r)
        for (uint64_t j = 0; j < inner; ++j)
          std::memcpy(to + ((r * n.inner + j) * n.innermost) * e.size, from + ((r * o.inner + j) * o.innermost) * e.size,
                      size_t(innermost * e.size));
    }
    point(e, block ? block + new_at[i] : nullptr);
  }
  if (set.block) mod_pool_free(g_mod.pool, set.block);
  set.block = block;
  each_count(set, [](MOD_COUNT* c) { c->allocated = c->count; });
  return 0;
}

void mod_array_set_free(int index) {
  MOD_ARRAY_SET& set = g_sets[index];
  if (set.block) mod_pool_free(g_mod.pool, set.block);
  set.block = nullptr;
  for (int i = 0; set.entries[i].kind; ++i) point(set.entries[i], nullptr);
  set.count->allocated = 0;
}

uint8_t mod_arrays_alloc() {
  for (int i = 0; i < 3; ++i)
    if (mod_array_set_alloc(i)) return 1;
  return 0;
}

void mod_arrays_free() {
  mod_stop();  // the song's state lives in the arrays
  for (int i = 0; i < 3; ++i) mod_array_set_free(i);
  g_mod.channels = g_mod.voices = g_mod.voice_slots = g_mod.global_slots = g_mod.sends = g_mod.groups = MOD_COUNT{};
}

void mod_arrays_clear() {
  for (MOD_ARRAY_SET& set : g_sets)
    if (set.block) std::memset(set.block, 0, size_t(layout(set, true, nullptr)));
}
