// The frame's sound: the device with the game's configuration, the effect
// table by number, the music by file name and the timer's music refill.
//
// The configuration points at the shell's switches and volumes; the sound
// module keeps them up to date and writes them as [Sound] at shutdown. The
// effect table's slots 1..effect_count hold the game's files (a file that
// fails to load leaves its slot empty); the slot after them has no file, so
// its number plays nothing. The music number and its on flag are atomics: the
// timer thread reads them for the refill, the sound module's lock keeps the
// refill apart from the main thread's music calls.
#include <atomic>

#include "games/twshell/tws_local.h"
#include "sound/jx_snd.h"

namespace twshell {

namespace {

JX_SND_CONFIG g_config;
bool g_started = false;  // sound_start ran: the device has something to take down

int32_t load(int32_t& flag) { return std::atomic_ref<int32_t>(flag).load(); }

}  // namespace

void sound_start() {
  g_config = JX_SND_CONFIG{0,
                           &tws.sound_active,
                           &tws.digital_music,
                           &tws.sound_effects,
                           &tws.music_volume,
                           &tws.sound_volume,
                           &tws.interpolation,
                           2,
                           3};
  g_started = true;
  jx_snd_init(&g_config);
  const Game* g = tws.game;
  // One slot past the game's files always stays empty.
  for (int32_t i = 0; i < g->effect_count && i < MAX_EFFECTS - 1; ++i)
    tws.effects[i + 1] = jx_snd_effect_load(g->effect_files[i]);
}

void sound_music_stop() { jx_snd_music_stop(tws.current_music); }

void sound_shutdown() {
  if (!g_started) return;
  g_started = false;
  jx_snd_music_free(tws.current_music);
  tws.music_on = 0;
  tws.current_music = 0;
  for (JX_SND_EFFECT*& e : tws.effects)
    if (e) {
      jx_snd_effect_free(e);
      e = nullptr;
    }
  jx_snd_shutdown();
}

// Active or not, the stream is refilled while music and sound are on; the
// refill itself does nothing without a music.
void sound_refill() {
  if (load(tws.digital_music) && load(tws.sound_active)) jx_snd_music_update(tws.current_music);
}

int sound_window_hook(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam) {
  return jx_snd_window_hook(window, message, wparam, lparam);
}

void play_sample(int32_t id) {
  if (!tws.sound_effects || id < 1 || id > MAX_EFFECTS || !tws.effects[id]) return;
  jx_snd_effect_play(tws.effects[id], 0, 0);
}

int32_t music_play_file(const char* file_name) {
  if (tws.music_on) {
    jx_snd_music_stop(tws.current_music);
    jx_snd_music_free(tws.current_music);
    tws.music_on = 0;
    tws.current_music = 0;
  }
  if (!file_name || !*file_name) return 0;
  const int32_t music = jx_snd_music_load(file_name);
  tws.current_music = music;
  // A loaded music is freed by the next call, whether it started or not.
  if (music) {
    jx_snd_music_play(music);
    tws.music_on = 1;
  }
  return music;
}

}  // namespace twshell
