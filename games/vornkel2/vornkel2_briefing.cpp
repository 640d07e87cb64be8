// The briefing and help screens: the landscape shell's drawing with this
// game's rows (level 29 is the help page).
#include "games/landshell/lsh_briefing.h"
#include "games/vornkel2/vornkel2.h"

namespace vornkel2 {

namespace {

landshell::Briefing briefing_of(int32_t level, bool playback) {
  State& s = state();
  landshell::Briefing b{};
  b.level = level;
  b.playback = playback;
  b.help_level = HELP_LEVEL;
  b.screen = s.screen;
  b.small_font = &s.small_font;
  b.picture = landshell::main_briefing_picture;
  b.message = draw_message;
  b.name_message = MSG_LEVEL_NAME;
  b.number_message = MSG_LEVEL_NUMBER;
  b.goals = landshell::main_briefing_goals;
  return b;
}

}  // namespace

void briefing_draw() {
  const State& s = state();
  landshell::briefing_draw(briefing_of(s.current_level, s.playback != 0));
}

void help_screen_draw() {
  // Drawn as level 29 without a demo; the messages read the current level.
  State& s = state();
  const int32_t level = s.current_level, playback = s.playback;
  s.current_level = HELP_LEVEL;
  s.playback = 0;
  landshell::briefing_draw(briefing_of(HELP_LEVEL, false));
  s.current_level = level;
  s.playback = playback;
}

}  // namespace vornkel2
