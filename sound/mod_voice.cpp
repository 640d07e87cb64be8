// Voices and note events: note on, note off, volume and instrument events on
// a channel's voices, the voice allocator that shares the fixed voices among
// all channels, and direct voices outside any song.
#include "sound/mod_local.h"

namespace {

// Turns note, volume and instrument events into changes of the channel and voice arrays in g_mod.
// mod_voice_install enters the handlers in the row table; each one reads its event into the ev_
// fields, then applies a small operation to the selected voices through mod_apply_to_voices. A new
// note releases old voices first, then start_voice takes a voice from mod_voice_alloc and fills it
// in. Channel and voice refer to each other, and mod_voice_free undoes the channel's side. Event
// bytes are taken from ev_param lowest first.
uint8_t event_byte(uint32_t i) { return uint8_t(g_mod.ev_param >> (8 * i)); }

// The sample a voice plays: its start, end and loop length.
void place_sample(uint32_t v, const mod_instrument* ins) {
  bool loops = ins->flags & MOD_INSTRUMENT_LOOP;
  const int8_t* start = ins->data;
  g_mod.vc.position[v] = start;
  g_mod.vc.fraction[v] = 0;
  // A looping voice ends at loop_end and not at the end of the data. A loop from 16 to 64 gives a
  // loop length of 48.
  g_mod.vc.end[v] = start ? start + (loops ? ins->loop_end : ins->length) : nullptr;
  g_mod.vc.loop_length[v] = loops ? ins->loop_end - ins->loop_begin : 0;
  // Changes the loop bit alone, because switch_op also calls this on a sounding voice whose other
  // flags must survive.
  g_mod.vc.flags[v] = uint16_t((g_mod.vc.flags[v] & ~MOD_V_LOOP) | (loops ? MOD_V_LOOP : 0));
  g_mod.vc.instrument[v] = ins;
  g_mod.vc.instrument_number[v] = ins->number;
}

// The fraction counts too: a voice that has moved by less than one sample is no longer at the
// start.
bool at_sample_start(uint32_t v) {
  const mod_instrument* ins = g_mod.vc.instrument[v];
  return ins && g_mod.vc.position[v] == ins->data && g_mod.vc.fraction[v] == 0;
}

// Starts a voice on `channel` with a known instrument.
void start_voice(uint32_t channel, uint8_t tag, const mod_instrument* ins, uint8_t volume, uint8_t pan,
                 uint32_t frequency, bool keep_target) {
  // Recorded before a voice is sought, so the channel keeps the instrument even when
  // mod_voice_alloc returns -1, as it does with no voices at all.
  g_mod.ch.instrument[channel] = ins->number;
  g_mod.ch.flags[channel] |= MOD_CH_HAS_INSTRUMENT;
  int32_t v = mod_voice_alloc();
  if (v < 0) return;
  g_mod.ch.voice[channel] = uint8_t(v);
  g_mod.ch.flags[channel] |= MOD_CH_HAS_VOICE;
  g_mod.vc.channel[v] = uint8_t(channel);
  // A plain assignment drops the free and released bits of the voice's last use. It has to precede
  // place_sample, which adds the loop bit.
  g_mod.vc.flags[v] = MOD_V_INSTRUMENT;
  place_sample(uint32_t(v), ins);
  g_mod.vc.tag[v] = tag;
  // A frequency of 0 asks for the tag's own pitch. A restart passes the channel's present
  // frequency, so a slide is not lost.
  uint32_t f = frequency ? frequency : mod_frequency_of(ins, tag);
  g_mod.vc.frequency[v] = f;
  g_mod.vc.step[v] = mod_step_of(f);
  g_mod.ch.frequency[channel] = f;
  // With keep_target set, a portamento under way keeps its goal although the voice is new.
  if (!keep_target) g_mod.ch.porta_target[channel] = f;
  g_mod.vc.instrument_volume[v] = ins->global_volume;
  g_mod.vc.pan[v] = pan;
  mod_set_note_volume(uint32_t(v), volume);
  mod_mix_voice_reset(uint32_t(v));
}

void release_op(uint32_t v, uint32_t) { mod_voice_release(v); }

// What a note on does before the voice starts (steps shared with restarts).
void prepare_channel(uint32_t channel, uint8_t volume) {
  g_mod.ch.note_volume[channel] = volume;
  g_mod.ch.remembered_volume[channel] = volume;
  // At level 3 the vibrato and tremolo positions run on from note to note and the upper four bits
  // of retrigger are cleared. The lower levels restart both positions and leave retrigger alone.
  if (g_mod.level == 3) {
    g_mod.ch.retrigger[channel] &= 0x0F;
  } else {
    g_mod.ch.vibrato_pos[channel] = 0;
    g_mod.ch.tremolo_pos[channel] = 0;
  }
  g_mod.ch.volume_offset[channel] = 0;
  g_mod.ch.pan_offset[channel] = 0;
}

void note_on(uint32_t channel, const uint8_t** read, const uint8_t* end) {
  if (!mod_read_event(read, end)) return;
  const uint8_t tag = g_mod.ev_tag, bytes = g_mod.ev_bytes;
  // Stored before the instrument is looked up, so a note that starts no voice still leaves its tag
  // for a later restart.
  g_mod.ch.last_tag[channel] = tag;
  const bool has_channel_ins = g_mod.ch.flags[channel] & MOD_CH_HAS_INSTRUMENT;
  const mod_instrument* ins = nullptr;
  bool from_event = false;
  if (bytes == 0) {
    if (!has_channel_ins) return;
    ins = mod_instrument_lookup(g_mod.ch.instrument[channel]);
    if (!ins) return;
  } else {
    // The number's high byte comes last, and only in events of four bytes: bytes 2, 100, 64, 1
    // give 2 + 256 = 258.
    uint32_t number = event_byte(0) | (bytes == 4 ? uint32_t(event_byte(3)) << 8 : 0);
    ins = mod_instrument_lookup(number);
    from_event = ins != nullptr;
    if (!ins) {
      // With this flag an unknown number falls back to the channel's instrument. Without it the
      // number is recorded, ins stays null, and the note only releases voices.
      if (g_mod.song->flags_b & MOD_B_CHANNEL_INSTRUMENT) {
        if (!has_channel_ins) return;
        ins = mod_instrument_lookup(g_mod.ch.instrument[channel]);
      } else {
        g_mod.ch.instrument[channel] = uint16_t(number);
        g_mod.ch.flags[channel] |= MOD_CH_HAS_INSTRUMENT;
      }
    }
  }
  // The event's own volume comes first, then the default of the instrument it named, then the
  // channel's last note volume. A fallback instrument does not count as named, so its default is
  // not used.
  uint8_t volume = bytes >= 2 ? mod_clamp128(event_byte(1))
                   : from_event ? ins->volume
                                : g_mod.ch.note_volume[channel];
  // A pan byte above 128 selects the channel's pan.
  uint8_t pan = bytes >= 3 && event_byte(2) <= 128 ? event_byte(2) : g_mod.ch.pan[channel];
  prepare_channel(channel, volume);
  // Releasing comes before the start so that the new voice is not among those released, and so
  // that the allocator can reuse an old one when none is free.
  mod_apply_to_voices(channel, g_mod.ev_select, tag, release_op);
  if (ins) start_voice(channel, tag, ins, volume, pan, 0, false);
}

void note_off(uint32_t channel, const uint8_t** read, const uint8_t* end) {
  if (mod_read_event(read, end)) mod_apply_to_voices(channel, g_mod.ev_select, g_mod.ev_tag, release_op);
}

// Carries the volume to volume_op, which receives just the voice. It must be set before each
// mod_apply_to_voices call that uses it.
uint8_t g_event_volume;
void volume_op(uint32_t v, uint32_t) { mod_set_note_volume(v, g_event_volume); }

void volume_event(uint32_t channel, const uint8_t** read, const uint8_t* end) {
  if (!mod_read_event(read, end)) return;
  g_event_volume = g_mod.ev_bytes ? mod_clamp128(event_byte(0)) : 0;
  const uint8_t select = g_mod.ev_select;
  // An event aimed at the current voice of a channel that has none changes nothing, not even the
  // channel's stored volume.
  if ((select & MOD_SEL_CURRENT) && !(select & MOD_SEL_ALL) && !(g_mod.ch.flags[channel] & MOD_CH_HAS_VOICE)) return;
  uint32_t n = mod_apply_to_voices(channel, select, g_mod.ev_tag, volume_op);
  if (n || select) {
    g_mod.ch.note_volume[channel] = g_event_volume;
    g_mod.ch.remembered_volume[channel] = g_event_volume;
  }
}

void instrument_event(uint32_t channel, const uint8_t** read, const uint8_t* end) {
  if (!mod_read_event(read, end)) return;
  mod_instrument_event(channel, g_mod.ev_bytes ? event_byte(0) : 0, g_mod.ev_select, g_mod.ev_tag);
}

// Rules 8 and 0: a sounding voice takes the new sample at the same offset.
const mod_instrument* g_switch_to;
// Together with g_switch_to this is the input of switch_op; default_volume_op uses g_switch_to as
// well. Neither checks it for null, so a known instrument must be set before they are applied.
bool g_only_at_start;
void switch_op(uint32_t v, uint32_t) {
  const mod_instrument* ins = g_switch_to;
  if (!(g_mod.vc.flags[v] & MOD_V_RELEASED) && (!g_only_at_start || at_sample_start(v))) {
    const mod_instrument* old = g_mod.vc.instrument[v];
    uint64_t offset = old && old->data && g_mod.vc.position[v] ? uint64_t(g_mod.vc.position[v] - old->data) : 0;
    bool loops = ins->flags & MOD_INSTRUMENT_LOOP;
    // The old offset must lie inside the new sample. With a loop end of 32, offset 10 carries on
    // and offset 40 releases the voice.
    if (offset >= (loops ? ins->loop_end : ins->length) || !ins->data) {
      mod_voice_release(v);
    } else {
      // place_sample rewinds the voice, so the fraction is saved first and both parts of the
      // position are put back after it.
      uint16_t fraction = g_mod.vc.fraction[v];
      place_sample(v, ins);
      g_mod.vc.position[v] = ins->data + offset;
      g_mod.vc.fraction[v] = fraction;
    }
  }
}
void default_volume_op(uint32_t v, uint32_t) { mod_set_note_volume(v, g_switch_to->volume); }

}  // namespace

// Under rule 16 a new number restarts the channel's last note and the same number just resets the
// volume. Under the other rules a sounding voice moves to the new sample, for rule 0 only while it
// is still at its start.
void mod_instrument_event(uint32_t channel, uint32_t number, uint8_t select, uint8_t tag) {
  const uint8_t rule = g_mod.song->flags_c & MOD_C_RULE_MASK;
  const mod_instrument* ins = mod_instrument_lookup(number);
  const bool had = g_mod.ch.flags[channel] & MOD_CH_HAS_INSTRUMENT;
  if (rule == 16) {
    if (had && g_mod.ch.instrument[channel] == number) {
      if (!ins) return;
      g_switch_to = ins;
      mod_apply_to_voices(channel, select, tag, default_volume_op);
      g_mod.ch.note_volume[channel] = ins->volume;
      g_mod.ch.remembered_volume[channel] = ins->volume;
      return;
    }
    if (!g_mod.ch.frequency[channel]) {
      // No note has played on the channel: there is nothing to restart.
      g_mod.ch.instrument[channel] = uint16_t(number);
      g_mod.ch.flags[channel] |= MOD_CH_HAS_INSTRUMENT;
      return;
    }
    uint8_t volume = ins ? ins->volume : g_mod.ch.note_volume[channel];
    mod_restart_note(channel, g_mod.ch.last_tag[channel], number, volume, g_mod.ch.pan[channel],
                     g_mod.ch.frequency[channel], true);
    return;
  }
  if (!ins) {
    // Below level 3 an unknown number is ignored while the channel's present instrument exists.
    // Otherwise it is recorded and the selected voices are released.
    if (g_mod.level < 3 && had && mod_instrument_lookup(g_mod.ch.instrument[channel])) return;
    g_mod.ch.instrument[channel] = uint16_t(number);
    g_mod.ch.flags[channel] |= MOD_CH_HAS_INSTRUMENT;
    mod_apply_to_voices(channel, select, tag, release_op);
    return;
  }
  g_mod.ch.instrument[channel] = uint16_t(number);
  g_mod.ch.flags[channel] |= MOD_CH_HAS_INSTRUMENT;
  g_switch_to = ins;
  g_only_at_start = rule == 0;
  mod_apply_to_voices(channel, select, tag, switch_op);
  // Applied whether or not switch_op changed the sample, so under rule 0 a voice in mid-sample
  // takes the new volume and keeps its old sample.
  mod_apply_to_voices(channel, select, tag, default_volume_op);
  g_mod.ch.note_volume[channel] = ins->volume;
  g_mod.ch.remembered_volume[channel] = ins->volume;
}

void mod_restart_note(uint32_t channel, uint8_t tag, uint32_t number, uint8_t volume, uint8_t pan,
                      uint32_t frequency, bool keep_target) {
  const mod_instrument* ins = mod_instrument_lookup(number);
  // For a known instrument start_voice records the number; for an unknown one it is not called, so
  // that is done here.
  if (!ins) {
    g_mod.ch.instrument[channel] = uint16_t(number);
    g_mod.ch.flags[channel] |= MOD_CH_HAS_INSTRUMENT;
  }
  g_mod.ch.last_tag[channel] = tag;
  prepare_channel(channel, volume);
  mod_apply_to_voices(channel, MOD_SEL_ALL, tag, release_op);
  if (ins) start_voice(channel, tag, ins, volume, pan > 128 ? g_mod.ch.pan[channel] : pan, frequency, keep_target);
}

void mod_voice_install() {
  mod_row_handlers[MOD_EV_NOTE_ON] = note_on;
  mod_row_handlers[MOD_EV_NOTE_OFF] = note_off;
  mod_row_handlers[MOD_EV_VOLUME] = volume_event;
  mod_row_handlers[MOD_EV_INSTRUMENT] = instrument_event;
}

const mod_instrument* mod_instrument_lookup(uint32_t number) {
  // Null stands for no module, the reserved number or a number not in the module, so callers have
  // to test the result.
  if (!g_mod.module || number == MOD_NO_INSTRUMENT) return nullptr;
  for (uint32_t i = 0; i < g_mod.module->instrument_count; ++i)
    if (g_mod.module->instruments[i]->number == number) return g_mod.module->instruments[i];
  return nullptr;
}

uint32_t mod_frequency_of(const mod_instrument* ins, uint8_t tag) {
  // The result is in 1/256 Hz: a c4speed of 8363 with a table value of 65536 gives 2140928. The
  // mask keeps the table index below 128.
  return mod_saturate32(uint64_t(ins->c4speed) * mod_note_table[tag & 127] / 256);
}

uint32_t mod_step_of(uint32_t frequency) {
  // A step of 65536 is one sample per output frame. Before a rate is set the step is 0, which
  // avoids a division by zero.
  return g_mod.rate ? mod_saturate32(uint64_t(frequency) * 256 / g_mod.rate) : 0;
}

void mod_set_note_volume(uint32_t v, uint8_t volume) {
  g_mod.vc.note_volume[v] = volume;
  // The note's volume is kept unscaled beside the scaled one: 60 at a global volume of 64 sounds
  // at 30.
  g_mod.vc.volume[v] = uint8_t(uint32_t(g_mod.global_volume) * volume / 128);
}

// Takes a free voice first, then a released one, and only then the quietest sounding one. The last
// two go through mod_voice_free, so the former channel stops referring to the voice before its new
// owner claims it.
int32_t mod_voice_alloc() {
  const uint32_t n = g_mod.voices.count;
  for (uint32_t v = 0; v < n; ++v)
    if (g_mod.vc.flags[v] & MOD_V_FREE) return int32_t(v);
  for (uint32_t v = 0; v < n; ++v)
    if (g_mod.vc.flags[v] & MOD_V_RELEASED) {
      mod_voice_free(v);
      return int32_t(v);
    }
  int32_t best = -1;
  uint64_t quietest = UINT64_MAX;
  for (uint32_t v = 0; v < n; ++v) {
    uint32_t c = g_mod.vc.channel[v];
    // Direct voices carry channel 0xFF; a channel number outside the song's range counts as volume
    // 128.
    uint64_t channel_volume = c < g_mod.channels.count ? g_mod.ch.volume[c] : 128;
    uint64_t loudness = channel_volume * g_mod.vc.volume[v] * g_mod.vc.instrument_volume[v];
    // The strict comparison gives a tie to the lowest voice number.
    if (loudness < quietest) {
      quietest = loudness;
      best = int32_t(v);
    }
  }
  if (best >= 0) mod_voice_free(uint32_t(best));
  return best;
}

void mod_voice_release(uint32_t v) {
  // Direct voices ignore this, so a song's events cannot end them; mod_voice_stop marks them too.
  if (!(g_mod.vc.flags[v] & (MOD_V_RELEASED | MOD_V_DIRECT))) g_mod.vc.flags[v] |= MOD_V_RELEASED;
}

void mod_voice_stop(uint32_t v) { g_mod.vc.flags[v] |= MOD_V_RELEASED; }

void mod_voice_free(uint32_t v) {
  g_mod.vc.flags[v] = uint16_t(g_mod.vc.flags[v] | MOD_V_FREE | MOD_V_RELEASED);
  mod_mix_voice_reset(v);
  // Clears the slots so that the next owner does not inherit their effects.
  for (uint32_t s = 0; s < g_mod.voice_slots.count; ++s) g_mod.vc.slot_code[mod_slot_index(v, s)] = 0;
  uint32_t c = g_mod.vc.channel[v];
  // The channel may have moved on to another voice since, and then its link must stay.
  if (c < g_mod.channels.count && (g_mod.ch.flags[c] & MOD_CH_HAS_VOICE) && g_mod.ch.voice[c] == v)
    g_mod.ch.flags[c] &= uint8_t(~MOD_CH_HAS_VOICE);
}

uint8_t mod_play_sample(const int8_t* data, uint32_t rate, uint8_t volume, uint8_t pan, uint16_t flags,
                        uint32_t loop_start, uint32_t length, uint8_t* out_voice) {
  int32_t v = mod_voice_alloc();
  if (v < 0) return 1;
  g_mod.vc.channel[v] = 0xFF;
  g_mod.vc.position[v] = data;
  g_mod.vc.fraction[v] = 0;
  g_mod.vc.end[v] = data ? data + length : nullptr;
  // A loop start at or past the end gives length 0, which also removes the loop flag below. Start
  // 20 in 100 samples loops over 80.
  g_mod.vc.loop_length[v] = loop_start < length ? length - loop_start : 0;
  // Keeps the low eight flag bits but strips free and released, with which the allocator would
  // treat the new voice as available.
  g_mod.vc.flags[v] = uint16_t((flags & 0xFF & ~(MOD_V_FREE | MOD_V_RELEASED)) | MOD_V_DIRECT);
  if (!g_mod.vc.loop_length[v]) g_mod.vc.flags[v] &= uint16_t(~MOD_V_LOOP);
  g_mod.vc.instrument[v] = nullptr;
  g_mod.vc.instrument_number[v] = MOD_NO_INSTRUMENT;
  // The rate is the sample's own in Hz, timed like a note's frequency.
  g_mod.vc.frequency[v] = mod_saturate32(uint64_t(rate) * 256);
  g_mod.vc.step[v] = mod_step_of(g_mod.vc.frequency[v]);
  // Both volumes get the same value, so the global volume is not applied here.
  g_mod.vc.volume[v] = g_mod.vc.note_volume[v] = mod_clamp128(volume);
  g_mod.vc.instrument_volume[v] = 128;
  g_mod.vc.pan[v] = mod_clamp128(pan);
  mod_mix_voice_reset(uint32_t(v));
  if (out_voice) *out_voice = uint8_t(v);
  return 0;
}
