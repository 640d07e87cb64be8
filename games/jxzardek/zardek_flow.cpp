// JXZARDEK's lines of the title menu's options page.
#include "games/jxzardek/zardek.h"
#include "tileworld/tw_back.h"

namespace zardek {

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
