// Sound effects: one WAV each in a static buffer of its own, kept in the
// effect table so that the sound volume and the effects switch reach them all.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/base/jx_base.h"
#include "platform/error/jx_error.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "sound/jx_snd_local.h"

namespace {

// Loads WAV effects into device buffers, plays them and turns 0-100 volumes and pans into the
// device's 1/100 dB. A load reserves a table entry, reads the file, fills a buffer and only then
// enters the effect, so the table holds complete effects. Volumes pass through one law that mixes
// in the shared sound volume and, outside the fourth game's build, the effects switch. A change to
// either reaches loaded effects by walking the table and setting each volume again.
const char kEffectsOff[] = "Sound Effects Disabled";

// 2000 x log10(v / 100), truncated toward zero (exact at the decades).
int32_t centibels(int32_t percent) { return int32_t(2000.0 * (std::log10(double(percent)) - 2.0)); }

// Grows the effect table (and the volume table beside it) by 10 free entries.
bool grow_tables() {
  // Capacity is raised only at the end, once both tables have the new size. If the second
  // reallocation fails, the old capacity still fits both tables and a later call can try again.
  const int32_t capacity = g_snd.effect_capacity + 10;
  void* p = jx_mem_realloc(g_snd.effects, int32_t(capacity * sizeof(JX_SND_EFFECT*)));
  if (!p) {
    jx_dsp_message_box("Sound effect buffer reallocation error", kEffectsOff, OS_MB_OK);
    return false;
  }
  g_snd.effects = static_cast<JX_SND_EFFECT**>(p);
  // Null marks a free entry, so the added ones must be cleared before a search or a volume pass
  // reads them.
  std::fill(g_snd.effects + g_snd.effect_capacity, g_snd.effects + capacity, nullptr);
  if (!jx_profile_is_vk()) {
    void* q = jx_mem_realloc(g_snd.effect_volumes, int32_t(capacity * sizeof(int32_t)));
    if (!q) {
      jx_dsp_message_box("Sound effect volume buffer reallocation error", kEffectsOff, OS_MB_OK);
      return false;
    }
    g_snd.effect_volumes = static_cast<int32_t*>(q);
    std::fill(g_snd.effect_volumes + g_snd.effect_capacity, g_snd.effect_volumes + capacity, 0);
  }
  g_snd.effect_capacity = capacity;
  return true;
}

// Returns the lowest free entry, or -1 when full. The effect count can't serve as the index: with
// 11 effects loaded and entry 4 freed, the count is 10 but entry 10 is still live.
int32_t first_free_entry() {
  for (int32_t i = 0; i < g_snd.effect_capacity; ++i)
    if (!g_snd.effects[i]) return i;
  return -1;
}

// The first checks of every operation on an effect.
int check(const JX_SND_EFFECT* e) {
  if (!e) return jx_snd_error(JX_SND_ERR_NULL_SOUND);
  if (!e->buffer) return jx_snd_error(JX_SND_ERR_NO_BUFFER);
  return 1;
}

void release_samples(JX_SND_EFFECT* e) {
  if (e->data) jx_mem_free(e->data);
  e->data = nullptr;
}

}  // namespace

// Integer division can reach 0: volume 1 at sound volume 50 is silent. At 75 and 75, v is 56,
// which the fourth game's build turns into -30 x 44 = -1320.
int32_t jx_snd_volume_law(int32_t volume) {
  const int32_t v = volume * g_snd.sound_volume / 100;
  if (jx_profile_is_vk()) return v <= 0 ? OS_SOUND_VOLUME_MIN : std::max(-30 * (100 - v), int32_t(OS_SOUND_VOLUME_MIN));
  if (!g_snd.sound_effects || v <= 0) return OS_SOUND_VOLUME_MIN;
  if (v >= 100) return 0;
  return std::clamp(centibels(v), int32_t(OS_SOUND_VOLUME_MIN), int32_t(0));
}

// The sign picks the side that is turned down: 50 gives 602 (left side quieter), -50 gives -602
// (right side quieter). The ends return early because centibels would take the logarithm of 0
// there.
int32_t jx_snd_pan_law(int32_t pan) {
  if (pan <= -100) return OS_SOUND_PAN_LEFT;
  if (pan >= 100) return OS_SOUND_PAN_RIGHT;
  if (pan > 0) return std::min(-centibels(100 - pan), int32_t(OS_SOUND_PAN_RIGHT));
  if (pan < 0) return std::max(centibels(pan + 100), int32_t(OS_SOUND_PAN_LEFT));
  return 0;
}

// The null test matters: a null effect would otherwise match the first free entry.
int32_t jx_snd_effect_index(const JX_SND_EFFECT* e) {
  for (int32_t i = 0; e && i < g_snd.effect_capacity; ++i)
    if (g_snd.effects[i] == e) return i;
  return -1;
}

void jx_snd_effects_apply_volume() {
  for (int32_t i = 0; i < g_snd.effect_capacity; ++i) {
    JX_SND_EFFECT* e = g_snd.effects[i];
    if (!e) continue;
    // The fourth game's build gives every effect the sound volume itself.
    jx_snd_effect_set_volume(e, jx_profile_is_vk() ? g_snd.sound_volume : g_snd.effect_volumes[i]);
  }
}

// Frees the tables only, not the effects they point to, so those must be freed first.
void jx_snd_effects_free_tables() {
  if (g_snd.effects) jx_mem_free(g_snd.effects);
  if (g_snd.effect_volumes) jx_mem_free(g_snd.effect_volumes);
  g_snd.effects = nullptr;
  g_snd.effect_volumes = nullptr;
  g_snd.effect_count = g_snd.effect_capacity = 0;
}

JX_SND_EFFECT* jx_snd_effect_load(const char* name) {
  if (!g_snd.inited) return nullptr;
  if (!name || strlen(name) >= JX_SND_NAME_SIZE) {
    jx_error_set_detail("%s", name ? name : "");
    jx_snd_error(JX_SND_ERR_OPEN_WAVE);
    return nullptr;
  }
  // No table (its allocation failed at start-up): effects are off for the run.
  if (!g_snd.effects) {
    jx_snd_error(JX_SND_ERR_ALLOC);
    return nullptr;
  }
  // Room is made before anything is allocated for the effect, so a failure here leaves nothing to
  // undo.
  if (first_free_entry() < 0 && !grow_tables()) return nullptr;
  JX_SND_EFFECT* e = static_cast<JX_SND_EFFECT*>(jx_mem_calloc(1, sizeof(JX_SND_EFFECT)));
  if (!e) {
    jx_snd_error(JX_SND_ERR_ALLOC);
    return nullptr;
  }
  memcpy(e->file_name, name, strlen(name) + 1);
  if (!jx_snd_effect_create_buffer(e)) {
    jx_mem_free(e);
    return nullptr;
  }
  const int32_t i = first_free_entry();
  g_snd.effects[i] = e;
  if (!jx_profile_is_vk()) g_snd.effect_volumes[i] = 100;
  // Grows ahead of need when the last entry is taken: the 10th effect in a table of 10 makes it
  // 20. The result can be ignored, as the next load tries again if no entry is free.
  if (++g_snd.effect_count >= g_snd.effect_capacity) grow_tables();
  return e;
}

int jx_snd_effect_create_buffer(JX_SND_EFFECT* e) {
  if (!e) return jx_snd_error(JX_SND_ERR_NULL_SOUND);
  if (!jx_snd_wav_read(e)) return jx_snd_error(JX_SND_ERR_LOAD_WAVE);
  e->format_ptr = &e->format;
  // The descriptor points at the format inside the same record, so an effect must not be copied or
  // moved.
  e->desc = OS_SOUND_BUFFER_DESC{OS_SOUND_BUF_STATIC | OS_SOUND_BUF_CTRL_PAN | OS_SOUND_BUF_CTRL_VOLUME, e->data_size,
                                 e->format_ptr};
  int row = 0;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (!g_snd.device) {
    row = JX_SND_ERR_NO_DEVICE;
  } else if (os_sound_buffer_create(g_snd.device, &e->desc, &e->buffer) != OS_SOUND_OK) {
    row = JX_SND_ERR_SECONDARY;
  } else if (os_sound_buffer_lock(e->buffer, 0, e->data_size, &p1, &n1, &p2, &n2, 0) != OS_SOUND_OK) {
    row = JX_SND_ERR_LOCK;
  } else {
    // The lock may hand out the range in two pieces; the second continues at sample byte n1.
    memcpy(p1, e->data, n1);
    if (p2) memcpy(p2, e->data + n1, n2);
    if (os_sound_buffer_unlock(e->buffer, p1, n1, p2, n2) != OS_SOUND_OK) row = JX_SND_ERR_UNLOCK;
  }
  if (row) {
    // Undoes whatever was reached, while the record itself stays with the caller, which frees it.
    release_samples(e);
    if (e->buffer) os_sound_buffer_release(e->buffer);
    e->buffer = nullptr;
    return jx_snd_error(row);
  }
  os_sound_buffer_set_volume(e->buffer, jx_snd_volume_law(100));
  return 1;
}

int jx_snd_effect_set_volume(JX_SND_EFFECT* e, int32_t volume) {
  if (!g_snd.inited || !check(e)) return 0;
  volume = std::clamp(volume, 0, 100);
  const int32_t i = jx_snd_effect_index(e);
  // Stored before the device is asked, and as the plain volume rather than the attenuation, so an
  // effect set to 50 while switched off comes back at 50.
  if (i >= 0 && g_snd.effect_volumes) g_snd.effect_volumes[i] = volume;
  if (os_sound_buffer_set_volume(e->buffer, jx_snd_volume_law(volume)) != OS_SOUND_OK) return jx_snd_error(JX_SND_ERR_VOLUME);
  return 1;
}

int jx_snd_effect_play(JX_SND_EFFECT* e, int32_t, int32_t loop) {
  if (!g_snd.inited) return 0;
  // Refused without an error report. Other builds do start the effect at minimum volume, so it
  // becomes audible if the switch comes on while it plays.
  if (jx_profile_is_vk() && !g_snd.sound_effects) return 0;
  if (!check(e)) return 0;
  uint32_t status;
  os_sound_buffer_get_status(e->buffer, &status);
  // A stopped buffer keeps its position, so without the rewind a replay would resume midway.
  if (os_sound_buffer_set_position(e->buffer, 0) != OS_SOUND_OK) return jx_snd_error(JX_SND_ERR_SET_POSITION);
  if (os_sound_buffer_play(e->buffer, loop ? uint32_t(OS_SOUND_PLAY_LOOPING) : 0u) != OS_SOUND_OK) return jx_snd_error(JX_SND_ERR_PLAY);
  return 1;
}

int jx_snd_effect_play_volume(JX_SND_EFFECT* e, int32_t, int32_t loop, int32_t volume) {
  if (!g_snd.inited || !check(e)) return 0;
  if (os_sound_buffer_set_position(e->buffer, 0) != OS_SOUND_OK) return jx_snd_error(JX_SND_ERR_SET_POSITION);
  // Set before the start so that no sound is heard at the old level. The volume stays stored for
  // later plays.
  if (!jx_snd_effect_set_volume(e, volume)) return 0;
  if (os_sound_buffer_play(e->buffer, loop ? uint32_t(OS_SOUND_PLAY_LOOPING) : 0u) != OS_SOUND_OK) return jx_snd_error(JX_SND_ERR_PLAY);
  return 1;
}

int jx_snd_effect_stop(JX_SND_EFFECT* e) {
  if (!check(e)) return 0;
  if (os_sound_buffer_stop(e->buffer) != OS_SOUND_OK) return jx_snd_error(JX_SND_ERR_STOP);
  return 1;
}

int jx_snd_effect_is_playing(JX_SND_EFFECT* e) {
  if (!g_snd.inited || !check(e)) return 0;
  uint32_t status = 0;
  if (os_sound_buffer_get_status(e->buffer, &status) != OS_SOUND_OK) return jx_snd_error(JX_SND_ERR_STATUS);
  return (status & (OS_SOUND_PLAYING | OS_SOUND_LOOPING)) ? 1 : 0;
}

int jx_snd_effect_set_pan(JX_SND_EFFECT* e, int32_t pan) {
  if (!g_snd.inited || !check(e)) return 0;
  if (os_sound_buffer_set_pan(e->buffer, jx_snd_pan_law(pan)) != OS_SOUND_OK) return jx_snd_error(JX_SND_ERR_PAN);
  return 1;
}

int jx_snd_effect_free(JX_SND_EFFECT* e) {
  if (!e) return jx_snd_error(JX_SND_ERR_NULL_SOUND);
  // The fourth game's build frees without stopping (the release stops it anyway).
  if (!jx_profile_is_vk() && e->buffer) {
    uint32_t status = 0;
    if (os_sound_buffer_get_status(e->buffer, &status) == OS_SOUND_OK && (status & OS_SOUND_PLAYING))
      jx_snd_effect_stop(e);
  }
  release_samples(e);
  if (!e->buffer) return jx_snd_error(JX_SND_ERR_NO_BUFFER);
  const bool released = os_sound_buffer_release(e->buffer) == OS_SOUND_OK;
  // The entry is cleared even when the release failed, since the record is freed next and the
  // table must not keep a dangling pointer. The caller must drop its pointer too, even if this
  // returns 0 for the failed release.
  const int32_t i = jx_snd_effect_index(e);
  if (i >= 0) {
    g_snd.effects[i] = nullptr;
    if (g_snd.effect_volumes) g_snd.effect_volumes[i] = 0;
    --g_snd.effect_count;
  }
  jx_mem_free(e);
  return released ? 1 : jx_snd_error(JX_SND_ERR_RELEASE);
}
