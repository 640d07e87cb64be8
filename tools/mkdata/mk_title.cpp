/*
 * Draws the title pictures of two game worlds and packs them into a splash picture and a 50-frame
 * movie. Both take a scene computed from the frame number alone and lay the name over it with
 * draw_title_text. The letters come as coverage maps from the bold system font or, when that
 * fails, from the 5 x 7 glyph art. Colours are indexes into the spectrum palette, so the movie can
 * fade by changing the palette and leaving the pixels alone. The coverage cache is the only
 * changing state kept between calls.
 */
#include "tools/mkdata/mk_title.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "os/os_font.h"
#include "tools/mkdata/mk_flic.h"

namespace mk {

namespace {

// Clamping keeps a computed shade inside its block of 16, so the scenes can add and subtract
// freely: colour(1, 17) gives 31 and does not spill into hue 2.
uint8_t colour(int hue, int level) { return uint8_t(hue * 16 + std::clamp(level, 0, 15)); }

// A text's coverage, 0..1 a pixel, `cap` rows from the capitals' top to the
// baseline plus what hangs below; empty when the face is missing.
struct Coverage {
  int width = 0, height = 0;
  std::vector<double> a;
  // Places outside count as empty, which lets draw_title_text sample past the borders for the edge
  // and shadow.
  double at(int x, int y) const { return x < 0 || y < 0 || x >= width || y >= height ? 0 : a[size_t(y * width + x)]; }
};

// Sets the glyphs side by side by their widths and cuts off the rows above the capitals. One
// missing glyph empties the whole result, so a text is never drawn in two styles.
Coverage text_coverage(const std::string& text, int cap) {
  Coverage c;
  // A cap of 36 asks for size 49.
  const int size = std::max(8, int(std::lround(cap / 0.73)));  // DejaVu's capitals are 0.73 of the size
  std::vector<OS_FONT_GLYPH> glyphs;
  for (char ch : text) {
    OS_FONT_GLYPH g;
    if (!os_font_bold_glyph(uint8_t(ch), size, &g)) return Coverage{};
    glyphs.push_back(std::move(g));
  }
  if (glyphs.empty()) return c;
  // The capitals' top: the first inked row of H.
  OS_FONT_GLYPH h;
  if (!os_font_bold_glyph('H', size, &h)) return Coverage{};
  int top = 0;
  // Rows are scanned from the bottom up, so the last one stored is the highest. The limit of 64
  // skips faint smoothing above the letter.
  for (int y = h.height - 1; y >= 0; y--)
    for (int x = 0; x < h.width; x++)
      if (h.coverage[size_t(y * h.width + x)] > 64) top = y;
  for (const auto& g : glyphs) c.width += g.width;
  c.height = h.height - top;
  c.a.assign(size_t(c.width) * size_t(c.height), 0);
  int x0 = 0;
  for (const auto& g : glyphs) {
    for (int y = top; y < g.height; y++)
      for (int x = 0; x < g.width; x++) c.a[size_t((y - top) * c.width + x0 + x)] = g.coverage[size_t(y * g.width + x)] / 255.0;
    x0 += g.width;
  }
  return c;
}

// The 5 x 7 art of the 3D text's glyphs, scaled to `cap` rows.
Coverage art_coverage(const std::string& text, int cap) {
  Coverage c;
  // Whole multiples only: a cap of 36 gives k = 5, so letters are 35 rows high and 25 wide in
  // cells of 30.
  const int k = std::max(1, cap / 7);
  c.width = int(text.size()) * 6 * k, c.height = 7 * k;
  c.a.assign(size_t(c.width) * size_t(c.height), 0);
  const Bytes font = editor_font();  // a-z first: capitals from 26, digits from 52
  for (size_t i = 0; i < text.size(); i++) {
    const char ch = text[i];
    // Anything but capitals and digits gets -1 and leaves a blank cell, as a space would.
    const int index = ch >= 'A' && ch <= 'Z' ? 26 + ch - 'A' : ch >= '0' && ch <= '9' ? 52 + ch - '0' : -1;
    if (index < 0) continue;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < 5 * k; x++)
        if (font[size_t(index * 7 + y / k)] & (0x10 >> (x / k))) c.a[size_t(y * c.width + int(i) * 6 * k + x)] = 1;
  }
  return c;
}

// The returned reference stays valid as more texts are added, since a std::map does not move its
// entries.
const Coverage& cached_text(const std::string& text, int cap) {
  static std::map<std::pair<std::string, int>, Coverage> made;
  auto key = std::make_pair(text, cap);
  auto it = made.find(key);
  if (it != made.end()) return it->second;
  Coverage c = text_coverage(text, cap);
  // Width 0 is how text_coverage reports a missing face. The art made instead is cached too, so
  // the font is not tried again for this text and size.
  if (c.width == 0) c = art_coverage(text, cap);
  return made[key] = std::move(c);
}

// Clips at the borders, so shapes may hang partly outside the picture.
void put(Picture& p, int x, int y, uint8_t v) {
  if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.at(x, y) = v;
}

// ---- The worlds ----

// JXZARDEK: a blue sky with a sun, green hills, brick ledges with gems and a
// red dragon flapping over them.
Picture zardek_scene(int frame) {
  Picture p = zardek_landscape();
  // Brick ledges, each with a gem.
  const int ledges[][3] = {{30, 112, 80}, {150, 96, 64}, {228, 130, 70}};
  for (const auto& l : ledges) {
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < l[2]; x++) {
        // Two courses of six rows, the second moved by half a brick.
        const int course = y / 6, shift = course % 2 ? 8 : 0;
        const bool mortar = y % 6 == 5 || (x + shift) % 16 == 15;
        put(p, l[0] + x, l[1] + y, mortar ? colour(0, 5) : colour(1, 8 + (x / 16 + course) % 3));
      }
    // The gem's centre is 9 rows above the ledge and it reaches 6 down, so it floats just clear.
    // Its shade falls from 13 at the upper left to 9 at the lower right.
    const int gx = l[0] + l[2] / 2, gy = l[1] - 9;
    for (int y = -6; y <= 6; y++)
      for (int x = -6; x <= 6; x++)
        if (std::abs(x) + std::abs(y) <= 6) put(p, gx + x, gy + y, colour(8, 15 - (x + y + 12) / 3));
  }
  // The dragon: a body, a neck and a head with an eye, a tail with its
  // spike, legs, and a wing that flaps.
  const int dx = 92 + frame % 8, dy = 78 + int(3 * std::sin(frame * 0.8));
  // The wing's apex relative to the body; negative is up. Moving this one corner makes the flap.
  const int tip = -34 + int(12 * std::sin(frame * 0.9));
  // Tests on which side of each edge the point lies. Mixed signs mean outside, so the corners may
  // be given in either turning order, and points on an edge count as inside.
  auto inside = [](double px, double py, double ax, double ay, double bx, double by, double cx, double cy) {
    const double d1 = (px - bx) * (ay - by) - (ax - bx) * (py - by), d2 = (px - cx) * (by - cy) - (bx - cx) * (py - cy),
                 d3 = (px - ax) * (cy - ay) - (cx - ax) * (py - ay);
    return !((d1 < 0 || d2 < 0 || d3 < 0) && (d1 > 0 || d2 > 0 || d3 > 0));
  };
  for (int y = -40; y <= 24; y++)
    for (int x = -50; x <= 48; x++) {
      const double body = (x * x) / 484.0 + (y * y) / 121.0;
      const double head = std::hypot(x - 28, y + 16), snout = (x - 38) * (x - 38) / 64.0 + (y + 14) * (y + 14) / 16.0;
      const bool neck = inside(x, y, 12, -6, 18, 0, 28, -18) || inside(x, y, 12, -6, 24, -22, 28, -18);
      const bool tail = inside(x, y, -18, -4, -18, 5, -44, -2) || inside(x, y, -44, -2, -50, -10, -38, -8);
      const bool leg = (y > 6 && y < 18) && ((x > -12 && x < -6) || (x > 6 && x < 12));
      const bool wing = inside(x, y, -10, -6, 10, -6, -2 + tip / 4, tip);
      const bool eye = std::hypot(x - 30, y + 19) < 2.5;
      // 0 means no part of the dragon is here and the landscape stays. The first match below wins
      // where parts overlap, so the eye lies over the head and the wing over the body.
      uint8_t v = 0;
      if (eye) v = colour(0, 15);
      else if (head < 8 || snout < 1) v = colour(15, 12);
      else if (wing) v = colour(1, 11 + (y - tip) / 12 + ((x + y) % 6 == 0 ? -2 : 0));
      else if (body < 1) v = y > 4 ? colour(2, 13) : colour(15, 11 - int(body * 3));
      else if (neck) v = colour(15, 11);
      else if (tail) v = colour(15, 10);
      else if (leg) v = colour(15, 8);
      if (v) put(p, dx + x, dy + y, v);
    }
  return p;
}

// JXMOLTRA: stars over a violet planet, a formation of aliens and the
// player's ship firing up at them.
Picture moltra_scene(int frame) {
  Picture p = picture_fn(320, 200, [frame](int x, int y) -> uint8_t {
    const double planet = std::hypot(x - 270, y - 210);
    if (planet < 90) return colour(12, 9 - int(planet) / 14 + ((x + y) / 9 % 4 == 0 ? 1 : 0));
    // Hashes the place in wrapping unsigned arithmetic, so about one pixel in 211 is a star and
    // needs no stored list. Adding frame / 2 to y moves the field up one row every two frames.
    const unsigned h = unsigned(x * 73856093u) ^ unsigned((y + frame / 2) * 19349663u);
    if (h % 211 == 0) return colour(0, 9 + int(h / 211 % 7));
    return colour(11, y / 40);
  });
  // Aliens: two rows of five, swaying.
  static const char* kAlien[8] = {"..#....#..", "...#..#...", "..######..", ".##.##.##.",
                                  "##########", "#.######.#", "#.#....#.#", "...#..#..."};
  const int sway = int(6 * std::sin(frame * 0.3));
  for (int row = 0; row < 2; row++)
    for (int i = 0; i < 5; i++)
      for (int y = 0; y < 8; y++)
        for (int x = 0; x < 10; x++)
          if (kAlien[y][(frame / 4 + i) % 2 ? x : 9 - x] == '#')
            for (int k = 0; k < 4; k++)
              put(p, 60 + i * 44 + sway + x * 2 + k % 2, 80 + row * 26 + y * 2 + k / 2, colour(row ? 5 : 13, 13));
  // The ship and its shots.
  const int sx = 150 + int(20 * std::sin(frame * 0.15));
  for (int y = 0; y < 16; y++)
    for (int x = -12; x <= 12; x++)
      if (std::abs(x) <= y * 3 / 4 + 1) put(p, sx + x, 160 + y, colour(9, 15 - y / 3 - (std::abs(x) > y / 2 ? 3 : 0)));
  for (int s = 0; s < 3; s++) {
    // Shots are 40 rows apart and climb 9 a frame, wrapping after 120 rows. Frame 0 has them at
    // 150, 110 and 70.
    const int y = 150 - ((frame * 9 + s * 40) % 120);
    for (int k = 0; k < 6; k++) put(p, sx, y + k, colour(3, 15));
  }
  return p;
}

}  // namespace

Picture zardek_landscape() {
  return picture_fn(320, 200, [](int x, int y) -> uint8_t {
    const double sun = std::hypot(x - 262, y - 52);
    if (sun < 20) return colour(3, 15 - int(sun) / 8);
    const int far = 118 + int(14 * std::sin(x * 0.021) + 6 * std::sin(x * 0.057));
    const int near = 150 + int(10 * std::sin(x * 0.034 + 1) + 5 * std::sin(x * 0.09));
    // The near hills are tested before the far ones because the two ridges can overlap in height.
    if (y >= near) return colour(5, 8 - (y - near) / 8 + ((x / 5 + y / 3) % 3 == 0 ? -1 : 0));
    if (y >= far) return colour(6, 11 - (y - far) / 10);
    return colour(9, 13 - y / 16);
  });
}

void draw_title_text(Picture& p, const std::string& text, int cx, int top, int cap, int hue) {
  const Coverage& c = cached_text(text, cap);
  const int left = cx - c.width / 2;
  // For a cap of 36 the edge is 2 pixels wide and the shadow falls 3 right and down.
  const int edge = std::max(1, cap / 16), drop = std::max(2, cap / 10);
  // The shadow, then a dark edge round the letters, then the letters.
  for (int y = -edge; y < c.height + drop + edge; y++)
    for (int x = -edge; x < c.width + drop + edge; x++) {
      double a = c.at(x, y), near = 0;
      // Takes the strongest coverage within `edge` pixels, which thickens the letters into their
      // outline. One pass then picks the topmost layer for each pixel.
      for (int dy = -edge; dy <= edge; dy++)
        for (int dx = -edge; dx <= edge; dx++) near = std::max(near, c.at(x + dx, y + dy));
      const double shadow = c.at(x - drop, y - drop);
      if (a >= 0.5)
        put(p, left + x, top + y, colour(hue, 15 - 6 * y / std::max(1, c.height)));
      else if (near >= 0.5 || a >= 0.2)
        put(p, left + x, top + y, colour(hue, 2));
      else if (shadow >= 0.5)
        put(p, left + x, top + y, colour(0, 1));
    }
}

Picture title_scene(TitleWorld world, int frame) {
  return world == TitleWorld::Zardek ? zardek_scene(frame) : moltra_scene(frame);
}

namespace {

const char* title_name(TitleWorld world) { return world == TitleWorld::Zardek ? "JXZARDEK" : "JXMOLTRA"; }
int title_hue(TitleWorld world) { return world == TitleWorld::Zardek ? 3 : 8; }

}  // namespace

Picture title_splash(TitleWorld world) {
  Picture p = title_scene(world);
  // The same centre, top and size at which the movie's name comes to rest.
  draw_title_text(p, title_name(world), 160, 14, 36, title_hue(world));
  // A dark band for "Loading..." (written at 16, 180 in white).
  for (int y = 174; y < 200; y++)
    for (int x = 0; x < 320; x++) p.at(x, y) = colour(0, (y - 174) / 13);
  return p;
}

Bytes title_movie(TitleWorld world) {
  constexpr int kW = 320, kH = 200, kFrames = 50, kFadeIn = 10, kSlide = 16, kFadeOut = 10;
  const Palette full = palette_spectrum();
  // Scales the whole palette; 0 gives black and 1 the full colours.
  auto faded = [&full](double k) {
    std::vector<uint8_t> rgb(full.begin(), full.end());
    for (uint8_t& v : rgb) v = uint8_t(std::lround(v * k));
    return rgb;
  };
  std::vector<Bytes> chunks;
  Frame previous;
  for (int f = 0; f < kFrames; f++) {
    Picture p = title_scene(world, f);
    // The name comes in from the right after the fade-in and eases to the middle.
    if (f >= kFadeIn) {
      // Cubic easing, fast at first and slow at the end. The centre starts at 490, is at 201
      // halfway (t = 0.5, ease = 0.875) and stops at 160 in frame 26.
      const double t = std::min(1.0, double(f - kFadeIn) / kSlide), ease = 1 - (1 - t) * (1 - t) * (1 - t);
      draw_title_text(p, title_name(world), int(std::lround(160 + (1 - ease) * 330)), 14, 36, title_hue(world));
    }
    const Frame frame(p.pixels.begin(), p.pixels.end());
    std::vector<Bytes> subs;
    // Frames 0 to 9 rise from a tenth to full, and 40 to 49 fall from nine tenths to black. Frames
    // 11 to 39 send no palette and rely on the one already set.
    if (f < kFadeIn) subs.push_back(flic_color_chunk(false, 0, faded(double(f + 1) / kFadeIn)));
    else if (f == kFadeIn) subs.push_back(flic_color_chunk(false, 0, faded(1)));
    else if (f >= kFrames - kFadeOut) subs.push_back(flic_color_chunk(false, 0, faded(double(kFrames - 1 - f) / kFadeOut)));
    // Frame 0 is stored whole; the others hold just their difference from `previous`, so the
    // frames must be encoded in order.
    subs.push_back(f == 0 ? flic_byte_run(frame, kW, kH) : flic_delta_flc(previous, frame, kW, kH));
    chunks.push_back(flic_frame(subs));
    previous = frame;
  }
  return flic_file(true, kW, kH, kFrames, 70, chunks);
}

}  // namespace mk
