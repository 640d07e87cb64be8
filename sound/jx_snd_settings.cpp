// The [Sound] settings, the switches and volumes, and the Sound menu.
#include <algorithm>

#include "os/os_menu.h"
#include "platform/base/jx_base.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/io/jx_io.h"
#include "platform/str/jx_str.h"
#include "sound/jx_snd_local.h"

namespace {

const char kSection[] = "Sound";

// A [Sound] key as a decimal number; `fallback` when missing or unreadable.
int32_t read_key(const char* key, int32_t fallback) {
  char text[64];
  if (jx_io_ini_read_string(kSection, key, text, sizeof text, jx_io_get_ini_path()) <= 0) return fallback;
  jx_str_trim(text);
  const char* end = text;
  const long v = jx_str_parse_long(text, &end);
  // Only an end that has not moved counts as unreadable, so text after a number does not bring in
  // the fallback.
  if (end == text) return fallback;
  // Limits instead of wrapping: where long has 64 bits, 3000000000 becomes 2147483647.
  return int32_t(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

int32_t config_value(int32_t* field, int32_t fallback) { return field ? jx_snd_load(field) : fallback; }

int32_t clamp_volume(int32_t v) { return std::clamp(v, 0, 100); }

// The config's volume integers: -1 while that half of sound is disabled.
void show_music_volume(int32_t v) {
  if (g_snd.config) jx_snd_store(g_snd.config->music_volume, g_snd.music_disabled ? -1 : v);
}
void show_sound_volume(int32_t v) {
  if (g_snd.config) jx_snd_store(g_snd.config->sound_volume, g_snd.effects_disabled ? -1 : v);
}

}  // namespace

void jx_snd_read_settings() {
  JX_SND_CONFIG* c = g_snd.config;
  // The ini key wins, then the config's integer, then the value already in g_snd. Any number but 0
  // counts as on, and jx_snd_write_settings saves it as 1.
  g_snd.digital_music = read_key("DigitalMusic", c ? config_value(c->digital_music, g_snd.digital_music) : g_snd.digital_music);
  if (c) jx_snd_store(c->digital_music, g_snd.digital_music);
  g_snd.sound_effects = read_key("SoundEffects", c ? config_value(c->sound_effects, g_snd.sound_effects) : g_snd.sound_effects);
  if (c) jx_snd_store(c->sound_effects, g_snd.sound_effects);

  g_snd.music_volume = clamp_volume(read_key("MusicVolume", c ? config_value(c->music_volume, g_snd.music_volume) : g_snd.music_volume));
  // The setter would switch the music back on if it were off, so it runs only when the switch is
  // on. Otherwise just the off marker goes to the config.
  if (g_snd.digital_music)
    jx_snd_set_music_volume(g_snd.music_volume);
  else
    show_music_volume(-2);
  g_snd.sound_volume = clamp_volume(read_key("SoundVolume", c ? config_value(c->sound_volume, g_snd.sound_volume) : g_snd.sound_volume));
  if (g_snd.sound_effects)
    jx_snd_set_sound_volume(g_snd.sound_volume);
  else
    show_sound_volume(-2);
  jx_snd_set_interpolation(read_key("Interpolation", c ? config_value(c->interpolation, g_snd.interpolation) : g_snd.interpolation));
}

void jx_snd_write_settings() {
  const char* ini = jx_io_get_ini_path();
  jx_io_ini_batch_begin(ini);
  jx_io_ini_write_int(kSection, "DigitalMusic", g_snd.digital_music ? 1 : 0, ini);
  jx_io_ini_write_int(kSection, "SoundEffects", g_snd.sound_effects ? 1 : 0, ini);
  // Volumes are saved from g_snd because the config's integers may hold -1 or -2, which the next
  // read would clamp to 0.
  jx_io_ini_write_int(kSection, "MusicVolume", g_snd.music_volume, ini);
  jx_io_ini_write_int(kSection, "SoundVolume", g_snd.sound_volume, ini);
  jx_io_ini_write_int(kSection, "Interpolation", g_snd.interpolation, ini);
  jx_io_ini_batch_commit(ini);
}

void jx_snd_set_music_volume(int32_t volume) {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  if (!g_snd.inited || g_snd.music_disabled) {
    if (g_snd.config) jx_snd_store(g_snd.config->music_volume, -1);
    return;
  }
  // Setting a volume also switches the music on. With 75 remembered and 40 asked for, the toggle
  // first calls back into this function with 75, then the lines below apply 40.
  if (!g_snd.digital_music) jx_snd_toggle_music();
  g_snd.music_volume = clamp_volume(volume);
  show_music_volume(g_snd.music_volume);
  jx_snd_music_apply_volume();
}

void jx_snd_set_sound_volume(int32_t volume) {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  // While effects are unavailable the requested volume is dropped: g_snd.sound_volume keeps its
  // value and only the config changes.
  if (!g_snd.inited || g_snd.effects_disabled) {
    if (g_snd.config) jx_snd_store(g_snd.config->sound_volume, -1);
    return;
  }
  if (!g_snd.sound_effects) jx_snd_toggle_effects();
  g_snd.sound_volume = clamp_volume(volume);
  jx_snd_effects_apply_volume();
  show_sound_volume(g_snd.sound_volume);
}

void jx_snd_set_interpolation(int32_t mode) {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  if (!g_snd.inited) return;
  // Only the three values with a menu item are kept; 5, for example, becomes 0. Without this the
  // quality popup could end up with no item checked.
  g_snd.interpolation = (mode == 0 || mode == 4 || mode == 8) ? mode : 0;
  if (g_snd.config) jx_snd_store(g_snd.config->interpolation, g_snd.interpolation);
  if (g_snd.digital_music) jx_snd_music_apply_format();
  jx_snd_update_menu();
}

int jx_snd_toggle_music() {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  if (!g_snd.inited) return 0;
  // The flag must flip before jx_snd_set_music_volume is called below. That function toggles when
  // it finds the music off, so a late flip would make the two call each other without end.
  g_snd.digital_music = !g_snd.digital_music;
  if (g_snd.config) jx_snd_store(g_snd.config->digital_music, g_snd.digital_music);
  if (!g_snd.digital_music) {
    jx_snd_music_switched(false);
    show_music_volume(-2);
    jx_snd_update_menu();
    return 0;
  }
  jx_snd_music_switched(true);
  jx_snd_set_music_volume(g_snd.music_volume);
  jx_snd_update_menu();
  return 1;
}

int jx_snd_toggle_effects() {
  std::lock_guard<std::recursive_mutex> g(jx_snd_lock());
  // A result of 0 means either that effects are now off or that sound is not initialised and
  // nothing changed.
  if (!g_snd.inited) return 0;
  g_snd.sound_effects = !g_snd.sound_effects;
  if (g_snd.config) jx_snd_store(g_snd.config->sound_effects, g_snd.sound_effects);
  if (!g_snd.sound_effects)
    show_sound_volume(-2);
  else
    jx_snd_set_sound_volume(g_snd.sound_volume);
  // Off: every effect falls silent (-10000); on: each gets its own volume
  // back. The fourth game's build leaves playing effects as they are.
  if (!jx_profile_is_vk()) jx_snd_effects_apply_volume();
  jx_snd_update_menu();
  return g_snd.sound_effects;
}

void jx_snd_update_menu() {
  const JX_SND_CONFIG* c = g_snd.config;
  // Position 0 stands for "no such menu", so the Sound popup cannot be the first one on the menu
  // bar. The quality popup follows the same rule inside it.
  if (!c || !c->sound_menu_pos) return;
  OS_MENU* sound = os_menu_submenu(jx_dsp_menu(), c->sound_menu_pos);
  if (!sound) return;
  const auto check = [](OS_MENU* m, uint32_t id, bool on) { os_menu_check(m, id, on ? OS_MF_CHECKED : OS_MF_UNCHECKED); };
  check(sound, JX_SND_CMD_MUSIC, g_snd.digital_music);
  check(sound, JX_SND_CMD_EFFECTS, g_snd.sound_effects);
  if (OS_MENU* quality = c->quality_menu_pos ? os_menu_submenu(sound, c->quality_menu_pos) : nullptr) {
    check(quality, JX_SND_CMD_QUALITY_LOW, g_snd.interpolation == 0);
    check(quality, JX_SND_CMD_QUALITY_MEDIUM, g_snd.interpolation == 4);
    check(quality, JX_SND_CMD_QUALITY_HIGH, g_snd.interpolation == 8);
  }
  os_menu_redraw(jx_dsp_window());
}
