/*
 * Builds the files of the two sample levels in memory: textures as pixel functions, models put
 * together from boxes, a definition text and a map per level. The name tables in textures() and
 * models() feed both the lines of the definition text and the paths of the files, so
 * v2_level_files and v2_def_text stay in step as long as both walk the same tables. Objects in the
 * map refer to type numbers declared in the definition text, and v2_altitude gives the terrain and
 * the objects on it the same heights. The same input gives the same bytes, since grain and shading
 * are computed from position. v2_bad_levels starts from level 1 and spoils one thing per case,
 * paired with the message expected from the loader.
 */
#include "tools/mkdata/mk_vornkel2_levels.h"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <functional>

#include "tools/mkdata/mk_mdl.h"

namespace mk {

namespace {

const double kPi = 3.14159265358979;

// An entry of the spectrum palette: hue 0 (grey) to 15, brightness 0 to 15.
uint8_t colour(int hue, int level) { return uint8_t(hue * 16 + level); }

// The last line gets its CR LF too, and an empty entry becomes a blank line.
std::string lines_crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

// ---- Textures ----

struct Picture {
  // A size and a function, with no pixels stored: they are computed when pcx_bytes hands the
  // function to v2_pcx. This type is local to the file. The demo code uses another mk::Picture
  // that owns its pixels, and a header declaring that one would make the name ambiguous here.
  int width, height;
  PixelFn pixel;
};
Picture picture_fn(int width, int height, const PixelFn& pixel) { return Picture{width, height, pixel}; }
Bytes pcx_bytes(const Picture& p) { return v2_pcx(p.width, p.height, p.pixel); }

// A 32 x 32 texture: a base hue with a little deterministic grain.
Picture grain(int hue, int level, int spread, uint32_t seed) {
  return picture_fn(32, 32, [=](int x, int y) {
    // Each texel has its own index (y * 32 + x), scrambled together with the seed, so a texture
    // comes out the same on every run. The arithmetic is unsigned and may wrap.
    uint32_t state = seed + uint32_t(y * 32 + x) * 2654435761u;
    state = state * 1103515245u + 12345u;
    // Takes the high half of the state, as the low bits of such a generator repeat quickly, and
    // darkens by 0 to `spread` steps. GRASS, with level 10 and spread 3, gets levels 7 to 10,
    // which are entries 87 to 90 of hue 5. A level above 15 would spill into the next hue, because
    // colour() does not clamp.
    const int v = level - int((state >> 16) % uint32_t(spread + 1));
    return colour(hue, v < 1 ? 1 : v);
  });
}

// A round sprite on colour 0 (drawn transparent): a disc fading out.
Picture disc(int hue, int inner_level) {
  return picture_fn(32, 32, [=](int x, int y) -> uint8_t {
    const double d = std::hypot(x - 15.5, y - 15.5);
    if (d > 15) return 0;
    // Brightness falls in proportion to the distance: with inner level 15 a texel 8 from the
    // centre gets 15 - 7 = 8. The floor of 1 matters for hue 0, where level 0 would be entry 0,
    // the transparent one.
    const int level = inner_level - int(d * inner_level / 16.0);
    return colour(hue, level < 1 ? 1 : level);
  });
}

// A four-pointed star on colour 0.
Picture star(int hue) {
  return picture_fn(32, 32, [=](int x, int y) -> uint8_t {
    const double dx = std::fabs(x - 15.5), dy = std::fabs(y - 15.5);
    // The product bound cuts away the diagonals and leaves four arms; the sum bound ends their
    // tips. At (4.5, 4.5) the product is 20.25, so the texel is clear, while (15.5, 0.5) gives
    // 7.75 and a sum of 16 and is still drawn.
    if (dx * dy > 18 || dx + dy > 17) return 0;
    return colour(hue, 15 - int((dx + dy) / 2.5));
  });
}

// A fence board: posts and rails.
Picture fence(int hue) {
  return picture_fn(32, 32, [=](int x, int y) -> uint8_t {
    // Posts are tested first, so they run unbroken over the rails. What is left becomes boards
    // four columns wide, alternating between levels 5 and 6.
    if (x < 4 || x > 27) return colour(hue, 7);
    if ((y >= 4 && y < 9) || (y >= 22 && y < 27)) return colour(hue, 11);
    return colour(hue, 5 + (x / 4) % 2);
  });
}

// The life icon: a heart.
Picture heart() {
  return picture_fn(32, 32, [](int x, int y) -> uint8_t {
    // Rows count downwards, so y is flipped to make v grow upwards. The 0.2 moves the curve's
    // origin about three rows below the middle, and 14 texels make one unit.
    const double u = (x - 15.5) / 14.0, v = (15.5 - y) / 14.0 + 0.2;
    // The implicit heart curve: zero on the outline, negative inside.
    const double f = std::pow(u * u + v * v - 0.5, 3) - u * u * v * v * v;
    return f <= 0 ? colour(15, 14) : 0;
  });
}

// The name serves three uses: the TEXTURE line, the file name, and the VAR or map entry that picks
// the texture. Renaming one here means changing those users as well.
struct Texture {
  const char* name;
  Picture picture;
  bool sprite;  // colour 0 transparent
};

std::vector<Texture> textures() {
  return {
      {"GRASS", grain(5, 10, 3, 1), false},  {"ROCK", grain(0, 9, 3, 2), false},
      {"SAND", grain(3, 12, 2, 3), false},   {"LAVA", grain(1, 15, 5, 4), false},
      {"SKY", grain(9, 14, 1, 5), false},    {"FENCE", fence(2), false},
      {"GATE", fence(12), false},            {"SHADOW", disc(0, 3), true},
      {"DUST", disc(2, 10), true},           {"SPARK", star(4), true},
      {"GLINT", star(3), true},              {"FIRE", star(14), true},
      {"LIFE", heart(), true},               {"MARK", disc(8, 15), true},
  };
}

std::string texture_path(const char* name) { return std::string("LEVELS\\TEX_") + name + ".PCX"; }

// ---- Models ----

// A box of the model in its own units (y up, feet at 0), one skin colour,
// moved per frame by its part's pose.
struct Box {
  // Expects y0 to be the lower end, as a pose's height scale works upwards from it. `part` is a
  // label handed to the poser, not the box's place in the list, and several boxes may share one.
  float x0, y0, z0, x1, y1, z1;
  uint8_t colour;
  int part;
};

// Pose of a part in one frame: an offset (x, y, z) and a scale of its height.
struct Pose {
  // The defaults leave a box as it is. `sy` stretches from the box's bottom, so a shortened leg
  // keeps its foot in place.
  float dx = 0, dy = 0, dz = 0, sy = 1;
};
using Poser = std::function<Pose(int animation, int frame, int part)>;

// `name` is the prefix of the frame names: "walk" with 4 frames gives walk1 to walk4.
struct Animation {
  std::string name;
  int frames;
};

// The model's packed grid spans -64..64 units on every axis.
const float kModelScale = 128.0f / 255.0f, kModelOrigin = -64.0f;

// Turns a coordinate into one byte, in steps of about half a unit: 20 becomes 167, which reads
// back as about 19.8. Values outside -64..64 are clamped to the edge, so an oversized box is
// flattened there instead of wrapping round to the other side.
uint8_t pack(float v) {
  const float p = (v - kModelOrigin) / kModelScale;
  return uint8_t(p < 0 ? 0 : p > 255 ? 255 : std::lround(p));
}

Mdl figure(const std::vector<Box>& boxes, const std::vector<Animation>& animations, const Poser& pose) {
  Mdl m;
  // The reverse of pack(): a byte times the scale plus the origin gives the coordinate back, so
  // the two must use the same constants.
  for (int i = 0; i < 3; i++) {
    m.scale[i] = kModelScale;
    m.translate[i] = kModelOrigin;
  }
  m.radius = 64;
  std::vector<uint8_t> colours;
  // One colour per box, in box order. The frames below add their corners in that same order, which
  // is how the mesh and the vertices belong together.
  for (const Box& box : boxes) colours.push_back(box.colour);
  mdl_box_mesh(m, colours, colour(0, 8));
  for (size_t a = 0; a < animations.size(); a++) {
    // Frames of all animations lie end to end in list order. The poser gets the animation's index
    // and a frame counted from 0, while the name counts from 1.
    for (int k = 0; k < animations[a].frames; k++) {
      MdlFrame f;
      f.name = animations[a].name + std::to_string(k + 1);
      for (const Box& box : boxes) {
        const Pose p = pose(int(a), k, box.part);
        const float y1 = box.y0 + (box.y1 - box.y0) * p.sy;
        // The bits of c choose the corner: 1 takes the high x, 2 the high y, 4 the high z. Corner
        // 5 is thus high x, bottom, high z. Every box gives eight corners in this order in every
        // frame; changing it would twist the mesh.
        for (int c = 0; c < 8; c++) {
          const float x = ((c & 1) ? box.x1 : box.x0) + p.dx;
          const float y = ((c & 2) ? y1 : box.y0) + p.dy;
          const float z = ((c & 4) ? box.z1 : box.z0) + p.dz;
          f.vertices.push_back({pack(x), pack(y), pack(z), 0});
        }
      }
      mdl_box_frame_separate(f.vertices);
      m.frames.push_back(f);
    }
  }
  return m;
}

// The figure's pose in design units.
Pose design_pose(int a, int k, int part) {
  Pose p;
  // Four frames share one full turn, so the sine runs 0, 1, 0, -1 and the loop closes without a
  // doubled frame. An animation with another frame count would need another divisor.
  const float t = float(k) / 4.0f * 6.2832f;
  // The index decides the movement, not the animation's name: the fighter's "swing" is number 1
  // and gets the crouch and stretch of case 1.
  switch (a) {
    case 0:  // walk: legs and arms swing
      // A leg moves together with the arm of the other side, and the remaining pair goes the
      // opposite way.
      if (part == 1 || part == 4) p.dz = 4 * std::sin(t);
      if (part == 2 || part == 3) p.dz = -4 * std::sin(t);
      break;
    case 1:  // jump: crouch, then stretch with arms up
      // Over frames 0 to 3 the arms rise 0, 2, 4, 6 while the legs grow from 0.7 to full height.
      if (part == 3 || part == 4) p.dy = 6.0f * float(k) / 3.0f;
      if (part == 1 || part == 2) p.sy = 1.0f - 0.1f * float(3 - k);
      break;
    case 2:  // look around
      if (part == 5) p.dx = 2 * std::sin(t);
      break;
    case 3:  // stretch
      if (part == 3 || part == 4) p.dy = 4 * std::fabs(std::sin(t));
      break;
    case 4:  // cheer: arms high, a hop
      if (part == 3 || part == 4) p.dy = 10;
      // Added rather than set, so the hop carries all parts and the arms go up by 10 + 3 at its
      // top. The absolute value makes two hops per cycle.
      p.dy += 3 * std::fabs(std::sin(t));
      break;
    // Also takes every index from 5 up, so the last four of the goal's nine animations use this
    // pose. In design units it sinks 0, 8, 16, 24.
    default:  // fall over
      p.dy = -float(k) * 8;
      if (part == 5) p.dz = float(k) * 6;
      break;
  }
  return p;
}

// A walking figure: legs (parts 1, 2), body (0), arms (3, 4), head (5).
// Drawn at three quarters of its design size (35 units tall), so that the
// chase camera, 29 above the feet and looking down, shows it head and all.
Mdl person(int hue, const std::vector<Animation>& animations) {
  constexpr float kSize = 0.75f;
  // Neighbouring boxes share their edges: legs end at 20 where the body starts, and the body ends
  // at 38 where the head starts. Moving one edge means moving its neighbour too.
  std::vector<Box> boxes = {
      {-4, 0, -2.5f, -0.5f, 20, 2.5f, colour(0, 5), 1}, {0.5f, 0, -2.5f, 4, 20, 2.5f, colour(0, 5), 2},
      {-6, 20, -3.5f, 6, 38, 3.5f, colour(hue, 12), 0},  {-9, 22, -2, -6, 37, 2, colour(hue, 9), 3},
      {6, 22, -2, 9, 37, 2, colour(hue, 9), 4},          {-4, 38, -4, 4, 47, 4, colour(3, 14), 5},
  };
  for (Box& b : boxes)
    for (float* v : {&b.x0, &b.y0, &b.z0, &b.x1, &b.y1, &b.z1}) *v *= kSize;
  // Offsets are lengths and shrink with the boxes, or the limbs would swing too far for the
  // smaller body. `sy` is a ratio and stays as it is.
  return figure(boxes, animations, [](int a, int k, int part) {
    Pose p = design_pose(a, k, part);
    p.dx *= kSize;
    p.dy *= kSize;
    p.dz *= kSize;
    return p;
  });
}

// A plant: a stem (0) and a head (1) that bites or spins.
Mdl plant(int hue, int animation_count) {
  const std::vector<Box> boxes = {
      {-3, 0, -3, 3, 24, 3, colour(5, 7), 0},
      {-9, 24, -9, 9, 36, 9, colour(hue, 13), 1},
      {-7, 36, -7, 7, 42, 7, colour(hue, 10), 2},
  };
  std::vector<Animation> animations;
  // Letters number the animations, so the first frames are planta_1 and plantb_1; the trailing
  // underscore keeps the frame number apart.
  for (int i = 0; i < animation_count; i++) animations.push_back({"plant" + std::string(1, char('a' + i)) + "_", 4});
  return figure(boxes, animations, [](int a, int k, int part) {
    Pose p;
    const float t = float(k) / 4.0f * 6.2832f;
    // The top box opens by 8 units in animation 6 and by 2 in the others. Only PLANT, with seven
    // animations, reaches number 6; CACTUS has four.
    if (part == 2) p.dy = (a == 6 ? 8.0f : 2.0f) * std::fabs(std::sin(t));
    // Both head boxes sway by the same amount, so they stay together above the fixed stem: none in
    // animations 0, 3 and 6, one unit in 1 and 4, two units in 2 and 5.
    if (part != 0) p.dx = float(a % 3) * std::sin(t);
    return p;
  });
}

// A still thing of one or more boxes and one animation.
Mdl thing(const std::vector<Box>& boxes, int animation_count = 1) {
  std::vector<Animation> animations;
  for (int i = 0; i < animation_count; i++) animations.push_back({"pose" + std::string(1, char('a' + i)) + "_", 2});
  return figure(boxes, animations, [](int a, int k, int) {
    Pose p;
    // Even animations stand still, and odd ones lift by 1.5 in their second frame. The bee, with
    // two animations, is the one model here that moves this way.
    p.dy = float(k) * 1.5f * float(a % 2);
    return p;
  });
}

struct Model {
  const char* name;
  Mdl mdl;
};

std::vector<Model> models() {
  const std::vector<Animation> people = {{"walk", 4}, {"jump", 4}, {"look", 4},
                                         {"stretch", 4}, {"cheer", 4}, {"fall", 4}};
  const std::vector<Animation> fighters = {{"walk", 4}, {"swing", 4}, {"kick", 4},
                                           {"roar", 4}, {"duck", 4}, {"stamp", 4}};
  std::vector<Animation> goal;
  for (int i = 0; i < 9; i++) goal.push_back({"call" + std::string(1, char('a' + i)) + "_", 4});
  // BARREL and BOULDER are centred on the origin, from -15 to 15, so a turn goes about their
  // middle; the other models start at height 0 or above.
  return {
      {"PLAYER", person(9, people)},
      {"PARTNER", person(14, people)},
      {"FIGHTER", person(1, fighters)},
      {"GOAL", person(12, goal)},
      {"BEE", thing({{-8, 0, -5, 8, 8, 5, colour(3, 14), 0}, {-2, 8, -10, 2, 10, 10, colour(0, 15), 0}}, 2)},
      {"PLANT", plant(15, 7)},
      {"CACTUS", plant(6, 4)},
      {"SLAB", thing({{-40, 0, -40, 40, 12, 40, colour(2, 9), 0}})},
      {"BALL", thing({{-14, 0, -14, 14, 28, 14, colour(13, 12), 0}})},
      {"SPINNER", thing({{-20, 0, -3, 20, 40, 3, colour(11, 12), 0}, {-3, 0, -20, 3, 40, 20, colour(11, 9), 0}})},
      {"KEY", thing({{-3, 10, -3, 3, 36, 3, colour(3, 15), 0}, {-9, 28, -2, 9, 40, 2, colour(3, 13), 0}})},
      {"HEART", thing({{-8, 10, -8, 8, 30, 8, colour(15, 14), 0}})},
      {"HEARTS", thing({{-14, 10, -6, 0, 30, 6, colour(15, 14), 0}, {0, 10, -6, 14, 30, 6, colour(1, 14), 0}})},
      {"BARREL", thing({{-15, -15, -15, 15, 15, 15, colour(2, 8), 0}})},
      {"BOULDER", thing({{-15, -15, -15, 15, 15, 15, colour(0, 9), 0}})},
  };
}

std::string model_path(const char* name) { return std::string("LEVELS\\") + name + ".MDL"; }

// ---- Definition files ----

// An object type: its look, then SKILL 0-7 (shape, movement type, radius,
// inner radius, height, spin or delay, animation speed, shadow type).
std::vector<std::string> type_lines(int type, int category, const std::string& var, float scale,
                                    const std::vector<float>& skills, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> l = {"OBJECT_TYPE " + std::to_string(type), "CATEGORY " + std::to_string(category),
                                "VAR " + var};
  char b[64];
  // A scale of 1 writes no lines, which leaves room for a type to give its own axes in `extra`:
  // FENCE does this with 80 by 100.
  if (scale != 1.0f) {
    snprintf(b, sizeof b, "%g", double(scale));
    l.push_back(std::string("SCALE_X ") + b);
    l.push_back(std::string("SCALE_Y ") + b);
    l.push_back(std::string("SCALE_Z ") + b);
  }
  // A value's place in the list is its SKILL number, so leaving one out would shift all that
  // follow. %g keeps the text short: 0.01f is written as 0.01.
  for (size_t i = 0; i < skills.size(); i++) {
    snprintf(b, sizeof b, "SKILL %zu = %g", i, double(skills[i]));
    l.push_back(b);
  }
  l.insert(l.end(), extra.begin(), extra.end());
  return l;
}

void add(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
  to.push_back("");
}

}  // namespace

// Takes vertex numbers, not world units. Vertices within 3 of the goal's get the goal vertex's
// height, a flat patch of 7 x 7: around (16, 6) in level 1, as 640 / 40 = 16 and 240 / 40 = 6, and
// around (16, 5) in level 2. Moving a goal in v2_map means moving its patch here.
float v2_altitude(int level, int x, int z) {
  // The goal stands on flat ground: the player reaches it only within 2 of its height.
  if (std::abs(x - 16) <= 3 && std::abs(z - (level == 2 ? 5 : 6)) <= 3) x = 16, z = level == 2 ? 5 : 6;
  // Depends on x alone and stays between 14 and 26; the other level rolls in both directions
  // between 18 and 42.
  if (level == 2) return 20.0f + 6.0f * std::sin(float(x) * 0.5f);  // a valley along z
  return 30.0f + 12.0f * std::sin(float(x) * 0.45f) * std::cos(float(z) * 0.35f);
}

std::string v2_def_path(int level) { return "LEVELS\\LEVEL" + std::to_string(level) + ".DEF"; }
std::string v2_map_path(int level) { return "LEVELS\\LEVEL" + std::to_string(level) + ".MAP"; }

std::string v2_def_text(int level, const std::vector<std::string>& extra) {
  // The map and cell sizes stand here as text, while v2_map takes them from V2_MAP_CELLS and
  // kV2CellSize; change both together.
  std::vector<std::string> l = {
      "// VORNKEL2 sample level " + std::to_string(level) + ": engine values, textures, models, object types",
      "LNDVAR_MAP_WIDTH 32",
      "LNDVAR_MAP_HEIGHT 32",
      "LNDVAR_CELL_SIZE 40",
      "LNDVAR_VIEW_DISTANCE 20",
      level == 2 ? "LNDVAR_FOG_RED 0.75" : "LNDVAR_FOG_RED 0.55",
      level == 2 ? "LNDVAR_FOG_GREEN 0.6" : "LNDVAR_FOG_GREEN 0.7",
      level == 2 ? "LNDVAR_FOG_BLUE 0.45" : "LNDVAR_FOG_BLUE 0.9",
      "LNDVAR_MEMORY_ZONE 1",
      "",
  };
  for (const Texture& t : textures()) {
    // Written again directly before each sprite's own TEXTURE line, so the two lines must stay
    // together.
    if (t.sprite) l.push_back("TEXTURE_PALETTE_TRANSPARENT_COLOR 0");
    l.push_back(std::string("TEXTURE ") + t.name + " = " + texture_path(t.name));
  }
  l.push_back("SKY_TEXTURE SKY");
  l.push_back("MDL_LOAD_PALETTE LEVELS\\MODELS.PCX");
  for (const Model& m : models()) l.push_back(std::string("MDL ") + m.name + " = " + model_path(m.name));
  l.push_back("");
  // The last skill names the shadow's object type, here 5 or 6 if there is one. No shadow has to
  // be written as -1: the shadow_zero case below expects a 0 to be refused.
  const float none = -1;
  // The player and the partner (models), their shadow and the enemies'.
  add(l, type_lines(1, 0, "PLAYER", 1, {0, 0, 15, 10, 50, 0, 0, none}));
  add(l, type_lines(2, 0, "PARTNER", 1, {0, 0, 15, 10, 50, 0, 0, none}));
  // A quarter turn about x, in radians, lays the upright image flat.
  add(l, type_lines(5, 9, "SHADOW", 36, {0, 0, 0, 0, 0, 0, 0, none}, {"INITIAL_ANGLE_X 1.5708", "ALPHA 0.6"}));
  add(l, type_lines(6, 9, "SHADOW", 30, {0, 0, 0, 0, 0, 0, 0, none}, {"INITIAL_ANGLE_X 1.5708", "ALPHA 0.6"}));
  // Particles: dust, life and key sparkles, fireworks.
  add(l, type_lines(15, 1, "DUST", 10, {0, 0, 0, 0, 0, 0, 0, none}));
  add(l, type_lines(16, 1, "SPARK", 10, {0, 0, 0, 0, 0, 0, 0, none}));
  add(l, type_lines(17, 1, "GLINT", 10, {0, 0, 0, 0, 0, 0, 0, none}));
  add(l, type_lines(18, 1, "FIRE", 12, {0, 0, 0, 0, 0, 0, 0, none}));
  add(l, type_lines(52, 1, "LIFE", 0.1f, {0, 0, 0, 0, 0, 0, 0, none}));
  // The wall ring and the gates in front of the goal (segments).
  add(l, type_lines(60, 9, "FENCE", 1, {1, 0, 80, 0, 100, 0, 0, none}, {"SCALE_X 80", "SCALE_Y 100"}));
  // Width and height appear twice, as skills 2 and 4 and as the drawn scale; keep the pairs equal
  // so that what is seen matches the sizes given.
  add(l, type_lines(70, 9, "GATE", 1, {1, 0, 140, 0, 100, 0, 0, none}, {"SCALE_X 140", "SCALE_Y 100"}));
  // Waypoints of the path platform.
  add(l, type_lines(190, 1, "MARK", 8, {0, 0, 0, 0, 0, 0, 0, none}));
  // v2_map does not place this type; the waypoints_21 case does.
  add(l, type_lines(191, 1, "MARK", 8, {0, 0, 0, 0, 0, 0, 0, none}));
  // Enemies: fighters walking about home (square and round), a bee, plants.
  add(l, type_lines(200, 0, "FIGHTER", 1, {0, 1, 18, 0, 50, 0, 0.01f, 6}));
  add(l, type_lines(201, 0, "FIGHTER", 1, {0, 5, 18, 0, 50, 0, 0.01f, 6}));
  add(l, type_lines(220, 0, "BEE", 1, {0, 1, 12, 0, 12, 0, 0.03f, 6}));
  add(l, type_lines(240, 0, "PLANT", 1, {0, 10, 20, 0, 40, 0, 0, 6}));
  add(l, type_lines(241, 0, "CACTUS", 1, {0, 11, 20, 0, 45, 0, 0, 6}));
  // Platforms and toys: path platform (turning), sinking platform, bouncer,
  // spinner; the goal; the spawner and its falling objects.
  add(l, type_lines(210, 0, "SLAB", 1, {2, 20, 80, 80, 12, 0.004f, 0, 6}));
  add(l, type_lines(211, 0, "SLAB", 1, {2, 13, 80, 80, 12, 0, 0, none}));
  add(l, type_lines(212, 0, "BALL", 1, {0, 30, 16, 0, 28, 0.03f, 0, 6}));
  add(l, type_lines(213, 0, "SPINNER", 1, {0, 95, 20, 0, 40, 0, 0.05f, 6}));
  add(l, type_lines(214, 0, "GOAL", 1, {0, 99, 20, 0, 50, 0, 0, 6}));
  add(l, type_lines(215, 1, "MARK", 1, {0, 40, 0, 0, 0, 120, 80, none}));
  // v2_map places neither this type nor the next one.
  add(l, type_lines(265, 0, "BARREL", 1, {0, 45, 16, 0, 30, 0.06f, 0, 6}));
  add(l, type_lines(266, 0, "BOULDER", 1, {0, 45, 16, 0, 30, 0.04f, 0, 6}));
  // Pickups: one life, all lives, a key.
  add(l, type_lines(297, 0, "HEART", 1, {0, 0, 18, 0, 40, 0, 0, none}));
  add(l, type_lines(298, 0, "HEARTS", 1, {0, 0, 18, 0, 40, 0, 0, none}));
  add(l, type_lines(299, 0, "KEY", 1, {0, 0, 18, 0, 40, 0, 0, none}));
  // Extra lines come last, after the standard values and types. The bad levels use this to restate
  // a value or to add a type of their own.
  l.insert(l.end(), extra.begin(), extra.end());
  return lines_crlf(l);
}

namespace {

// `level` selects the terrain for the height. It defaults to 1, so calls for level 2 must pass it
// or the object stands at the other level's height.
MapObject object(int type, float x, float z, float yaw = 0, float above = 0, int level = 1) {
  MapObject o;
  o.type = int16_t(type);
  o.x = x;
  o.z = z;
  // Objects stand on the terrain's vertex nearest to them.
  const int vx = int(std::lround(x / kV2CellSize)), vz = int(std::lround(z / kV2CellSize));
  // The height is that of one vertex, not a blend of the cell's corners: a gate at x 570 gives
  // 14.25 and uses vertex 14. On a slope away from vertices an object can therefore sit a little
  // above or below the ground.
  o.y = double(v2_altitude(level, vx, vz) + above);
  o.angle[1] = yaw;
  return o;
}

void wall_ring(Map& map, int level) {
  // Segments 80 long from 120 to 1160 on every side.
  for (int i = 0; i < 13; i++) {
    // Centres run from 160 to 1120, each segment reaching 40 to both sides, so 13 segments close
    // the 1040 between 120 and 1160 without a gap. The lift of 50 is half the fence's height, and
    // the sides along z are turned by a quarter.
    const float along = 160.0f + 80.0f * float(i);
    map.objects.push_back(object(60, along, 120, 0, 50, level));
    map.objects.push_back(object(60, along, 1160, 0, 50, level));
    map.objects.push_back(object(60, 120, along, float(kPi / 2), 50, level));
    map.objects.push_back(object(60, 1160, along, float(kPi / 2), 50, level));
  }
}

}  // namespace

Map v2_map(int level) {
  Map m;
  m.width = m.height = V2_MAP_CELLS;
  m.cell_size = kV2CellSize;
  // Vertices number one more per side than cells, hence `<=` here and `<` in the cell loop. Both
  // run row by row with x innermost.
  for (int z = 0; z <= m.height; z++)
    for (int x = 0; x <= m.width; x++) {
      m.altitudes.push_back(v2_altitude(level, x, z));
      // A repeating pattern of five brightness steps from 0.75 to 1: vertex (1, 0) gives 7 % 5 = 2
      // and so 0.875.
      const float shade = 0.75f + 0.25f * float((x * 7 + z * 3) % 5) / 4.0f;
      m.lights.push_back({shade, shade, shade});
    }
  // Cells refer to these numbers, and the names must be among the textures of the definition text.
  m.textures = {{0, "GRASS"}, {1, "ROCK"}, {2, "SAND"}, {3, "LAVA"}};
  for (int z = 0; z < m.height; z++)
    for (int x = 0; x < m.width; x++) {
      MapCell c;
      c.flags = uint8_t((x + z) % 2 ? 4 : 0);
      // The outer three cells are rock in both levels; three cells of 40 end at 120, where the
      // wall ring stands.
      const bool edge = x < 3 || z < 3 || x >= m.width - 3 || z >= m.height - 3;
      c.texture = edge ? 1 : level == 2 ? 2 : 0;
      m.cells.push_back(c);
    }
  wall_ring(m, level);
  // The second level holds just the ring, player, partner, goal and spawner, and returns before
  // the first level's objects are added.
  if (level == 2) {
    m.objects.push_back(object(1, 640, 1080, 0, 0, 2));
    m.objects.push_back(object(2, 580, 200, 0, 0, 2));
    m.objects.push_back(object(214, 640, 200, 0, 0, 2));
    m.objects.push_back(object(215, 640, 320, 0, 0, 2));
    return m;
  }
  // The lava pool: cell (12, 22).
  m.cells[size_t(22 * m.width + 12)].texture = 3;
  // The start position. A map needs exactly one object of type 1; the first two bad levels cover a
  // second one and none.
  m.objects.push_back(object(1, 640, 1080));
  m.objects.push_back(object(2, 560, 240));
  m.objects.push_back(object(214, 640, 240));
  // Gates around the goal, opened by the last key.
  m.objects.push_back(object(70, 640, 170, 0, 50));
  // The four gates are 140 wide and 70 from the goal, which closes a square around it. Their
  // nearest vertices all lie on the flat patch, so they stand at one height.
  m.objects.push_back(object(70, 640, 310, 0, 50));
  m.objects.push_back(object(70, 570, 240, float(kPi / 2), 50));
  m.objects.push_back(object(70, 710, 240, float(kPi / 2), 50));
  // Keys.
  m.objects.push_back(object(299, 360, 760));
  m.objects.push_back(object(299, 920, 760));
  m.objects.push_back(object(299, 640, 560));
  // Walkers, a bee and the plants.
  m.objects.push_back(object(200, 360, 480));
  m.objects.push_back(object(201, 920, 480));
  m.objects.push_back(object(220, 240, 880, 0, 14));
  m.objects.push_back(object(240, 1040, 300));
  m.objects.push_back(object(241, 280, 640));
  // The path platform and its four waypoints (a square of 120).
  m.objects.push_back(object(210, 840, 1040, 0, 10));
  // The first waypoint is the platform's own starting place, and the others follow round the
  // square, so neighbours are 120 apart along one axis.
  m.objects.push_back(object(190, 840, 1040, 0, 10));
  m.objects.push_back(object(190, 960, 1040, 0, 10));
  m.objects.push_back(object(190, 960, 920, 0, 10));
  m.objects.push_back(object(190, 840, 920, 0, 10));
  // The sinking platform, the bouncer (dropped from above), the spinner.
  m.objects.push_back(object(211, 440, 1040, 0, 8));
  m.objects.push_back(object(212, 1040, 640, 0, 60));
  m.objects.push_back(object(213, 240, 320));
  // Lives.
  m.objects.push_back(object(297, 760, 880));
  m.objects.push_back(object(298, 520, 400));
  return m;
}

std::vector<V2File> v2_level_files() {
  std::vector<V2File> files;
  for (int level = 1; level <= 2; level++) {
    files.push_back({v2_def_path(level), text_bytes(v2_def_text(level)), true});
    files.push_back({v2_map_path(level), map_file(v2_map(level)), false});
  }
  // Textures and models are added once, outside the level loop, since both definition texts name
  // the same files.
  for (const Texture& t : textures()) files.push_back({texture_path(t.name), pcx_bytes(t.picture), true});
  // The pixels are all 0: the definition text names this file for MDL_LOAD_PALETTE, so what counts
  // is its palette.
  files.push_back({"LEVELS\\MODELS.PCX", v2_pcx(16, 16, [](int, int) { return uint8_t(0); }), true});
  for (const Model& m : models()) files.push_back({model_path(m.name), mdl_file(m.mdl), true});
  return files;
}

// ---- Briefing pictures ----

Bytes v2_briefing_picture(int hue, int digit) {
  // Seven-segment digits, 30 x 50 at (280, 62): between the captions and the
  // goal lines drawn over the picture.
  static const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  return v2_pcx(320, 240, [&](int x, int y) -> uint8_t {
    if (x < 4 || y < 4 || x >= 316 || y >= 236) return colour(hue, 15);
    // A digit outside 0 to 9, such as the -1 of the default and help pictures, draws none and
    // keeps the table index in range.
    if (digit >= 0 && digit <= 9) {
      // Counted in half pixels, so the digit fills 60 x 100 units and a stroke of 10 is 5 pixels
      // wide. Points outside this box fail every test below.
      const int u = (x - 280) * 2, v = (y - 62) * 2;
      const uint8_t s = kSegments[digit];
      const bool h = u >= 6 && u < 54;
      // Bits 1, 64 and 8 switch the top, middle and bottom bars; 32 and 2 the upper left and right
      // strokes, 16 and 4 the lower ones.
      const bool on = ((s & 1) && h && v >= 0 && v < 10) || ((s & 64) && h && v >= 45 && v < 55) ||
                      ((s & 8) && h && v >= 90 && v < 100) || ((s & 32) && u >= 0 && u < 10 && v >= 0 && v < 50) ||
                      ((s & 2) && u >= 50 && u < 60 && v >= 0 && v < 50) ||
                      ((s & 16) && u >= 0 && u < 10 && v >= 50 && v < 100) ||
                      ((s & 4) && u >= 50 && u < 60 && v >= 50 && v < 100);
      if (on) return colour(0, 15);
    }
    // Hills under a sky.
    const double hill = 150 + 18 * std::sin(x * 0.03 + hue) + 10 * std::sin(x * 0.011);
    // Bands of 12 rows get lighter from level 4 to 9 and then start over: 30 rows below the edge
    // gives 4 + 2 = 6. The hills reach no lower than row 178, which keeps the sky's level at 7 or
    // more.
    if (y > hill) return colour(hue, 4 + (y - int(hill)) / 12 % 6);
    return colour(9, 15 - y / 20);
  });
}

std::vector<V2File> v2_briefing_pictures() {
  return {
      {"GFX\\BRIEF1.PCX", (v2_briefing_picture(5, 1)), false},
      {"GFX\\BRIEF2.PCX", (v2_briefing_picture(2, 2)), false},
      {"GFX\\BRIEF3.PCX", (v2_briefing_picture(12, 3)), false},
      {"GFX\\DEFAULT.PCX", (v2_briefing_picture(0, -1)), false},
      {"GFX\\HELP.PCX", (v2_briefing_picture(8, -1)), false},
  };
}

// ---- Levels that must not load ----

std::vector<V2BadLevel> v2_bad_levels() {
  std::vector<V2BadLevel> rows;
  const std::string def = v2_def_text(1);
  // A fresh map per case, so one case's damage does not reach the next.
  auto base = [] {
    Map m = v2_map(1);
    return m;
  };
  {
    Map m = base();
    m.objects.push_back(object(1, 700, 1000));
    rows.push_back({"two_starts", def, m, "There's more than one player start position in the map!"});
  }
  {
    Map m = base();
    // Erasing invalidates the iterator, so the loop goes on from the one erase returns and steps
    // forward only when nothing was removed.
    for (auto it = m.objects.begin(); it != m.objects.end();)
      it = it->type == 1 ? m.objects.erase(it) : it + 1;
    rows.push_back({"no_start", def, m, "There's no player start position in the map!"});
  }
  {
    // The map stays intact; the second height line in the definition text makes the mismatch. The
    // expected message contains a file name, so it matches only if the definition is loaded as
    // BAD.DEF.
    rows.push_back({"not_square", v2_def_text(1, {"LNDVAR_MAP_HEIGHT 24"}), base(),
                    "map width is different than height, the map must be square!, file:BAD.DEF"});
  }
  {
    Map m = base();
    m.objects.push_back(object(209, 600, 600));
    // Type 209 is not among the standard types, so it is declared here. Its skills follow the
    // fighter's except for the last one, the 0 in the shadow's place.
    rows.push_back({"shadow_zero",
                    v2_def_text(1, type_lines(209, 0, "FIGHTER", 1, {0, 1, 18, 0, 50, 0, 0.01f, 0})), m,
                    "shadow not defined for object type 209"});
  }
  {
    // A path enemy with 21 waypoints in reach, 100 apart in a line.
    Map m = base();
    m.objects.push_back(object(210, 200, 200, 0, 10));
    // One more than the 20 the message allows, from x 200 to 1000 in steps of 40. The first lies
    // at the platform's own place.
    for (int i = 0; i < 21; i++) m.objects.push_back(object(191, 200 + 40.0f * float(i), 200, 0, 10));
    rows.push_back({"waypoints_21", def, m, "too many enemy movement steps -> 20"});
  }
  {
    Map m = base();
    m.objects.push_back(object(208, 600, 600));
    // The shadow type is a valid 6, so the movement type 7 is what the loader has to object to.
    rows.push_back({"movement_7", v2_def_text(1, type_lines(208, 0, "FIGHTER", 1, {0, 7, 18, 0, 50, 0, 0, 6})), m,
                    "wrong object movement type -> 7"});
  }
  {
    Map m = base();
    m.objects.push_back(object(207, 600, 600));
    rows.push_back({"shape_5", v2_def_text(1, type_lines(207, 0, "KEY", 1, {5, 0, 18, 0, 40, 0, 0, -1})), m,
                    "wrong object shape -> 5"});
  }
  return rows;
}

}  // namespace mk
