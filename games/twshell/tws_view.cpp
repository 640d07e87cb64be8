// Rules both tile-world games share: the centred-text rule, the credits that
// scroll over the demos and the view keys (tilt and background height).
#include <cmath>
#include <cstring>

#include "games/twshell/tws_shell.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace twshell {

namespace {

constexpr int32_t CREDIT_ROWS = 12;
constexpr double CREDIT_SPACING = 12, CREDIT_HEIGHT = 10;

// Blend table of a credits line by its place in the 8-line window from b; -1: not drawn.
int32_t credit_blend(double i, double b) {
  if (i >= b + 0.5 && i <= b + 7.5) return 0;
  if (i >= b + 0.4 && i <= b + 7.6) return 1;
  if (i >= b + 0.3 && i <= b + 7.7) return 2;
  if (i > b + 0.2 && i <= b + 7.8) return 3;
  return -1;
}

}  // namespace

int32_t centred_width(int32_t n, bool large) {
  const int32_t w = large ? 14 : 10;
  if (n <= 0 || n * (large ? 12 : 8) <= 125) return w;
  return 125 / n + 2;
}

double centred_x(int32_t n, int32_t width) { return 80.0 - double(width - 2) * n / 2.0; }

void draw_centred_text(const char* text, double y, double height, bool large, int32_t shade, uint8_t blend) {
  if (!text) return;
  const int32_t n = int32_t(strnlen(text, TEXT_LINE));
  const int32_t w = centred_width(n, large);
  draw_text(text, centred_x(n, w), y, 0, shade, blend, height, w, 0, 0, w - 2);
}

void scroll_credits(float& s) {
  if (s / float(CREDIT_SPACING) > float(game_credit_count() + 5)) s = s == 99999.0f ? -150.0f : -1500.0f;
  s += float(jxframe::time_step() * 0.5);
}

void draw_credits(float position) {
  const double s = position;
  const double b = s / CREDIT_SPACING;
  if (!std::isfinite(b)) return;
  for (double i = std::trunc(b); i < b + CREDIT_ROWS; i += 1) {
    if (i < 0 || i > MAX_CREDITS - 1) continue;
    const int32_t blend = credit_blend(i, b);
    if (blend < 0) continue;
    draw_centred_text(game_credit(int32_t(i)), CREDIT_SPACING * i - s, CREDIT_HEIGHT, false, 15, uint8_t(blend));
  }
}

void view_keys(int32_t& tilt, double& background_height) {
  const uint8_t* k = jxframe::keys();
  if (k) {
    if ((k[OS_SCAN_PAD_PLUS] || k[OS_SCAN_EQUALS]) && tilt < 300) tilt++;
    if ((k[OS_SCAN_PAD_MINUS] || k[OS_SCAN_MINUS]) && tilt > 0) tilt--;
    if (k[OS_SCAN_PAGE_UP]) background_height += 1;
    if (k[OS_SCAN_PAGE_DOWN]) background_height -= 1;
  }
  tw_view.shift = tilt * -22 / 50;
}

}  // namespace twshell
