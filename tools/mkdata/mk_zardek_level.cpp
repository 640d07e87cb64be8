// The JXZARDEK levels: one definition file for every level, with its
// pictures drawn here, and maps laid out from rows of characters.
#include <cmath>
#include <cstdlib>
#include <map>

#include "tools/mkdata/mk_tileworld.h"
#include "tools/mkdata/mk_zardek.h"

namespace mk {

namespace {

// Palette entry of hue h (0 grey, 1-15 round the wheel) at brightness 0-15.
uint8_t colour(int hue, int level) { return uint8_t(hue * 16 + (level < 0 ? 0 : level > 15 ? 15 : level)); }

// The door kinds' hues: red, yellow, green, blue, magenta.
const int kDoorHue[5] = {1, 3, 6, 10, 13};

// The play plane: every actor keeps y + z = kPlane, so the platform of row r
// stands at kPlane - 6 - 12 r.
constexpr int kCell = 12, kPlane = 246;

Picture floor_picture(int hue, int pattern) {
  return picture_fn(32, 32, [hue, pattern](int x, int y) {
    switch (pattern) {
      case 0: return colour(hue, 6 + ((x * 7 + y * 13) % 5) + ((x / 8 + y / 8) % 2) * 3);  // speckled
      case 1: return colour(hue, (x / 8 + y / 8) % 2 ? 9 : 12);                           // checker
      case 2: return colour(hue, x == 0 || y == 0 || x == 31 || y == 31 ? 15 : 8 + (x + y) % 3);  // framed
      default: return colour(hue, 4 + (x / 4 + y / 4) % 3);
    }
  });
}

// Waves along the rows, so that a rotation of a row shows.
Picture water_picture() {
  return picture_fn(32, 32, [](int x, int y) { return colour(9, 6 + (x + y / 4) % 8); });
}

Picture wall_picture(int hue, bool bricks) {
  return picture_fn(32, 64, [hue, bricks](int x, int y) {
    if (!bricks) return colour(hue, 5 + ((x * 5 + y * 3) % 7) / 2);
    const int course = y / 8, shift = course % 2 ? 8 : 0;
    if (y % 8 == 7 || (x + shift) % 16 == 15) return colour(0, 5);  // mortar
    return colour(hue, 7 + (course * 3 + (x + shift) / 16) % 5);
  });
}

// A round thing of radius r in a w x h picture, darker at its rim.
Picture blob(int w, int h, int r, int hue, int top = -1) {
  const int cx = w / 2, cy = top < 0 ? h - r - 1 : top + r;
  return picture_fn(w, h, [=](int x, int y) -> uint8_t {
    const int dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
    if (d2 > r * r) return 0;
    return colour(hue, 15 - 8 * d2 / (r * r + 1));
  });
}

// The player, 12 x 16: body, head, wings at a frame-dependent angle, legs.
Picture player_picture(int frame, bool right, int hue, int shrink = 0) {
  return picture_fn(12, 16, [=](int x0, int y) -> uint8_t {
    const int x = right ? x0 : 11 - x0;
    if (shrink && (y < shrink || y >= 16 - shrink)) return 0;
    if (y < 5 && x >= 5 && x < 10 && y >= 1) return x == 8 && y == 2 ? colour(0, 1) : colour(hue, 14);  // head
    if (y >= 5 && y < 12 && x >= 3 && x < 9) return colour(hue, 10);                                  // body
    const int wing = 6 + (frame % 8 < 4 ? frame % 4 : 4 - frame % 4);
    if (x < 3 && y >= wing - 2 && y < wing + 1) return colour(0, 14);                                 // wing
    if (y >= 12 && ((x == 4 + (frame % 2)) || (x == 7 - (frame % 2)))) return colour(hue, 6);         // legs
    return 0;
  });
}

// A creature of type t: a blob with eyes looking its way.
Picture creature_picture(int t, bool right) {
  const int hue = 2 + 3 * t;
  return picture_fn(16, 16, [=](int x, int y) -> uint8_t {
    const int dx = x - 8, dy = y - 9, d2 = dx * dx + dy * dy;
    if (d2 > 40) return 0;
    const int eye = right ? 11 : 4;
    if (y == 7 && (x == eye || x == eye + (right ? -3 : 3))) return colour(0, 15);
    return colour(hue, 12 - d2 / 6);
  });
}

// A number drawn with the 3D text's glyphs, for the score texts.
Picture number_picture(int value, uint8_t ink) {
  const std::string digits = std::to_string(value);
  const Picture one = glyph_picture('0', ink);
  Picture p = picture_fill(int(digits.size()) * one.width, one.height, 0);
  for (size_t i = 0; i < digits.size(); i++) {
    const Picture g = glyph_picture(digits[i], ink);
    for (int y = 0; y < g.height; y++)
      for (int x = 0; x < g.width; x++) p.at(int(i) * g.width + x, y) = g.at(x, y);
  }
  return p;
}

// The definition being built, with the number of every sprite bitmap (the
// map's objects carry them) and every sprite's fields.
struct Builder {
  Level level;
  std::map<std::string, int> bitmaps;
  int bitmap_count = 0;
  std::map<int, MapObject> sprites;

  void picture(const std::string& file, const Picture& p) { level.pictures.push_back({"LEVEL\\" + file, p}); }
  void floor(const std::string& name, const Picture& p) {
    picture(name + ".PCX", p);
    level.def.floor(name, "LEVEL\\" + name + ".PCX");
  }
  void wall(const std::string& name, const Picture& p) {
    picture(name + ".PCX", p);
    level.def.wall(name, "LEVEL\\" + name + ".PCX");
  }
  void bitmap(const std::string& name, const Picture& p) {
    picture(name + ".PCX", p);
    level.def.sprite_bitmap(name, "LEVEL\\" + name + ".PCX");
    bitmaps[name] = bitmap_count++;
  }
  // An animated sprite bitmap over frames NAME-less file names F<prefix>nn.
  void animation(const std::string& name, const std::string& prefix, const std::vector<Picture>& frames, int delay) {
    DefFile::Frames list;
    for (size_t i = 0; i < frames.size(); i++) {
      const std::string frame = prefix + (i < 10 ? "0" : "") + std::to_string(i);
      bitmap(frame, frames[i]);
      list.push_back({frame, delay});
    }
    level.def.animated_sprite(name, list);
    bitmaps[name] = bitmap_count++;
  }
  void sprite(int n, const std::string& bitmap_name, int height, int width, int blend = 0,
              const std::array<int, 8>& words = {}) {
    level.def.sprite(n, bitmap_name, height, width, blend, words);
    MapObject o;
    o.sprite = int16_t(n);
    o.sprite_bitmap = int16_t(bitmap_name == "NULL" ? -1 : bitmaps.at(bitmap_name));
    o.height = int16_t(height);
    o.width = o.listed_width = int16_t(width);
    o.blend = uint8_t(blend);
    for (int i = 0; i < 8; i++) o.words[size_t(i)] = int16_t(words[size_t(i)]);
    sprites[n] = o;
  }
};

// Creature types: speed, bobbing speed (negative: turns at drops), margin,
// flags (bit 0 bobs from the bottom, bit 1 stompable, bit 2 burnable), points.
struct CreatureType {
  int speed, bob, margin, flags, points;
};
const CreatureType kCreatures[] = {
    {30, 0, 20, 6, 500},    // walks, can be stomped and burned
    {20, 40, 15, 5, 750},   // bobs from the bottom, burns only
    {45, -1, 20, 2, 300},   // turns at drops, stomp only
    {15, 25, 10, 0, 0},     // bobs from the top, cannot be destroyed: keep away
};

// Husks 50-59: their value in word 0.
constexpr int kHuskValue = 100;
// Score texts 180-189: the points each shows (word 0).
const int kScoreTexts[] = {250, 100, 200, 300, 400, 500, 750, 1000, 2000, 5000};

Builder definition() {
  Builder b;
  DefFile& d = b.level.def;
  d.line("; JXZARDEK: the definition file every level shares")
      .setting('a', ZARDEK_COLUMNS)
      .setting('b', ZARDEK_ROWS)
      .setting('c', kCell)
      .setting('d', 32)
      .setting('e', 32)
      .setting('f', 64);
  // Floors: the air far below, ground, rock, water, lava, doors, elevators, start.
  b.floor("VOID", floor_picture(10, 3));
  b.floor("GRASS", floor_picture(5, 0));
  b.floor("ROCK", floor_picture(0, 1));
  b.floor("water_original", water_picture());
  b.floor("water_bitmap", water_picture());
  b.floor("LAVA1", floor_picture(1, 0));
  b.floor("LAVA2", floor_picture(2, 0));
  for (int k = 0; k < 5; k++) b.floor("DOOR" + std::to_string(k), floor_picture(kDoorHue[k], 2));
  b.floor("LIFT", floor_picture(3, 1));
  b.floor("START", floor_picture(0, 2));
  b.wall("BRICK", wall_picture(1, true));
  b.wall("EARTH", wall_picture(2, false));
  for (int k = 0; k < 5; k++) b.wall("DOORW" + std::to_string(k), wall_picture(kDoorHue[k], true));
  d.animated("LAVA", {{"LAVA1", 20}, {"LAVA2", 20}});

  // Sprite bitmaps.
  std::vector<Picture> frames;
  const struct {
    const char* name;
    const char* prefix;
    int count;
    bool right;
    int hue;
    int shrink;
  } kPlayer[] = {
      {"player_left", "PL", 8, false, 14, 0},         {"player_left_walking", "PW", 8, false, 14, 0},
      {"player_right", "PR", 8, true, 14, 0},         {"player_right_walking", "PS", 8, true, 14, 0},
      {"player_enter_level", "PE", 8, true, 12, 0},   {"player_leave_level", "PX", 8, false, 12, 0},
      {"player_die1", "PD", 9, true, 1, 1},
  };
  for (const auto& a : kPlayer) {
    frames.clear();
    for (int i = 0; i < a.count; i++)
      frames.push_back(player_picture(i, a.right, a.hue, a.shrink ? 1 + i * 6 / a.count : 0));
    b.animation(a.name, a.prefix, frames, 4);
  }
  b.bitmap("FLAME", picture_fn(16, 10, [](int x, int y) -> uint8_t {
             const int dy = y - 5;
             return dy * dy * 4 < (16 - x) * 3 ? colour(2, 15 - std::abs(dy) * 2) : 0;
           }));
  for (int k = 0; k < 5; k++) {
    const int hue = kDoorHue[k];
    b.bitmap("KEY" + std::to_string(k), picture_fn(8, 8, [hue](int x, int y) -> uint8_t {
               if (y < 4 && x < 4 && !(x == 1 && y > 0 && y < 3 && x < 3)) return colour(hue, 14);
               return y >= 1 && y <= 2 && x >= 3 ? colour(hue, 11) : 0;
             }));
    b.bitmap("GEM" + std::to_string(k), blob(8, 8, 3, 7 + 2 * k));
  }
  b.bitmap("HUSK", blob(12, 8, 3, 0));
  for (int t = 0; t < 4; t++) {
    b.bitmap("CREA" + std::to_string(t) + "L", creature_picture(t, false));
    b.bitmap("CREA" + std::to_string(t) + "R", creature_picture(t, true));
  }
  b.bitmap("BURST", picture_fn(16, 16, [](int x, int y) -> uint8_t {
             const int dx = x - 8, dy = y - 8;
             return (dx == 0 || dy == 0 || dx == dy || dx == -dy) ? colour(2, 15 - (std::abs(dx) + std::abs(dy)) / 2) : 0;
           }));
  b.bitmap("BUBBLE", blob(8, 8, 3, 2));
  b.bitmap("SPARK", blob(4, 4, 1, 3));
  for (int value : kScoreTexts) b.bitmap("S" + std::to_string(value), number_picture(value, colour(3, 15)));
  b.bitmap("POINTER", picture_fn(12, 12, [](int x, int y) { return uint8_t(x < 12 - std::abs(y - 6) * 2 ? colour(3, 14) : 0); }));
  b.bitmap("HUDENEMY", creature_picture(0, true));
  b.bitmap("HUDLIFE", player_picture(0, true, 14));
  b.bitmap("HUDFIRE", picture_fn(16, 10, [](int x, int y) { return uint8_t(std::abs(y - 5) * 3 < 16 - x ? colour(2, 12) : 0); }));
  for (int s = 1; s <= 2; s++)
    b.bitmap("sky" + std::to_string(s), picture_fn(256, 256, [s](int x, int y) {
               const bool cloud = ((x / 32 + y / 16) % 5 == 0) && (x % 32) > 4;
               return cloud ? colour(0, 15 - (y % 16) / 4) : colour(s == 1 ? 9 : 12, 8 + (y / 64));
             }));
  b.level.def.line("; the 3D text");
  b.bitmap_count += add_glyph_bitmaps(b.level, "LEVEL\\");

  // Tiles.
  d.tile(ZARDEK_AIR, "VOID", "NULL", "NULL", "NULL", "NULL", "NULL")
      .tile(ZARDEK_GROUND, "GRASS", "ROCK", "EARTH", "EARTH", "EARTH", "EARTH")
      .tile(ZARDEK_WALL, "ROCK", "ROCK", "BRICK", "BRICK", "BRICK", "BRICK")
      .tile(ZARDEK_WATER, "water_bitmap", "ROCK", "EARTH", "EARTH", "EARTH", "EARTH");
  for (int t = 130; t < 140; t++) d.tile(t, "LIFT", "ROCK", "EARTH", "EARTH", "EARTH", "EARTH");
  for (int k = 0; k < 5; k++) {
    const std::string w = "DOORW" + std::to_string(k);
    d.tile(140 + k, "DOOR" + std::to_string(k), "ROCK", w, w, w, w);
  }
  for (int t = 175; t < 180; t++) d.tile(t, "LAVA", "ROCK", "EARTH", "EARTH", "EARTH", "EARTH");
  for (int t : {190, 199}) d.tile(t, "START", "ROCK", "EARTH", "EARTH", "EARTH", "EARTH");

  // Sprites.
  b.sprite(1, "player_right", 16, 12);
  b.sprite(2, "FLAME", 10, 16);
  for (int k = 0; k < 5; k++) {
    b.sprite(20 + k, "KEY" + std::to_string(k), 8, 8);
    b.sprite(25 + k, "GEM" + std::to_string(k), 8, 8);
  }
  for (int k = 0; k < 10; k++) b.sprite(50 + k, "HUSK", 8, 12, 0, {kHuskValue * (k + 1)});
  for (int t = 0; t < 4; t++) {
    const CreatureType& c = kCreatures[t];
    const std::array<int, 8> words = {c.speed, c.bob, c.margin, c.flags, c.points, 0, 0, -1};
    b.sprite(60 + 2 * t, "CREA" + std::to_string(t) + "L", 16, 16, 0, words);
    b.sprite(61 + 2 * t, "CREA" + std::to_string(t) + "R", 16, 16, 0, words);
  }
  b.sprite(100, "BURST", 16, 16, 1);
  b.sprite(170, "BUBBLE", 8, 8);
  for (int k = 1; k <= 6; k++) b.sprite(170 + k, "SPARK", 4, 4);
  for (int k = 0; k < 10; k++)
    b.sprite(180 + k, "S" + std::to_string(kScoreTexts[k]), 8, 6 * int(std::to_string(kScoreTexts[k]).size()), 0,
             {kScoreTexts[k]});
  b.sprite(199, "POINTER", 14, 11);
  add_glyph_sprites(d, 16, 12);
  // The HUD: a picture at (word 0, word 1), a number at x word 2, y word 3,
  // characters word 4 high and word 5 wide, word 6 apart.
  b.sprite(294, "HUDENEMY", 10, 10, 0, {60, 2, 72, 3, 8, 9, 6});
  b.sprite(295, "HUDLIFE", 10, 8);
  b.sprite(296, "NULL", 10, 8, 0, {120, 2, 130, 3, 8, 9, 6});
  b.sprite(297, "HUDFIRE", 6, 10, 0, {4, 108});
  b.sprite(298, "NULL", 10, 8, 0, {0, 0, 4, 3, 8, 9, 6});
  return b;
}

// Heights of a row's cells.
int platform(int row) { return kPlane - 6 - kCell * row; }

// One cell of the layout:
//   .  air (a far floor)   #  rock wall   =  ground   S, T  start (190, 199)   ~  water   L  lava
//   0-2  a door that sinks 40 when opened   3-4  one that rises 40 (it starts 40 low)
//   U  an elevator that rises first   D  one that sinks first
MapCell layout_cell(char c, int row) {
  const int h = platform(row);
  switch (c) {
    case '#': return flat_cell(ZARDEK_WALL, h + 80, h - kCell);
    case '=': return flat_cell(ZARDEK_GROUND, h, h - kCell);
    case 'S': return flat_cell(190, h, h - kCell);
    case 'T': return flat_cell(199, h, h - kCell);
    case '~': return flat_cell(ZARDEK_WATER, h - 3, h - kCell);
    case 'L': return flat_cell(175, h - 2, h - kCell);
    case 'U': return flat_cell(130, h, h - kCell);
    case 'D': return flat_cell(135, h + 40, h - kCell);
    case '0': case '1': case '2': return flat_cell(140 + (c - '0'), h + 40, h - kCell);
    case '3': case '4': return flat_cell(140 + (c - '0'), h - 40, h - kCell - 40);
    default: return flat_cell(ZARDEK_AIR, 0, 0);
  }
}

// Objects stand on the plane: at row r, y = platform + 1 and z = kPlane - y.
void add_on_row(const Builder& b, MapFile& m, int sprite, int row, int column, int lift = 0) {
  MapObject o = b.sprites.at(sprite);
  o.x = column * kCell + kCell / 2;
  o.y = platform(row) + 1 + lift;
  o.z = kPlane - o.y;
  m.objects.push_back(o);
}

// The two levels: rows of the layout, then keys, gems and creatures. Level 2
// starts beside a lava pit the player flies over (or dies in).
struct Placed {
  int sprite, row, column, lift;
};
struct LevelPlan {
  std::vector<std::string> rows;
  std::vector<Placed> objects;
};

LevelPlan plan(int number) {
  if (number == 1)
    return {{
                "################################################",
                "#..............................................#",
                "#..............................................#",
                "#.......=====..........======.........=====....#",
                "#..............................................#",
                "#..............................................#",
                "#...====.........=====3====.........====.......#",
                "#..............................................#",
                "#..............................................#",
                "#..........======..........=====4====....D=....#",
                "#..............................................#",
                "#..............................................#",
                "#.....=====.........=======.........=====......#",
                "#..............................................#",
                "#..............................................#",
                "#..........=======.............=======.........#",
                "#..............................................#",
                "#..............................................#",
                "#..............................................#",
                "#S===0====1=====~~~====2=====LLL=====U=========#",
            },
            {{20, 19, 4, 0},  {21, 12, 8, 0},  {22, 15, 14, 0}, {23, 3, 10, 0},  {24, 6, 5, 0},
             {25, 19, 7, 2},  {26, 12, 22, 2}, {27, 9, 13, 2},  {28, 3, 25, 2},  {29, 6, 38, 2},
             {60, 19, 13, 0}, {63, 12, 24, 4}, {64, 15, 34, 0}, {67, 19, 26, 6}, {61, 6, 19, 0},
             {62, 9, 30, 0}}};
  return {{
              "################################################",
              "#..............................................#",
              "#.........======............=======............#",
              "#..............................................#",
              "#..............................................#",
              "#....======.........==3==.........======.......#",
              "#..............................................#",
              "#..............................................#",
              "#.........=======.........=====......D====.....#",
              "#..............................................#",
              "#..............................................#",
              "#...=====4====........=========.........====...#",
              "#..............................................#",
              "#..............................................#",
              "#.......======..........=====........=====.....#",
              "#..............................................#",
              "#..............................................#",
              "#..............................................#",
              "#..............................................#",
              "#===U===2===LLL=====1====~~~~=====0=======LL=S=#",
          },
          {{20, 19, 40, 0}, {21, 14, 26, 0}, {22, 11, 5, 0},  {23, 8, 12, 0},  {24, 5, 7, 0},
           {25, 19, 30, 2}, {26, 14, 40, 2}, {27, 11, 25, 2}, {28, 5, 38, 2},  {29, 2, 12, 2},
           {61, 19, 17, 0}, {60, 14, 28, 0}, {65, 11, 26, 0}, {62, 8, 28, 0},  {66, 19, 31, 5},
           {64, 19, 6, 0},  {63, 2, 30, 3}}};
}

}  // namespace

Level zardek_level(int number) {
  Builder b = definition();
  const LevelPlan p = plan(number);
  b.level.map = zardek_map(p.rows);
  for (const Placed& o : p.objects) add_on_row(b, b.level.map, o.sprite, o.row, o.column, o.lift);
  return b.level;
}

MapFile zardek_map(const std::vector<std::string>& rows) {
  MapFile m(int(rows.size()), ZARDEK_COLUMNS);
  m.cell_size = kCell;
  for (int r = 0; r < m.rows; r++)
    for (int c = 0; c < m.columns; c++)
      m.cell(r, c) = layout_cell(c < int(rows[size_t(r)].size()) ? rows[size_t(r)][size_t(c)] : '.', r);
  return m;
}

void zardek_add_object(MapFile& map, int sprite, int row, int column, int lift) {
  static const Builder kDefinition = definition();
  add_on_row(kDefinition, map, sprite, row, column, lift);
}

std::vector<Table> zardek_tables(const Palette& palette) {
  return {blend_table(palette, 0.75), blend_table(palette, 0.5), blend_table(palette, 0.25),
          blend_table(palette, 0.125), shading_table(palette)};
}

Picture zardek_background(int number) {
  // Colour 0 above the horizon (the sky fills it), hills below.
  return picture_fn(320, 200, [number](int x, int y) -> uint8_t {
    const int hill = 110 + int(20 * std::sin(x * (number == 1 ? 0.03 : 0.05)) + 10 * std::sin(x * 0.011));
    if (y < hill) return 0;
    return colour(number == 1 ? 5 : 11, 3 + (y - hill) / 12);
  });
}

}  // namespace mk
