// The mixer: turns the voices into the output, block by block. For each
// voice it works out the block's volumes and step from the channel, the song,
// the output parameters and the effect slots, ramps the volume when it
// changes, mixes the voice into its bus with a loop from the loop table
// (mod_mix_loops.cpp), wraps or ends it at its sample end, and fades a
// released voice out from its last output so that it stops without a click.
// The bus stages then convert the bus into the output format
// (mod_mix_out.cpp), or write the format's silence when no voice sounded.
//
// Positions never leave the sample: a voice at or past its end wraps into its
// loop or ends before any byte is read, and a loop reads only the samples its
// frames step over, which frames_to_end keeps inside the sample.
//
// mod_render calls mod_mix between sub-ticks on the caller's thread (the
// timer thread in the games): it allocates nothing. Its buffers are taken in
// mod_select (mod_mix_setup_buses).
#include <algorithm>

#include "sound/mod_local.h"

namespace {

// Side volumes stay within 0 and four times full scale, so that no output
// parameter (master volume, separation, balance) can make a sum overflow.
constexpr int64_t MAX_SIDE = 0x40000;
constexpr int32_t TAIL_STEP = 100000;  // a released voice's fade per frame
constexpr uint32_t RAMP_PER_SECOND = 735;  // a volume ramp lasts 1/735 s

// ---- Effect slots' modulations ----

struct Modulation {
  uint64_t frequency;  // Hz x 256; 0 ends the voice
  int32_t volume;      // 0-128
};
typedef void (*MOD_MODULATE)(Modulation& m, int32_t value);

// Vibrato (H, U): the value moves the period, within the song's period clamp.
void add_period(Modulation& m, int32_t value) {
  if (!m.frequency) return;
  int64_t period = int64_t(MOD_PERIOD_BASE / m.frequency) + value;
  switch (g_mod.song->flags_a & MOD_A_CLAMP_MASK) {
    case 0:
      period &= 0xFFFF;
      break;
    case 32:
      period = std::max<int64_t>(period, 0);
      break;
    default:
      period = std::clamp<int64_t>(period, 1, 65535);
      break;
  }
  m.frequency = period > 0 ? MOD_PERIOD_BASE / uint64_t(period) : 0;
}
// Tone portamento's glissando and arpeggio (G, J): a 16.16 frequency factor.
void scale_frequency(Modulation& m, int32_t value) { m.frequency = m.frequency * uint64_t(std::max(value, 0)) >> 16; }
// Tremolo (R, at level 3; its value is 0 at levels 1-2).
void add_volume(Modulation& m, int32_t value) { m.volume = mod_clamp128(m.volume + value); }

// By event code. No effect adds to the frequency directly or scales the
// volume, so those two kinds have no rows.
struct ModulationTable {
  MOD_MODULATE by_code[128] = {};
  constexpr ModulationTable() {
    by_code[mod_fx('G')] = by_code[mod_fx('J')] = scale_frequency;
    by_code[mod_fx('H')] = by_code[mod_fx('U')] = add_period;
    by_code[mod_fx('R')] = add_volume;
  }
};
constexpr ModulationTable kModulations;

// ---- One block's volumes and step ----

struct Params {
  int32_t volume[2];  // 16.16, left and right
  uint32_t step;      // 16.16 samples a frame
};

int32_t side(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, MAX_SIDE)); }

// Splits a level by the pan (a linear law: the centre gives each side half)
// and applies the output balance.
void pan_split(int64_t level, int64_t pan, bool stereo, Params* p) {
  const int64_t d = stereo ? (pan - 64) * g_mod.song_separation * g_mod.separation : 0;
  int64_t right = level * (d + 0x200000) / 0x400000;
  int64_t left = level - right;
  if (g_mod.balance != 128) {
    right = right * g_mod.balance / 128;
    left = left * (256 - int64_t(g_mod.balance)) / 128;
  }
  p->volume[0] = side(left);
  p->volume[1] = side(right);
}

// The song's part of a voice's volume (16.16 before the voice volume):
// instrument, song master, mix volume, channel volume and send level, output
// master volume. With several sends the channel volume takes the send
// level's place, and the send levels scale the voice as it reaches each bus.
int64_t song_gain(uint32_t v, uint32_t c, uint32_t send_level, bool several_sends) {
  const int64_t base = int64_t(g_mod.vc.instrument_volume[v]) * g_mod.song_master * g_mod.mix_volume;
  const int64_t a = several_sends ? base / 64 : base * g_mod.ch.volume[c] / 8192;
  const int64_t b = a * (several_sends ? g_mod.ch.volume[c] : send_level) / 128;
  return b * std::max(g_mod.master_volume, 0) / 65536;
}

// A song voice's block: offsets, slot modulations, tremor, pan, the song's
// frequency limits. False when the voice ended here (released).
bool song_params(uint32_t v, int64_t gain, Params* p) {
  const uint32_t c = g_mod.vc.channel[v];
  Modulation m{g_mod.vc.frequency[v], mod_clamp128(g_mod.vc.volume[v] + g_mod.ch.volume_offset[c])};
  const int32_t pan = mod_clamp128(g_mod.vc.pan[v] + g_mod.ch.pan_offset[c]);
  for (uint32_t s = 0; s < g_mod.voice_slots.count; ++s) {
    const uint32_t i = mod_slot_index(v, s);
    const MOD_MODULATE modulate = kModulations.by_code[g_mod.vc.slot_code[i] & 127];
    if (modulate) modulate(m, g_mod.vc.slot_value[i]);
  }
  const uint64_t frequency = std::clamp<uint64_t>(m.frequency, g_mod.song->freq_low, g_mod.song->freq_high);
  if (!m.frequency || frequency < 256) {
    mod_voice_release(v);
    return false;
  }
  const bool sounding = g_mod.ch.tremor[c] & MOD_TREMOR_SOUNDING;
  pan_split(sounding ? gain * m.volume / 128 : 0, pan, g_mod.song->flags_c & MOD_C_STEREO, p);
  p->step = mod_step_of(uint32_t(frequency));
  return true;
}

// A direct voice: its volume x 256 split by its pan, and the balance.
Params direct_params(uint32_t v) {
  Params p{};
  const int64_t level = int64_t(g_mod.vc.volume[v]) * 256;
  const int64_t right = level * g_mod.vc.pan[v] / 128;
  p.volume[1] = int32_t(right);
  p.volume[0] = int32_t(level - right);
  if (g_mod.balance != 128) {
    p.volume[1] = side(int64_t(p.volume[1]) * g_mod.balance / 128);
    p.volume[0] = side(int64_t(p.volume[0]) * (256 - int64_t(g_mod.balance)) / 128);
  }
  p.step = mod_step_of(g_mod.vc.frequency[v]);
  return p;
}

// ---- Positions ----

// Moves the voice `frames` frames on at `step`. A looping voice at or past
// its end wraps into its loop; false when a voice without one has reached
// its end (its position then stays at the end).
bool advance(uint32_t v, uint32_t step, uint32_t frames) {
  const uint64_t total = g_mod.vc.fraction[v] + uint64_t(step) * frames;
  g_mod.vc.fraction[v] = uint16_t(total);
  const int8_t* end = g_mod.vc.end[v];
  const int8_t* position = g_mod.vc.position[v];
  int64_t left = end && position ? int64_t(end - position) : 0;
  left -= int64_t(total >> 16);
  if (left <= 0) {
    const uint64_t loop = g_mod.vc.loop_length[v];
    if (!(g_mod.vc.flags[v] & MOD_V_LOOP) || !loop || !end) {
      g_mod.vc.position[v] = end;
      return false;
    }
    left = int64_t(loop - uint64_t(-left) % loop);
  }
  g_mod.vc.position[v] = end - left;
  return true;
}

bool settle(uint32_t v) { return advance(v, 0, 0); }

// Frames until the position reaches the end (the voice is settled).
uint32_t frames_to_end(uint32_t v, uint32_t step) {
  if (!step) return UINT32_MAX;
  const uint64_t distance = uint64_t(g_mod.vc.end[v] - g_mod.vc.position[v]) * 65536 - g_mod.vc.fraction[v];
  return uint32_t(std::min<uint64_t>((distance + step - 1) / step, UINT32_MAX));
}

void clear_history(MOD_MIX_VOICE& m) { std::memset(m.history, 0, sizeof m.history); }

// A voice that makes no sound this block: its history is cleared; a
// released voice, or one that passes its end without a loop, is freed.
void silent_advance(uint32_t v, uint32_t step, uint32_t frames) {
  clear_history(g_mod.mix[v]);
  if ((g_mod.vc.flags[v] & MOD_V_RELEASED) || !advance(v, step, frames)) mod_voice_free(v);
}

// ---- Volume ramps ----

// Takes the block's volumes as the target; true while a ramp runs.
bool aim(MOD_MIX_VOICE& m, const int32_t (&volume)[2]) {
  if (volume[0] != m.target[0] || volume[1] != m.target[1]) {
    m.target[0] = volume[0];
    m.target[1] = volume[1];
    m.ramp[0] = m.ramp[1] = 0;
  }
  if (m.current[0] == MOD_VOLUME_UNSET || m.current[1] == MOD_VOLUME_UNSET) {
    m.current[0] = m.target[0];
    m.current[1] = m.target[1];
  }
  if (m.ramp[0] || m.ramp[1]) return true;
  if (m.current[0] == m.target[0] && m.current[1] == m.target[1]) return false;
  const int32_t frames = std::max<int32_t>(1, g_mod.rate / RAMP_PER_SECOND);
  for (int s = 0; s < 2; ++s) {
    const int32_t difference = m.target[s] - m.current[s];
    const int32_t step = difference / frames;
    m.ramp[s] = difference == 0 ? 0 : step ? step : difference > 0 ? 1 : -1;
  }
  return true;
}

// Moves the ramp one frame on; true while it still runs.
bool ramp_on(MOD_MIX_VOICE& m) {
  for (int s = 0; s < 2; ++s) {
    if (!m.ramp[s]) continue;
    m.current[s] += m.ramp[s];
    if (m.ramp[s] > 0 ? m.current[s] >= m.target[s] : m.current[s] <= m.target[s]) {
      m.current[s] = m.target[s];
      m.ramp[s] = 0;
    }
  }
  return m.ramp[0] || m.ramp[1];
}

// ---- One voice into one buffer ----
// Each returns how many leading frames of the block it wrote (or, with
// `write`, overwrote); the caller clears the rest when it wrote.

uint32_t play(uint32_t v, const Params& p, int32_t* acc, bool write, uint32_t n) {
  MOD_MIX_VOICE& m = g_mod.mix[v];
  bool ramping = aim(m, p.volume);
  const uint32_t format = g_mod.vc.flags[v] & MOD_V_FORMAT;
  if ((!ramping && !m.current[0] && !m.current[1]) || format) {
    silent_advance(v, p.step, n);
    return 0;
  }
  const uint32_t mode = p.step >= 0x10000 ? MOD_MODE_WHOLE : (g_mod.format & MOD_MODE_WHOLE);
  const uint32_t loops = (write ? MOD_LOOPS_WRITE : MOD_LOOPS_ADD) + mode + format;
  const uint32_t frame = (write ? MOD_FRAME_WRITE : MOD_FRAME_ADD) + mode + format;
  MOD_LOOP call{};
  call.step = p.step;
  call.voice = &m;
  uint32_t done = 0;
  while (done < n) {
    if (!settle(v)) {
      mod_voice_stop(v);
      break;
    }
    call.sample = g_mod.vc.position[v];
    call.fraction = g_mod.vc.fraction[v];
    call.acc = acc + 2 * size_t(done);
    call.volume[0] = m.current[0];
    call.volume[1] = m.current[1];
    if (ramping) {
      // Frame by frame while the volume moves, up to the sample's end; the
      // position is settled once for the frames mixed.
      const uint32_t limit = std::min(n - done, frames_to_end(v, p.step));
      const int8_t* const start = call.sample;
      uint64_t moved = 0;
      uint32_t k = 0;
      call.frames = 1;
      while (ramping && k < limit) {
        call.sample = start + moved;
        call.acc = acc + 2 * size_t(done + k);
        call.volume[0] = m.current[0];
        call.volume[1] = m.current[1];
        mod_mix_loops[frame](&call);
        const uint64_t total = uint64_t(call.fraction) + p.step;
        call.fraction = uint32_t(total & 0xFFFF);
        moved += total >> 16;
        if (total >> 16) mod_mix_loops[MOD_HISTORY_SHIFT + mode + format](&call);
        ramping = ramp_on(m);
        ++k;
      }
      advance(v, p.step, k);
      call.frames = k;
    } else {
      call.frames = std::min(n - done, frames_to_end(v, p.step));
      mod_mix_loops[loops](&call);
      advance(v, p.step, call.frames);
    }
    done += call.frames;
  }
  // A voice that ends with the block is released with it: its fade starts
  // with the next block, as when it ends inside one.
  if (done == n && !settle(v)) mod_voice_stop(v);
  return done;
}

// A released voice: its last output fades to 0 from the next block on, then
// it is free. A voice that had not been sounding is freed at once.
uint32_t fade(uint32_t v, int32_t* acc, bool write, uint32_t n) {
  MOD_MIX_VOICE& m = g_mod.mix[v];
  if (!m.fading) {
    if (!m.history[0][0] && !m.history[1][0]) {
      mod_voice_free(v);
      return 0;
    }
    clear_history(m);
    m.fading = true;
  }
  uint32_t k = 0;
  for (; k < n; ++k, acc += 2) {
    for (int32_t& t : m.tail) t = t > TAIL_STEP ? t - TAIL_STEP : t < -TAIL_STEP ? t + TAIL_STEP : 0;
    if (!m.tail[0] && !m.tail[1]) break;
    acc[0] = write ? m.tail[0] : int32_t(uint32_t(acc[0]) + uint32_t(m.tail[0]));
    acc[1] = write ? m.tail[1] : int32_t(uint32_t(acc[1]) + uint32_t(m.tail[1]));
  }
  if (k < n) mod_voice_free(v);
  return k;
}

uint32_t sound(uint32_t v, const Params& p, int32_t* acc, bool write, uint32_t n) {
  return (g_mod.vc.flags[v] & MOD_V_RELEASED) ? fade(v, acc, write, n) : play(v, p, acc, write, n);
}

// ---- Buses ----

// After a voice wrote `k` frames into a bus.
void wrote(uint32_t bus, bool write, uint32_t k, uint32_t n) {
  if (!k) return;
  if (write) std::memset(g_mod.bus_buffers[bus] + 2 * size_t(k), 0, 8 * size_t(n - k));
  g_mod.bus_written |= 1u << bus;
}

void into_bus(uint32_t v, const Params& p, uint32_t bus, uint32_t n) {
  const bool write = !(g_mod.bus_written & (1u << bus));
  wrote(bus, write, sound(v, p, g_mod.bus_buffers[bus], write, n), n);
}

// A voice with several sends: mixed once, then added to each send's bus at
// the send's level (128 as it is).
void into_sends(uint32_t v, const Params& p, uint32_t channel, uint32_t n) {
  int32_t* scratch = g_mod.scratch;
  const uint32_t k = sound(v, p, scratch, true, n);
  if (!k || !scratch) return;
  std::memset(scratch + 2 * size_t(k), 0, 8 * size_t(n - k));
  const uint32_t sends = g_mod.sends.count;
  for (uint32_t s = 0; s < sends; ++s) {
    const uint32_t bus = g_mod.ch.send_bus[channel * sends + s], level = g_mod.ch.send_level[channel * sends + s];
    if (!level || bus >= g_mod.bus_count) continue;
    const bool write = !(g_mod.bus_written & (1u << bus));
    int32_t* acc = g_mod.bus_buffers[bus];
    for (uint32_t i = 0; i < 2 * n; ++i) {
      const int32_t x = level == 128 ? scratch[i] : int32_t(int64_t(scratch[i]) * level / 128);
      acc[i] = write ? x : int32_t(uint32_t(acc[i]) + uint32_t(x));
    }
    g_mod.bus_written |= 1u << bus;
  }
}

// The channel's sends that reach a bus: how many, and the last one's bus and level.
uint32_t live_sends(uint32_t c, uint32_t* bus, uint32_t* level) {
  const uint32_t sends = g_mod.sends.count;
  uint32_t live = 0;
  for (uint32_t s = 0; s < sends; ++s) {
    const uint32_t b = g_mod.ch.send_bus[c * sends + s], l = g_mod.ch.send_level[c * sends + s];
    if (!l || b >= g_mod.bus_count) continue;
    ++live;
    *bus = b;
    *level = l;
  }
  return live;
}

// A song voice's step when it only advances (muted, no sends, no output).
void advance_song_voice(uint32_t v, uint32_t n) {
  Params p{};
  if (g_mod.vc.flags[v] & MOD_V_RELEASED) return silent_advance(v, 0, n);
  if (g_mod.vc.channel[v] >= g_mod.channels.count) return silent_advance(v, mod_step_of(g_mod.vc.frequency[v]), n);
  if (song_params(v, 0, &p)) silent_advance(v, p.step, n);
}

void mix_song_voice(uint32_t v, uint32_t n) {
  const uint32_t c = g_mod.vc.channel[v];
  uint32_t bus = 0, level = 0;
  const uint32_t live = c < g_mod.channels.count && !(g_mod.ch.flags[c] & MOD_CH_MUTED) ? live_sends(c, &bus, &level) : 0;
  if (!live || (live > 1 && !g_mod.scratch)) return advance_song_voice(v, n);
  Params p{};
  if (!(g_mod.vc.flags[v] & MOD_V_RELEASED) && !song_params(v, song_gain(v, c, level, live > 1), &p)) return;
  if (live == 1)
    into_bus(v, p, bus, n);
  else
    into_sends(v, p, c, n);
}

void mix_direct_voice(uint32_t v, uint32_t n) {
  const Params p = direct_params(v);
  if (!g_mod.bus_count) return silent_advance(v, p.step, n);
  into_bus(v, p, 0, n);
}

// ---- Bus stages ----

typedef void (*MOD_STAGE_FN)(uint32_t bus, const MOD_OUTPUT* out, uint32_t n);

void output_stage(uint32_t bus, const MOD_OUTPUT* out, uint32_t n) {
  if (!(g_mod.bus_written & (1u << bus))) {
    const uint32_t bytes = n * (out->right ? mod_sample_size() : mod_frame_size());
    mod_fill_silence(out->left, bytes);
    if (out->right) mod_fill_silence(out->right, bytes);
    return;
  }
  const uint32_t i = mod_convert_index(g_mod.format);
  (out->right ? mod_mix_convert_split : mod_mix_convert)[i](g_mod.bus_buffers[bus], n, out->left, out->right);
}

// By stage type: 1 is the output stage; 0 and 2 do nothing.
const MOD_STAGE_FN kStages[3] = {nullptr, output_stage, nullptr};

void run_stages(const MOD_OUTPUT* out, uint32_t n) {
  bool output = false;
  for (uint32_t g = 0; g < g_mod.bus_count; ++g) {
    const mod_bus_group* group = g_mod.module->bus_groups[g];
    for (uint32_t s = 0; group && s < group->stage_count; ++s) {
      const int16_t type = group->stages[s].type;
      if (type < 0 || type >= 3 || !kStages[type]) continue;
      kStages[type](g, out, n);
      output |= type == 1;
    }
  }
  if (!output) {
    g_mod.bus_written = 0;
    output_stage(0, out, n);
  }
}

void mix_block(MOD_OUTPUT* out, uint32_t n) {
  const bool playing = g_mod.play_flags & MOD_PLAY;
  if (!out->left) {
    for (uint32_t v = 0; v < g_mod.voices.count; ++v) {
      const uint16_t flags = g_mod.vc.flags[v];
      if (flags & MOD_V_FREE) continue;
      if (flags & MOD_V_DIRECT)
        silent_advance(v, mod_step_of(g_mod.vc.frequency[v]), n);
      else if (playing)
        advance_song_voice(v, n);
    }
    return;
  }
  g_mod.bus_written = 0;
  for (uint32_t v = 0; v < g_mod.voices.count; ++v) {
    const uint16_t flags = g_mod.vc.flags[v];
    if (flags & MOD_V_FREE) continue;
    if (flags & MOD_V_DIRECT)
      mix_direct_voice(v, n);
    else if (playing)  // a paused song's voices neither sound nor advance
      mix_song_voice(v, n);
  }
  run_stages(out, n);
  const uint32_t bytes = n * (out->right ? mod_sample_size() : mod_frame_size());
  out->left += bytes;
  if (out->right) out->right += bytes;
}

}  // namespace

void mod_mix(MOD_OUTPUT* out, uint32_t frames) {
  const uint32_t block = std::max<uint32_t>(g_mod.block_frames, 1);
  while (frames) {
    const uint32_t n = std::min(frames, block);
    mix_block(out, n);
    frames -= n;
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
    clear_history(m);
    m.mode = -1;
  }
}

// One accumulator of block-length frames (two 32-bit sums each) per bus
// group (at most 32), and a scratch block for voices with several sends,
// taken provisionally with the rest of the song's state.
bool mod_mix_setup_buses() {
  const uint32_t groups = std::min<uint32_t>(g_mod.module->bus_group_count, 32);
  const uint32_t bytes = g_mod.block_frames * 8;
  g_mod.bus_count = 0;
  g_mod.bus_buffers = nullptr;
  g_mod.scratch = nullptr;
  if (g_mod.sends.count > 1) {
    g_mod.scratch = static_cast<int32_t*>(mod_pool_alloc(g_mod.pool, bytes, 8, 1));
    if (!g_mod.scratch) return false;
  }
  if (!groups) return true;
  g_mod.bus_buffers = static_cast<int32_t**>(mod_pool_alloc(g_mod.pool, sizeof(int32_t*) * groups, 8, 1));
  if (!g_mod.bus_buffers) return false;
  for (uint32_t b = 0; b < groups; ++b) {
    g_mod.bus_buffers[b] = static_cast<int32_t*>(mod_pool_alloc(g_mod.pool, bytes, 8, 1));
    if (!g_mod.bus_buffers[b]) return false;
    ++g_mod.bus_count;
  }
  return true;
}

void mod_mix_release_buses() {
  if (g_mod.bus_buffers)
    for (uint32_t b = 0; b < g_mod.bus_count; ++b) mod_pool_free(g_mod.pool, g_mod.bus_buffers[b]);
  mod_pool_free(g_mod.pool, g_mod.bus_buffers);
  mod_pool_free(g_mod.pool, g_mod.scratch);
  g_mod.bus_buffers = nullptr;
  g_mod.scratch = nullptr;
  g_mod.bus_count = 0;
}
