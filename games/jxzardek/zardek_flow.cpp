// JXZARDEK's part of the shell's flow: the level hooks the demos and the
// title menu start, and the lines of the options page.
#include "games/jxzardek/zardek.h"
#include "games/jxzardek/zardek_world.h"
#include "tileworld/tw_back.h"

namespace zardek {

void flow_start_level() { start_level(); }
void flow_restart_life() { place_player(); }
void flow_load_level_files(const char* definition, const char* map) { load_level_files(definition, map); }

int32_t option_message(int32_t item) {
  if (item == 1) return antialiasing ? 35 : 36;
  return textured_sky ? 37 : 38;
}

void option_enter(int32_t item) {
  if (item == 1) {
    antialiasing = !antialiasing;
    return;
  }
  // The flat sky is drawn into the background picture: remake it.
  textured_sky = !textured_sky;
  resize_background(tw_background.want_rows, tw_background.want_width);
}

}  // namespace zardek
