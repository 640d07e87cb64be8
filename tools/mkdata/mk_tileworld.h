// Writers of the tile-world engine's files: definition files (.DEF, text with
// CR LF line ends), map files (.MAP, little-endian records), transparency
// tables (transp.tab) and 8-bit PCX pictures. The tests, the fuzz seeds, the
// renderer's benchmark and the tile-world games' sample levels build their
// worlds with them. The byte layouts are written here from the file formats
// alone, independently of the engine's readers.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

// ---- Pictures ----

// An 8-bit picture of palette indexes, rows top first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
Picture picture_fill(int width, int height, uint8_t index);
// Squares of `cell` pixels alternating between a and b.
Picture picture_checker(int width, int height, int cell, uint8_t a, uint8_t b);
// Every pixel a function of its place.
Picture picture_fn(int width, int height, const std::function<uint8_t(int x, int y)>& pixel);

// A palette: 256 red, green, blue triples.
using Palette = std::array<uint8_t, 768>;
// Colours of every hue and brightness, entry 0 black.
Palette palette_spectrum();

// An 8-bit PCX file made by the platform's own picture writer (one plane,
// run-length rows, bytes per line = width, palette at the end).
Bytes pcx_bytes(const Picture& picture, const Palette& palette = palette_spectrum());
bool write_pcx(const std::string& path, const Picture& picture, const Palette& palette = palette_spectrum());
// Header fields of a PCX file, for files with odd headers.
enum { PCX_BITS = 3, PCX_XMIN = 4, PCX_YMIN = 6, PCX_XMAX = 8, PCX_YMAX = 10, PCX_PLANES = 65, PCX_BYTES_PER_LINE = 66 };

// ---- Definition files ----

// The lines of a .DEF file, each added in the file's own syntax.
struct DefFile {
  std::vector<std::string> lines;

  DefFile& line(const std::string& text);                  // as given (comments, faulty lines)
  DefFile& setting(char key, long value);                  // "@a 10"
  DefFile& background(const std::string& file, int hor, int ver);
  // FILE may carry its options: "wall.pcx%1#".
  DefFile& floor(const std::string& name, const std::string& file);
  DefFile& wall(const std::string& name, const std::string& file);
  DefFile& sprite_bitmap(const std::string& name, const std::string& file);
  using Frames = std::vector<std::pair<std::string, int>>;  // frame name, delay
  DefFile& animated(const std::string& name, const Frames& frames, bool ping_pong = false);
  DefFile& animated_sprite(const std::string& name, const Frames& frames, bool ping_pong = false);
  DefFile& super_animated(const std::string& name, const std::string& prefix, int count, int delay,
                          bool ping_pong = false);
  // Bitmap names ("NULL" for none; a '!' after a wall name stretches it).
  DefFile& tile(int n, const std::string& up, const std::string& down, const std::string& left,
                const std::string& near_wall, const std::string& right, const std::string& far_wall);
  DefFile& sprite(int n, const std::string& bitmap, int height, int width, int blend = 0,
                  const std::array<int, 8>& words = {});
  // Frames: altitude, speed, delay.
  DefFile& moving_cell(int z, int x, int tile, int up, int down, int mode,
                       const std::vector<std::array<int, 3>>& frames);
  // Frames: x, y, z, speed, delay.
  DefFile& animated_object(int sprite, const std::vector<std::array<int, 5>>& frames);

  std::string text() const;  // every line ended by CR LF
  bool write(const std::string& path) const;
};

// ---- Map files ----

struct MapCell {
  int16_t tile = 0, kept = 0;
  std::array<int16_t, 4> up{};    // near-left, far-left, near-right, far-right
  std::array<int16_t, 4> down{};  // the same corners of the down face
  uint8_t color_block = 0, shade = 15;
};
MapCell flat_cell(int tile, int up, int down = 0, int shade = 15);
// Up face rising from `left` to `right` across x, or from `far` to `near` along z.
MapCell ramp_x(int tile, int left, int right, int down = 0);
MapCell ramp_z(int tile, int far_height, int near_height, int down = 0);

struct MapObject {
  int16_t sprite = 0, sprite_bitmap = 0, height = 0, width = 0, listed_width = 0;
  uint8_t blend = 0, mirror_x = 0, mirror_y = 0;
  std::array<int16_t, 8> words{};
  double x = 0, y = 0, z = 0;
  int16_t list_column = -9999, list_row = 0;
  uint8_t color_block = 0, shade = 15;
};

struct MapFile {
  bool old_form = false;  // no tag and no cell size
  int32_t cell_size = 12;
  std::vector<MapObject> objects;  // record 0 first (never used by the engine)
  int rows = 0, columns = 0;
  std::vector<MapCell> cells;  // rows x columns, row by row

  MapFile() = default;
  MapFile(int rows, int columns);  // cleared cells, record 0 only
  MapCell& cell(int row, int column) { return cells[size_t(row) * size_t(columns) + size_t(column)]; }
  int add_object(int sprite, double x, double y, double z);  // its index
  Bytes bytes() const;
  bool write(const std::string& path) const;
};

// ---- Transparency tables ----

using Table = std::vector<uint8_t>;  // 65536 bytes: [drawn * 256 + on screen]
Table table_fn(const std::function<uint8_t(int drawn, int screen)>& blend);
// The palette colour nearest to (1 - alpha) x screen + alpha x drawn.
Table blend_table(const Palette& palette, double alpha);
// 16 blocks of 16 colour maps: block g tints, shade s darkens to s / 15
// (block 0, shade 15 is the identity).
Table shading_table(const Palette& palette);
Bytes transp_tab(const std::vector<Table>& tables);  // count byte, then the tables
// Tables 1..5 for a game: 25, 50 and 75 % blends, the 50 % smoothing table
// (2) and the shading table (5).
std::vector<Table> standard_tables(const Palette& palette);

// ---- A whole level ----

struct Level {
  DefFile def;
  MapFile map;
  std::vector<std::pair<std::string, Picture>> pictures;  // path relative to the folder

  // Writes the pictures, then the two files, into `folder`.
  bool write(const std::string& folder, const std::string& def_name, const std::string& map_name) const;
};

// ---- The renderer's fixtures ----

// data\font.dat: 224 glyphs of 7 rows (bits 4..0 left to right) in the
// editor font's order (a-z, A-Z, 0-9, punctuation); 1568 bytes.
Bytes editor_font();
// Row 0..6 of the font's art of a character (upper case, digits and marks;
// bits 4..0 left to right); 0 for a character without art.
uint8_t glyph_row(char art, int row);
// A 12 x 16 sprite picture of a glyph of the font's art in `color`, shadowed.
Picture glyph_picture(char art, uint8_t color);
// A 24 x 40 world of 16-unit cells with a background picture: floors,
// blocks with brick, fence (transparent), glass (blended), stretched and
// bottom-anchored walls, ramps both ways, an overhang, a hole, shades and
// colour blocks; trees, blended ghosts, mirrored arrows; and the 3D text's
// sprites 200..265.
Level render_level();
// The 3D text's glyph pictures as sprite bitmaps G200..G265 (their files in
// `folder`, "" or ending in '\\'); the number of bitmaps added. Then their
// sprites 200..265 (the blank one without a bitmap).
int add_glyph_bitmaps(Level& level, const std::string& folder);
void add_glyph_sprites(DefFile& def, int height, int width);
// standard_tables of the spectrum palette, made once.
std::vector<Table> render_tables();

// ---- Fuzzing ----

// The fixed world of the tile-world fuzz targets: pictures P0..P3.PCX,
// EX00..EX02.PCX and B.PCX, the definition file F.DEF (every line kind) and
// the map F.MAP.
Level fuzz_level();
// The seeds of the tile-world fuzz targets: fuzz/corpus/<target>/<name>.
struct Seed {
  std::string target, name;
  Bytes bytes;
};
std::vector<Seed> tileworld_seeds();

}  // namespace mk
