// The picture of a tick: background, sky, the world from the camera behind
// the player, the credits over demos; the HUD and the wait message. Only the
// 8-bit screen is written, through the renderer and the 3D text.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "games/jxzardek/zardek_rules.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace zardek {

namespace {

constexpr int32_t SKY_SIZE = 256;

// The whole part of v as 64 bits, held inside the range a conversion takes.
int64_t whole64(double v) {
  if (!(v == v)) return 0;
  return int64_t(std::clamp(v, -9.0e18, 9.0e18));
}

// Rows of a sky of `percent` of `rows` rows; the percentage stops at 100.
int32_t sky_rows(int32_t percent, int32_t rows) { return std::min<int32_t>(percent, 100) * rows / 100; }

// A HUD sprite the level must define; false after its fatal box.
bool hud_sprite(int32_t n, const char* what) {
  return (sprites && sprites[n].defined) || fail("you must define sprite number %i (%s)", n, what);
}

// Sprite n's picture at (x, y) with its own size.
void hud_picture(int32_t n, double x, double y) {
  draw_screen_sprite(n, x, y, 0, 15, 0, sprites[n].height, sprites[n].width, 0, 0);
}

// A number placed by words 2-6 of sprite n: x, y, height, width, advance.
void hud_number(int32_t n, int32_t value) {
  const int16_t* w = sprites[n].words;
  char text[16];
  snprintf(text, sizeof text, "%d", int(value));
  draw_text(text, w[2], w[3], 0, 15, 0, w[4], w[5], 0, 0, w[6]);
}

}  // namespace

void draw_sky(uint8_t* pixels, const char* name, double offset_x, double offset_z, int32_t rows, int32_t width,
              double width_scale, double depth_scale, double altitude) {
  const int bitmap = find_by_name(find_sprite_bitmap, name);
  if (bitmap < 0) {
    fail("Cant find sky sprite: %s", name);
    return;
  }
  const Sprite_Bitmap& sky = sprite_bitmap_index[bitmap];
  if (sky.height != SKY_SIZE || sky.width != SKY_SIZE || !sky.pixels) {
    fail("Sky texture must be 256x256 pixels : %s", name);
    return;
  }
  if (!pixels || width <= 0) return;
  const double proj = tw_view.scale_y;
  for (int32_t n = rows; n >= 1; --n) {
    const double m = depth_scale * proj / (n + altitude);
    const int64_t z = whole64(m + offset_z);
    if (z < 0) {
      fail("Cant have a negative value for z sky coordinate");
      return;
    }
    const uint8_t* texels = sky.pixels + (z % SKY_SIZE) * SKY_SIZE;
    const int64_t step = whole64(m * SKY_SIZE * width_scale / width);
    int64_t u = whole64(offset_x * 65536 - double(width / 2) * double(step));
    uint8_t* row = pixels + size_t(rows - n) * size_t(width);
    for (int32_t x = 0; x < width; ++x, u += step)
      if (!row[x]) row[x] = texels[(uint64_t(u) >> 16) & 255];
  }
}

void draw_hud() {
  if (!hud_sprite(298, "score word")) return;
  hud_number(298, flow.score);
  if (!hud_sprite(294, "number of enemies")) return;
  hud_picture(294, sprites[294].words[0], sprites[294].words[1]);
  hud_number(294, zk.enemy_count);
  if (!hud_sprite(296, "lives word")) return;
  if (flow.lives > 0) {
    hud_picture(295, sprites[296].words[0], sprites[296].words[1]);
    hud_number(296, flow.lives);
  }
  if (zk.fire_cooldown == 0) hud_picture(297, sprites[297].words[0], sprites[297].words[1]);
}

void show_wait_message() {
  // Over the last world picture shown: never over a next picture half drawn
  // nor over the texts of the screen it replaces.
  twshell::present_over_shown_world([] {
    const char* text = twshell::game_message(MSG_WAIT);
    const int32_t n = int32_t(strnlen(text, twshell::TEXT_LINE));
    draw_text(text, 155 - 6 * n, 108, 0, 15, 0, 10, 8, 0, 0, 6);
  });
}

void draw_frame() {
  const int32_t level = std::clamp<int32_t>(flow.level, 0, LEVELS - 1);
  char sky[TW_NAME_SIZE];
  snprintf(sky, sizeof sky, "sky%i", int(level_table.sky[level]));
  const double width_scale = level_table.sky_width[level], depth_scale = level_table.sky_depth[level];
  const double altitude = level_table.sky_altitude[level];
  const int32_t percent = level_table.sky_height[level];

  draw_background(zk.camera_x, zk.background_height);
  if (textured_sky) {
    draw_sky(tw_view.screen, sky, zk.sky_offset_x, zk.sky_offset_z, sky_rows(percent, tw_view.max_y), tw_view.max_x + 1,
             width_scale, depth_scale, altitude);
  } else if (tw_background.changed) {
    tw_background.changed = 0;
    if (tw_background.resized)
      draw_sky(tw_background.resized, sky, zk.sky_offset_x, zk.sky_offset_z, sky_rows(percent, tw_background.rows),
               tw_background.width, width_scale, depth_scale, altitude);
  }
  if (jxframe::fatal()) return;
  if (!twshell::tws.level_view && objects && zk.player >= 0) {
    const World_Object& p = objects[zk.player];
    const int32_t rows = tw_view.max_y, proj = std::max(tw_view.scale_y, 1);
    const double z = zk.zoom > 0 ? zk.zoom : 1;
    const double lift = rows * 40 / 100 + (p.height * double(proj) / z) / 2 -
                        (int64_t(tw_view.shift) * rows / 100 + tw_view.center_y);
    render_world(p.x, p.y + lift * z / proj, p.z + z, 0);
  }
  if (demo.playback && !flow.menu_open) twshell::draw_credits(zk.credits_scroll);
}

}  // namespace zardek
