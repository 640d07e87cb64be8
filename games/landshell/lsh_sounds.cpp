// The sound-effect table: effects by small numbers, each slot loaded from
// its file or left empty.
#include "games/landshell/lsh_shell.h"
#include "sound/jx_snd.h"

namespace landshell {

namespace {

// Clamped to 64 because slots has 65 entries and entry 0 is never loaded.
int32_t last_slot(const SoundTable& t) { return t.slot_count < MAX_SOUND_SLOTS ? t.slot_count : MAX_SOUND_SLOTS; }

JX_SND_EFFECT* slot(const SoundTable& t, int32_t id) {
  if (id < 1 || id > last_slot(t)) return nullptr;
  return t.slots[id];
}

// A null switch pointer counts as off.
bool effects_on(const SoundTable& t) { return t.effects_on && *t.effects_on; }

// Id 0 is refused first, since an unused pair holds zeros.
bool exclusive(const SoundTable& t, int32_t id) { return id && (id == t.exclusive[0] || id == t.exclusive[1]); }

}  // namespace

void app_sounds_load(SoundTable& t) {
  app_sounds_free(t);
  for (int32_t i = 0; i < t.file_count && i + 1 <= last_slot(t); ++i)
    if (t.files[i] && t.files[i][0]) t.slots[i + 1] = jx_snd_effect_load(t.files[i]);
}

void app_sounds_free(SoundTable& t) {
  // Walks the whole array, not just up to slot_count, and nulls each entry, so a second call frees
  // nothing twice.
  for (JX_SND_EFFECT*& e : t.slots)
    if (e) {
      jx_snd_effect_free(e);
      e = nullptr;
    }
}

bool app_sound_is_playing(const SoundTable& t, int32_t id) {
  JX_SND_EFFECT* e = slot(t, id);
  return effects_on(t) && e && jx_snd_effect_is_playing(e);
}

// An id of the pair is also refused while it is itself playing: with the pair 1 and 2, a second
// play of 1 does nothing until 1 ends or is stopped.
void app_sound_play(SoundTable& t, int32_t id, bool loop) {
  JX_SND_EFFECT* e = slot(t, id);
  if (!effects_on(t) || !e) return;
  // Two effects of an exclusive pair never sound together.
  if (exclusive(t, id) && (app_sound_is_playing(t, t.exclusive[0]) || app_sound_is_playing(t, t.exclusive[1])))
    return;
  jx_snd_effect_play(e, 0, loop ? 1 : 0);
}

void app_sound_stop(SoundTable& t, int32_t id) {
  JX_SND_EFFECT* e = slot(t, id);
  if ((t.stop_needs_effects && !effects_on(t)) || !e) return;
  jx_snd_effect_stop(e);
}

}  // namespace landshell
