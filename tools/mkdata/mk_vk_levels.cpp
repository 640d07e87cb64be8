#include "tools/mkdata/mk_vk_levels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "tools/mkdata/mk_map.h"
#include "tools/mkdata/mk_mdl.h"
#include "tools/mkdata/mk_vk_models.h"

namespace mk {

namespace {

uint8_t colour(int hue, int level) { return vk_colour(hue, level); }

// Deterministic grain 0..spread for a pixel.
int grain(uint32_t seed, int x, int y, int spread) {
  uint32_t s = seed * 2654435761u + uint32_t(y * 64 + x) * 40503u;
  s = s * 1103515245u + 12345u;
  return int((s >> 16) % uint32_t(spread + 1));
}

// The sky box faces' size: large enough that the unfiltered faces show
// clouds rather than blocks.
constexpr int kSky = 128;

// A well-mixed hash of a lattice point to 0..999: the grain above repeats
// in lines, which shows on wide faces.
int scatter(uint32_t seed, int x, int y) {
  uint32_t h = seed * 0x9E3779B9u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return int(h % 1000u);
}

// A 4 x 4 ordered threshold in [0, 1), to blend neighbouring palette levels.
double dither(int x, int y) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (kBayer[y & 3][x & 3] + 0.5) / 16.0;
}

// Smooth value noise in [0, 1] on a lattice, repeating every `period` cells
// across (so that the sides of a box meet).
double noise(uint32_t seed, double x, double y, int period) {
  const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
  const double fx = x - x0, fy = y - y0;
  const auto at = [&](int i, int j) {
    const int w = ((i % period) + period) % period;
    return scatter(seed, w, j) / 999.0;
  };
  const auto ease = [](double f) { return f * f * (3 - 2 * f); };
  const double sx = ease(fx), sy = ease(fy);
  const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

// ---- Textures (32 x 32 but the sky box faces) ----

struct Texture {
  std::string name;
  Picture picture;
  bool sprite;  // colour 0 transparent
};

Picture ground(int hue, int level, int spread, uint32_t seed) {
  return picture_fn(32, 32, [=](int x, int y) { return colour(hue, level - grain(seed, x, y, spread)); });
}

// Gravel of the roads.
uint8_t gravel(int x, int y) { return colour(2, 9 - grain(7, x, y, 3)); }

// A node piece: a road square in the middle with an arm toward each
// neighbour of the mask (1 up = z - 1, 2 right = x + 1, 4 down = z + 1,
// 8 left = x - 1), grass around.
Picture node(int mask) {
  return picture_fn(32, 32, [=](int x, int y) {
    const bool middle_x = x >= 9 && x < 23, middle_y = y >= 9 && y < 23;
    const bool on = (middle_x && middle_y) || ((mask & 1) && middle_x && y < 9) || ((mask & 4) && middle_x && y >= 23) ||
                    ((mask & 2) && middle_y && x >= 23) || ((mask & 8) && middle_y && x < 9);
    return on ? gravel(x, y) : colour(5, 8 - grain(3, x, y, 2));
  });
}

Picture disc(int hue, int level) {
  return picture_fn(32, 32, [=](int x, int y) -> uint8_t {
    const double d = std::hypot(x - 15.5, y - 15.5);
    if (d > 14) return 0;
    return colour(hue, level - int(d / 4) + (d < 10 && x < 14 && y < 14 ? 2 : 0));
  });
}

// A tree for crossed quads: a trunk and a round crown on colour 0.
Picture tree(int hue, bool dead) {
  return picture_fn(32, 32, [=](int x, int y) -> uint8_t {
    if (x >= 14 && x < 18 && y >= 18) return colour(2, 5);
    const double d = std::hypot(x - 15.5, y - 11.0);
    if (dead) return (d < 11 && (x + y) % 5 == 0) ? colour(2, 4) : 0;
    return d < 11 ? colour(hue, 6 + grain(11, x, y, 4)) : 0;
  });
}

Picture flowers() {
  return picture_fn(32, 32, [](int x, int y) -> uint8_t {
    if (y < 16) return 0;
    if (x % 8 == 3 && y >= 20) return colour(5, 7);
    if (std::hypot(x % 8 - 3.5, y - 18.5) < 2.5) return colour(x / 8 % 2 ? 14 : 3, 13);
    return 0;
  });
}

std::vector<Texture> textures() {
  std::vector<Texture> t = {
      {"GRASS1", ground(5, 9, 2, 1), false}, {"GRASS3", ground(6, 8, 2, 2), false},
      {"GRASS2", ground(4, 10, 2, 3), false}, {"DIRT", ground(2, 7, 2, 4), false},
      {"ROCK", ground(0, 9, 3, 5), false},    {"SNOW", ground(0, 15, 1, 6), false},
      {"SKY", picture_fn(32, 32, [](int x, int y) { return colour(9, 14 - grain(8, x, y, 1)); }), false},
      {"ROAD", picture_fn(32, 32, gravel), false},
      {"COIN", disc(3, 15), true},            {"SPARK", disc(1, 15), true},
      {"TREE", tree(6, false), true},         {"PINE", tree(7, false), true},
      {"DEADTREE", tree(0, true), true},      {"BUSH", tree(5, false), true},
      {"FLOWERS", flowers(), true},
      {"CROSS", picture_fn(32, 32, [](int x, int y) -> uint8_t {
         const double d = std::hypot(x - 15.5, y - 15.5);
         return (d > 11 && d < 14) || ((x == 15 || x == 16 || y == 15 || y == 16) && d < 9) ? colour(1, 15) : 0;
       }), true},
  };
  // The node pieces by neighbour mask (15, a crossing, is "ROAD" itself).
  static const int kNumberOfMask[15] = {0, 13, 15, 7, 12, 2, 4, 11, 14, 6, 3, 8, 5, 10, 9};
  for (int mask = 1; mask < 15; mask++) t.push_back({"ROAD" + std::to_string(kNumberOfMask[mask]), node(mask), false});
  // After the node pieces (the cells' texture numbers stay). Sky boxes: a
  // clear day's gradient with soft clouds, the rain's overcast, stars. The
  // four sides run on one another (face k's right edge is face k + 1's left
  // edge), so their clouds are drawn from one field around the box.
  for (int face = 0; face < 6; face++) {
    t.push_back({"SKYBOX" + std::to_string(face), picture_fn(kSky, kSky, [face](int x, int y) {
                   if (face == 5) return colour(9, 9);
                   if (face == 4) return colour(9, 11 + (dither(x, y) < 0.5 ? 1 : 0));
                   // Deeper blue above, paler toward the horizon; clouds in a band.
                   const double v = double(y) / (kSky - 1), shade = 11.5 + 3.4 * v;
                   const double u = double(face * kSky + x);
                   const double field = 0.65 * noise(50, u / 24, y / 12.0, 4 * kSky / 24) +
                                        0.35 * noise(51, u / 8, y / 5.0, 4 * kSky / 8);
                   const double band = std::max(0.0, 1 - std::abs(v - 0.55) / 0.3);
                   const double cloud = std::clamp((field - 0.5) * 5, 0.0, 1.0) * band;
                   if (cloud > 0.05) return colour(0, 12 + int(cloud * 3.4 + dither(x, y) * 0.9));
                   return colour(9, int(shade + dither(x, y) - 0.5));
                 }), false});
    t.push_back({"SKYBOX_RAIN" + std::to_string(face), picture_fn(kSky, kSky, [face](int x, int y) {
                   if (face >= 4) return colour(0, face == 4 ? 7 : 5);
                   // Low grey cloud, lighter toward the horizon, in slow swells.
                   const double v = double(y) / (kSky - 1), u = double(face * kSky + x);
                   const double field = 0.6 * noise(60, u / 32, y / 16.0, 4 * kSky / 32) +
                                        0.4 * noise(61, u / 10, y / 6.0, 4 * kSky / 10);
                   return colour(0, int(5.8 + 2.6 * v + 2.2 * field + dither(x, y) - 0.5));
                 }), false});
  }
  // Small stars of several brightnesses on the night's dark blue.
  t.push_back({"STARS", picture_fn(kSky, kSky, [](int x, int y) {
                 const int star = scatter(41, x, y);
                 return star < 24 ? colour(0, 9 + star / 4) : colour(10, 1);
               }), false});
  // Effects: a drop, a flake, smoke, fire and a decal.
  t.push_back({"DROP", picture_fn(32, 32, [](int x, int y) -> uint8_t { return x >= 15 && x < 17 && y > 4 ? colour(9, 13) : 0; }),
               true});
  t.push_back({"SMOKE", disc(0, 9), true});
  t.push_back({"FIRE", disc(1, 14), true});
  t.push_back({"FLAKE", disc(0, 15), true});
  t.push_back({"SCORCH", disc(0, 3), true});
  // The other cross-hairs: a plus with an open middle; four corners round a dot.
  t.push_back({"CROSS2", picture_fn(32, 32, [](int x, int y) -> uint8_t {
      const int dx = std::abs(2 * x - 31), dy = std::abs(2 * y - 31);
      return ((dx <= 3 && dy >= 9) || (dy <= 3 && dx >= 9)) ? colour(3, 15) : 0;
    }), true});
  t.push_back({"CROSS3", picture_fn(32, 32, [](int x, int y) -> uint8_t {
      const int dx = std::abs(2 * x - 31), dy = std::abs(2 * y - 31);
      const bool corner = dx >= 21 && dy >= 21 && (dx >= 27 || dy >= 27);
      return corner || (dx <= 3 && dy <= 3) ? colour(5, 15) : 0;
    }), true});
  return t;
}

std::string texture_path(const std::string& name) { return "LEVELS\\VK_" + name + ".PCX"; }

// ---- Models: still boxes of one colour each ----

using Box = VkBox;
using Pose = VkPose;

Mdl posed_model(const std::vector<Pose>& poses, float unit) { return vk_posed_model(poses, unit); }

Mdl boxes_model(const std::vector<Box>& boxes, float unit) { return posed_model({{"stand1", boxes}}, unit); }

// The player's figure: legs, body, arms, head. Its animations in order:
// 0 step, 1 idle, 2 dying, 3 fast step, 4 victory; a stride moves the legs
// and arms by `swing` forward and back.
// The id of a type's collision sphere: what a collectable gives (100 coin,
// 101 small coin, 110 energy, 111 full energy, 120 speed), what hurts (1
// thorns, 2 sharp stones), 0 an obstacle that only pushes.
int shape_id(int type) {
  switch (type) {
    case 159: return 1;
    case 158: return 2;
    case 195: return 100;
    case 190: return 101;
    case 191: return 110;
    case 192: return 111;
    case 193: return 120;
    case 196: return 101;
    case 165: return 999;
    case 166: return 998;
    default: return 0;
  }
}
// The particle type of a collectable's ring when it is taken (its value 7).
constexpr int kRingParticle = 215;

std::vector<Box> figure(float swing, float lean, float lift, float drop) {
  const float s = swing, d = drop;
  // The head stays below the eye (68 above the feet), so that the view at
  // the eye looks over the figure.
  return {
      {-9, 0 - d, -4 + s, -2, 28 - d, 4 + s, colour(10, 6)},           // left leg
      {2, 0 - d, -4 - s, 9, 28 - d, 4 - s, colour(10, 6)},             // right leg
      {-11, 28 - d, -6 + lean, 11, 50 - d, 6 + lean, colour(12, 10)},  // body
      {-16, 32 - d + lift, -3 - s, -11, 50 - d + lift, 3 - s, colour(12, 8)},  // left arm
      {11, 32 - d + lift, -3 + s, 16, 50 - d + lift, 3 + s, colour(12, 8)},    // right arm
      {-6, 50 - d, -6 + lean * 1.4f, 6, 61 - d, 6 + lean * 1.4f, colour(3, 14)},  // head
  };
}

Mdl figure_model() {
  return posed_model({{"step1", figure(0, 0, 0, 0)},
                      {"step2", figure(8, -2, 0, 0)},
                      {"step3", figure(-8, -2, 0, 0)},
                      {"idle1", figure(0, 0, 0, 0)},
                      {"idle2", figure(0, 1, -2, 1)},
                      {"death1", figure(0, 6, 0, 10)},
                      {"death2", figure(0, 20, -10, 34)},
                      {"run1", figure(0, -4, 0, 0)},
                      {"run2", figure(14, -6, 0, 0)},
                      {"run3", figure(-14, -6, 0, 0)},
                      {"win1", figure(0, 0, 0, 0)},
                      {"win2", figure(0, 0, 24, 0)}},
                     0.6f);
}

// A walking animal of four stances: 0 walk, 1 and 2 graze, 3 run.
std::vector<Box> animal(float swing, float head_drop) {
  return {{-14, 14, -25, 14, 36, 25, colour(0, 14)},
          {-12, 0, -22 + swing, -6, 14, -16 + swing, colour(0, 5)},
          {6, 0, 16 - swing, 12, 14, 22 - swing, colour(0, 5)},
          {-7, 28 - head_drop, -38, 7, 42 - head_drop, -24, colour(0, 4)}};
}

Mdl animal_model() {
  return posed_model({{"walk1", animal(-4, 0)},
                      {"walk2", animal(4, 0)},
                      {"eat1", animal(0, 14)},
                      {"graze1", animal(0, 20)},
                      {"run1", animal(-8, 0)},
                      {"run2", animal(8, 0)}},
                     0.5f);
}

// A bird of two wing beats.
Mdl bird_model() {
  auto bird = [](float wing) {
    return std::vector<Box>{{-5, 0, -16, 5, 8, 16, colour(0, 3)}, {-30, 4 + wing, -6, -5, 7 + wing, 6, colour(0, 5)},
                            {5, 4 + wing, -6, 30, 7 + wing, 6, colour(0, 5)}};
  };
  return posed_model({{"fly1", bird(-8)}, {"fly2", bird(8)}}, 0.5f);
}

struct Model {
  const char* name;
  Mdl mdl;
};

std::vector<Model> models() {
  std::vector<Model> out = {
      {"HOUSE", boxes_model({{-70, 0, -50, 70, 90, 50, colour(2, 12)},
                             {-76, 90, -56, 76, 110, 56, colour(15, 8)},
                             {-50, 110, -36, 50, 130, 36, colour(15, 7)},
                             {-12, 0, -52, 12, 50, -48, colour(2, 5)}},
                            1.2f)},
      {"BARN", boxes_model({{-90, 0, -60, 90, 110, 60, colour(15, 6)}, {-94, 110, -64, 94, 125, 64, colour(0, 6)},
                            {-25, 0, -62, 25, 70, -58, colour(2, 4)}},
                           1.2f)},
      {"WELL", boxes_model({{-25, 0, -25, 25, 30, 25, colour(0, 10)}, {-28, 30, -3, -22, 70, 3, colour(2, 5)},
                            {22, 30, -3, 28, 70, 3, colour(2, 5)}, {-32, 70, -20, 32, 78, 20, colour(15, 7)}},
                           0.7f)},
      {"CART", boxes_model({{-40, 15, -22, 40, 45, 22, colour(2, 8)}, {-30, 0, -26, -10, 20, -22, colour(0, 4)},
                            {10, 0, -26, 30, 20, -22, colour(0, 4)}, {-30, 0, 22, -10, 20, 26, colour(0, 4)},
                            {10, 0, 22, 30, 20, 26, colour(0, 4)}},
                           0.5f)},
      {"HAY", boxes_model({{-30, 0, -30, 30, 40, 30, colour(3, 12)}, {-22, 40, -22, 22, 55, 22, colour(3, 13)}}, 0.5f)},
      {"BOULDER", boxes_model({{-40, -10, -35, 40, 40, 35, colour(0, 8)}, {-25, 40, -20, 20, 60, 22, colour(0, 9)}},
                              0.5f)},
      {"STONE", boxes_model({{-15, -5, -12, 15, 15, 12, colour(0, 10)}}, 0.25f)},
      {"LAMP", boxes_model({{-4, 0, -4, 4, 120, 4, colour(0, 4)}, {-12, 120, -12, 12, 140, 12, colour(3, 15)}}, 1.2f)},
      {"MILL", boxes_model({{-35, 0, -35, 35, 150, 35, colour(0, 12)}, {-90, 140, 36, 90, 150, 42, colour(2, 9)},
                            {-5, 60, 36, 5, 230, 42, colour(2, 9)}},
                           2.0f)},
      {"CRATE", boxes_model({{-20, 0, -20, 20, 40, 20, colour(2, 10)}, {-21, 18, -21, 21, 22, 21, colour(2, 6)}}, 0.4f)},
      {"CHEST", boxes_model({{-22, 0, -15, 22, 25, 15, colour(2, 7)}, {-23, 25, -16, 23, 32, 16, colour(3, 12)}},
                            0.3f)},
      {"RIDER", boxes_model({{-12, 0, -20, 12, 30, 20, colour(10, 10)}, {-8, 30, -8, 8, 55, 8, colour(10, 13)},
                             {-6, 55, -6, 6, 67, 6, colour(3, 14)}},
                            0.6f)},
      {"FIGURE", figure_model()},
      {"SHEEP", animal_model()},
      {"BIRD", bird_model()},
      {"TORCH", boxes_model({{-3, 0, -3, 3, 50, 3, colour(2, 4)}, {-7, 50, -7, 7, 62, 7, colour(1, 14)}}, 0.6f)},
      {"POTION", boxes_model({{-8, 0, -8, 8, 20, 8, colour(1, 12)}, {-3, 20, -3, 3, 28, 3, colour(0, 12)}}, 0.5f)},
      {"ELIXIR", boxes_model({{-9, 0, -9, 9, 24, 9, colour(10, 13)}, {-3, 24, -3, 3, 32, 3, colour(0, 12)}}, 0.5f)},
      {"BOOTS", boxes_model({{-10, 0, -12, -2, 12, 8, colour(3, 12)}, {2, 0, -12, 10, 12, 8, colour(3, 12)}}, 0.5f)},
      {"STUMP", boxes_model({{-22, 0, -22, 22, 34, 22, colour(2, 5)}, {-16, 34, -16, 16, 36, 16, colour(2, 3)},
                             {-30, 0, -6, 30, 6, 6, colour(2, 4)}, {-6, 0, -30, 6, 6, 30, colour(2, 4)}},
                            0.5f)},
      {"GRAVE", boxes_model({{-20, 0, -30, 20, 8, 30, colour(0, 6)}, {-4, 8, 20, 4, 60, 26, colour(0, 11)},
                             {-16, 38, 20, 16, 46, 26, colour(0, 11)}},
                            0.5f)},
      {"TUFT", boxes_model({{-10, -6, -10, 10, 6, 10, colour(0, 15)}, {-6, 6, -6, 6, 12, 6, colour(0, 14)},
                            {-14, -3, -4, 14, 3, 4, colour(0, 14)}},
                           0.25f)},
  };
  for (VkModel& m : vk_actor_models()) out.push_back({m.name, std::move(m.mdl)});
  return out;
}

std::string model_path(const char* name) { return std::string("LEVELS\\VK_") + name + ".MDL"; }

// ---- Definition files ----

struct Type {
  int number;
  int category;
  std::string var;
  float scale;
  // SKILL 0 least, 1 most, 2 spacing, 3 placement flags, 4 height added.
  float least, most, spacing;
  int flags;
  float height;
  float radius;  // collision sphere (0 none)
  float sphere_y;
  int hidden = 0;  // value 7 of a hidden object: the hits it takes before its enemy comes
};

const std::vector<Type>& types() {
  static const std::vector<Type> t = {
      {1, 0, "FIGURE", 1, 0, 0, 0, 0, 0, 30, 30},
      // The clearings' buildings (3 x 3 inner cells of a grass block).
      {150, 0, "HOUSE", 1, 1, 1, 120, 4, 0, 80, 50},
      {151, 0, "BARN", 1, 0, 1, 120, 4 | 1, 0, 90, 50},
      {152, 0, "WELL", 1, 1, 1, 90, 1, 0, 25, 20},
      {153, 0, "CART", 1, 0, 2, 60, 1 | 2, 0, 30, 20},
      {154, 0, "HAY", 1, 1, 2, 50, 1, 0, 25, 20},
      // Torches flicker with a light of their own.
      {155, 0, "TORCH", 1, 1, 3, 70, 1 | 0x10 | 0x20, 0, 10, 20},
      // Corner groups.
      {156, 0, "BOULDER", 1, 3, 3, 100, 1 | 2, 0, 40, 20},
      {157, 8, "BUSH", 50, 4, 8, 60, 1, 0, 0, 0},
      {158, 0, "STONE", 1, 3, 6, 40, 2, 0, 15, 5},
      {159, 8, "DEADTREE", 80, 2, 4, 80, 1, 0, 15, 30},  // thorns: they hurt
      // Birds circle, sheep wander (changing objects), crates are kept in
      // saved games.
      {160, 0, "BIRD", 1, 3, 5, 300, 1 | 0x10, 0, 15, 5},
      {161, 0, "SHEEP", 1, 4, 6, 200, 1 | 0x10, 0, 20, 15},
      {162, 0, "CRATE", 1, 3, 6, 80, 1 | 8, 0, 15, 10},
      // Hidden objects: shot from afar often enough, the stump lets out an
      // owl, the grave a ghost (their sphere ids 999 and 998).
      {165, 0, "STUMP", 1, 1, 1, 200, 1, 0, 30, 20, 3},
      {166, 0, "GRAVE", 1, 1, 1, 200, 1 | 2, 0, 30, 25, 5},
      {163, 8, "FLOWERS", 40, 10, 20, 0, 1, 0, 0, 0},
      {164, 8, "PINE", 110, 20, 30, 90, 1, 0, 20, 40},
      // What the player collects: the shape id of the sphere says what it gives.
      {190, 0, "CHEST", 1, 2, 3, 200, 1, 0, 15, 10},
      {191, 0, "POTION", 1, 2, 3, 200, 1, 0, 15, 10},
      {192, 0, "ELIXIR", 1, 1, 1, 200, 1, 0, 15, 10},
      {193, 0, "BOOTS", 1, 1, 2, 200, 1, 0, 15, 10},
      // Coins float above the ground and spin.
      {195, 1, "COIN", 40, 1, 1, 150, 0x10, 40, 20, 0},
      // A tuft of wool a shot sheep leaves: it spins and hovers at value 4
      // above the ground and gives a small coin.
      {196, 0, "TUFT", 1, 0, 0, 0, 0, 60, 15, 0},
      // The projectile on the weapon's string and the weapon.
      {204, 0, "BOLT", 1, 0, 0, 0, 0, 0, 0, 0},
      {205, 0, "BOW", 1, 0, 0, 0, 0, 0, 0, 0},
  };
  return t;
}

struct LevelLook {
  float fog[3];
  int hills;
  int rand;
  int median;
  float light_x, light_y;
};

LevelLook look(int level) {
  switch (level) {
    case 2:
      return {{0.8f, 0.7f, 0.55f}, 14, 900, 7, -0.9f, 0.4f};
    case 3:
      return {{0.6f, 0.65f, 0.75f}, 8, 1200, 9, -1.2f, 0.8f};
    default:
      return {{0.55f, 0.7f, 0.9f}, 10, 600, 8, -1.0f, 0.5f};
  }
}

std::string number(double v) {
  char b[32];
  snprintf(b, sizeof b, "%g", v);
  return b;
}

}  // namespace

std::vector<std::string> vk_actor_types() {
  std::vector<std::string> l = {
      "// enemies (models), particles, bullets and the shot (sprites), spheres where they are hit"};
  auto typed = [&l](int n, int category, const char* var, float scale, std::vector<std::string> more) {
    l.push_back("OBJECT_TYPE " + std::to_string(n));
    l.push_back("CATEGORY " + std::to_string(category));
    l.push_back(std::string("VAR ") + var);
    if (scale != 1)
      for (const char* axis : {"X", "Y", "Z"}) l.push_back(std::string("SCALE_") + axis + " " + number(scale));
    l.insert(l.end(), more.begin(), more.end());
    l.push_back("");
  };
  auto type = [&typed](int n, const char* var, float scale, std::vector<std::string> more) {
    typed(n, 1, var, scale, std::move(more));
  };
  // Enemies 100-107: value 1 the health, value 2 the score. Touching a
  // sphere of id 1 hurts, id 2 bites harder; the skeleton's head (id 3)
  // makes it collapse when shot.
  struct Kind {
    const char* model;
    int health, score;
    const char* spheres[3];
  };
  static const Kind kKinds[8] = {
      {"BEEMDL", 1, 100, {"RADIOUS = 40 Y = 0 VALUE = 1"}},
      {"SPIDERMDL", 2, 150, {"RADIOUS = 45 Y = 30 VALUE = 2"}},
      {"VORNMDL", 2, 150, {"RADIOUS = 30 Y = 25 VALUE = 1"}},
      {"ZARDEKMDL", 4, 400, {"RADIOUS = 55 Y = 0 Z = -5 VALUE = 1", "RADIOUS = 25 Y = 33 Z = 110 VALUE = 1"}},
      {"GHOSTMDL", 6, 1000, {"RADIOUS = 50 Y = 0 VALUE = 1"}},
      {"SNAKEMDL", 3, 300,
       {"RADIOUS = 45 Y = 25 VALUE = 2", "RADIOUS = 25 Y = 130 Z = 20 VALUE = 1",
        "RADIOUS = 30 Y = 222 Z = 65 VALUE = 1"}},
      {"SKELETONMDL", 2, 200, {"RADIOUS = 22 Y = 45 VALUE = 1", "RADIOUS = 12 Y = 89 VALUE = 3"}},
      {"OWLMDL", 2, 250, {"RADIOUS = 40 Y = 0 VALUE = 1"}},
  };
  for (int k = 0; k < 8; k++) {
    std::vector<std::string> more = {"SKILL 0 = " + std::to_string(kKinds[k].health),
                                     "SKILL 1 = " + std::to_string(kKinds[k].score)};
    for (const char* sphere : kKinds[k].spheres)
      if (sphere) more.push_back(std::string("COLLISION_SPHERE ") + sphere);
    typed(100 + k, 0, kKinds[k].model, 1, more);
  }
  type(203, "FIRE", 10, {"COLLISION_SPHERE RADIOUS = 8 Y = 0 VALUE = 1"});
  type(209, "FLAKE", 4, {});
  type(210, "DROP", 12, {});
  for (int n = 211; n <= 225; n++) type(n, n == 214 || n == 215 || n == 220 || n == 221 ? "SCORCH" : n >= 222 ? "SMOKE" : "SPARK", 10, {});
  type(230, "FIRE", 50, {});
  for (int n = 235; n <= 240; n++) type(n, "FIRE", 25, {});
  type(260, "FIRE", 15, {});
  type(261, "FIRE", 15, {"COLLISION_SPHERE RADIOUS = 15 Y = 0 VALUE = 1"});
  for (int n = 262; n <= 264; n++) type(n, "SMOKE", 10, {});
  type(265, "BUSH", 12, {"COLLISION_SPHERE RADIOUS = 15 Y = 0 VALUE = 1"});
  for (int n = 266; n <= 267; n++) type(n, "SMOKE", 10, {});
  for (int n = 280; n <= 291; n++) type(n, n < 286 ? "FIRE" : "SMOKE", float(30 + (n - 280) * 4), {});
  return l;
}

std::string vk_def_path(int level) { return "LEVELS\\AREA" + std::to_string(level) + ".DEF"; }
std::string vk_map_path(int level) { return "LEVELS\\AREA" + std::to_string(level) + ".MAP"; }
std::string vk_briefing_path(int level) {
  if (level == 0) return "GFX\\DEFAULT.PCX";
  if (level == 49) return "GFX\\HELP.PCX";
  return "GFX\\BRIEF" + std::to_string(level) + ".PCX";
}

std::string vk_def_text(int level, const std::vector<std::string>& values, const std::vector<std::string>& extra) {
  const LevelLook k = look(level);
  std::vector<std::string> l = {
      "// VK sample area " + std::to_string(level) + ": engine values, map builder values, textures, object types",
      "LNDVAR_MAP_WIDTH " + std::to_string(VK_MAP_CELLS),
      "LNDVAR_MAP_HEIGHT " + std::to_string(VK_MAP_CELLS),
      "LNDVAR_CELL_SIZE " + number(kVkCellSize),
      "LNDVAR_VIEW_DISTANCE 12",
      "LNDVAR_FOG_RED " + number(k.fog[0]),
      "LNDVAR_FOG_GREEN " + number(k.fog[1]),
      "LNDVAR_FOG_BLUE " + number(k.fog[2]),
      "LNDVAR_MEMORY_ZONE 1",
      "// the weather's sky box round the camera, as high as it is wide",
      "LNDVAR_SKYBOX_HEIGHT 1",
      "// hills: how many, their height range, the base noise, size, points, smoothing",
      "LNDVAR_EDITOR_CM_NUMBER " + std::to_string(k.hills),
      "LNDVAR_EDITOR_CM_RAND " + std::to_string(k.rand),
      "LNDVAR_EDITOR_CM_RAND2 40",
      "LNDVAR_EDITOR_CM_RADIOUS 6",
      "LNDVAR_EDITOR_CM_POINTS 30",
      "LNDVAR_EDITOR_CM_MEDIAN " + std::to_string(k.median),
      "LNDVAR_MAIN_LIGHT_ANGLE_X " + number(k.light_x),
      "LNDVAR_MAIN_LIGHT_ANGLE_Y " + number(k.light_y),
      "LNDVAR_MAIN_LIGHT_MINIMUM_TERRAIN_LIGHT 0.35",
  };
  l.insert(l.end(), values.begin(), values.end());
  l.push_back("");
  for (const Texture& t : textures()) {
    if (t.sprite) l.push_back("TEXTURE_PALETTE_TRANSPARENT_COLOR 0");
    l.push_back("TEXTURE " + t.name + " = " + texture_path(t.name));
  }
  l.push_back("CM_ALTITUDE_TEXTURE 0 = GRASS1, GRASS3, GRASS1");
  l.push_back("CM_ALTITUDE_TEXTURE 700 = DIRT, GRASS3");
  l.push_back("CM_ALTITUDE_TEXTURE 1500 = ROCK");
  l.push_back("CM_ALTITUDE_TEXTURE 2600 = SNOW");
  l.push_back("MDL_LOAD_PALETTE LEVELS\\VK_MODELS.PCX");
  for (const Model& m : models()) l.push_back(std::string("MDL ") + m.name + " = " + model_path(m.name));
  l.push_back("");
  for (const Type& t : types()) {
    l.push_back("OBJECT_TYPE " + std::to_string(t.number));
    l.push_back("CATEGORY " + std::to_string(t.category));
    l.push_back("VAR " + t.var);
    if (t.scale != 1) {
      l.push_back("SCALE_X " + number(t.scale));
      l.push_back("SCALE_Y " + number(t.scale));
      l.push_back("SCALE_Z " + number(t.scale));
    }
    const float skill[5] = {t.least, t.most, t.spacing, float(t.flags), t.height};
    for (int i = 0; i < 5; i++) l.push_back("SKILL " + std::to_string(i) + " = " + number(skill[i]));
    if (t.number >= 190 && t.number <= 199) l.push_back("SKILL 7 = " + std::to_string(kRingParticle));
    if (t.hidden > 0) l.push_back("SKILL 7 = " + std::to_string(t.hidden));
    if (t.radius > 0)
      l.push_back("COLLISION_SPHERE RADIOUS = " + number(t.radius) + " Y = " + number(t.sphere_y) +
                  " VALUE = " + std::to_string(shape_id(t.number)));
    l.push_back("");
  }
  // The cross-hairs the frame draws over the view at the eye: value 0 and
  // value 1 the point on the screen (-1..1 each way) where the shots go.
  // The view there looks 0.25 below the aim (camera 1's CAMERA_ANGLE_X),
  // so the point is tan(0.25) / tan(30 degrees) above the middle.
  const struct {
    const char* texture;
    float scale;
  } kCross[3] = {{"CROSS", 6}, {"CROSS2", 7}, {"CROSS3", 9}};
  for (int i = 0; i < 3; i++)
    l.insert(l.end(), {"OBJECT_TYPE " + std::to_string(255 + i), "CATEGORY 1", std::string("VAR ") + kCross[i].texture,
                       "SCALE_X " + number(kCross[i].scale), "SCALE_Y " + number(kCross[i].scale * 1.333),
                       "SCALE_Z " + number(kCross[i].scale), "SKILL 0 = 0", "SKILL 1 = 0.44", ""});
  for (const std::string& a : vk_actor_types()) l.push_back(a);
  l.insert(l.end(), extra.begin(), extra.end());
  return crlf(l);
}

Bytes vk_map_bytes(int, int cells, int cells_z) {
  Map m;
  m.width = cells;
  m.height = cells_z < 0 ? cells : cells_z;
  m.cell_size = kVkCellSize;
  m.altitudes.assign(size_t((m.width + 1) * (m.height + 1)), 0.0f);
  m.lights.assign(m.altitudes.size(), {1.0f, 1.0f, 1.0f});
  m.textures = {{0, "GRASS1"}};
  m.cells.assign(size_t(m.width * m.height), landscape::MapCell{0, 0});
  // The builder puts its own start; this one goes with the map's objects.
  landscape::MapObject start;
  start.type = 1;
  start.x = m.width * kVkCellSize / 2;
  start.z = m.height * kVkCellSize / 2;
  m.objects.push_back(start);
  return map_file(m);
}

std::vector<SetFile> vk_level_files() {
  std::vector<SetFile> files;
  for (int level = 1; level <= VK_LEVELS; level++) {
    const std::string def = vk_def_text(level);
    files.push_back({vk_def_path(level), Bytes(def.begin(), def.end()), true});
    files.push_back({vk_map_path(level), vk_map_bytes(level), false});
  }
  for (const Texture& t : textures()) files.push_back({texture_path(t.name), pcx_bytes(t.picture), true});
  files.push_back({"LEVELS\\VK_MODELS.PCX", pcx_bytes(picture_fill(16, 16, 0)), true});
  for (const Model& m : models()) files.push_back({model_path(m.name), mdl_file(m.mdl), true});
  return files;
}

// ---- Briefing pictures (320 x 256) ----

namespace {

// Hills under a sky, a road winding toward the horizon and a gold coin, one
// scene over all 320 columns (the right 64 fill the screen's right fifth),
// framed in the level's hue. The texts are drawn over it: the coins sit
// between the mission lines and the press-space line.
Picture briefing(int hue, int coins) {
  return picture_fn(320, 256, [=](int x, int y) -> uint8_t {
    if (x < 3 || y < 3 || x >= 317 || y >= 253) return colour(hue, 14);
    const double hill = 120 + 14 * std::sin(x * 0.035 + hue) + 8 * std::sin(x * 0.013);
    if (y < hill) return colour(9, 15 - y / 16);
    const double centre = 128 + (y - hill) * 0.6 * std::sin(y * 0.02);
    const double half = 2 + (y - hill) * 0.18;
    if (std::fabs(x - centre) < half) return gravel(x / 4, y / 4);
    for (int c = 0; c < coins; c++) {
      const double d = std::hypot(x - (40 + c * 26), y - 196);
      if (d < 10) return colour(3, d < 7 ? 15 : 11);
    }
    return colour(5, 6 + (y - int(hill)) / 24 % 5);
  });
}

}  // namespace

std::vector<SetFile> vk_briefing_pictures() {
  return {
      {vk_briefing_path(1), pcx_bytes(briefing(5, 1)), false},
      {vk_briefing_path(2), pcx_bytes(briefing(2, 2)), false},
      {vk_briefing_path(3), pcx_bytes(briefing(12, 3)), false},
      {vk_briefing_path(0), pcx_bytes(briefing(0, 0)), false},
      {vk_briefing_path(49), pcx_bytes(briefing(8, 0)), false},
  };
}

// ---- Levels that must not load ----

namespace {

std::string without_road(std::string text) {
  const std::string line = "TEXTURE ROAD = " + texture_path("ROAD") + "\r\n";
  const size_t at = text.find(line);
  if (at != std::string::npos) text.erase(at, line.size());
  return text;
}

}  // namespace

std::vector<VkBadLevel> vk_bad_levels() {
  return {
      {"width_20", vk_def_text(1, {"LNDVAR_MAP_WIDTH 20", "LNDVAR_MAP_HEIGHT 20"}), vk_map_bytes(1, 20),
       "create_map: the map must have 25 cells a side or more (20 x 20), file:BAD.DEF"},
      {"not_square", vk_def_text(1, {"LNDVAR_MAP_HEIGHT 48"}), vk_map_bytes(1, 64, 48),
       "map width is different than height, the map must be square!, file:BAD.DEF"},
      {"rand2_zero", vk_def_text(1, {"LNDVAR_EDITOR_CM_RAND2 0"}), vk_map_bytes(1),
       // The engine's variable refuses it first and keeps its value.
       "The engine var LNDVAR_EDITOR_CM_RAND2 cant have a value minor than 1.000000 -> 0.000000"},
      {"cell_size_half", vk_def_text(1, {"LNDVAR_CELL_SIZE 0.5"}), vk_map_bytes(1),
       "create_map: LNDVAR_CELL_SIZE must be 1 or more, file:BAD.DEF"},
      {"hills_too_wide", vk_def_text(1, {"LNDVAR_EDITOR_CM_RADIOUS 32"}), vk_map_bytes(1),
       "create_map: the hills do not fit in the map (LNDVAR_EDITOR_CM_RADIOUS 32), file:BAD.DEF"},
      {"rand_two", vk_def_text(1, {"LNDVAR_EDITOR_CM_RAND 2"}), vk_map_bytes(1),
       "create_map: LNDVAR_EDITOR_CM_RAND must be 3 or more, file:BAD.DEF"},
      {"coin_area", vk_def_text(1, {"LNDVAR_VIEW_DISTANCE 30", "LNDVAR_MAP_WIDTH 60", "LNDVAR_MAP_HEIGHT 60"}),
       vk_map_bytes(1, 60), "create_map: the coin area has no width (LNDVAR_VIEW_DISTANCE 30), file:BAD.DEF"},
      {"no_road", without_road(vk_def_text(1)), vk_map_bytes(1), "create_map: cant find texture ROAD"},
      // The corner groups' rectangle from 9 cells to a third of the inner width is empty.
      {"map_36", vk_def_text(1, {"LNDVAR_MAP_WIDTH 36", "LNDVAR_MAP_HEIGHT 36"}), vk_map_bytes(1, 36),
       "create_map: no room to place the objects on a map of 36 cells, file:BAD.DEF"},
  };
}

}  // namespace mk
