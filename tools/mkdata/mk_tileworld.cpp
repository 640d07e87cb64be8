/*
 * Builds the parts of a tile world in memory and writes them to disk: pictures with a palette, a
 * definition file of text lines, a binary map, and lookup tables for blending and shading.
 * Pictures and tables are filled by calling a function for each entry, and definition lines are
 * collected in call order by chained methods. The map is written field by field, so its byte order
 * is fixed by the code and not by the structs. A level ties these together by writing its
 * pictures, then the definition, then the map under one folder.
 */
#include "tools/mkdata/mk_tileworld.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/bit/jx_bit.h"
#include "platform/pal/jx_pal.h"

namespace mk {

// ---- Pictures ----

Picture picture_fn(int width, int height, const std::function<uint8_t(int x, int y)>& pixel) {
  // Calls `pixel` row by row from the top, left to right, which matters to a function that keeps
  // state between calls.
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) p.at(x, y) = pixel(x, y);
  return p;
}

Picture picture_fill(int width, int height, uint8_t index) {
  return picture_fn(width, height, [index](int, int) { return index; });
}

Picture picture_checker(int width, int height, int cell, uint8_t a, uint8_t b) {
  // The parity of the cell column plus the cell row picks the colour. With cells of 8, (0,0) is
  // `a`, (8,0) is `b` and (8,8) is `a` again. `cell` must not be 0.
  return picture_fn(width, height, [=](int x, int y) { return ((x / cell + y / cell) & 1) ? b : a; });
}

Palette palette_spectrum() {
  // 16 hues of 16 brightness steps; entry 0 stays black.
  Palette p{};
  for (int i = 1; i < 256; i++) {
    const int hue = i / 16, level = i % 16;
    const double h = hue * 6.0 / 16.0, v = (level + 1) / 16.0;
    // The whole part picks one of six stretches of the colour circle and the fraction blends
    // within it. Entry 79 has hue 4 and level 15, so h = 1.5, and comes out as 128, 255, 0.
    const int sector = int(h);
    const double f = h - sector;
    const double rgb[6][3] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
    const double* c = rgb[sector % 6];
    // Hue 0 is a grey ramp.
    for (int k = 0; k < 3; k++) p[size_t(3 * i + k)] = uint8_t(std::lround((hue == 0 ? 1.0 : c[k]) * v * 255));
  }
  return p;
}

bool write_pcx(const std::string& path, const Picture& picture, const Palette& palette) {
  PCX_BITMAP b{};
  // The rectangle has 16-bit sides, so width and height must not exceed 32767.
  JX_RECT r{0, 0, int16_t(picture.width), int16_t(picture.height)};
  if (!jx_bit_alloc(&b, &r, 8)) return false;
  // One block copy, which relies on the bitmap's rows lying without padding in the picture's own
  // order.
  memcpy(b.pixels, picture.pixels.data(), picture.pixels.size());
  b.palette = jx_pal_alloc(nullptr);
  if (b.palette) memcpy(b.palette->colors, palette.data(), palette.size());
  // A missing palette makes the result false without an early return, so the bitmap is still
  // freed.
  const bool ok = b.palette && jx_bit_save(&b, path.c_str(), nullptr, JX_BIT_SAVE_SOFTWARE);
  jx_bit_free(&b);
  return ok;
}

Bytes pcx_bytes(const Picture& picture, const Palette& palette) {
  // The saver works on a path, so the picture goes through a temporary file. mkstemp replaces the
  // X letters in this string, which must therefore be writable and is then the real name.
  std::string path = (std::filesystem::temp_directory_path() / "mkpcx.XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd < 0) return {};
  close(fd);
  Bytes out;
  if (write_pcx(path, picture, palette)) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f) {
      uint8_t chunk[4096];
      size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) out.insert(out.end(), chunk, chunk + n);
      fclose(f);
    }
  }
  // Reached whether or not the picture was written or read, so no temporary file is left behind. A
  // caller sees failure as an empty result.
  std::filesystem::remove(path);
  return out;
}

// ---- Definition files ----

namespace {

// Joins names and numbers in one flat list: {"a", 5} and {"b", 3} give "a,5,b,3".
std::string frames_text(const DefFile::Frames& frames) {
  std::string s;
  for (size_t i = 0; i < frames.size(); i++)
    s += (i ? "," : "") + frames[i].first + "," + std::to_string(frames[i].second);
  return s;
}

// Puts a comma before each value, the first included, so the result can be appended straight after
// an earlier field: {1, 2} gives ",1,2".
template <size_t N>
std::string numbers(const std::array<int, N>& values) {
  std::string s;
  for (int v : values) s += "," + std::to_string(v);
  return s;
}

}  // namespace

// The methods below end here. Lines keep the order of the calls, and the returned reference lets
// calls be chained.
DefFile& DefFile::line(const std::string& text) {
  lines.push_back(text);
  return *this;
}
DefFile& DefFile::setting(char key, long value) { return line(std::string("@") + key + " " + std::to_string(value)); }
DefFile& DefFile::background(const std::string& file, int hor, int ver) {
  return line("@j " + file + "," + std::to_string(hor) + "," + std::to_string(ver));
}
DefFile& DefFile::floor(const std::string& name, const std::string& file) { return line("#" + name + "=" + file); }
DefFile& DefFile::wall(const std::string& name, const std::string& file) { return line("$" + name + "=" + file); }
DefFile& DefFile::sprite_bitmap(const std::string& name, const std::string& file) {
  return line("^" + name + "=" + file);
}
DefFile& DefFile::animated(const std::string& name, const Frames& frames, bool ping_pong) {
  // The star for ping-pong stands between the kind character and the name, as in ">*name=".
  return line(std::string(">") + (ping_pong ? "*" : "") + name + "=" + frames_text(frames));
}
DefFile& DefFile::animated_sprite(const std::string& name, const Frames& frames, bool ping_pong) {
  return line(std::string("<") + (ping_pong ? "*" : "") + name + "=" + frames_text(frames));
}
DefFile& DefFile::super_animated(const std::string& name, const std::string& prefix, int count, int delay,
                                 bool ping_pong) {
  return line(std::string("]") + (ping_pong ? "*" : "") + name + "=" + prefix + "," + std::to_string(count) + "," +
              std::to_string(delay));
}
DefFile& DefFile::tile(int n, const std::string& up, const std::string& down, const std::string& left,
                       const std::string& near_wall, const std::string& right, const std::string& far_wall) {
  return line("%" + std::to_string(n) + "=" + up + "," + down + "," + left + "," + near_wall + "," + right + "," +
              far_wall);
}
DefFile& DefFile::sprite(int n, const std::string& bitmap, int height, int width, int blend,
                         const std::array<int, 8>& words) {
  return line("&" + std::to_string(n) + "=" + bitmap + numbers(std::array<int, 3>{height, width, blend}) +
              numbers(words));
}
DefFile& DefFile::moving_cell(int z, int x, int tile, int up, int down, int mode,
                              const std::vector<std::array<int, 3>>& frames) {
  // Frames follow the fixed fields with no separator of their own. Cell 2,5 with tile 7, heights
  // 10 and 0, mode 1 and one frame {1, 2, 3} gives "*2,5=7,10,0,1,1,2,3".
  std::string s = "*" + std::to_string(z) + "," + std::to_string(x) + "=" + std::to_string(tile) +
                  numbers(std::array<int, 3>{up, down, mode});
  for (const auto& f : frames) s += numbers(f);
  return line(s);
}
DefFile& DefFile::animated_object(int sprite, const std::vector<std::array<int, 5>>& frames) {
  std::string s = "+" + std::to_string(sprite) + "=";
  // Only the first frame loses its leading comma, since it follows the equals sign directly.
  for (size_t i = 0; i < frames.size(); i++) s += (i ? numbers(frames[i]) : numbers(frames[i]).substr(1));
  return line(s);
}

std::string DefFile::text() const {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

bool DefFile::write(const std::string& path) const {
  const std::string t = text();
  return write_file(path, Bytes(t.begin(), t.end()));
}

// ---- Map files ----

MapCell flat_cell(int tile, int up, int down, int shade) {
  MapCell c;
  c.tile = int16_t(tile);
  c.up.fill(int16_t(up));
  c.down.fill(int16_t(down));
  c.shade = uint8_t(shade);
  return c;
}

MapCell ramp_x(int tile, int left, int right, int down) {
  MapCell c = flat_cell(tile, left, down);
  // Corners 2 and 3 are the right side, 0 and 1 the left. Together with ramp_z, which raises 1 and
  // 3 as the far side, the order is near left, far left, near right, far right.
  c.up[2] = c.up[3] = int16_t(right);
  return c;
}

MapCell ramp_z(int tile, int far_height, int near_height, int down) {
  MapCell c = flat_cell(tile, near_height, down);
  c.up[1] = c.up[3] = int16_t(far_height);
  return c;
}

// Slot 0 of the object list is a placeholder from the start, so real objects are numbered from 1.
MapFile::MapFile(int rows_, int columns_) : objects(1), rows(rows_), columns(columns_) {
  cells.resize(size_t(rows) * size_t(columns));
}

int MapFile::add_object(int sprite, double x, double y, double z) {
  // Restores the placeholder if the list was cleared, so an index returned here is at least 1.
  if (objects.empty()) objects.resize(1);
  MapObject o;
  o.sprite = int16_t(sprite);
  o.x = x;
  o.y = y;
  o.z = z;
  objects.push_back(o);
  return int(objects.size()) - 1;
}

namespace {

// Stores the bit pattern of the double with its low 32 bits first.
void put_double(Bytes& b, double v) {
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  put32(b, uint32_t(bits));
  put32(b, uint32_t(bits >> 32));
}

}  // namespace

Bytes MapFile::bytes() const {
  Bytes b;
  // The newer form opens with a negative marker and the cell size. The old form starts directly
  // with the object number.
  if (!old_form) {
    put16(b, uint16_t(int16_t(-1100)));
    put32(b, uint32_t(cell_size));
  }
  // This is the highest index, not the count: the placeholder and two objects give 2, yet three
  // records follow. The list must therefore hold at least slot 0.
  put16(b, unsigned(objects.size()) - 1);
  for (const MapObject& o : objects) {
    for (int16_t v : {o.sprite, o.sprite_bitmap, o.height, o.width, o.listed_width}) put16(b, uint16_t(v));
    put8(b, o.blend);
    put8(b, o.mirror_x);
    put8(b, o.mirror_y);
    for (int16_t w : o.words) put16(b, uint16_t(w));
    put_double(b, o.x);
    put_double(b, o.y);
    put_double(b, o.z);
    put16(b, uint16_t(o.list_column));
    put16(b, uint16_t(o.list_row));
    put8(b, o.color_block);
    put8(b, o.shade);
  }
  put16(b, unsigned(rows));
  put16(b, unsigned(columns));
  // Cells carry no count of their own, so `cells` must keep exactly rows x columns entries to
  // agree with the two numbers before it.
  for (const MapCell& c : cells) {
    put16(b, uint16_t(c.tile));
    put16(b, uint16_t(c.kept));
    for (int16_t h : c.up) put16(b, uint16_t(h));
    for (int16_t h : c.down) put16(b, uint16_t(h));
    put8(b, c.color_block);
    put8(b, c.shade);
  }
  return b;
}

bool MapFile::write(const std::string& path) const { return write_file(path, bytes()); }

// ---- Transparency tables ----

Table table_fn(const std::function<uint8_t(int drawn, int screen)>& blend) {
  Table t(65536);
  for (int a = 0; a < 256; a++)
    for (int b = 0; b < 256; b++) t[size_t(a * 256 + b)] = blend(a, b);
  return t;
}

namespace {

uint8_t nearest(const Palette& p, double r, double g, double b) {
  int best = 0;
  double best_distance = 1e300;
  for (int i = 0; i < 256; i++) {
    const double dr = p[size_t(3 * i)] - r, dg = p[size_t(3 * i + 1)] - g, db = p[size_t(3 * i + 2)] - b;
    const double d = dr * dr + dg * dg + db * db;
    // The strict comparison gives a tie to the lowest index, which keeps the tables the same on
    // each run.
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return uint8_t(best);
}

}  // namespace

// `alpha` is the weight of the drawn colour: at 0.25, a drawn 200 over a screen 100 mixes to 125
// before the nearest palette entry is sought.
Table blend_table(const Palette& palette, double alpha) {
  return table_fn([&](int a, int b) {
    double mix[3];
    for (int k = 0; k < 3; k++)
      mix[k] = (1 - alpha) * palette[size_t(3 * b + k)] + alpha * palette[size_t(3 * a + k)];
    return nearest(palette, mix[0], mix[1], mix[2]);
  });
}

Table shading_table(const Palette& palette) {
  // Tints of the colour blocks: block 0 none, then warm, cold and coloured light.
  static const double kTint[16][3] = {{1, 1, 1},     {1, .8, .6},  {.6, .8, 1},   {1, .5, .5},   {.5, 1, .5},
                                      {.5, .5, 1},   {1, 1, .5},   {1, .5, 1},    {.5, 1, 1},    {.8, .8, .8},
                                      {1, .7, .4},   {.4, .7, 1},  {.9, .6, .9},  {.6, .9, .6},  {.7, .7, .5},
                                      {.5, .7, .7}};
  Table t(65536);
  for (int g = 0; g < 16; g++)
    for (int s = 0; s < 16; s++)
      for (int c = 0; c < 256; c++) {
        // Indexed by colour block, then shade, then colour: block 1 at shade 15 starts at 4096 +
        // 3840 = 7936.
        uint8_t& out = t[size_t(g * 4096 + s * 256 + c)];
        // Untinted full light returns the colour itself. A search could swap it for a lower index
        // when the palette holds the same colour twice.
        if (g == 0 && s == 15) {
          out = uint8_t(c);
          continue;
        }
        // Shade 0 scales to black and 15 leaves the tinted colour at full strength.
        const double f = s / 15.0;
        out = nearest(palette, palette[size_t(3 * c)] * kTint[g][0] * f, palette[size_t(3 * c + 1)] * kTint[g][1] * f,
                      palette[size_t(3 * c + 2)] * kTint[g][2] * f);
      }
  return t;
}

Bytes transp_tab(const std::vector<Table>& tables) {
  Bytes b;
  // The count is a single byte, so at most 255 tables fit. The five standard ones make 1 + 5 x
  // 65536 = 327681 bytes.
  put8(b, unsigned(tables.size()));
  for (const Table& t : tables) b.insert(b.end(), t.begin(), t.end());
  return b;
}

std::vector<Table> standard_tables(const Palette& palette) {
  // The order here is the order in the file, so moving an entry renumbers the tables. The fourth
  // ignores the screen and gives the drawn colour unchanged.
  return {blend_table(palette, 0.25), blend_table(palette, 0.5), blend_table(palette, 0.75),
          table_fn([](int a, int) { return uint8_t(a); }), shading_table(palette)};
}

// ---- A whole level ----

bool Level::write(const std::string& folder, const std::string& def_name, const std::string& map_name) const {
  // Turns the backslashes of stored names into slashes and creates the folders above the file.
  // Taking `ec` keeps a failed creation from throwing.
  auto place = [&folder](std::string relative) {
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::filesystem::path p = std::filesystem::path(folder) / relative;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    return p.string();
  };
  for (const auto& [path, picture] : pictures)
    if (!write_pcx(place(path), picture)) return false;
  // Stops at the first failure, as the pictures do, so false can leave some files already written.
  return def.write(place(def_name)) && map.write(place(map_name));
}

}  // namespace mk
