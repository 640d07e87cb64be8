// The music table, playing and stopping music, and the stream's refill.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/jx_base.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "sound/jx_snd_local.h"
#include "sound/mod.h"
#include "sound/mp3.h"

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

enum { NAME_MAX_LENGTH = 240, SPARE_SLOT = MOD_SLOTS - 1 };
// Pausing drops only the play bit; the repeat bit stays set in both.
enum : uint8_t { PLAY_ON = MOD_PLAY | MOD_REPEAT, PLAY_PAUSED = MOD_REPEAT };

// Music can play: the device, both buffers and (but in the fourth game's
// build) the table are there.
bool ready() {
  return g_snd.inited && !g_snd.music_disabled && g_snd.mix && g_snd.stream && (jx_profile_is_vk() || g_snd.music);
}

// Music numbers count from 1, and 0 means no music. entry() does no check of its own, so callers
// test the number here first.
bool in_table(int32_t n) { return n >= 1 && n <= g_snd.music_capacity; }
// A loaded play list changes how loading, playing, stopping and freeing behave: they then also go
// by track_wanted.
bool list_mode() { return g_snd.list_count > 0; }
JX_SND_MUSIC_ENTRY& entry(int32_t n) { return g_snd.music[n - 1]; }

// The format must hold one %s; snprintf cuts a text that is too long for the buffer.
void box(const char* format, const char* name) {
  char text[300];
  snprintf(text, sizeof text, format, name);
  jx_dsp_message_box(text, nullptr, OS_MB_OK);
}

// Multiplied before the division: in integers, a volume below 100 divided first would give 0.
int32_t master_volume() { return g_snd.music_volume * MOD_FULL_VOLUME / 100; }

// mod_set_params with "keep" for everything but what is given.
struct Params {
  int32_t volume = MOD_KEEP_VOLUME;
  uint16_t rate = MOD_KEEP16;
  uint8_t format = MOD_KEEP8, play = MOD_KEEP8;
  uint16_t order = MOD_KEEP16, row = MOD_KEEP16, separation = MOD_KEEP16, balance = MOD_KEEP16;
  void apply() const { mod_set_params(volume, rate, format, play, order, row, separation, balance); }
};

MP3_FORMAT mp3_format() { return MP3_FORMAT{g_snd.bits, g_snd.channels, g_snd.rate}; }

// Renders `bytes` of the music of `type` at `at`; the end of a non-looping MP3
// in play-list mode asks for the next track.
void render(int32_t type, void* handle, uint8_t* at, uint32_t bytes) {
  if (type == JX_SND_MUSIC_S3M) {
    // The module player renders its selected module, so the handle is not used.
    mod_render(at, bytes);
  } else if (type == JX_SND_MUSIC_MP3) {
    if (!mp3_render(static_cast<mp3_stream*>(handle), at, int32_t(bytes)) && list_mode()) g_snd.track_wanted = 1;
  }
}

// One refill step: renders the blocks the play cursor has left behind, up to
// the ring's end, and copies them into the stream buffer.
void refill(int32_t type, void* handle) {
  uint32_t cursor = 0;
  if (!g_snd.block_size || os_sound_buffer_get_position(g_snd.stream, &cursor, nullptr) != OS_SOUND_OK) return;
  // The bytes after the tenth block belong to block 9. At 11025 Hz in 16-bit stereo a cursor at
  // 44090 gives 44090 / 4408 = 10, which is brought back to 9.
  const int32_t playing = int32_t(std::min<uint32_t>(cursor / g_snd.block_size, 9));
  // The cursor is still in the block that would be written next, so nothing is free yet.
  if (playing == g_snd.write_index) return;
  int32_t count = playing - g_snd.write_index;
  // The cursor has wrapped. With write_index 8 and the cursor in block 2, blocks 8 and 9 are
  // written now, and the next call starts at block 0.
  if (count < 0) count = 10 - g_snd.write_index;
  const uint32_t from = uint32_t(g_snd.write_index) * g_snd.block_size;
  const int32_t next = g_snd.write_index + count;
  // A step that ends the ring runs to mix_size, so the remainder after the tenth block is rendered
  // too.
  const uint32_t to = next == 10 ? g_snd.mix_size : uint32_t(next) * g_snd.block_size;
  render(type, handle, g_snd.mix + from, to - from);
  jx_snd_stream_write(from, to - from, g_snd.mix + from);
  g_snd.write_index = next > 9 ? 0 : next;
}

// Starting a music: the first second, the stream from its start, and the
// window's activation copied into the game's flag.
void start(int32_t type, void* handle) {
  // The whole second is rendered before the stream restarts, so no part of the previous sound is
  // left in the ring.
  render(type, handle, g_snd.mix, g_snd.mix_size);
  jx_snd_stream_start();
  if (g_snd.config) jx_snd_store(g_snd.config->active, g_snd.window_active);
}

// Gives a module back to the pool. The player holds only the module of slot
// 0; one that is not there goes through a spare slot, so slot 0 keeps its own.
void free_module(mod_module* m) {
  if (!m) return;
  if (g_snd.slot0 == m) {
    mod_free(0, g_snd.pool);
    // Cleared along with the module, so that the pointer does not outlive it.
    g_snd.slot0 = nullptr;
  } else {
    mod_set_slot(SPARE_SLOT, m);
    mod_free(SPARE_SLOT, g_snd.pool);
  }
}

// Grows the music table by 10 free entries; 0 (after a box) when it cannot.
bool grow_table() {
  const int32_t capacity = g_snd.music_capacity + 10;
  // The old pointer is replaced only after success, so a failed growth keeps the existing entries.
  void* p = jx_mem_realloc(g_snd.music, int32_t(capacity * sizeof(JX_SND_MUSIC_ENTRY)));
  if (!p) {
    jx_dsp_message_box("Modules buffer reallocation error", "Music Disabled", OS_MB_OK);
    return false;
  }
  g_snd.music = static_cast<JX_SND_MUSIC_ENTRY*>(p);
  // The memory gained by a reallocation is not cleared, and the search for a free entry reads each
  // type. This uses the old capacity, so it must come before the update below.
  std::fill(g_snd.music + g_snd.music_capacity, g_snd.music + capacity, JX_SND_MUSIC_ENTRY{});
  g_snd.music_capacity = capacity;
  return true;
}

}  // namespace

// ---- The pieces the front end calls ----

void jx_snd_music_start_player() {
  // The pool must exist before a module is loaded, since the loader takes it.
  g_snd.pool = mod_pool_create();
  mod_use_default_callbacks();
  mod_init(16, 1, 1, 0, 0, 8, 360);
  // Stays false when start-up failed earlier, and the shutdown then leaves the player's own
  // clean-up out.
  g_snd.player_started = true;
}

void jx_snd_music_shutdown() {
  if (jx_profile_is_vk()) {
    if (g_snd.song) free_module(g_snd.song);
    g_snd.song = nullptr;
    g_snd.song_playing = 0;
  } else {
    if (list_mode() && g_snd.list_index >= 0 && g_snd.music) {
      // In list mode jx_snd_music_free leaves a track alone until another is wanted; raising the
      // flag lets the frees below go through.
      g_snd.track_wanted = 1;
      jx_snd_music_free(1);
    }
    // Free entries have no handle to close and are merely cleared again.
    for (int32_t n = 1; n <= g_snd.music_capacity; ++n) jx_snd_music_free(n);
    if (g_snd.music) jx_mem_free(g_snd.music);
    g_snd.music = nullptr;
    g_snd.music_capacity = 0;
  }
  if (g_snd.player_started) {
    mod_arrays_free();
    mod_shutdown();
  }
  g_snd.player_started = false;
  if (g_snd.pool && !mod_pool_destroy(g_snd.pool)) jx_dsp_message_box("Not all memory was freed.", "ERROR", OS_MB_OK);
  g_snd.pool = nullptr;
  g_snd.slot0 = nullptr;
  // The list goes after the music, because freeing music asks whether a list is loaded.
  jx_snd_mp3_list_free();
}

void jx_snd_music_apply_volume() {
  // With nothing playing there is nothing to change: the play functions apply the stored volume
  // when they start.
  if (jx_profile_is_vk() ? g_snd.song_playing : g_snd.current_music != 0 && in_table(g_snd.current_music)) {
    const int32_t type = jx_profile_is_vk() ? JX_SND_MUSIC_S3M : entry(g_snd.current_music).type;
    if (type == JX_SND_MUSIC_S3M) {
      Params p;
      p.volume = master_volume();
      p.apply();
    } else if (type == JX_SND_MUSIC_MP3) {
      // The MP3 side takes the 0-100 value as it is; only the module player needs it scaled.
      mp3_set_volume(static_cast<mp3_stream*>(entry(g_snd.current_music).handle), g_snd.music_volume);
    }
  }
}

void jx_snd_music_apply_format() {
  // The quality setting acts on modules alone; an MP3 stream gets its format when it is opened.
  const bool s3m = jx_profile_is_vk() ? g_snd.song_playing != 0
                                      : g_snd.current_music != 0 && in_table(g_snd.current_music) &&
                                            entry(g_snd.current_music).type == JX_SND_MUSIC_S3M;
  if (!s3m) return;
  Params p;
  p.format = jx_snd_format_bits();
  p.apply();
}

void jx_snd_music_switched(bool on) {
  if (jx_profile_is_vk()) {
    if (on)
      jx_snd_song_play(g_snd.song);
    else
      jx_snd_song_stop(g_snd.song);
    return;
  }
  // On the way back on, a paused music resumes first. With none current the play list starts, and
  // without a list the music last asked for does.
  if (!on) {
    jx_snd_music_pause(g_snd.current_music, 1);
  } else if (g_snd.current_music) {
    jx_snd_music_pause(g_snd.current_music, 0);
  } else if (list_mode()) {
    jx_snd_music_play(1);
  } else if (g_snd.last_music) {
    jx_snd_music_play(g_snd.last_music);
  }
}

void jx_snd_silence(uint8_t* at, uint32_t bytes) { memset(at, g_snd.bits == 8 ? 128 : 0, bytes); }

void jx_snd_stream_start() {
  // The stream is stopped while its whole ring is rewritten. The cursor and write_index must both
  // return to 0, or the refill would count its blocks from the wrong place.
  os_sound_buffer_stop(g_snd.stream);
  jx_snd_stream_write(0, g_snd.mix_size, g_snd.mix);
  // The ring is full, so block 0 is the first to be replaced, once the cursor has left it.
  g_snd.write_index = 0;
  os_sound_buffer_set_position(g_snd.stream, 0);
  os_sound_buffer_play(g_snd.stream, OS_SOUND_PLAY_LOOPING);
}

uint32_t jx_snd_stream_write(uint32_t offset, uint32_t bytes, const uint8_t* source) {
  // Returns the offset unchanged when nothing is written, else the offset after the last byte.
  if (!g_snd.stream || !source) return offset;
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  int32_t r = os_sound_buffer_lock(g_snd.stream, offset, bytes, &p1, &n1, &p2, &n2, 0);
  // DirectSound can take a buffer's memory away; it must be restored before it can be locked. This
  // is tried once.
  if (r == OS_SOUND_ERR_BUFFER_LOST) {
    os_sound_buffer_restore(g_snd.stream);
    r = os_sound_buffer_lock(g_snd.stream, offset, bytes, &p1, &n1, &p2, &n2, 0);
  }
  if (r != OS_SOUND_OK) return offset;
  memcpy(p1, source, n1);
  // A range past the ring's end is locked in two parts, the second at the ring's start, so the
  // source continues after the first n1 bytes.
  if (p2 && n2) memcpy(p2, source + n1, n2);
  os_sound_buffer_unlock(g_snd.stream, p1, n1, p2, n2);
  return offset + n1 + n2;
}

// ---- The music table ----

int32_t jx_snd_music_load(const char* name) {
  Lock g(jx_snd_lock());
  if (!ready()) return 0;
  if (list_mode()) {
    // The present track is still in use: the 1 reports success although nothing is loaded.
    if (!g_snd.track_wanted) return 1;
    for (int32_t tried = 1;; ++tried) {
      const char* next = jx_snd_mp3_list_next();
      // As many tries as the list has names. Missing files are passed over until the last try,
      // which is loaded regardless, so its box appears and the loop ends even if no file exists.
      const bool last = tried >= g_snd.list_count;
      if (!next) return 0;
      if ((jx_io_exists(next, JX_IO_EXISTS_DISK) & JX_IO_EXISTS_DISK) || last) {
        const int32_t n = jx_snd_load_mp3(next);
        if (n || last) return n;
      }
    }
  }
  if (!name) return 0;
  // The length is tested before the copy below, which has room for 240 characters and the closing
  // zero.
  if (strlen(name) > NAME_MAX_LENGTH || !jx_io_exists(name, JX_IO_EXISTS_ARCHIVE)) {
    box("File not found %s", name);
    return 0;
  }
  char upper[NAME_MAX_LENGTH + 1];
  size_t i = 0;
  // The upper-case copy serves only the search for the ending; the loaders get the name as it was
  // given.
  for (; name[i]; ++i) upper[i] = (name[i] >= 'a' && name[i] <= 'z') ? char(name[i] - 32) : name[i];
  upper[i] = 0;
  if (strstr(upper, ".S3M")) return jx_snd_load_s3m(name);
  if (strstr(upper, ".MP3")) return jx_snd_load_mp3(name);
  return 0;
}

int32_t jx_snd_load_s3m(const char* name) {
  Lock g(jx_snd_lock());
  if (!ready() || !name) return 0;
  mod_module* m = mod_load_file(name, 2, g_snd.pool);
  if (!m) {
    box("Could not load %s", name);
    return 0;
  }
  // The newest module takes slot 0. An earlier one keeps its number in the table and is later
  // freed through the spare slot.
  mod_set_slot(0, m);
  g_snd.slot0 = m;
  const int32_t n = jx_snd_music_add(m, JX_SND_MUSIC_S3M);
  // Without a table entry nobody else would hold the module, so it goes back to the pool here.
  if (!n) free_module(m);
  return n;
}

int32_t jx_snd_load_mp3(const char* name) {
  Lock g(jx_snd_lock());
  if (!ready() || !name) return 0;
  // A list track must reach its end, because that is what asks for the next one; a single MP3
  // loops instead.
  const int32_t mode = list_mode() ? MP3_MODE_MEMORY : MP3_MODE_MEMORY | MP3_MODE_LOOP;
  mp3_stream* s = mp3_open(name, mode, mp3_format());
  if (!s) {
    box("Could not load %s", name);
    return 0;
  }
  const int32_t n = jx_snd_music_add(s, JX_SND_MUSIC_MP3);
  // The table owns the stream only once it has an entry.
  if (!n) mp3_close(s);
  return n;
}

int32_t jx_snd_music_add(void* handle, int32_t type) {
  Lock g(jx_snd_lock());
  if (!g_snd.music) return 0;
  int32_t i = 0;
  while (i < g_snd.music_capacity && g_snd.music[i].type != JX_SND_MUSIC_FREE) ++i;
  // The table keeps a free entry at its end; after a failed growth it may not.
  if (i == g_snd.music_capacity && !grow_table()) return 0;
  g_snd.music[i] = JX_SND_MUSIC_ENTRY{type, handle};
  // Taking the last entry grows the table at once: with 10 entries, index 9 makes it 20 and the
  // answer is 10. The new music stays valid even if this growth fails.
  if (i == g_snd.music_capacity - 1) grow_table();
  return i + 1;
}

int jx_snd_music_play(int32_t n) {
  Lock g(jx_snd_lock());
  if (!ready()) return 0;
  // Noted before the tests that may refuse, so a music asked for while the switch is off can start
  // when it is turned on.
  g_snd.last_music = n;
  // A music that is already current is not replaced; it has to be stopped first.
  if (!g_snd.digital_music || n == 0 || g_snd.current_music != 0) return 0;
  if (list_mode() && !g_snd.track_wanted) return 1;
  if (!in_table(n)) return 0;
  const JX_SND_MUSIC_ENTRY e = entry(n);
  if (e.type == JX_SND_MUSIC_S3M) jx_snd_play_s3m(e.handle);
  if (e.type == JX_SND_MUSIC_MP3) jx_snd_play_mp3(e.handle);
  g_snd.current_music = n;
  // From here the track counts as in use until its end raises the flag again.
  if (list_mode()) g_snd.track_wanted = 0;
  return 1;
}

int jx_snd_play_s3m(void*) {
  Lock g(jx_snd_lock());
  // Every S3M music plays the module of slot 0.
  mod_select(0);
  mod_reset();
  Params p;
  p.volume = master_volume();
  p.rate = uint16_t(g_snd.rate);
  // The format bits include the current quality, so a change made while nothing played takes
  // effect here.
  p.format = jx_snd_format_bits();
  p.play = PLAY_ON;
  p.order = p.row = 0;
  p.separation = 256;
  // The middle, the same value that jx_snd_music_set_pan computes for a pan of 0.
  p.balance = 128;
  p.apply();
  start(JX_SND_MUSIC_S3M, nullptr);
  return 1;
}

int jx_snd_play_mp3(void* stream) {
  Lock g(jx_snd_lock());
  // Set before start() renders the first second, so that second already has the right volume.
  mp3_set_volume(static_cast<mp3_stream*>(stream), g_snd.music_volume);
  start(JX_SND_MUSIC_MP3, stream);
  return 1;
}

int jx_snd_music_stop(int32_t n) {
  Lock g(jx_snd_lock());
  if (!ready() || n == 0 || g_snd.current_music == 0) return 0;
  // A list track in use is left playing while music is switched on, yet the answer is 1.
  if (list_mode() && !g_snd.track_wanted && g_snd.digital_music) return 1;
  g_snd.current_music = 0;
  // The stream loops by itself: without the silence it would go on repeating its last second.
  jx_snd_silence(g_snd.mix, g_snd.mix_size);
  jx_snd_stream_start();
  if (in_table(n)) {
    const JX_SND_MUSIC_ENTRY e = entry(n);
    if (e.type == JX_SND_MUSIC_S3M) jx_snd_stop_s3m(e.handle);
    if (e.type == JX_SND_MUSIC_MP3) jx_snd_stop_mp3(e.handle);
  }
  return 1;
}

int jx_snd_stop_s3m(void*) {
  Lock g(jx_snd_lock());
  mod_stop();
  return 1;
}

// A stopped MP3 keeps its place: played again, it goes on from there.
int jx_snd_stop_mp3(void*) { return 1; }

int jx_snd_music_pause(int32_t n, int32_t pause) {
  Lock g(jx_snd_lock());
  if (!ready() || g_snd.current_music == 0 || !in_table(n)) return 0;
  const JX_SND_MUSIC_ENTRY e = entry(n);
  if (e.type == JX_SND_MUSIC_S3M) jx_snd_pause_s3m(e.handle, pause);
  if (e.type == JX_SND_MUSIC_MP3) jx_snd_pause_mp3(e.handle, pause);
  return 1;
}

int jx_snd_pause_s3m(void*, int32_t pause) {
  Lock g(jx_snd_lock());
  Params p;
  // The module's order and row are kept, so a resumed module goes on from its place.
  p.play = pause ? PLAY_PAUSED : PLAY_ON;
  p.apply();
  // The stream keeps running either way: on silence while paused, and on a freshly rendered second
  // after resuming.
  if (pause)
    jx_snd_silence(g_snd.mix, g_snd.mix_size);
  else
    render(JX_SND_MUSIC_S3M, nullptr, g_snd.mix, g_snd.mix_size);
  jx_snd_stream_start();
  return 1;
}

int jx_snd_pause_mp3(void* stream, int32_t pause) {
  Lock g(jx_snd_lock());
  if (pause)
    jx_snd_silence(g_snd.mix, g_snd.mix_size);
  else
    render(JX_SND_MUSIC_MP3, stream, g_snd.mix, g_snd.mix_size);
  jx_snd_stream_start();
  return 1;
}

int jx_snd_music_free(int32_t n) {
  Lock g(jx_snd_lock());
  if (!g_snd.inited || !g_snd.music || !in_table(n)) return 0;
  if (list_mode() && !g_snd.track_wanted) return 1;
  // Stopped before its handle is closed, so that the refill has no current music left to render.
  if (n == g_snd.current_music) {
    jx_snd_music_stop(n);
    g_snd.current_music = 0;
  }
  const JX_SND_MUSIC_ENTRY e = entry(n);
  if (e.type == JX_SND_MUSIC_S3M) jx_snd_free_s3m(e.handle);
  if (e.type == JX_SND_MUSIC_MP3) jx_snd_free_mp3(e.handle);
  // The cleared entry makes this number free for the next jx_snd_music_add.
  entry(n) = JX_SND_MUSIC_ENTRY{};
  return 1;
}

int jx_snd_free_s3m(void* module) {
  Lock g(jx_snd_lock());
  free_module(static_cast<mod_module*>(module));
  return 1;
}

int jx_snd_free_mp3(void* stream) {
  mp3_close(static_cast<mp3_stream*>(stream));
  return 1;
}

int jx_snd_music_set_pan(int32_t n, int32_t pan) {
  Lock g(jx_snd_lock());
  if (!ready() || !in_table(n)) return 0;
  pan = std::clamp(pan, -100, 100);
  const JX_SND_MUSIC_ENTRY e = entry(n);
  if (e.type == JX_SND_MUSIC_S3M) {
    Params p;
    // Maps -100..100 to 0..256: -100 gives 0, 0 gives 25600 / 200 = 128, and 100 gives 51200 / 200
    // = 256. Adding 25600 first keeps the sum from going negative.
    p.balance = uint16_t((pan * 256 + 25600) / 200);
    p.apply();
  } else if (e.type == JX_SND_MUSIC_MP3) {
    mp3_set_pan(static_cast<mp3_stream*>(e.handle), pan);
  }
  return 1;
}

// ---- The refill ----

void jx_snd_music_update(int32_t n) {
  Lock g(jx_snd_lock());
  if (!ready()) return;
  if (n != 0 && g_snd.current_music != 0 && in_table(n)) {
    const JX_SND_MUSIC_ENTRY e = entry(n);
    if (e.type == JX_SND_MUSIC_S3M) jx_snd_stream_s3m(e.handle);
    if (e.type == JX_SND_MUSIC_MP3) jx_snd_stream_mp3(e.handle);
  }
  // The next track loads a file: that is the main thread's work.
  if (list_mode() && g_snd.track_wanted && !g_snd.advance_posted && g_snd.window) {
    // Only one request may wait in the queue. If posting fails the flag drops again, and a later
    // update tries once more.
    g_snd.advance_posted = true;
    if (!os_post_message(g_snd.window, JX_SND_WM_NEXT_TRACK, OS_WPARAM(n), 0)) g_snd.advance_posted = false;
  }
}

int jx_snd_stream_s3m(void*) {
  Lock g(jx_snd_lock());
  refill(JX_SND_MUSIC_S3M, nullptr);
  return 1;
}

int jx_snd_stream_mp3(void* stream) {
  Lock g(jx_snd_lock());
  refill(JX_SND_MUSIC_MP3, stream);
  return 1;
}

void jx_snd_music_next_track(int32_t n) {
  Lock g(jx_snd_lock());
  // Lowered before the early return below; otherwise no further request could be posted.
  g_snd.advance_posted = false;
  // The list or the flag may have changed while the message waited, so both are tested again.
  if (!ready() || !list_mode() || !g_snd.track_wanted) return;
  // track_wanted is still 1, which is what lets the stop, the free and the load act on a list
  // track. The play clears it.
  jx_snd_music_stop(n);
  jx_snd_music_free(n);
  // With a list loaded the name is not used. A failed load gives 0, which jx_snd_music_play
  // refuses, and track_wanted stays 1.
  jx_snd_music_play(jx_snd_music_load("NoName.mp3"));
}

// ---- The fourth game's build ----

mod_module* jx_snd_song_load(const char* name) {
  Lock g(jx_snd_lock());
  if (!ready() || !name) return nullptr;
  // Opened only to tell a file that cannot be opened from one that cannot be loaded, each with its
  // own box.
  JX_FILE* f = jx_io_fopen(name, "rb");
  if (!f) {
    box("Could not open file %s", name);
    return nullptr;
  }
  jx_io_fclose(f);
  mod_module* m = mod_load_file(name, 2, g_snd.pool);
  if (!m) {
    box("Could not load %s", name);
    return nullptr;
  }
  mod_set_slot(0, m);
  g_snd.slot0 = m;
  g_snd.song = m;
  return m;
}

int jx_snd_song_play(mod_module* m) {
  Lock g(jx_snd_lock());
  // song_playing does here what current_music does for the table: a second play is refused until
  // the song is stopped.
  if (!ready() || !g_snd.digital_music || !m || g_snd.song_playing) return 0;
  jx_snd_play_s3m(m);
  g_snd.song_playing = 1;
  return 1;
}

int jx_snd_song_stop(mod_module*) {
  Lock g(jx_snd_lock());
  if (!ready() || !g_snd.song_playing) return 0;
  g_snd.song_playing = 0;
  // As with the table's music, the looping ring must be silenced, since stopping the player does
  // not empty it.
  jx_snd_silence(g_snd.mix, g_snd.mix_size);
  jx_snd_stream_start();
  mod_stop();
  return 1;
}

int jx_snd_song_free(mod_module* m) {
  Lock g(jx_snd_lock());
  if (!ready() || !m) return 0;
  // The player must be stopped before its module goes back to the pool.
  if (g_snd.song_playing) jx_snd_song_stop(m);
  if (g_snd.song == m) g_snd.song = nullptr;
  free_module(m);
  return 1;
}

void jx_snd_song_update(mod_module* m) {
  Lock g(jx_snd_lock());
  // After a stop the ring keeps its silence, because nothing is rendered until the song plays
  // again.
  if (ready() && m && g_snd.song_playing) refill(JX_SND_MUSIC_S3M, nullptr);
}
