// The VK attract sequence's sample files: the demo list, a picture, an FLC
// movie and two demo files, all made here from code.
#include "tools/mkdata/mk_vk_demos.h"

#include <algorithm>
#include <cmath>

#include "tools/mkdata/mk_flic.h"
#include "tools/mkdata/mk_menu_file.h"
#include "tools/mkdata/mk_title.h"

namespace mk {

namespace {

enum { kTitleHue = 2 };
enum : uint16_t { LEFT = 1, RIGHT = 2, UP = 4, DOWN = 8, FIRE = 16, STEP = 32 };

// The ridge's height at column x (smaller is higher).
int ridge(int x) { return 140 + int(24 * std::sin(x * 0.027)) + int(12 * std::sin(x * 0.083 + 0.7)); }

// Peaks under a night sky with snow on their tops and pines in front,
// `shift` columns further along; dark, so the menus' letters read over it.
Picture peaks(int shift) {
  Picture p = picture_fn(320, 240, [shift](int x0, int y) -> uint8_t {
    const int x = x0 + shift, top = ridge(x);
    if (y < top) return uint8_t(10 * 16 + std::min(5, 1 + y / 30));  // dark blue, lighter down
    if (y < top + 10 + (x * 7) % 5) return uint8_t(6);               // dim snow
    if (y < 200) return uint8_t(2 + (y - top) / 40);                 // dark rock
    return uint8_t(5 * 16 + 2 + (x + y) % 2);                        // dark floor
  });
  // A row of pines along the floor's edge, one every 24 columns of the land.
  for (int tree = (shift / 24) * 24; tree < shift + 320 + 24; tree += 24) {
    const int cx = tree - shift + (tree * 13) % 9, tall = 30 + (tree * 7) % 16;
    for (int y = 200 - tall; y < 204; ++y) {
      const int half = (y - (200 - tall)) / 3;
      for (int x = cx - half; x <= cx + half; ++x)
        if (x >= 0 && x < 320) p.at(x, y) = uint8_t(5 * 16 + 1 + (x + y) % 2);
    }
  }
  return p;
}

void le32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A draw held long enough for the view to close in and the weapon to be
// drawn fully, turning and pitching a little on the way, then let go (the
// shot) and the weapon left to come down.
void aim_and_fire(std::vector<VkHold>& h, uint16_t turn, uint16_t pitch) {
  h.insert(h.end(), {{60, FIRE}, {30, uint16_t(FIRE | turn)}, {20, uint16_t(FIRE | pitch)}, {40, FIRE}, {90, 0}});
}

}  // namespace

std::string vk_demos_ini() {
  return attract_list_ini("VK", {{"SND\\TITLE.S3M", 1, 0},
                                 {"DEMOS\\ATTRACT.PCX", 2, 4000},
                                 {"DEMOS\\ATTRACT.FLC", 3, 8000},
                                 {"DEMOS\\DEMO1.DAT", 4, 30000},
                                 {"DEMOS\\DEMO2.DAT", 4, 9999998}});
}

Picture vk_attract_picture() {
  // A pale moon in the corner; the game's name is the title message drawn
  // over the picture (the menus too, which a name here would cross).
  Picture p = peaks(0);
  for (int y = 8; y < 48; ++y)
    for (int x = 8; x < 48; ++x)
      if (std::hypot(x - 28.0, y - 28.0) < 16) p.at(x, y) = uint8_t(12);
  return p;
}

Bytes vk_attract_movie() {
  constexpr int kW = 320, kH = 240, kFrames = 40;
  const Palette palette = palette_spectrum();
  std::vector<Bytes> chunks;
  Frame previous;
  for (int f = 0; f < kFrames; ++f) {
    Picture p = peaks(6 * f);
    // The name flies in from the right over the first 20 frames and stays.
    const double t = std::min(1.0, f / 20.0);
    draw_title_text(p, "VK", int(std::lround(160 + (1 - t) * (1 - t) * 260)), 70, 52, kTitleHue);
    const Frame frame(p.pixels.begin(), p.pixels.end());
    if (f == 0) {
      chunks.push_back(flic_frame({flic_color_chunk(false, 0, std::vector<uint8_t>(palette.begin(), palette.end())),
                                   flic_byte_run(frame, kW, kH)}));
    } else {
      chunks.push_back(flic_frame({flic_delta_flc(previous, frame, kW, kH)}));
    }
    previous = frame;
  }
  return flic_file(true, kW, kH, kFrames, 80, chunks);
}

Bytes vk_demo_file(int32_t level, uint32_t seed, const std::vector<VkHold>& holds) {
  Bytes records;
  for (const VkHold& h : holds)
    for (int left = h.ticks; left > 0; left -= 256) {
      records.push_back(uint8_t(std::min(left, 256) - 1));
      records.push_back(0);
      records.push_back(uint8_t(h.keys));
      records.push_back(uint8_t(h.keys >> 8));
    }
  Bytes b;
  le32(b, uint32_t(level));
  le32(b, uint32_t(records.size() / 4));
  le32(b, seed);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

std::vector<VkHold> vk_demo_holds(int number) {
  std::vector<VkHold> h;
  if (number == 1) {
    // A look round, a walk with a turn, two shots; then the first wave's bee
    // (seed 4242) comes in ahead: the view turned onto it and raised, the
    // shot that brings it down; a walk on.
    h.insert(h.end(), {{80, 0}, {240, STEP}, {60, STEP | RIGHT}, {200, STEP}, {40, LEFT}});
    aim_and_fire(h, LEFT, DOWN);
    aim_and_fire(h, RIGHT, UP);
    h.insert(h.end(), {{330, 0}, {80, FIRE}, {31, FIRE | LEFT}, {30, FIRE | UP}, {108, FIRE}, {150, 0}});
    h.insert(h.end(), {{250, STEP}, {50, STEP | LEFT}, {150, STEP}, {100, 0}});
  } else {
    // Long enough for the credits: a slow round with pauses and a shot.
    for (int i = 0; i < 4; ++i) {
      h.insert(h.end(), {{120, 0}, {200, STEP}, {70, uint16_t(STEP | (i % 2 ? RIGHT : LEFT))}, {180, STEP}});
      if (i == 1) aim_and_fire(h, RIGHT, DOWN);
    }
    h.push_back({150, 0});
  }
  return h;
}

int32_t vk_demo_level(int number) { return number == 1 ? 1 : 2; }
uint32_t vk_demo_seed(int number) { return number == 1 ? 4242 : 1717; }

Bytes vk_demo(int number) { return vk_demo_file(vk_demo_level(number), vk_demo_seed(number), vk_demo_holds(number)); }

}  // namespace mk
