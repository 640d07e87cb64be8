// jx_snd: the sound front end: the sound device, sound effects from WAV files,
// and the music (S3M modules and MP3 files) streamed through one buffer.
//
// The game owns a JX_SND_CONFIG for the whole run and hands it to jx_snd_init;
// the module writes its current switches and volumes through the record's
// pointers (volumes 0-100; -1 when unavailable, -2 while switched off) and
// reads and writes them as the [Sound] keys of the settings INI. The module
// owns the device, the one-second stream buffer, the mix buffer, the effect
// and music tables and the module player's pool; an effect belongs to the
// module from jx_snd_effect_load to jx_snd_effect_free, which the game calls
// before jx_snd_shutdown.
//
// Music: a music number is an index of the music table plus 1 (0: none). One
// music plays at a time: playing renders one second into the mix buffer and
// starts the stream buffer looping; the game's 10 ms timer then calls
// jx_snd_music_update, which renders and copies the 100 ms blocks the play
// cursor has left behind. Only one S3M module sits in the player (slot 0); each
// MP3 music owns its stream.
//
// Failures: operations return 1 on success and 0 (or null) on failure, and
// report as errors of module "Sound" by row, shown only while the config's
// verbose switch or the error module's force switch is on. While the module
// is not inited every operation returns 0 and changes nothing, except the
// volume setters (they write -1), the shutdown, the window hook's activation
// handling, and stopping or freeing an effect.
//
// Threads: everything runs on the main thread except jx_snd_music_update and
// jx_snd_song_update, which the timer thread calls. The module's one recursive
// lock guards the music state; the refill holds it for each step and every
// music operation of the main thread for its whole call. The refill allocates
// nothing; the play list's next track is loaded on the main thread (posted to
// the main window as JX_SND_WM_NEXT_TRACK). Effects are main-thread only.
#pragma once
#include <cstdint>

#include "os/os_sound.h"
#include "os/os_window.h"

// The game's sound configuration, kept by address for the run.
struct JX_SND_CONFIG {
  int32_t verbose;          // names allocations; shows every Sound error
  int32_t* active;          // kept equal to the window-active flag; null: none
  int32_t* digital_music;   // 0/1
  int32_t* sound_effects;   // 0/1
  int32_t* music_volume;    // 0-100, -1 unavailable, -2 switched off
  int32_t* sound_volume;    // 0-100, -1 unavailable, -2 switched off
  int32_t* interpolation;   // 0, 4 or 8
  int32_t sound_menu_pos;   // the Sound popup in the menu bar; 0: none
  int32_t quality_menu_pos; // the quality popup inside it; 0: none
};

// One loaded effect: the WAV's format and samples, and its own buffer.
enum { JX_SND_NAME_SIZE = 128 };
struct JX_SND_EFFECT {
  char file_name[JX_SND_NAME_SIZE];  // at most 127 characters
  OS_SOUND_BUFFER_DESC desc;
  OS_SOUND_BUFFER* buffer;
  OS_WAVE_FORMAT* format_ptr;        // points to `format`
  OS_WAVE_FORMAT format;
  uint8_t* data;                     // the samples, kept until free
  uint32_t data_size;
};

enum { JX_SND_MUSIC_FREE = 0, JX_SND_MUSIC_S3M = 1, JX_SND_MUSIC_MP3 = 2 };
struct JX_SND_MUSIC_ENTRY {
  int32_t type;
  void* handle;  // mod_module* or mp3_stream*
};

// Sound menu commands.
enum : uint32_t {
  JX_SND_CMD_MUSIC = 51001,
  JX_SND_CMD_EFFECTS = 51002,
  JX_SND_CMD_QUALITY_LOW = 51003,
  JX_SND_CMD_QUALITY_MEDIUM = 51004,
  JX_SND_CMD_QUALITY_HIGH = 51005,
};
// Posted to the main window by the refill when the play list wants its next track.
enum : uint32_t { JX_SND_WM_NEXT_TRACK = WM_USER + 0x5101 };

// ---- Front end ----
int jx_snd_init(JX_SND_CONFIG* config);  // 1 when the device runs, 0 when sound is unavailable
int jx_snd_shutdown();                   // 1, 0 when there was no device
void jx_snd_read_settings();
void jx_snd_write_settings();
void jx_snd_set_music_volume(int32_t volume);  // 0-100, clamped
void jx_snd_set_sound_volume(int32_t volume);  // 0-100, clamped
void jx_snd_set_interpolation(int32_t mode);   // 0, 4 or 8; others give 0
int jx_snd_toggle_music();    // the new switch; 0 when not inited
int jx_snd_toggle_effects();  // the new switch; 0 when not inited
void jx_snd_update_menu();
// The module's link in the chain of window procedures; always 1.
int jx_snd_window_hook(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
// Creates the one-second stream buffer into *out; 1 or 0 (after a box).
int create_buffer(OS_SOUND_BUFFER** out);

// ---- Effects ----
JX_SND_EFFECT* jx_snd_effect_load(const char* file_name);  // null on failure
int jx_snd_effect_create_buffer(JX_SND_EFFECT* effect);
int jx_snd_wav_read(JX_SND_EFFECT* effect);  // the effect's file name set
int jx_snd_effect_play(JX_SND_EFFECT* effect, int32_t ignored, int32_t loop);
int jx_snd_effect_stop(JX_SND_EFFECT* effect);
int jx_snd_effect_is_playing(JX_SND_EFFECT* effect);
int jx_snd_effect_set_volume(JX_SND_EFFECT* effect, int32_t volume);  // 0-100
int jx_snd_effect_set_pan(JX_SND_EFFECT* effect, int32_t pan);        // -100..100
int jx_snd_effect_play_volume(JX_SND_EFFECT* effect, int32_t ignored, int32_t loop, int32_t volume);
int jx_snd_effect_free(JX_SND_EFFECT* effect);
// Attenuation in 1/100 dB of an effect volume under the current SoundVolume
// and switch (the build's law).
int32_t jx_snd_volume_law(int32_t volume);
int32_t jx_snd_pan_law(int32_t pan);

// ---- Music table and stream ----
int32_t jx_snd_music_load(const char* file_name);  // music number, 0 on failure
int jx_snd_music_play(int32_t music);
int jx_snd_music_stop(int32_t music);
int jx_snd_music_pause(int32_t music, int32_t pause);  // 1 pauses, 0 resumes
int jx_snd_music_free(int32_t music);
void jx_snd_music_update(int32_t music);  // the 10 ms refill (timer thread)
int jx_snd_music_set_pan(int32_t music, int32_t pan);  // -100..100
int32_t jx_snd_music_add(void* handle, int32_t type);  // music number, 0 when the table is full
int32_t jx_snd_load_s3m(const char* file_name);
int32_t jx_snd_load_mp3(const char* file_name);
int jx_snd_play_s3m(void* module);
int jx_snd_play_mp3(void* stream);
int jx_snd_stop_s3m(void* module);
int jx_snd_stop_mp3(void* stream);
int jx_snd_pause_s3m(void* module, int32_t pause);
int jx_snd_pause_mp3(void* stream, int32_t pause);
int jx_snd_free_s3m(void* module);
int jx_snd_free_mp3(void* stream);
int jx_snd_stream_s3m(void* module);  // one refill step
int jx_snd_stream_mp3(void* stream);
// Copies `bytes` from `source` into the stream buffer at `offset`; returns the
// offset behind the bytes written (`offset` when the buffer would not lock).
uint32_t jx_snd_stream_write(uint32_t offset, uint32_t bytes, const uint8_t* source);

// ---- Play list (no game enters play-list mode) ----
int32_t jx_snd_mp3_list_load(const char* list_file);  // number of names
int jx_snd_mp3_list_start(int32_t first, int32_t random);
const char* jx_snd_mp3_list_next();  // null for an empty list
// The list's minimal-standard generator (state x 16807 mod 2^31 - 1).
uint32_t minstd_next();
uint32_t minstd_next_mod(uint32_t n);
void minstd_seed(uint32_t seed);
uint32_t minstd_get_seed();

// ---- The fourth game's build: one S3M module in player slot 0 ----
struct mod_module;
mod_module* jx_snd_song_load(const char* file_name);
int jx_snd_song_play(mod_module* module);
int jx_snd_song_stop(mod_module* module);
int jx_snd_song_free(mod_module* module);
void jx_snd_song_update(mod_module* module);  // the refill (timer thread)
