// The VORNKEL2 attract sequence's sample files: the demo list, a picture, an
// FLC movie and two demo files, all made here from code.
#include <algorithm>
#include <cmath>

#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_flic.h"
#include "tools/mkdata/mk_menu_file.h"
#include "tools/mkdata/mk_title.h"
#include "tools/mkdata/mk_vornkel2.h"

namespace mk {

namespace {

enum { kHue = 5 };

// Hills under a sky, `shift` columns further along for a movie frame.
Picture landscape(int shift) {
  return picture_fn(320, 240, [shift](int x0, int y) -> uint8_t {
    const int x = x0 + shift;
    const int hill = 170 + int(18 * std::sin(x * 0.021)) + int(9 * std::sin(x * 0.057 + 1.3));
    if (y > hill) return uint8_t(64 + 6 + std::min(8, (y - hill) / 10));  // green, darker below
    return uint8_t(160 + 15 - y / 20);                                    // blue, lighter above
  });
}

void le32(Bytes& b, int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
}

// `ticks` ticks of key bits `bits`.
void hold(std::vector<uint8_t>& keys, int ticks, uint8_t bits) { keys.insert(keys.end(), size_t(ticks), bits); }

}  // namespace

std::string vornkel2_demos_ini() {
  return attract_list_ini("VORNKEL2", {{"SND\\TITLE.S3M", 1, 0},
                                       {"DEMOS\\ATTRACT.PCX", 2, 4000},
                                       {"DEMOS\\ATTRACT.FLC", 3, 10000},
                                       {"DEMOS\\DEMO1.DAT", 4, 20000},
                                       {"DEMOS\\DEMO2.DAT", 4, 9999998}});
}

Picture vornkel2_attract_picture() {
  // The hills with a sun and a few trees; the game's name is the title
  // message drawn over it (the menus too, which a name here would cross).
  Picture p = landscape(0);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const double sun = std::hypot(x - 262.0, y - 44.0);
      if (sun < 20) p.at(x, y) = uint8_t(2 * 16 + 15 - int(sun) / 5);
    }
  for (const int tx : {28, 70, 118, 205, 240, 296}) {
    const int base = 170 + int(18 * std::sin(tx * 0.021)) + int(9 * std::sin(tx * 0.057 + 1.3)) + 4;
    for (int y = base - 34; y < base; ++y) {
      const int half = (y - (base - 34)) / 3;
      for (int x = tx - half; x <= tx + half; ++x)
        if (x >= 0 && x < 320) p.at(x, y) = uint8_t(5 * 16 + 3 + (x + y) % 2);
    }
    for (int y = base; y < base + 6; ++y) p.at(tx, y) = p.at(tx + 1, y) = uint8_t(1 * 16 + 5);
  }
  return p;
}

Bytes vornkel2_attract_movie() {
  constexpr int kW = 320, kH = 240, kFrames = 36, kFadeIn = 8, kSlide = 16;
  const Palette full = palette_spectrum();
  auto faded = [&full](double k) {
    std::vector<uint8_t> rgb(full.begin(), full.end());
    for (uint8_t& v : rgb) v = uint8_t(std::lround(v * k));
    return rgb;
  };
  std::vector<Bytes> chunks;
  Frame previous;
  for (int f = 0; f < kFrames; f++) {
    Picture p = landscape(4 * f);
    // The name comes in from the left after the fade-in and eases to the middle.
    if (f >= kFadeIn) {
      const double t = std::min(1.0, double(f - kFadeIn) / kSlide), ease = 1 - (1 - t) * (1 - t) * (1 - t);
      draw_title_text(p, "VORNKEL2", int(std::lround(160 - (1 - ease) * 330)), 84, 28, kHue);
    }
    const Frame frame(p.pixels.begin(), p.pixels.end());
    std::vector<Bytes> subs;
    if (f < kFadeIn) subs.push_back(flic_color_chunk(false, 0, faded(double(f + 1) / kFadeIn)));
    subs.push_back(f == 0 ? flic_byte_run(frame, kW, kH) : flic_delta_flc(previous, frame, kW, kH));
    chunks.push_back(flic_frame(subs));
    previous = frame;
  }
  return flic_file(true, kW, kH, kFrames, 70, chunks);
}

Bytes vornkel2_demo_file(int32_t level, const std::vector<uint8_t>& keys, const std::vector<int32_t>& numbers) {
  Bytes b;
  le32(b, level);
  le32(b, int32_t(keys.size()));
  le32(b, int32_t(numbers.size()));
  b.insert(b.end(), keys.begin(), keys.end());
  for (int32_t v : numbers) le32(b, v);
  return b;
}

std::vector<uint8_t> vornkel2_demo_keys(int level) {
  enum { L = 1, R = 2, U = 4, J = 16 };
  std::vector<uint8_t> k;
  if (level == 1) {
    // A look round, a few steps forward, a turn, a jump.
    hold(k, 100, 0);
    hold(k, 60, L);
    hold(k, 150, U);
    hold(k, 40, R);
    hold(k, 120, U);
    hold(k, 20, U | J);
    hold(k, 80, U);
    hold(k, 100, 0);
  } else {
    // Long enough for the first credits: a slow walk with pauses.
    for (int i = 0; i < 6; ++i) {
      hold(k, 150, 0);
      hold(k, 60, i % 2 ? R : L);
      hold(k, 120, U);
      hold(k, 60, 0);
      hold(k, 20, J);
    }
  }
  return k;
}

Bytes vornkel2_demo(int level) {
  const std::vector<uint8_t> keys = vornkel2_demo_keys(level);
  // Numbers enough for the walk (level 1's rules draw about one every two ticks).
  std::vector<int32_t> numbers(2 * keys.size() + 500);
  // The program's generator's steps on a state of its own (the process's stays as it is).
  uint32_t state = uint32_t(1000 + level);
  for (int32_t& v : numbers) v = jx_rand_step(&state);
  return vornkel2_demo_file(level, keys, numbers);
}

}  // namespace mk
