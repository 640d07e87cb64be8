// Golden frames of the renderer: the fixture builder's world drawn from
// several cameras, byte for byte (JX_GOLDEN_UPDATE=1 rewrites them; pcxtoppm
// shows them).
#include "tests/jx_golden.h"
#include "tileworld/tw_render_test_util.h"

namespace {

struct GoldenFrame {
  const char* name;
  int width, height;
  double x, y, z;             // the camera, in cells across and along and units up
  int shading_start;          // cell and object shading from this row on; -1 off
  double shading_step;
  bool background;
  double across, up;          // the background's window
  int shift;                  // view shift
  bool smoothing, overlay;
  void (*after)();            // drawn over the world
};

void score_and_font() {
  antialias_screen(10, 150, 120, 190, 2, 1);
  draw_text("Score 042!", 8, 8, 0, 15, 0, 16, 12, 0, 0, 13);
  draw_text("ghost", 8, 30, 2, 12, 1, 24, 16, 1, 0, 17);
  draw_font_text("editor font: 0123 (a-z)?", 4, 186, 255);
}
void level_title() { draw_text("LEVEL 1", 40, 20, 3, 15, 0, 20, 16, 0, 0, 16); }
// The 3D text's letters and digits at the title menu's sizes: a chosen item,
// the others (shaded and blended) and a long line's narrower cells.
void alphabet() {
  draw_text("ABCDEFGHIJKLM", 2, 8, 0, 15, 0, 14, 14, 0, 0, 12);
  draw_text("NOPQRSTUVWXYZ", 2, 26, 7, 15, 2, 14, 14, 0, 0, 12);
  draw_text("0123456789", 20, 44, 0, 15, 0, 14, 14, 0, 0, 12);
  draw_text("SOUND AND DISPLAY?!", 3, 62, 7, 15, 2, 14, 8, 0, 0, 6);
  draw_text("PRESS A KEY TO PLAY", 3, 80, 0, 15, 0, 10, 10, 0, 0, 8);
}

// In the street toward the far wall; near the overhang with shading; by the
// ramps tilted up; under the overhang; among the ghosts and arrows with edge
// smoothing, a smoothed rectangle, 3D text and the editor font; the games' view.
const GoldenFrame kFrames[] = {
    {"tileworld/street.pcx", 320, 200, 11.5, 20, 38.5, -1, 0, false, 0, 0, 0, false, false, nullptr},
    {"tileworld/shaded_background.pcx", 320, 200, 6.5, 30, 30.7, 3, 1.5, true, 6, 30, 0, false, false, nullptr},
    {"tileworld/ramps_tilted.pcx", 320, 240, 11.9, 14, 34.2, -1, 0, true, 12, -200, -20, false, false, nullptr},
    {"tileworld/under_overhang.pcx", 320, 200, 6.6, 20, 28.8, -1, 0, true, 0, 0, 0, false, false, nullptr},
    {"tileworld/smoothing_text.pcx", 320, 200, 12, 12, 36.4, -1, 0, true, 24, 100, 0, true, true, score_and_font},
    {"tileworld/game_view.pcx", 640, 480, 14.2, 26, 27.3, 6, 1.0, true, 14, 60, 0, false, false, level_title},
    {"tileworld/alphabet.pcx", 320, 200, 11.5, 20, 38.5, -1, 0, true, 0, 0, 0, false, false, alphabet},
    {"tileworld/alphabet_640.pcx", 640, 480, 11.5, 20, 38.5, -1, 0, true, 0, 0, 0, false, false, alphabet},
};

class TwRenderGolden : public TwRenderWorld, public testing::WithParamInterface<size_t> {};

}  // namespace

TEST_P(TwRenderGolden, FrameMatches) {
  const GoldenFrame& f = kFrames[GetParam()];
  start_world(f.width, f.height);
  const double s = tw_settings.cell_size;
  if (f.shading_start >= 0) {
    tw_shading.cells = tw_shading.objects = 1;
    tw_shading.start = f.shading_start;
    tw_shading.step = f.shading_step;
  }
  tw_shading.smoothing = f.smoothing;
  tw_view.shift = f.shift;
  if (f.background) draw_background(f.across * s, f.up);
  render_world(f.x * s, f.y, f.z * s, f.overlay);
  if (f.after) f.after();
  EXPECT_TRUE(boxes().empty()) << last_box();
  EXPECT_TRUE(golden(f.name));
}

INSTANTIATE_TEST_SUITE_P(Frames, TwRenderGolden, testing::Range(size_t(0), std::size(kFrames)),
                         [](const testing::TestParamInfo<size_t>& i) {
                           std::string n = kFrames[i.param].name;
                           n = n.substr(n.find('/') + 1);
                           return n.substr(0, n.find('.'));
                         });
