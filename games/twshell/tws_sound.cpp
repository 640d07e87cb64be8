// The frame's sound calls. The sound front end (device, effects, music table)
// is not in the build yet: until it is, the game runs silent and these keep
// the frame's sound steps in one place for it to fill.
#include "games/twshell/tws_local.h"

namespace twshell {

void sound_start() {}
void sound_music_stop() {}
void sound_shutdown() {}
void sound_refill() {}
int sound_window_hook(OS_WINDOW*, uint32_t, OS_WPARAM, OS_LPARAM) { return 1; }
void play_sample(int32_t) {}
int32_t music_play_file(const char*) { return 0; }

}  // namespace twshell
