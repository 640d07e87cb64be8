// The picture of a tick: the background, the star field rushing toward the
// viewer, the world seen from the camera (the ships flown along during the
// entry and exit flights), the credits over demos; the floor band the world's
// last rows are built into; the HUD, the bonus stage's flying letters and the
// play texts. Only the 8-bit screen is written, through the renderer and the
// 3D text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "games/jxmoltra/moltra.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace moltra {

namespace {

using twshell::tws;

// The floor band: the world's rows R - 8 .. R - 3, columns 31 .. 44.
enum { kBandFirstColumn = 31, kBandLastColumn = 44, kBandRowsAbove = 8 };
constexpr int16_t kOutsideHeight = -11, kFarHeight = -13, kNearHeight = -10, kStep = 3, kThickness = 2;

// Stars nearer than this are placed again, far away.
constexpr float kNearestStar = 8;

// HUD sprites.
enum { kScore = 298, kJumps = 297, kLives = 296, kWeapon = 294, kFirstIcon = 70 };
// Game messages of the play texts.
enum {
  kLevelCaption = 23, kLoopCaption = 43, kBonusCaption = 51, kExtraLife = 42, kWaveDestroyed = 53,
};
enum { kBonusLevelSample = 29 };

// The caption's sample sounded in the current entry flight.
bool g_entry_announced = false;

template <typename... Args>
bool fail(const char* format, Args... args) {
  fatal_error(format, args...);
  tw_exit(1);
  return false;
}

// A HUD sprite the level must define; false after its fatal box.
bool hud_sprite(int32_t n, const char* what) {
  return (sprites && sprites[n].defined) || fail("you must define sprite number %i (%s)", int(n), what);
}

// Sprite n's picture at its own (word 0, word 1).
void hud_picture(int32_t n) {
  const Sprite_Def& s = sprites[n];
  draw_screen_sprite(n, s.words[0], s.words[1], 0, 15, 0, s.height, s.width, 0, 0);
}

// A number placed by words 2-6 of sprite n (x, y, height, width, advance),
// optionally at another x.
void hud_number(int32_t n, int32_t value, double x) {
  const int16_t* w = sprites[n].words;
  char text[16];
  snprintf(text, sizeof text, "%d", int(value));
  draw_text(text, x, w[3], 0, 15, 0, w[4], w[5], 0, 0, w[6]);
}
void hud_number(int32_t n, int32_t value) { hud_number(n, value, sprites[n].words[2]); }

int32_t digits(int32_t value) {
  char text[16];
  return snprintf(text, sizeof text, "%d", int(value));
}

// Every star placed where it is missing or too near, then drawn where it
// projects onto the screen; one that leaves it goes out until the next frame.
void draw_stars() {
  if (!star_field || !tw_view.screen) return;
  const TW_VIEW& v = tw_view;
  for (int32_t i = 0; i < STARS; ++i) {
    Star& s = star_field[i];
    if (!s.active || s.depth < kNearestStar) {
      s.active = 1;
      const double a = (jx_rand() % 628) * 0.01;
      const double r = (jx_rand() % 3200 + 100) * 0.01;
      s.x = float(sin(a) * r);
      s.y = float(cos(a) * r);
      s.depth = float(jx_rand() % 15 + 25);
      s.colour = int16_t(jx_rand() % 170);
    }
    const int64_t column = v.center_x + int64_t(v.scale_x * double(s.x) / s.depth);
    const int64_t row = v.center_y - int64_t(v.scale_y * double(s.y) / s.depth);
    if (column < 0 || column > v.max_x || row < 0 || row > v.max_y) {
      s.active = 0;
      s.depth = 0;
      continue;
    }
    v.screen[row * (int64_t(v.max_x) + 1) + column] = uint8_t(181 - s.colour);
  }
}

// The world from the camera, which rises and falls with the ship's jump
// and, during the entry flight, lags behind it.
void draw_world() {
  const double d = camera.x - camera.target;
  double a = 0, b = 0;
  if (player.entry) {
    a = -std::clamp(2.5 * d, -18.0, 18.0);
    b = -std::fabs(0.8333 * d);
  }
  const double lift = player.jump_offset;
  if ((player.entry || player.finished) && objects) {
    const double x = camera.x - (player.double_fighter ? 2 : 0);
    const double y = camera.y + lift + a - 24, z = camera.z + lift + b - 14.5;
    position_object(play.ship, x, y, z);
    if (player.double_fighter) position_object(play.second_ship, x + 4, y, z);
  }
  render_world(camera.x, camera.y + lift + a, camera.z + lift + b, 0);
}

}  // namespace

void draw_frame() {
  draw_background(camera.x, camera.y);
  if (stars) draw_stars();
  if (!tws.level_view) draw_world();
  if (demo.playback && !flow.menu_open) twshell::draw_credits(credits_position);
}

void build_floor() {
  if (!floor_dirty) return;
  floor_dirty = false;
  if (!world) return;
  const int32_t rows = world_rows, level = std::clamp<int32_t>(state.level, 0, LEVELS - 1);
  const char(*lines)[LEVEL_LINE] = levels[level].floors;
  const int32_t first_row = rows - kBandRowsAbove;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < world_columns; ++j) {
      World_Cell& c = world[int64_t(i) * world_columns + j];
      c.tile = 0;
      int16_t h = kOutsideHeight;
      if (i >= first_row && i <= rows - 3 && j >= kBandFirstColumn && j <= kBandLastColumn) {
        h = i < rows - 5 ? kFarHeight : kNearHeight;
        const char ch = lines ? lines[i - first_row][j - kBandFirstColumn] : '.';
        const bool shown = floor_mode == 1 || (floor_mode == 2 && i == rows - 4) ||
                           (floor_mode == 0 && (j == kBandFirstColumn || j == kBandLastColumn));
        if (ch != '.' && shown) {
          const int32_t tile = uint8_t(ch) - 64;
          if (tile < 1 || tile >= TW_TILES || !tiles || !tiles[tile].defined) {
            fail("Tile not defined: %i, for floor type %c in level %i", int(tile), ch, int(level));
            return;
          }
          c.tile = int16_t(tile);
        }
      }
      c.up_near_left = c.up_far_left = c.up_near_right = c.up_far_right = h;
      c.down_near_left = c.down_far_left = c.down_near_right = c.down_far_right = int16_t(h - kThickness);
      if (i == rows - 5) {
        c.up_far_left = c.up_far_right = int16_t(h - kStep);
        c.down_far_left = c.down_far_right = int16_t(h - kThickness - kStep);
      }
      c.color_block = 0;
      c.shade = 15;
    }
}

void draw_hud() {
  if (!hud_sprite(kScore, "score word")) return;
  hud_picture(kScore);
  hud_number(kScore, flow.score);
  if (!hud_sprite(kJumps, "jumps")) return;
  hud_picture(kJumps);
  const int16_t* j = sprites[kJumps].words;
  hud_number(kJumps, player.jumps, j[2] - (j[6] * digits(player.jumps)) / 2);
  if (!hud_sprite(kLives, "lives word")) return;
  hud_picture(kLives);
  const int16_t* l = sprites[kLives].words;
  if (flow.lives > 0) hud_number(kLives, flow.lives, l[2] + l[6]);
  if (!hud_sprite(kWeapon, "weapon icon")) return;
  const Sprite_Def& w = sprites[kWeapon];
  draw_screen_sprite(kFirstIcon + 2 * player.weapon, w.words[0], w.words[1], 0, 15, 0, w.height, w.width, 0, 0);
  if (player.weapon > 0) hud_number(kWeapon, player.ammunition);
}

void draw_bonus_text() {
  if (bonus.timer <= 15) return;
  for (const BonusLetter& b : bonus.letters) {
    if (b.depth == -1) continue;
    const double f = 140 / (10 - 0.1 * b.depth);
    draw_text_char(b.character, b.x - 0.5 * f, b.y - 0.5 * f, 0, 15, 0, f, f, 0, 0);
  }
}

void screen_texts(double) {
  if (!demo.playback && !tws.name_entry) draw_hud();
  if (jxframe::fatal()) return;
  draw_bonus_text();
  if (!player.entry) g_entry_announced = false;
  if (!player.entry || flow.paused || flow.menu_open || tws.game_over_countdown > 0 || tws.level_view) return;
  char text[twshell::TEXT_LINE + 16];
  if (player.loop > 0)
    snprintf(text, sizeof text, "%s %d", twshell::game_message(kLoopCaption), int(player.loop));
  else
    snprintf(text, sizeof text, "%s %d", twshell::game_message(kLevelCaption), int(state.level));
  twshell::draw_centred_text(text, 35, 10, false, 15, 0);
  if (levels[std::clamp<int32_t>(state.level, 0, LEVELS - 1)].type != LEVEL_BONUS) return;
  twshell::draw_centred_message(kBonusCaption, 50, 10, false);
  if (!g_entry_announced) engine_play_sample(kBonusLevelSample);
  g_entry_announced = true;
}

void late_screen_texts(double elapsed) {
  if (player.extra_life_timer > 0) {
    twshell::draw_centred_message(kExtraLife, 45, 14, true);
    player.extra_life_timer -= elapsed;
    if (player.extra_life_timer <= 0) player.extra_life_timer = 0;
  }
  if (player.wave_destroyed_timer > 0) {
    twshell::draw_centred_message(kWaveDestroyed, 15, 10, false);
    player.wave_destroyed_timer -= float(elapsed);
  }
}

}  // namespace moltra
