// The sound front end's state and the helpers its sources share.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "sound/jx_snd.h"

struct MOD_POOL;
struct mod_module;

// One name of the play list.
struct JX_SND_LIST_ENTRY {
  int32_t play_count;
  char* name;  // a tracked copy
};

struct JX_SND_STATE {
  int32_t inited;
  int32_t window_active;
  int32_t digital_music, sound_effects;
  int32_t music_volume, sound_volume;  // the stored 0-100 values
  int32_t interpolation;
  int module;  // error module index
  JX_SND_CONFIG* config;
  OS_WINDOW* window;  // the main window (the play list's advance is posted to it)
  // Music or effects stay off for the run once their set-up failed.
  bool music_disabled, effects_disabled;

  OS_SOUND* device;
  OS_SOUND_BUFFER* primary;
  OS_SOUND_BUFFER* stream;
  int32_t bits, channels, rate;

  // The mix buffer: one second of output in ten blocks of whole frames, the
  // last taking what the division leaves.
  uint8_t* mix;
  uint32_t mix_size, block_size;
  int32_t write_index;

  int32_t current_music, last_music;
  MOD_POOL* pool;
  bool player_started;  // mod_init ran
  mod_module* slot0;  // the module the player holds in slot 0

  JX_SND_EFFECT** effects;
  int32_t* effect_volumes;
  int32_t effect_count, effect_capacity;

  JX_SND_MUSIC_ENTRY* music;
  int32_t music_capacity;

  JX_SND_LIST_ENTRY* list;
  int32_t list_count, list_capacity;
  int32_t list_index, list_round;
  int32_t track_wanted;
  uint32_t list_seed;
  bool advance_posted;  // a JX_SND_WM_NEXT_TRACK waits in the queue

  // The fourth game's build: the one module and whether it plays.
  mod_module* song;
  int32_t song_playing;
};

extern JX_SND_STATE g_snd;

// The module's lock (recursive: the toggles call the music operations).
std::recursive_mutex& jx_snd_lock();

// Rows of the "Sound" error table.
enum {
  JX_SND_ERR_NULL_SOUND = 3,
  JX_SND_ERR_SET_POSITION = 4,
  JX_SND_ERR_PLAY = 5,
  JX_SND_ERR_STOP = 6,
  JX_SND_ERR_NO_BUFFER = 7,
  JX_SND_ERR_RELEASE = 8,
  JX_SND_ERR_VOLUME = 9,
  JX_SND_ERR_ALLOC = 10,
  JX_SND_ERR_LOAD_WAVE = 11,
  JX_SND_ERR_UNLOCK = 12,
  JX_SND_ERR_LOCK = 13,
  JX_SND_ERR_SECONDARY = 14,
  JX_SND_ERR_NO_DEVICE = 16,
  JX_SND_ERR_OPEN_WAVE = 19,
  JX_SND_ERR_NOT_RIFF = 20,
  JX_SND_ERR_NOT_WAVE = 21,
  JX_SND_ERR_NOT_PCM = 22,
  JX_SND_ERR_DATA_CHUNK = 23,
  JX_SND_ERR_STATUS = 24,
  JX_SND_ERR_NO_LIST = 25,
  JX_SND_ERR_PAN = 27,
};
// Raises a Sound error (reported when verbose or forced); returns 0.
int jx_snd_error(int row);

// Writes one of the game's integers (the timer thread reads some of them).
inline void jx_snd_store(int32_t* target, int32_t value) {
  if (target) std::atomic_ref<int32_t>(*target).store(value);
}
inline int32_t jx_snd_load(int32_t* source) { return source ? std::atomic_ref<int32_t>(*source).load() : 0; }

// The effect volume table entry of an effect, -1 when it is not in the table.
int32_t jx_snd_effect_index(const JX_SND_EFFECT* effect);
// Re-applies every loaded effect's volume (the build's rule).
void jx_snd_effects_apply_volume();
// Frees the effect and effect volume tables.
void jx_snd_effects_free_tables();

// The module player's output format bits: stereo, 16-bit signed, quality.
inline uint8_t jx_snd_format_bits() {
  return uint8_t((g_snd.channels == 2 ? 2 : 0) + (g_snd.bits == 16 ? 17 : 0) + g_snd.interpolation);
}

// Music pieces the front end calls.
void jx_snd_music_apply_volume();             // MusicVolume to the current music
void jx_snd_music_apply_format();             // the format bits to the current S3M
void jx_snd_music_switched(bool on);          // DigitalMusic flipped: pause, resume or start
void jx_snd_silence(uint8_t* at, uint32_t bytes);  // the output format's silence
void jx_snd_stream_start();                        // the whole mix buffer, then play looping
void jx_snd_music_start_player();  // the module player's pool and set-up
void jx_snd_music_shutdown();      // frees the music, the play list and the module player
void jx_snd_music_next_track(int32_t music);  // the play list's advance, on the main thread
void jx_snd_mp3_list_free();
