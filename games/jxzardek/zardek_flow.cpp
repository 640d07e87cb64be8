// JXZARDEK's part of the shell's flow: the level hooks the demos and the
// title menu start, the lines of the options page and the texts of the
// screen states.
#include <cstdio>

#include "games/jxzardek/zardek.h"
#include "games/jxzardek/zardek_rules.h"
#include "games/jxzardek/zardek_world.h"
#include "tileworld/tw_back.h"

namespace zardek {

using twshell::tws;

void flow_start_level() { start_level(); }
void flow_restart_life() { place_player(); }
void flow_load_level_files(const char* definition, const char* map) { load_level_files(definition, map); }

int32_t option_message(int32_t item) {
  if (item == 1) return antialiasing ? MSG_ANTIALIAS_ON : MSG_ANTIALIAS_OFF;
  return textured_sky ? MSG_SKY_TEXTURED : MSG_SKY_FLAT;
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

void play_texts(double) {
  if (!demo.playback && !tws.name_entry) draw_hud();
  const bool open_play = !flow.paused && !flow.menu_open && tws.game_over_countdown <= 0 && !tws.level_view;
  if (open_play && zk.level_caption_timer > 0) {
    char text[twshell::TEXT_LINE + 16];
    snprintf(text, sizeof text, "%s%d", twshell::game_message(flow.world == 0 ? MSG_LEVEL_CAPTION : MSG_WORLD_CAPTION),
             int(flow.level));
    twshell::draw_centred_text(text, 25, 10, false, 15, 0);
  }
  if (open_play && zk.level_finished && zk.level_end_caption_timer > 0 && tws.end_countdown <= 0)
    twshell::draw_centred_message(MSG_LEVEL_COMPLETE, 65, 10, false);
}

void end_texts() {
  if (tws.end_countdown <= 0 || flow.paused || flow.menu_open || tws.game_over_countdown > 0 || tws.level_view)
    return;
  for (int32_t i = 0; i < 8; ++i) twshell::draw_centred_message(MSG_GAME_END + i, 7 + 13 * i, 10, false);
}

void extra_life_text(double elapsed) {
  if (zk.extra_life_timer <= 0) return;
  twshell::draw_centred_message(MSG_EXTRA_LIFE, 75, 14, true);
  zk.extra_life_timer -= elapsed;
  if (zk.extra_life_timer <= 0) zk.extra_life_timer = 0;
}

}  // namespace zardek
