/*
 * Draws a briefing onto the virtual screen in one pass: choose a picture name, load it, cut it in
 * two, scale both halves into place, then send messages and print the goals. The caller's hooks
 * decide picture and goals, with the main game's functions standing in for null ones. Bitmaps
 * loaded here are freed again before the texts are drawn, so nothing is kept between calls. The
 * level table must already be loaded, since names, goals and box layout are read from it.
 */
#include "games/landshell/lsh_briefing.h"

#include "engine3d/gen_info.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/font/jx_font.h"

namespace landshell {

namespace {

// Multiplies in 64 bits before dividing, and the division truncates: 256 at size 640 with design
// 320 gives 512.
int16_t scaled(int32_t value, int32_t size, int32_t design) { return int16_t(int64_t(value) * size / design); }

}  // namespace

// Fails just when the bitmap can't be allocated; a part with no picture under it still succeeds,
// with an empty *have. The shared palette's count goes up because the part now holds it too.
bool picture_part(PCX_BITMAP& part, PCX_BITMAP& picture, int16_t x0, int16_t width, JX_RECT* have) {
  const JX_RECT r{0, 0, width, 256};
  if (!jx_bit_alloc(&part, &r, 0)) return false;
  if (picture.palette) {
    part.palette = picture.palette;
    part.palette->count++;
  }
  // A 100-wide picture gives the left part w = 100 and the right part 100 - 256 = -156, which
  // *have records as 0.
  const int16_t w = int16_t(picture.line_width - x0 < width ? picture.line_width - x0 : width);
  const int16_t h = int16_t(picture.line_count < 256 ? picture.line_count : 256);
  *have = JX_RECT{0, 0, int16_t(w > 0 ? w : 0), int16_t(h > 0 ? h : 0)};
  if (w > 0 && h > 0) {
    const JX_RECT source{x0, 0, w, h};
    jx_bit_copy(&part, &picture, have, &source, JX_COPY_SOFTWARE);
  }
  return true;
}

BriefingPicture main_briefing_picture(const Briefing& b) {
  return b.playback && b.level != b.help_level ? BriefingPicture::DEFAULT : BriefingPicture::LEVEL;
}

bool main_briefing_goals(const Briefing& b) { return !b.playback; }

// The right width is the remainder, not a scaled 64, so rounding leaves no gap: with design width
// 320, a width of 333 splits into 266 and 67.
void briefing_rects(int32_t width, int32_t height, JX_RECT* left, JX_RECT* right) {
  *left = JX_RECT{0, 0, scaled(256, width, DESIGN_WIDTH), scaled(240, height, DESIGN_HEIGHT)};
  *right = JX_RECT{scaled(256, width, DESIGN_WIDTH), 0, int16_t(width - scaled(256, width, DESIGN_WIDTH)),
                   scaled(240, height, DESIGN_HEIGHT)};
}

void briefing_draw(const Briefing& b) {
  const LevelRecord* level = level_record(b.level);
  const Levels& all = levels();
  const BriefingPicture choice = b.picture ? b.picture(b) : main_briefing_picture(b);
  const char* name = nullptr;
  if (choice == BriefingPicture::DEFAULT) {
    name = all.default_bitmap;
    if (!name) gen_fatal_error("you have to define DEFAULT_BITMAP in levels.txt");
  } else if (choice == BriefingPicture::LEVEL) {
    name = level ? level->bitmap : nullptr;
    if (!name) gen_fatal_error("you have to define the bitmap for mission %i in levels.txt", b.level);
  }
  if (name && b.screen) {
    PCX_BITMAP picture{};
    if (!jx_bit_load(&picture, name, JX_BIT_LOAD_PALETTE)) {
      gen_fatal_error("cant open file %s", name);
    } else {
      // Each part fills its rectangle with what the picture gave it (a
      // 320 x 240 picture thus shows whole, not squeezed with 16 empty lines).
      PCX_BITMAP left{}, right{};
      JX_RECT left_have{}, right_have{};
      if (picture_part(left, picture, 0, 256, &left_have) && picture_part(right, picture, 256, 64, &right_have)) {
        JX_RECT l, r;
        briefing_rects(b.screen->line_width, b.screen->line_count, &l, &r);
        if (left_have.w > 0 && left_have.h > 0) jx_bit_copy(b.screen, &left, &l, &left_have, JX_COPY_SCALE);
        if (right_have.w > 0 && right_have.h > 0) jx_bit_copy(b.screen, &right, &r, &right_have, JX_COPY_SCALE);
      }
      jx_bit_free(&left);
      jx_bit_free(&right);
      jx_bit_free(&picture);
    }
  }
  const bool help = b.level == b.help_level;
  // The name goes out before the playback return and the number after it, but both need playback
  // off and a level other than the help page.
  if (!b.playback && !help && b.name_message && b.message) b.message(b.name_message);
  if (b.playback) return;
  if (!help && b.number_message && b.message) b.message(b.number_message);
  if (!(b.goals ? b.goals(b) : main_briefing_goals(b)) || !level || !b.screen || !b.small_font) return;
  // The box follows the screen's size through the resize list while in use.
  JX_RECT box{1, int16_t(all.layout.mission_goal_first_y), int16_t(all.layout.mission_goal_width),
              int16_t(all.layout.mission_goal_height)};
  // The list holds the address of this local box, so it must be removed before the function
  // returns.
  const bool listed = jx_dsp_rect_add(&box) != 0;
  JX_RECT text{int16_t((b.screen->line_width - box.w) / 2), box.y, box.w, box.h};
  for (int32_t i = 0; i < level->message_count && i < LEVEL_MESSAGES; i++) {
    if (level->messages[i]) jx_font_printf(b.small_font, b.screen, &text, 68, "%s", level->messages[i]);
    text.y = int16_t(text.y + box.h + box.x);
  }
  if (listed) jx_dsp_rect_remove(&box);
}

}  // namespace landshell
