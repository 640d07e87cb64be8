// The mix step of the render loop and the mixer's per-voice and per-bus
// state. mod_render calls mod_mix between sub-ticks for the frames of each
// step; the interpreter resets a voice's mixer state through
// mod_mix_voice_reset (a new note, a freed voice) and mod_mix_voice_ramp_in
// (a sample offset). Until the mixer is built the step writes the format's
// silence and the voices stand still.
#include "sound/mod_local.h"

void mod_mix(MOD_OUTPUT* out, uint32_t frames) {
  if (out->left && out->right) {
    uint32_t bytes = frames * mod_sample_size();
    mod_fill_silence(out->left, bytes);
    mod_fill_silence(out->right, bytes);
    out->left += bytes;
    out->right += bytes;
  } else if (out->left) {
    uint32_t bytes = frames * mod_frame_size();
    mod_fill_silence(out->left, bytes);
    out->left += bytes;
  }
}

void mod_mix_voice_reset(uint32_t v) {
  if (v >= MOD_MAX_VOICES) return;
  MOD_MIX_VOICE& m = g_mod.mix[v];
  m = MOD_MIX_VOICE{};
  m.mode = -1;
  m.current[0] = m.current[1] = MOD_VOLUME_UNSET;
}

void mod_mix_voice_ramp_in(uint32_t v) {
  mod_mix_voice_reset(v);
  if (v < MOD_MAX_VOICES) g_mod.mix[v].current[0] = g_mod.mix[v].current[1] = 0;
}

void mod_mix_clear_history() {
  for (MOD_MIX_VOICE& m : g_mod.mix) {
    std::memset(m.history, 0, sizeof m.history);
    m.mode = -1;
  }
}

// One accumulator of block-length frames (two 32-bit sums each) per bus
// group, taken provisionally with the rest of the song's state.
bool mod_mix_setup_buses() {
  const uint32_t groups = g_mod.module->bus_group_count;
  g_mod.bus_count = 0;
  g_mod.bus_buffers = nullptr;
  if (!groups) return true;
  g_mod.bus_buffers = static_cast<int32_t**>(mod_pool_alloc(g_mod.pool, sizeof(int32_t*) * groups, 8, 1));
  if (!g_mod.bus_buffers) return false;
  for (uint32_t b = 0; b < groups; ++b) {
    g_mod.bus_buffers[b] = static_cast<int32_t*>(mod_pool_alloc(g_mod.pool, g_mod.block_frames * 8, 8, 1));
    if (!g_mod.bus_buffers[b]) return false;
    ++g_mod.bus_count;
  }
  return true;
}

void mod_mix_release_buses() {
  if (g_mod.bus_buffers)
    for (uint32_t b = 0; b < g_mod.bus_count; ++b) mod_pool_free(g_mod.pool, g_mod.bus_buffers[b]);
  mod_pool_free(g_mod.pool, g_mod.bus_buffers);
  g_mod.bus_buffers = nullptr;
  g_mod.bus_count = 0;
}
