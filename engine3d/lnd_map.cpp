// The landscape map: its arrays, accessors, and the map file reader and writer.
#include "engine3d/lnd_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_load.h"
#include "os/os_file.h"
#include "platform/base/jx_base.h"

namespace {

// Keeps a landscape grid in three arrays, offers range-checked accessors to it, and moves the
// whole map to and from a binary file. Vertex arrays have one more row and column than the cell
// array, so the two are indexed and checked differently. Saving gathers the entire file in memory
// and hands it over in one call. Loading walks the file forward through header, altitudes, lights,
// cells, texture list and objects, so a section must be consumed in full before the next is read.
// A load needs a map that is already allocated, and both directions also work on the shared object
// pool.
const char kFile[] = "lnd_map.c";
constexpr int32_t kScratch = 500;  // bytes of the scratch element of lnd_aux_map_load

void release(void* block) {
  if (block) gen_mem_free(kFile, __LINE__, block);
}

// Does no range check, so callers pass positions already checked or taken from loops over the
// map's own size. With width 4, cell (1, 2) starts at byte (2 * 4 + 1) * 3 = 27. The casts come
// before the multiplication so that it runs in size_t.
uint8_t* cell_at(const lnd_map* map, int32_t x, int32_t z) {
  return &map->cell[(size_t(z) * size_t(map->width) + size_t(x)) * LND_CELL_SIZE];
}

// A vertex row is width + 1 long: with width 4, vertex (1, 2) is element 2 * 5 + 1 = 11, while the
// cell at the same position is number 9. Mixing the two indexings would shear the grid by one
// element a row.
size_t vertex(const lnd_map* map, int32_t x, int32_t z) { return size_t(z) * size_t(map->width + 1) + size_t(x); }

size_t vertices(const lnd_map* map) { return size_t(map->width + 1) * size_t(map->height + 1); }

}  // namespace

// ---- The record ----

uint8_t lnd_map_allocate(lnd_map* map, int32_t width, int32_t height, float cell_size) {
  lnd_check_inited();
  if (!map) return 1;
  map->width = width;
  map->height = height;
  // Every array's bytes must stay below the allocator's 2 GB.
  if (width < 1 || height < 1 || int64_t(width + 1) * (height + 1) > INT32_MAX / int64_t(sizeof(lnd_light))) {
    gen_fatal_error("lnd_map_allocate: wrong map size %i x %i", width, height);
    return 1;
  }
  // The size limit is worked out for the lights, the largest array at 12 bytes a vertex, and so
  // covers the 4-byte altitudes and the 3-byte cells too.
  const int64_t cells = int64_t(width) * height, points = int64_t(width + 1) * (height + 1);
  // Each allocation is tried only when the one before it succeeded, so a null light stands for a
  // failure of any of the three.
  uint8_t* cell = gen_mem_array<uint8_t>(kFile, __LINE__, cells * LND_CELL_SIZE, "lnd_map -> cell");
  float* altitude = cell ? gen_mem_array<float>(kFile, __LINE__, points, "lnd_map -> altitude") : nullptr;
  lnd_light* light = altitude ? gen_mem_array<lnd_light>(kFile, __LINE__, points, "lnd_map -> light") : nullptr;
  if (!light) {
    // What was made goes back: a failed allocation leaves nothing held.
    release(altitude);
    release(cell);
    return 1;
  }
  // The record gets its pointers only once all three arrays exist. Arrays it already held are not
  // released here, so an allocated map must go through lnd_map_free before it is allocated again.
  map->cell = cell;
  map->altitude = altitude;
  map->light = light;
  map->allocated = 1;
  map->cell_size = cell_size;
  // Texture 0 (the bytes are zero) and the chequerboard of split types: two
  // rows made, the others copies of them. The altitudes stay zero; the light
  // is white, copied in doubling runs.
  const size_t row = size_t(width) * LND_CELL_SIZE;
  // Only the flag byte needs writing. With width 5, row 0 gets the flags 0 4 0 4 0 and row 1 gets
  // 4 0 4 0 4.
  for (int32_t z = 0; z < height && z < 2; z++)
    for (int32_t x = 0; x < width; x++) cell_at(map, x, z)[0] = (x + z) % 2 ? LND_CELL_TYPE : 0;
  // Starting at row 2 keeps source and destination apart, as memcpy requires, because z % 2 picks
  // row 0 or 1.
  for (int32_t z = 2; z < height; z++) memcpy(cell + size_t(z) * row, cell + size_t(z % 2) * row, row);
  light[0] = lnd_light{1.0f, 1.0f, 1.0f};
  // A run copies the elements already filled to the place just after them, cut to what is left.
  // For 30 vertices the copies are 1, 2, 4, 8 and then 14 instead of 16.
  for (int64_t done = 1; done < points; done *= 2)
    memcpy(light + done, light, size_t(done < points - done ? done : points - done) * sizeof *light);
  return 0;
}

// Clearing the flag makes a second call do nothing. The flag is read first, so a record must be
// zeroed before its first use. The sizes stay in the record, and it is the flag that tells whether
// the arrays exist.
void lnd_map_free(lnd_map* map) {
  if (!map || !map->allocated) return;
  release(map->cell);
  release(map->altitude);
  release(map->light);
  map->cell = nullptr;
  map->altitude = nullptr;
  map->light = nullptr;
  map->allocated = 0;
}

// The guard in front of the accessors, the save and the load; they give up when it returns 1. With
// width 12, x may run 0..12 for vertices (extra 1) but 0..11 for cells (extra 0). The map is
// tested before its sizes are read.
uint8_t lnd_map_check(const lnd_map* map, int32_t x, int32_t z, int32_t extra, const char* caller) {
  if (!caller) caller = "";
  if (!map || map->allocated != 1) {
    gen_fatal_error("%s : map is not in memory", caller);
    return 1;
  }
  if (x < 0 || x >= map->width + extra || z < 0 || z >= map->height + extra) {
    gen_fatal_error("%s : value out of range x=%i ( max %i ) z=%i ( max %i)", caller, x, map->width + extra - 1, z,
                    map->height + extra - 1);
    return 1;
  }
  return 0;
}

// ---- Accessors ----

void lnd_set_altitude(lnd_map* map, int32_t x, int32_t z, float altitude) {
  if (lnd_map_check(map, x, z, 1, "lnd_set_altitude")) return;
  map->altitude[vertex(map, x, z)] = altitude;
}

float lnd_get_altitude(const lnd_map* map, int32_t x, int32_t z) {
  if (lnd_map_check(map, x, z, 1, "lnd_get_altitude")) return 0.0f;
  return map->altitude[vertex(map, x, z)];
}

void lnd_set_light(lnd_map* map, int32_t x, int32_t z, const lnd_light* light) {
  // The position is checked first, so a bad one is reported even when light is null; a null light
  // alone is ignored without a report.
  if (lnd_map_check(map, x, z, 1, "lnd_set_light") || !light) return;
  map->light[vertex(map, x, z)] = *light;
}

void lnd_get_light(const lnd_map* map, int32_t x, int32_t z, lnd_light* out) {
  if (lnd_map_check(map, x, z, 1, "lnd_get_light") || !out) return;
  *out = map->light[vertex(map, x, z)];
}

void lnd_set_cell_type(lnd_map* map, int32_t x, int32_t z, uint8_t type) {
  if (lnd_map_check(map, x, z, 0, "lnd_set_cell_type")) return;
  // The report does not stop the call: any nonzero type is applied as 1. Only bit 2 changes, so a
  // flag byte of 3 becomes 7 and its rotation survives.
  if (type > 1) gen_fatal_error("invalid type value in cell x%i z%i -> %i", x, z, type);
  uint8_t* c = cell_at(map, x, z);
  c[0] = type ? uint8_t(c[0] | LND_CELL_TYPE) : uint8_t(c[0] & ~LND_CELL_TYPE);
}

uint8_t lnd_get_cell_type(const lnd_map* map, int32_t x, int32_t z) {
  if (lnd_map_check(map, x, z, 0, "lnd_get_cell_type")) return 0;
  return (cell_at(map, x, z)[0] & LND_CELL_TYPE) ? 1 : 0;
}

void lnd_set_cell_rotation(lnd_map* map, int32_t x, int32_t z, uint8_t rotation) {
  if (lnd_map_check(map, x, z, 0, "lnd_set_cell_rotation")) return;
  // Too large a rotation is reported and then cut to its low two bits, so 6 is stored as 2. The
  // mask ~3 keeps the type bit and the flags above it.
  if (rotation > 3) gen_fatal_error("invalid rotation value in cell x%i z%i -> %i", x, z, rotation);
  uint8_t* c = cell_at(map, x, z);
  c[0] = uint8_t((c[0] & ~3) | (rotation & 3));
}

uint8_t lnd_get_cell_rotation(const lnd_map* map, int32_t x, int32_t z) {
  if (lnd_map_check(map, x, z, 0, "lnd_get_cell_rotation")) return 0;
  return cell_at(map, x, z)[0] & 3;
}

void lnd_set_cell_texture(lnd_map* map, int32_t x, int32_t z, int16_t texture) {
  if (lnd_map_check(map, x, z, 0, "lnd_set_cell_texture")) return;
  uint8_t* c = cell_at(map, x, z);
  // The number is split by hand because it sits at an odd offset in a 3-byte cell and must be low
  // byte first, as in the file. 300 (0x012C) is stored as 2C 01, and -1 as FF FF. Its range is not
  // checked here; lnd_map_save reports numbers outside the table.
  c[1] = uint8_t(uint16_t(texture));
  c[2] = uint8_t(uint16_t(texture) >> 8);
}

int16_t lnd_get_cell_texture(const lnd_map* map, int32_t x, int32_t z) {
  if (lnd_map_check(map, x, z, 0, "lnd_get_cell_texture")) return -1;
  const uint8_t* c = cell_at(map, x, z);
  // Going through uint16_t before int16_t brings the sign back: FF FF is 65535 and then -1.
  return int16_t(uint16_t(c[1] | c[2] << 8));
}

// ---- Saving ----

namespace {

// Collects the file's bytes in order. Numbers are broken up with shifts, low byte first, so the
// result does not depend on the machine's byte order; raw adds bytes exactly as they lie in memory
// and so suits only data that is already in file form.
struct Writer {
  std::vector<uint8_t> bytes;
  void u8(unsigned v) { bytes.push_back(uint8_t(v)); }
  // Keeps the low 16 bits, so negative values come out in two's complement: -999 is 0xFC19 and is
  // written as 19 FC.
  void i16(int32_t v) {
    u8(uint32_t(v) & 0xFF);
    u8((uint32_t(v) >> 8) & 0xFF);
  }
  void i32(int32_t v) {
    i16(int32_t(uint32_t(v) & 0xFFFF));
    i16(int32_t(uint32_t(v) >> 16));
  }
  void f32(float f) {
    // memcpy takes the float's bit pattern without breaking the aliasing rules. 1.0 is 0x3F800000
    // and is written as 00 00 80 3F.
    uint32_t bits;
    memcpy(&bits, &f, 4);
    i32(int32_t(bits));
  }
  void raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
};

}  // namespace

void lnd_map_save(const lnd_map* map, const char* path) {
  if (!path) path = "";
  // Position (0, 0) with extra 1 is inside any allocated map, so this tests only whether the map
  // is in memory.
  if (lnd_map_check(map, 0, 0, 1, "lnd_map_save")) return;
  Writer w;
  // The header is 22 bytes: 2 for the version and five 4-byte values. lnd_map_load reads the same
  // fields in the same order, so a change here needs one there.
  w.i16(LND_MAP_VERSION);
  w.i32(LND_CELL_SIZE);
  w.i32(GEN_OBJ_RECORD_SIZE);
  w.i32(map->width);
  w.i32(map->height);
  w.f32(map->cell_size);
  const size_t points = vertices(map);
  for (size_t i = 0; i < points; i++) w.f32(map->altitude[i]);
  for (size_t i = 0; i < points; i++) {
    w.f32(map->light[i].red);
    w.f32(map->light[i].green);
    w.f32(map->light[i].blue);
  }
  // Cells already have the file's layout, so they go out unconverted, with flag bits the accessors
  // do not touch.
  w.raw(map->cell, size_t(map->width) * size_t(map->height) * LND_CELL_SIZE);
  // Every texture the cells use, once, in the order the cells first use it.
  bool written[LND_MAP_TEXTURES] = {};
  for (int32_t z = 0; z < map->height; z++)
    for (int32_t x = 0; x < map->width; x++) {
      const int32_t t = lnd_get_cell_texture(map, x, z);
      if (t < -1 || t >= LND_MAP_TEXTURES) {
        // The range test must come before written is indexed. A bad number is reported for each
        // cell that holds it and gets no list entry, but the cell bytes are already in the output
        // with it; a later load turns it into -1.
        gen_fatal_error("lnd_map_save : texture number out of range -> %i", t);
        continue;
      }
      if (t == -1 || written[t]) continue;
      gen_texture entry{};
      gen_tex_get_info(kFile, __LINE__, t, &entry);
      const char* name = entry.name ? entry.name : "";
      // The length is one byte: a longer name is cut so the file stays readable.
      const size_t length = strnlen(name, 255);
      // One entry is number, length, name and a zero the length does not count. Texture 5 named
      // GRASS takes 9 bytes: 05 00, 05, the five letters, 00.
      w.i16(t);
      w.u8(unsigned(length));
      w.raw(name, length);
      w.u8(0);
      written[t] = true;
    }
  w.i16(LND_MAP_TEXTURE_END);
  // The loader reads as many records as this count says, so the walk below must yield the same
  // number.
  w.i32(gen_obj_count());
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (jx_profile_is_vk())
      gen_obj_get(n, &o);
    else
      gen_obj_get(kFile, __LINE__, n, &o);
    uint8_t record[GEN_OBJ_RECORD_SIZE];
    gen_obj_object_write(&o, record);
    w.raw(record, sizeof record);
  }
  if (!os_file_replace(path, w.bytes.data(), w.bytes.size())) gen_fatal_error("Cant create map file %s", path);
}

// ---- Loading ----

void lnd_aux_map_load(void* destination, int32_t element_size, int32_t destination_row, int32_t destination_rows,
                      int32_t file_row, int32_t file_rows, gen_reader* file) {
  if (element_size > kScratch) {
    gen_fatal_error("lnd_aux_map_load: size of type is too big -> %i", element_size);
    return;
  }
  if (element_size < 1 || !destination || !file || destination_row < 0 || destination_rows < 0 || file_row < 0 ||
      file_rows < 0)
    return;
  // Skips past the end of the file stop the reader (its error flag).
  auto skip = [file](int64_t bytes) { gen_read_skip(file, bytes > INT32_MAX ? INT32_MAX : int32_t(bytes)); };
  // Only the columns and rows both grids have are stored. For 11 x 11 file vertices going into 13
  // x 9, a row gives 11 elements and skips none, and the last 2 rows are skipped afterwards.
  const int32_t columns = destination_row < file_row ? destination_row : file_row;
  const int64_t skipped = int64_t(file_row - columns) * element_size;
  const int32_t rows = destination_rows < file_rows ? destination_rows : file_rows;
  uint8_t* out = static_cast<uint8_t*>(destination);
  for (int32_t r = 0; r < rows && !file->error; r++) {
    gen_read_bytes(file, out, columns * element_size);
    skip(skipped);
    // The step is the destination's full row, so columns the file lacks keep what they held;
    // lnd_map_load zeroes the arrays beforehand.
    out += size_t(destination_row) * size_t(element_size);
  }
  if (file_rows > rows) skip(int64_t(file_rows - rows) * file_row * element_size);
}

namespace {

// The cells of the file's record size: the first min(3, size) bytes of each
// go into the map's 3-byte cells.
void read_cells(lnd_map* map, int32_t record, int32_t file_width, int32_t file_height, gen_reader* file) {
  // Records of exactly 3 bytes are read a row at a time. Those over 500 take the same way, where
  // they are reported and nothing is read, so scratch below is large enough for any record that
  // reaches it.
  if (record == LND_CELL_SIZE || record > kScratch) {
    lnd_aux_map_load(map->cell, record, map->width, map->height, file_width, file_height, file);
    return;
  }
  const int32_t columns = map->width < file_width ? map->width : file_width;
  const int32_t rows = map->height < file_height ? map->height : file_height;
  const int32_t kept = record < LND_CELL_SIZE ? record : LND_CELL_SIZE;
  uint8_t scratch[kScratch];
  // The loops cover the file's grid, not just the shared part, so the reader ends up at the
  // texture list. A 5-byte record gives its first 3 bytes; a 2-byte one leaves the texture's high
  // byte at the zero set before loading.
  for (int32_t z = 0; z < file_height && !file->error; z++)
    for (int32_t x = 0; x < file_width && !file->error; x++) {
      gen_read_bytes(file, scratch, record);
      if (z < rows && x < columns) memcpy(cell_at(map, x, z), scratch, size_t(kept));
    }
}

// The texture list: the file's numbers and what they are called now. False
// when the file ends before the list does.
bool read_textures(gen_reader* file, const char* path, int16_t translation[LND_MAP_TEXTURES]) {
  // Numbers the list does not mention stay -1, so cells using them end up without a texture.
  for (int32_t i = 0; i < LND_MAP_TEXTURES; i++) translation[i] = -1;
  for (;;) {
    const int16_t number = gen_read_i16(file);
    if (file->error) return false;
    if (number == LND_MAP_TEXTURE_END) return true;
    const uint8_t length = gen_read_u8(file);
    char name[256 + 1];
    // The zero after the name is read with it, at most 256 bytes. The name is then ended at length
    // whatever that last byte was.
    gen_read_bytes(file, name, length + 1);
    if (file->error) return false;
    name[length] = 0;
    const bool in_range = number >= 0 && number < LND_MAP_TEXTURES;
    if (!in_range) gen_fatal_error("lnd_map_load: texture out of range -> %i", number);
    if (length > 200) gen_fatal_error("lnd_map_load: texture name is too long! -> %i", length);
    // An entry is skipped only after all its bytes are read, which keeps the next one in step. An
    // overlong name is just reported and still looked up.
    if (!in_range) continue;
    const char* now = lnd_texture_rename_seek(name);
    const int32_t texture = gen_tex_seek(now);
    if (texture < 0)
      gen_fatal_error("lnd_map_load: the texture %s is defined in the map %s but its not in memory", now, path);
    translation[number] = int16_t(texture < 0 ? -1 : texture);
  }
}

// On the checked map being loaded: each cell's texture is read and written in
// place, a row at a time.
void translate_cells(lnd_map* map, const int16_t translation[LND_MAP_TEXTURES]) {
  for (int32_t z = 0; z < map->height; z++) {
    uint8_t* c = cell_at(map, 0, z);
    for (int32_t x = 0; x < map->width; x++, c += LND_CELL_SIZE) {
      // Each cell must be translated exactly once. If the list turns 5 into 6 and 6 into 2, a
      // second pass would turn a former 5 into 2.
      const int32_t n = int16_t(uint16_t(c[1] | c[2] << 8));
      if (n == -1) continue;
      int16_t to = -1;
      if (n < 0 || n >= LND_MAP_TEXTURES)
        gen_fatal_error("lnd_map_load: a texture in the map is out of range -> %i (position %i)", n,
                        z * map->width + x);
      else
        to = translation[n];
      c[1] = uint8_t(uint16_t(to));
      c[2] = uint8_t(uint16_t(to) >> 8);
    }
  }
}

// The saved objects, their positions scaled to the cell size now in use and
// their type values taken from the types now defined.
void read_objects(gen_reader* file, const char* path, int32_t record, float saved_cell_size) {
  int32_t count = gen_read_i32(file);
  if (file->error || count <= 0) return;
  // The header check guarantees a record of at least 141 bytes, so the division is defined. With
  // 272 bytes left, one whole record fits and a count of 3 is cut to 1.
  const int32_t fit = gen_read_left(file) / record;
  if (count > fit) {
    gen_fatal_error("lnd_map_load: the map %s ends after %i of its %i objects", path, fit, count);
    count = fit;
  }
  // A saved size that is zero, negative or not finite gives no usable ratio, so positions stay as
  // saved. Otherwise a map saved at 10 and used at 20 doubles them.
  double scale = 1.0;
  if (std::isfinite(saved_cell_size) && saved_cell_size > 0.0f)
    scale = gen_global_var_get(LNDVAR_CELL_SIZE) / double(saved_cell_size);
  const bool vk = jx_profile_is_vk();
  for (int32_t i = 0; i < count; i++) {
    uint8_t bytes[GEN_OBJ_RECORD_SIZE];
    gen_read_bytes(file, bytes, GEN_OBJ_RECORD_SIZE);
    gen_read_skip(file, record - GEN_OBJ_RECORD_SIZE);
    gen_obj_object o{};
    gen_obj_object_read(bytes, &o);
    // This call gets a pool slot; gen_obj_set then writes the record with the scaled position over
    // it. gen_obj_assign_type comes last so that the type's values win over those from the file.
    const int32_t n = gen_obj_create(kFile, __LINE__, o.type, float(o.x), float(o.y), float(o.z));
    if (n < 0) return;  // the pool cannot grow (reported)
    o.x *= scale;
    o.y *= scale;
    o.z *= scale;
    if (vk)
      gen_obj_set(n, &o);
    else
      gen_obj_set(kFile, __LINE__, n, &o);
    gen_obj_assign_type(o.type, n);
  }
}

}  // namespace

uint8_t lnd_map_load(lnd_map* map, const char* path) {
  // Runs before the file is opened, so the objects of the previous map are gone even when the load
  // fails.
  gen_obj_init_stuff();
  if (!path) path = "";
  gen_reader file{};
  if (!gen_reader_open(&file, path)) return 1;
  // Stays 1 until the grids are read. Refusals fall through to the end, where the reader is closed
  // and the renames are released.
  uint8_t result = 1;
  if (!lnd_map_check(map, 0, 0, 1, "lnd_map_load")) {
    const int16_t version = gen_read_i16(&file);
    // Files before version 2 lack the two size words, so these defaults describe their records.
    int32_t cell_record = LND_CELL_SIZE, object_record = GEN_OBJ_RECORD_SIZE;
    if (version >= 2) {
      cell_record = gen_read_i32(&file);
      object_record = gen_read_i32(&file);
    }
    const int32_t width = gen_read_i32(&file), height = gen_read_i32(&file);
    const float saved_cell_size = gen_read_f32(&file);
    // The two grids must be in the file before the map is touched.
    const int64_t points = (int64_t(width) + 1) * (int64_t(height) + 1);
    // A vertex takes 16 bytes, 4 of altitude and 12 of light, so a 4 x 3 map needs 20 * 16 + 12 *
    // 3 = 356 bytes from here. Dividing the bytes left, instead of multiplying the sizes, keeps
    // huge sizes from overflowing the comparison.
    const int64_t left = gen_read_left(&file);
    if (file.error || cell_record <= 0 || object_record < GEN_OBJ_RECORD_SIZE || width < 0 || height < 0) {
      gen_fatal_error("lnd_map_load: the map %s has a wrong header (sizes %i %i, width %i height %i)", path,
                      cell_record, object_record, width, height);
    } else if (points > left / 16 || int64_t(width) * height > (left - points * 16) / cell_record) {
      gen_fatal_error("lnd_map_load: the map %s ends before its cells (width %i height %i)", path, width, height);
    } else {
      if (width != map->width || height != map->height)
        gen_message(
            "Warning!, the width or height of the map %s is not the same as the one in the .def file, so cells will "
            "be added or removed to fit the new sizes. Keep this in mind before saving the map!\n"
            "Width: %i Height: %i Def_Width: %i Def_Height: %i",
            path, width, height, map->width, map->height);
      const size_t n = vertices(map);
      // What the file does not cover ends up flat, black and with zero cells, unlike the white
      // light of lnd_map_allocate.
      memset(map->altitude, 0, n * sizeof *map->altitude);
      memset(static_cast<void*>(map->light), 0, n * sizeof *map->light);
      memset(map->cell, 0, size_t(map->width) * size_t(map->height) * LND_CELL_SIZE);
      // Elements of 4 and 12 bytes go straight into the arrays, so lnd_light must stay three
      // floats without padding.
      lnd_aux_map_load(map->altitude, 4, map->width + 1, map->height + 1, width + 1, height + 1, &file);
      lnd_aux_map_load(map->light, 12, map->width + 1, map->height + 1, width + 1, height + 1, &file);
      read_cells(map, cell_record, width, height, &file);
      int16_t translation[LND_MAP_TEXTURES];
      const bool listed = read_textures(&file, path, translation);
      // Runs even when the list was cut short, so no cell keeps a number that only had meaning in
      // the file. Zeroed cells outside the file's grid are translated as texture 0.
      translate_cells(map, translation);
      if (listed)
        read_objects(&file, path, object_record, saved_cell_size);
      else
        gen_fatal_error("lnd_map_load: the map %s ends before the end of its texture list", path);
      // A cut texture list or missing objects are reported but still count as loaded, since the
      // grids are in place by now.
      result = 0;
    }
  }
  gen_reader_close(&file);
  lnd_texture_renames_free();
  return result;
}
