// lsh_briefing: the briefing screen of the landscape games, also their
// loading screen and, drawn for the help level, their help screen.
//
// The level's picture (320 wide) is loaded for each drawing and cut into a
// 256-wide and a 64-wide part, 256 lines each (both powers of two for the
// OpenGL copies), drawn scaled into the left 256 and the right 64 columns
// of the design screen; a picture smaller than 320 x 256 gives what it has.
// Then the level's name and number messages and its MESSAGE lines as
// mission goals in the small font, one box height plus the box's x lower
// each. Which picture, which messages and whether the goals show are the
// game's rows and hooks. Reports go through the engine's fatal error.
// Main thread only.
#pragma once
#include <cstdint>

#include "games/landshell/lsh_shell.h"

namespace landshell {

enum class BriefingPicture : uint8_t { LEVEL, DEFAULT, NONE };

struct Briefing {
  int32_t level;      // the level drawn
  bool playback;      // a recorded demo plays
  int32_t help_level; // the level that is the help page
  PCX_BITMAP* screen;
  const JX_FONT* small_font;
  // The picture for this level and playback state.
  BriefingPicture (*picture)(const Briefing& b);
  // Draws message n (the game's list and main font).
  void (*message)(int32_t n);
  int32_t name_message;    // drawn outside playback for levels other than the help page (0: none)
  int32_t number_message;  // the same (0: none)
  // Whether the MESSAGE lines show.
  bool (*goals)(const Briefing& b);
};

// The main game's rows: the default picture during playback of a level
// other than the help page, else the level's own; name 10, number 6; the
// goals outside playback.
BriefingPicture main_briefing_picture(const Briefing& b);
bool main_briefing_goals(const Briefing& b);

void briefing_draw(const Briefing& b);

// Part `x0`..`x0 + width` of a picture as a width x 256 bitmap sharing its
// palette; *have gets the part of it the picture filled (empty when none).
// False without memory.
bool picture_part(PCX_BITMAP& part, PCX_BITMAP& picture, int16_t x0, int16_t width, JX_RECT* have);

// The two picture rectangles on a screen of the given size (design values
// (0, 0, 256, 240) and (256, 0, 64, 240), scaled).
void briefing_rects(int32_t width, int32_t height, JX_RECT* left, JX_RECT* right);

}  // namespace landshell
