// The frame's sound: the device with the game's configuration, the effect
// table by number, the music by file name and the timer's music refill.
//
// The configuration points at the frame's switches and volumes; the sound
// module keeps them up to date and writes them as [Sound] at shutdown. The
// effect table's slots 1..effect_count hold the game's files (a file that
// fails to load leaves its slot empty); the slot after them has no file, so
// its number plays nothing. The music number and its on flag are atomics: the
// timer thread reads them for the refill, the sound module's lock keeps the
// refill apart from the main thread's music calls.
#include <algorithm>
#include <atomic>

#include "games/common/jx_frame_local.h"
#include "sound/jx_snd.h"

namespace jxframe {

namespace {

FrameState& f = g_frame;
JX_SND_CONFIG g_config;
bool g_started = false;  // sound_start ran: the device has something to take down

int32_t load(int32_t& flag) { return std::atomic_ref<int32_t>(flag).load(); }

}  // namespace

void sound_start() {
  SoundSettings& s = f.sound;
  g_config = JX_SND_CONFIG{0,
                           &s.sound_active,
                           &s.digital_music,
                           &s.sound_effects,
                           &s.music_volume,
                           &s.sound_volume,
                           &s.interpolation,
                           2,
                           3};
  g_started = true;
  jx_snd_init(&g_config);
  const Game* g = f.game;
  // One slot past the game's files always stays empty.
  for (int32_t i = 0; i < g->effect_count && i < MAX_EFFECTS - 1; ++i)
    f.effects[i + 1] = jx_snd_effect_load(g->effect_files[i]);
}

void sound_music_stop() {
  if (mod_module* song = f.song.load()) jx_snd_song_stop(song);
  jx_snd_music_stop(f.current_music);
}

namespace {

void song_free() {
  mod_module* song = f.song.exchange(nullptr);
  if (!song) return;
  jx_snd_song_stop(song);
  jx_snd_song_free(song);
}

}  // namespace

void sound_shutdown() {
  if (!g_started) return;
  g_started = false;
  song_free();
  jx_snd_music_free(f.current_music);
  f.music_on = 0;
  f.current_music = 0;
  for (JX_SND_EFFECT*& e : f.effects)
    if (e) {
      jx_snd_effect_free(e);
      e = nullptr;
    }
  jx_snd_shutdown();
}

// Active or not, the stream is refilled while music and sound are on; the
// refill itself does nothing without a music (a song freed meanwhile is
// checked under the sound module's lock).
void sound_refill() {
  if (!load(f.sound.digital_music) || !load(f.sound.sound_active)) return;
  const Game* g = f.game;
  if (g && g->refill_only_loaded && !f.music_on) return;
  if (g && g->songs)
    jx_snd_song_update(f.song.load());
  else
    jx_snd_music_update(f.current_music);
}

int sound_window_hook(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam) {
  return jx_snd_window_hook(window, message, wparam, lparam);
}

SoundSettings& sound_settings() { return f.sound; }

JX_SND_EFFECT* effect(int32_t id) { return id >= 1 && id <= MAX_EFFECTS ? f.effects[id] : nullptr; }

void play_sample(int32_t id) {
  if (!f.sound.sound_effects || id < 1 || id > MAX_EFFECTS || !f.effects[id]) return;
  jx_snd_effect_play(f.effects[id], 0, 0);
}

bool music_on() { return f.music_on != 0; }
int32_t current_music() { return f.current_music; }

namespace {

// The song version: one module, played at once only while DigitalMusic is on
// (the music switch starts a loaded one later).
int32_t song_play_file(const char* file_name) {
  f.music_on = 0;
  f.current_music = 0;
  song_free();
  if (!file_name || !*file_name) return 0;
  mod_module* song = jx_snd_song_load(file_name);
  if (!song) return 0;
  if (f.sound.digital_music) jx_snd_song_play(song);
  f.song = song;
  f.current_music = 1;
  f.music_on = 1;
  return 1;
}

}  // namespace

int32_t music_play_file(const char* file_name) {
  if (f.game && f.game->songs) return song_play_file(file_name);
  if (f.music_on) {
    jx_snd_music_stop(f.current_music);
    jx_snd_music_free(f.current_music);
    f.music_on = 0;
    f.current_music = 0;
  }
  if (!file_name || !*file_name) return 0;
  const int32_t music = jx_snd_music_load(file_name);
  f.current_music = music;
  // A loaded music is freed by the next call, whether it started or not.
  if (music) {
    jx_snd_music_play(music);
    f.music_on = 1;
  }
  return music;
}

std::string volume_bar(const std::string& message, int32_t volume) {
  std::string line = message;
  const size_t first = line.find('-');
  if (first == std::string::npos) return "";
  // The '*' stays on the bar: the last '-' of the run at most.
  const size_t end = line.find_first_not_of('-', first);
  const size_t last = (end == std::string::npos ? line.size() : end) - 1;
  line[std::min(first + size_t(std::max(volume / 10 - 1, 0)), last)] = '*';
  return line;
}

}  // namespace jxframe
