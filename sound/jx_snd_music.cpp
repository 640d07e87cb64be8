// The music's part of the front end, before the music operations exist: the
// table is kept and freed, and nothing is ever current.
#include "platform/mem/jx_mem.h"
#include "sound/jx_snd_local.h"

void jx_snd_music_start_player() {}

void jx_snd_music_shutdown() {
  if (g_snd.music) jx_mem_free(g_snd.music);
  g_snd.music = nullptr;
  g_snd.music_capacity = 0;
}

void jx_snd_music_apply_volume() {}
void jx_snd_music_apply_format() {}
void jx_snd_music_switched(bool) {}
void jx_snd_music_next_track(int32_t) {}
