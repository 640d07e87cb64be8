// The map file: reading it into the objects and the world, and writing it.
#include <cmath>
#include <cstdio>
#include <vector>

#include "os/os_file.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_level_local.h"

namespace {

// Coordinates beyond this are refused: they cannot name a cell.
constexpr double kCoordinateLimit = 1e9;

// Little-endian reads with a sticky flag for a file that ends early.
struct MapReader {
  JX_FILE* file;
  bool short_read = false;

  // Once a read falls short the flag stays set and later calls read nothing, so a caller can make
  // several reads and test short_read once.
  bool bytes(uint8_t* out, size_t n) {
    if (!short_read && jx_io_fread(out, 1, n, file) != n) short_read = true;
    return !short_read;
  }
  // Low byte first: B4 FB gives 0xFBB4, which as int16 is -1100, the map tag. The bytes start at
  // zero, so a failed read gives a defined number that means nothing until short_read is checked.
  int16_t i16() {
    uint8_t b[2] = {};
    bytes(b, 2);
    return int16_t(uint16_t(b[0] | b[1] << 8));
  }
  int32_t i32() {
    uint8_t b[4] = {};
    bytes(b, 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
  }
};

bool sane(double v) { return std::isfinite(v) && std::fabs(v) < kCoordinateLimit; }

// n is the last index, so n + 1 records are read, object 0 included. A saved_size of 0 stands for
// the old form, which carries no cell size.
void read_objects(TW_LOADER* ld, MapReader& r, const char* path, int32_t n, int32_t saved_size) {
  uint8_t record[TW_OBJECT_BYTES];
  for (int32_t i = 0; i <= n; i++) {
    if (!r.bytes(record, sizeof record)) return tw_load_fail(ld, "The map file is too short : %s", path);
    tw_object_read(record, &objects[i]);
    // Keeps the object in the same cell when the cell size has changed: x 50 saved with size 24
    // becomes 50 * 12 / 24 = 25 at size 12. The height y is not scaled.
    if (saved_size) {
      objects[i].x = objects[i].x * tw_settings.cell_size / saved_size;
      objects[i].z = objects[i].z * tw_settings.cell_size / saved_size;
    }
    // Tested after the rescale, so the values that stay in the table are the ones checked. Object
    // 0 is exempt.
    if (i > 0 && !(sane(objects[i].x) && sane(objects[i].y) && sane(objects[i].z)))
      return tw_load_fail(ld, "Wrong position of object %i in the map file : %s", i, path);
  }
}

void read_cells(TW_LOADER* ld, MapReader& r, const char* path) {
  const int32_t rows = r.i16(), columns = r.i16();
  if (r.short_read) return tw_load_fail(ld, "The map file is too short : %s", path);
  // A different size is only reported. The loops below follow the file's row length and drop what
  // the world has no place for.
  if (rows != tw_settings.rows || columns != tw_settings.columns) {
    printf("WARNING!. Height or Size of the world\nhas changed.\n");
    tw_wait(3000);
  }
  // A row of records at a time; those before a cut are taken in order.
  std::vector<uint8_t> line(size_t(columns > 0 ? columns : 0) * TW_CELL_BYTES);
  for (int32_t row = 0; row < rows && row < world_rows; row++) {
    const size_t got = line.empty() || r.short_read ? 0 : jx_io_fread(line.data(), 1, line.size(), r.file);
    if (got < line.size()) r.short_read = true;
    for (int32_t column = 0; column < columns; column++) {
      // Only cells that arrived whole are taken, so a bad tile before the cut is reported as such
      // and not as a short file.
      if (size_t(column + 1) * TW_CELL_BYTES > got)
        return tw_load_fail(ld, "The map file is too short : %s", path);
      World_Cell cell;
      tw_cell_read(line.data() + size_t(column) * TW_CELL_BYTES, &cell);
      // Tile 0 needs no definition. The range is tested before tiles is indexed, and columns
      // beyond the world are checked too.
      if (cell.tile != 0 && (cell.tile < 0 || cell.tile >= TW_TILES || !tiles[cell.tile].defined))
        return tw_load_fail(ld, "A tile number used in the map is not defined in the def file! -> %i", cell.tile);
      if (World_Cell* w = tw_cell(row, column)) *w = cell;
    }
  }
}

}  // namespace

void tw_map_read(TW_LOADER* ld, const char* path, int place_objects) {
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    last_object = 0;
    tw_wait(3000);
    return;
  }
  MapReader r{f};
  // The first number is either the tag or, in the old form, already the last object index.
  int32_t saved_size = 0, n = r.i16();
  const bool tagged = n == TW_MAP_TAG;
  if (tagged) {
    saved_size = r.i32();
    n = r.i16();
  } else {
    printf("Reading a map saved in the OLD format...\n");
    tw_wait(3000);
  }
  // Room kept for the animated objects that are added later: 996 + 1 fits the limit of 997, 997 +
  // 1 does not.
  const int32_t placed = place_objects ? ani_objects_count : 0;
  // The short read is tested first because the numbers mean nothing after one.
  if (r.short_read) {
    tw_load_fail(ld, "The map file is too short : %s", path);
  } else if (tagged && saved_size == 0) {
    tw_load_fail(ld, "The cell size of the map file is 0 : %s", path);
  } else if (n < 0 || n + placed > TW_LAST_PLAY_OBJECT) {
    tw_load_fail(ld, "Too many objects in the map file (at most %i with the animated ones) : %i", TW_LAST_PLAY_OBJECT,
                 n);
  } else {
    last_object = n;
    read_objects(ld, r, path, n, saved_size);
    if (!ld->failed) read_cells(ld, r, path);
  }
  jx_io_fclose(f);
}

int save_map(const char* path, const World_Cell* cells, int16_t rows, int16_t columns, const World_Object* objects,
             int32_t last) {
  // The count of cells comes from the settings, while rows and columns are only written into the
  // header.
  const int64_t cell_count = int64_t(tw_settings.columns) * tw_settings.rows;
  if (last < 0 || last >= TW_OBJECTS || !objects || (cell_count && !cells)) {
    fatal_error("Cant create map file!");
    return 0;
  }
  // The whole file is built in memory first, so a failure before the replace leaves the old file
  // untouched.
  std::vector<uint8_t> out;
  // 8 bytes are the tag, cell size and last index (2 + 4 + 2); the 4 are rows and columns.
  out.reserve(size_t(8 + (last + 1) * TW_OBJECT_BYTES + 4 + cell_count * TW_CELL_BYTES));
  auto put = [&out](uint64_t v, int bytes) {
    for (int i = 0; i < bytes; i++, v >>= 8) out.push_back(uint8_t(v));
  };
  put(uint16_t(int16_t(TW_MAP_TAG)), 2);
  put(uint32_t(tw_settings.cell_size), 4);
  put(uint16_t(last), 2);
  uint8_t record[TW_OBJECT_BYTES];
  for (int32_t i = 0; i <= last; i++) {
    tw_object_write(&objects[i], record);
    out.insert(out.end(), record, record + sizeof record);
  }
  put(uint16_t(rows), 2);
  put(uint16_t(columns), 2);
  uint8_t cell[TW_CELL_BYTES];
  for (int64_t i = 0; i < cell_count; i++) {
    tw_cell_write(&cells[i], cell);
    out.insert(out.end(), cell, cell + sizeof cell);
  }
  if (!os_file_replace(path, out.data(), out.size())) {
    fatal_error("Cant create map file!");
    return 0;
  }
  return 1;
}
