// The renderer's fixtures: the editor font file and a world with every kind
// of face, wall and sprite, its 3D text glyphs and its transparency tables.
#include <cstdlib>
#include <map>

#include "tools/mkdata/mk_tileworld.h"

namespace mk {

namespace {

// 5 x 7 glyphs, rows top first, '#' set.
const std::map<char, const char*> kGlyphArt = {
    {'A', ".###.#...##...#######...##...##...#"},
    {'B', "####.#...##...#####.#...##...#####."},
    {'C', ".###.#...##....#....#....#...#.###."},
    {'D', "####.#...##...##...##...##...#####."},
    {'E', "######....#....####.#....#....#####"},
    {'F', "######....#....####.#....#....#...."},
    {'G', ".###.#...##....#.####...##...#.####"},
    {'H', "#...##...##...#######...##...##...#"},
    {'I', ".###...#....#....#....#....#...###."},
    {'J', "..###...#....#....#....#.#..#..##.."},
    {'K', "#...##..#.#.#..##...#.#..#..#.#...#"},
    {'L', "#....#....#....#....#....#....#####"},
    {'M', "#...###.###.#.##.#.##...##...##...#"},
    {'N', "#...##...###..##.#.##..###...##...#"},
    {'O', ".###.#...##...##...##...##...#.###."},
    {'P', "####.#...##...#####.#....#....#...."},
    {'Q', ".###.#...##...##...##.#.##..#..##.#"},
    {'R', "####.#...##...#####.#.#..#..#.#...#"},
    {'S', ".#####....#.....###.....#....#####."},
    {'T', "#####..#....#....#....#....#....#.."},
    {'U', "#...##...##...##...##...##...#.###."},
    {'V', "#...##...##...##...##...#.#.#...#.."},
    {'W', "#...##...##...##.#.##.#.##.#.#.#.#."},
    {'X', "#...##...#.#.#...#...#.#.#...##...#"},
    {'Y', "#...##...#.#.#...#....#....#....#.."},
    {'Z', "#####....#...#...#...#...#....#####"},
    {'0', ".###.#...##..###.#.###..##...#.###."},
    {'1', "..#...##....#....#....#....#...###."},
    {'2', ".###.#...#....#...#...#...#...#####"},
    {'3', "#####...#...#.....#.....##...#.###."},
    {'4', "...#...##..#.#.#..#.#####...#....#."},
    {'5', "######....####.....#....##...#.###."},
    {'6', "..##..#...#....####.#...##...#.###."},
    {'7', "#####....#...#...#...#....#....#..."},
    {'8', ".###.#...##...#.###.#...##...#.###."},
    {'9', ".###.#...##...#.####....#...#..##.."},
    {'.', "..........................##...##.."},
    {',', ".....................##....#...#..."},
    {';', "......##...##........##....#...#..."},
    {':', "......##...##........##...##......."},
    {'?', ".###.#...#....#...#...#.........#.."},
    {'!', "..#....#....#....#....#.........#.."},
    {'(', "...#...#...#....#....#.....#.....#."},
    {')', ".#.....#.....#....#....#...#...#..."},
    {'-', "...............#####..............."},
    {'$', "..#...#####.#...###...#.#####...#.."},
    {'%', "##...##..#...#...#...#...#..##...##"},
    {'/', ".........#...#...#...#...#........."},
    {'#', ".#.#..#.#.#####.#.#.#####.#.#..#.#."},
    {'&', ".##..#..#.#.#...#...#.#.##..#..##.#"},
    {'\'', "..#....#...#......................."},
    {'@', ".###.#...##.####.#.##.####.....###."},
    {'*', ".......#..#.#.#.###.#.#.#..#......."},
    {'\\', ".....#.....#.....#.....#.....#....."},
    {'=', "..........#####.....#####.........."},
    {'+', ".......#....#..#####..#....#......."},
    {'"', ".#.#..#.#.........................."},
};

// The editor font's own order: a-z, A-Z, 0-9, then these (code page 437
// codes for the Spanish letters and marks).
const uint8_t kFontOrder[] = {'.', ',', ';', ':', 168, '?', 173, '!', '(', ')', 164, 165,
                              160, 130, 161, 162, 163, '-', '$', '%', '/'};

// The glyph art drawn for a character of the font order.
char art_of(uint8_t c) {
  // The small art set has no accents or inverted marks, so these codes borrow the nearest plain
  // glyph: 164 and 165 both draw N, and 168 draws the same picture as '?'.
  static const std::map<uint8_t, char> kLike = {{168, '?'}, {173, '!'}, {164, 'N'}, {165, 'N'}, {160, 'A'},
                                                {130, 'E'}, {161, 'I'}, {162, 'O'}, {163, 'U'}};
  const auto like = kLike.find(c);
  if (like != kLike.end()) return like->second;
  // Small letters fold to capitals because the art holds no lower case. 'b' becomes 'B', so the
  // font's a-z and A-Z glyphs come out alike.
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c);
}


// The 3D text's sprites 200..265 and the characters they show.
struct TextSprite {
  int sprite;
  char art;
};
// Both add_glyph_bitmaps and add_glyph_sprites walk this list, which keeps a sprite number and its
// bitmap name G<number> in step. It yields 66 entries, 200 to 265, with one blank at 236.
std::vector<TextSprite> text_sprites() {
  std::vector<TextSprite> s;
  for (int i = 0; i < 26; i++) s.push_back({200 + i, char('A' + i)});
  for (int i = 0; i < 10; i++) s.push_back({226 + i, char('0' + i)});
  const char kRest[] = " -?!#$%&'()@*\\:,=.+?\";/";  // 236..258 (238 has no character of its own)
  // A character's place in the string sets its sprite number: '@' at index 11 becomes sprite 247.
  // The 23 characters end at 258, so adding one here would collide with the accented letters that
  // start at 259.
  for (int i = 0; kRest[i]; i++) s.push_back({236 + i, kRest[i]});
  const char kAccented[] = "COAEIUA";  // 259..265
  for (int i = 0; kAccented[i]; i++) s.push_back({259 + i, kAccented[i]});
  return s;
}

}  // namespace

// The art is one string of 35 characters, so row r starts at r * 5, and column 0 lands in bit 4.
// Row 0 of 'A', ".###.", gives 0x0E. The lookup is by exact character; small letters have no entry
// and must go through art_of first.
uint8_t glyph_row(char art, int row) {
  const auto g = kGlyphArt.find(art);
  uint8_t bits = 0;
  if (g != kGlyphArt.end() && row >= 0 && row < 7)
    for (int column = 0; column < 5; column++)
      if (g->second[row * 5 + column] == '#') bits |= uint8_t(0x10 >> column);
  return bits;
}

// Adds each glyph twice under one path: as a picture to be written and as a definition line that
// loads it. The blank is skipped, so the result is 65 and no G236 exists.
int add_glyph_bitmaps(Level& level, const std::string& folder) {
  int count = 0;
  for (const TextSprite& t : text_sprites())
    if (t.art != ' ') {
      const std::string name = "G" + std::to_string(t.sprite);
      // The colour cycles through 63, 62 and 61 by sprite number, so neighbouring letters differ:
      // sprite 200 gets 61 and sprite 201 gets 63. glyph_picture takes 10 off for the shadow,
      // which stays in the same block of 16.
      level.pictures.push_back({folder + name + ".PCX", glyph_picture(t.art, uint8_t(48 + 15 - (t.sprite % 3)))});
      level.def.sprite_bitmap(name, folder + name + ".PCX");
      count++;
    }
  return count;
}

// The names must match those made by add_glyph_bitmaps. The blank gets "NULL" because that method
// defines no bitmap for it.
void add_glyph_sprites(DefFile& def, int height, int width) {
  for (const TextSprite& t : text_sprites())
    def.sprite(t.sprite, t.art == ' ' ? "NULL" : "G" + std::to_string(t.sprite), height, width);
}

// A glyph's place in `order` is its place in the file, seven bytes each: 'A' is glyph 26 and
// starts at byte 182. art_coverage in mk_title.cpp indexes the result by this order, so a change
// here must be made there too.
Bytes editor_font() {
  std::vector<uint8_t> order;
  for (int c = 'a'; c <= 'z'; c++) order.push_back(uint8_t(c));
  for (int c = 'A'; c <= 'Z'; c++) order.push_back(uint8_t(c));
  for (int c = '0'; c <= '9'; c++) order.push_back(uint8_t(c));
  order.insert(order.end(), std::begin(kFontOrder), std::end(kFontOrder));
  // Only 83 characters are listed (26 + 26 + 10 + 21). The buffer starts zeroed, so glyphs 83 to
  // 223 stay blank while the file keeps its full size.
  Bytes b(size_t(224) * 7, 0);
  for (size_t g = 0; g < order.size(); g++)
    for (int row = 0; row < 7; row++) b[g * 7 + size_t(row)] = glyph_row(art_of(order[g]), row);
  return b;
}

// The doubled glyph takes 10 x 14 pixels and its shadow one more each way, which leaves the last
// column and row empty. `color` must be above 10: with 10 the shadow would become the background's
// 0, and with less it would wrap round to a high index.
Picture glyph_picture(char art, uint8_t color) {
  // Each font pixel becomes 2 x 2 with a darker shadow right and below.
  return picture_fn(12, 16, [art, color](int x, int y) -> uint8_t {
    // The range test comes first, so that places outside the 5 x 7 art count as unset and the
    // shift stays within the row's bits.
    auto set = [art](int px, int py) {
      return px >= 0 && py >= 0 && px < 5 && py < 7 && (glyph_row(art, py) & (0x10 >> px));
    };
    if (set(x / 2, y / 2)) return color;
    // The tests for x > 0 and y > 0 are needed because -1 / 2 is 0 in C++. Without them, column 0
    // would take its shadow from art column 0 as if it were pixel 1.
    if (set((x - 1) / 2, (y - 1) / 2) && x > 0 && y > 0) return uint8_t(color - 10);
    return 0;
  });
}

// Builds the level in memory, in step order: pictures, definition lines that name them, then cells
// and objects that refer to the tile and sprite numbers. File names, bitmap names and numbers are
// plain text and integers here, so a renamed entry must be changed wherever it is used.
Level render_level() {
  Level l;
  auto brick = picture_fn(32, 64, [](int x, int y) -> uint8_t {
    // Bricks are 16 wide and 8 high, with odd courses moved by half a brick: joints fall at x = 15
    // and 31 in course 0, and at x = 7 and 23 in course 1. The width of 32 and the eight courses
    // let the joints continue across repeated copies.
    const int course = y / 8, shift = course % 2 ? 8 : 0;
    if (y % 8 == 7 || (x + shift) % 16 == 15) return 6;    // mortar
    return uint8_t(16 + 6 + (course * 3 + (x + shift) / 16) % 7);  // shades of red
  });
  l.pictures = {
      {"GRASS.PCX", picture_fn(32, 32, [](int x, int y) { return uint8_t(80 + 6 + ((x * 7 + y * 13) % 5) + ((x / 8 + y / 8) % 2) * 4); })},
      {"STONE.PCX", picture_checker(32, 32, 8, 9, 12)},
      {"TILES.PCX", picture_fn(32, 32, [](int x, int y) { return uint8_t(x == 0 || y == 0 ? 2 : 48 + (x + y) / 4); })},
      {"BRICK.PCX", brick},
      {"FENCE.PCX", picture_fn(32, 64, [](int x, int y) { return uint8_t(x % 8 < 2 || y % 16 < 2 ? 40 + y / 8 : 0); })},
      {"GLASS.PCX", picture_fn(32, 64, [](int x, int y) { return uint8_t(144 + 8 + ((x + y) / 8) % 8); })},
      // White at the top, a yellow band at the bottom: walls lower than the
      // bitmap show the band when anchored at their bottom.
      {"PANEL.PCX", picture_fn(32, 64, [](int x, int y) {
         return uint8_t(y < 4 ? 15 : y >= 52 ? 48 + 12 + (x / 4 + y / 4) % 4 : 128 + 6 + (x / 8) % 2);
       })},
      {"TREE.PCX", picture_fn(16, 32, [](int x, int y) -> uint8_t {
         if (y >= 22) return x >= 6 && x < 10 ? uint8_t(36) : 0;  // trunk
         const int dx = x - 8, dy = y - 11;
         return dx * dx + dy * dy < 60 ? uint8_t(88 + (x + y) % 6) : 0;
       })},
      {"GHOST.PCX", picture_fn(16, 16, [](int x, int y) -> uint8_t {
         const int dx = x - 8, dy = y - 7;
         return dx * dx + dy * dy < 50 || (y > 7 && x > 1 && x < 15) ? uint8_t(y == 5 && (x == 5 || x == 10) ? 1 : 15)
                                                                      : 0;
       })},
      {"ARROW.PCX", picture_fn(16, 16, [](int x, int y) -> uint8_t {
         // A shaft of four rows runs into a head that narrows from 13 rows at x = 9 to a single
         // one at x = 15. The arrow points right, so a left-right mirror is easy to see.
         return (x < 9 && y >= 6 && y < 10) || (x >= 9 && std::abs(y - 8) < 16 - x) ? uint8_t(240 + 12 + y % 2) : 0;
       })},
      {"SKY.PCX", picture_fn(160, 100, [](int x, int y) -> uint8_t {
         // The ridge zigzags between rows 70 and 80 with a period of 40 pixels. Four periods fill
         // the width of 160, so the left and right edges join.
         const int hill = 70 + (x % 40 < 20 ? x % 20 : 20 - x % 20) / 2;
         return y > hill ? uint8_t(96 + 4 + (y - hill) / 8) : uint8_t(144 + 15 - y / 8);
       })},
  };
  DefFile& d = l.def;
  d.line("; the renderer's test world")
      .setting('a', 24)
      .setting('b', 40)
      .setting('c', 16)
      .setting('d', 32)
      .setting('e', 32)
      .setting('f', 64)
      .setting('i', 60)
      .background("SKY.PCX", 150, 120)
      .floor("GRASS", "GRASS.PCX")
      .floor("STONE", "STONE.PCX")
      .floor("TILES", "TILES.PCX")
      .wall("BRICK", "BRICK.PCX")
      .wall("FENCE", "FENCE.PCX")
      .wall("GLASS", "GLASS.PCX%1")
      .wall("PANEL", "PANEL.PCX#")
      .sprite_bitmap("TREE", "TREE.PCX")
      .sprite_bitmap("GHOST", "GHOST.PCX")
      .sprite_bitmap("ARROW", "ARROW.PCX");
  // This has to follow the assignment to l.pictures, which replaces the whole list, and it comes
  // before the sprite lines that use the G names.
  add_glyph_bitmaps(l, "");
  d.tile(1, "GRASS", "NULL", "NULL", "NULL", "NULL", "NULL")
      .tile(2, "STONE", "STONE", "BRICK", "BRICK", "BRICK", "BRICK")
      .tile(3, "TILES", "NULL", "FENCE", "FENCE", "FENCE", "FENCE")
      .tile(4, "STONE", "STONE", "GLASS", "GLASS", "GLASS", "GLASS")
      .tile(5, "TILES", "STONE", "BRICK!", "BRICK!", "BRICK!", "BRICK!")
      .tile(6, "STONE", "TILES", "PANEL", "PANEL", "PANEL", "PANEL")
      .sprite(0, "TREE", 24, 12)
      .sprite(1, "GHOST", 12, 12, 2)
      .sprite(2, "ARROW", 8, 8)
      .sprite(3, "NULL", 8, 8);
  add_glyph_sprites(d, 16, 12);

  MapFile& m = l.map;
  // The assignment replaces the whole map, cell size included, so the size is set after it.
  m = MapFile(40, 24);
  m.cell_size = 16;
  for (int r = 0; r < 40; r++)
    for (int c = 0; c < 24; c++) {
      MapCell& cell = m.cell(r, c);
      // Shades run from 15 down to 11 in a repeating pattern. The later lines that assign a whole
      // cell replace its shade and colour block too, so single fields are changed last.
      cell = flat_cell(1, 0, 0, 15 - (r * 3 + c) % 5);
      cell.color_block = uint8_t(r >= 30 && c < 6 ? 1 : 0);
    }
  // Walls around the world, a street of blocks, a tiled yard with a fence,
  // glass and panel blocks, ramps both ways, an overhang and a hole.
  for (int r = 0; r < 40; r++) m.cell(r, 0) = m.cell(r, 23) = flat_cell(2, 48);
  for (int c = 0; c < 24; c++) m.cell(0, c) = flat_cell(2, 48);
  // Six rows get a block (4, 10, 16, 22, 28 and 34). The stretched ones in column 15 grow from 25
  // to 35 units, so one bitmap is fitted to six different heights.
  for (int r = 4; r < 36; r += 6) {
    m.cell(r, 8) = flat_cell(2, 32);
    m.cell(r, 15) = flat_cell(5, 24 + r / 3);
  }
  for (int r = 20; r < 26; r++)
    for (int c = 10; c < 14; c++) m.cell(r, c) = flat_cell(3, 2);
  // Must come after the yard's loop, which would otherwise set this cell back to height 2.
  m.cell(20, 12) = flat_cell(3, 10);  // a fence post's block
  m.cell(28, 10) = flat_cell(4, 20);
  m.cell(28, 13) = flat_cell(6, 16);
  // The ramp's far edge is 8 high, the same as the flat cell set next.
  m.cell(31, 11) = ramp_z(1, 8, 0);
  m.cell(30, 11) = flat_cell(1, 8);
  // Rises from 0 to 8 across the cell and meets the flat cell in column 13 at 8, with no step
  // between them.
  m.cell(31, 12) = ramp_x(3, 0, 8);
  m.cell(31, 13) = flat_cell(3, 8);
  m.cell(26, 6) = flat_cell(2, 48, 28);  // overhang: its down face at 28
  m.cell(26, 7) = ramp_x(2, 48, 48, 28);
  // The first two corners are the left ones and the last two the right. The face therefore starts
  // at 28, level with the overhang in column 6, and climbs to 36.
  m.cell(26, 7).down = {28, 28, 36, 36};  // a down face sloped across x
  // Tile 0 has no line in the definition file; tiles are numbered from 1.
  m.cell(33, 16) = flat_cell(0, 0);      // a hole with an object in it
  m.cell(14, 4).shade = 3;
  m.cell(14, 5).color_block = 2;
  // Objects: trees, ghosts (blended), arrows (one mirrored each way), one
  // under the overhang, one in the hole, one beside a glass block.
  const double s = 16;
  for (int r = 6; r < 36; r += 5) m.add_object(0, 5.5 * s, 0, r * s + 8);
  for (int r = 8; r < 36; r += 9) m.add_object(0, 18.5 * s, 0, r * s + 8);
  m.add_object(1, 11 * s, 6, 30 * s);
  m.add_object(1, 12 * s + 4, 10, 24 * s + 3);
  // Indexes are kept, not references, because adding another object may move the vector's storage.
  const int right = m.add_object(2, 10.5 * s, 2, 33 * s);
  const int left = m.add_object(2, 12.5 * s, 2, 33 * s);
  m.objects[size_t(left)].mirror_x = 1;
  m.objects[size_t(right)].mirror_y = 1;
  // Sprite 0 is 24 high and the down face above it is at 28, so the tree fits below with 4 units
  // to spare.
  m.add_object(0, 6.5 * s, 0, 26 * s + 8);   // under the overhang
  m.add_object(2, 16.5 * s, 0, 33 * s + 8);  // in the hole
  m.add_object(0, 10.5 * s, 0, 28 * s + 15);
  const int dark = m.add_object(0, 14.5 * s, 0, 30 * s);
  m.objects[size_t(dark)].shade = 6;
  m.objects[size_t(dark)].color_block = 3;
  return l;
}

// The tables are built on the first call and kept. Each caller receives its own copy and may
// change it freely.
std::vector<Table> render_tables() {
  static const std::vector<Table> tables = standard_tables(palette_spectrum());
  return tables;
}

}  // namespace mk
