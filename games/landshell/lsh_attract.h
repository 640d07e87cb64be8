// lsh_attract: the attract sequence of the landscape games. While no level
// is played, the game cycles through a demo list: music, still pictures,
// FLI/FLC movies and recorded demos, each for its time.
//
// The list is an INI section ("Demos"): NumDemos (0..999), and for item n
// (1-based) Demo_%02d its file, Type_%02d (1 music, 2 picture, 3 movie,
// 4 recorded demo) and Time_%02d in milliseconds (negative counts as 0; a
// recorded demo of CREDITS_TIME also shows the credits). Item times compare
// as unsigned differences of the game's millisecond clock, so a wrapped
// clock never stalls the list.
//
// The game's differences are hooks (AttractHooks): its clock, whether its
// menu is shown, its loading screen, its music, its recorder (a recorded
// item's start and end), its key map, the movie's frame on the screen and
// its palette. A picture is cut into a 256- and a 64-wide half (clipped to
// what the picture has) drawn into the design screen's (0, 0, 256, 240) and
// (256, 0, 64, 240); a movie's 8-bit frames are expanded through its
// palette into RGBA for the game to draw, then its palette fades toward
// black. While a movie plays the frame's movie flag is set (no tick runs).
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/flic/jx_flic.h"
#include "platform/types/jx_types.h"

namespace landshell {

enum { MAX_DEMO_ITEMS = 999, CREDITS_TIME = 9999998, DEMO_MENU_SKIPS = 100 };
enum DemoItemType : int32_t { DEMO_MUSIC = 1, DEMO_PICTURE = 2, DEMO_MOVIE = 3, DEMO_RECORDED = 4 };

// What the attract sequence needs of its game (every hook may be null: nothing).
struct AttractHooks {
  uint32_t (*now)();        // the clock, in milliseconds
  bool (*menu_shown)();     // the current menu is shown: only pictures and music play
  void (*loading_screen)();  // message 1 drawn, buffers swapped
  void (*music_load)(const char* file);
  void (*music_stop)();
  // The game's recorder loads `file` and plays its level back (credits on for the credits demo).
  void (*demo_start)(const char* file, bool credits);
  void (*demo_end)();   // the recorded demo's level goes
  void (*key_map)();    // the player's key map by the menu's state
  // A movie frame, `width` x `height` RGBA from its top row, over the whole screen.
  void (*draw_movie)(const uint8_t* rgba, int32_t width, int32_t height);
  PCX_BITMAP* (*screen)();    // the virtual screen the pictures are drawn on
  JX_PALETTE* (*palette)();   // the game's palette, set again after a movie
  bool* movie_playing;        // the frame's flag: no tick runs while set
};

struct DemoItem {
  char* file;     // null: the item is empty and passes at once
  int32_t type;
  int32_t time;   // milliseconds, 0 or more
};

struct DemoList {
  AttractHooks hooks;
  int32_t count;
  DemoItem* items;
  bool active;
  int32_t current;   // the item shown (-1 before the first)
  bool running;      // the current item started and waits its time
  bool expire;       // the current item ends at the next update
  uint32_t start;    // clock at the current item's start
  char* music;       // the music the list started (null: none)
  // The picture and its two halves.
  bool picture_loaded;
  PCX_BITMAP picture, left, right;
  JX_RECT left_have, right_have;
  // The movie and its colours.
  bool movie_open;
  JX_FLIC movie;
  uint8_t colours[256][4];
};

// Null when either name is missing, the file does not exist, or NumDemos is
// missing or outside 0..MAX_DEMO_ITEMS. A missing Demo_%02d key shows "Sorry,
// I can't find key %s in %s" and a type outside 1..4 "Invalid demo type";
// either item stays empty. The list starts active.
DemoList* demo_list_load(const char* file, const char* section, const AttractHooks& hooks);
// Ends nothing: frees the picture, the movie, names, items and the list.
void demo_list_free(DemoList* list);
// On: active, the list's music from its start, a recorded demo under way
// started again, then one update. Off: the list's music stopped, the
// current item ended, inactive. Both set the key map.
void demo_list_activate(DemoList* list, bool on);
// Once a frame while active: items whose time ran out end and the next start
// (after the last, the first; recorded demos skipped while the menu is
// shown); then the current one is drawn.
void demo_list_update(DemoList* list);
// The recorded demo ran out of steps: its item ends at the next update.
void demo_list_end_item(DemoList* list);
bool demo_list_active(const DemoList* list);

// The draw_movie hook both landscape games use: the frame stretched over the
// whole OpenGL viewport, depth testing off while it is drawn (nothing before
// OpenGL is up).
void draw_movie_on_window(const uint8_t* rgba, int32_t width, int32_t height);

}  // namespace landshell
