// Transparency tables, the background picture and its resized copy, and the
// smoothing pass.
#include "tileworld/tw_back.h"

#include <cmath>
#include <cstring>

#include "tileworld/tw_engine.h"
#include "tileworld/tw_world.h"

// Loads the blending tables and the background picture, keeps a copy of that picture scaled to a
// requested size, copies a window of the copy into tw_view.screen and smooths screen rectangles
// through table 2. The steps meet in the globals: load_background fills the picture,
// resize_background makes the copy from it, and draw_background does nothing until that copy is
// present. The tables are separate from the picture and must be loaded before antialias_screen has
// an effect. A failed table load frees what it had taken before calling tw_exit, since that call
// may return.
uint8_t transparency_count = 0;
uint8_t* transparency_tables[TW_MAX_TABLES] = {};
const uint8_t* default_color_map = nullptr;
TW_BACKGROUND tw_background = {};

namespace {

constexpr int32_t kShadingTable = 5, kSmoothingTable = 2;
constexpr int32_t kDefaultMap = 15 * 256;  // block 0, shade 15

// trunc(v) kept inside lo..hi (NaN gives lo).
int32_t clamp_trunc(double v, int32_t lo, int32_t hi) {
  // The negated test also catches NaN, for which each comparison is false, so the cast below sees
  // only values strictly under hi and not under lo.
  if (!(v >= lo)) return lo;
  if (v >= hi) return hi;
  return int32_t(v);
}

// Callers report the error first. f is null when the file could not be opened.
void fail_tables(JX_FILE* f) {
  if (f) jx_io_fclose(f);
  free_transparency_tables();
  tw_exit(1);
}

}  // namespace

const uint8_t* transparency_table(int32_t k) {
  return k >= 1 && k <= transparency_count ? transparency_tables[k - 1] : nullptr;
}

void load_transparency_tables(const char* path) {
  free_transparency_tables();  // a level start that did not unload keeps nothing twice
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    fatal_error("Cant open transparency table : %s", path);
    return fail_tables(nullptr);
  }
  const int count = jx_io_fgetc(f);
  // jx_io_fgetc gives a negative value at the end of the file, so an empty file is refused here
  // too. A count of 0 is accepted and leaves no tables.
  if (count < 0 || count > TW_MAX_TABLES) {
    fatal_error("Wrong count of transparency tables (at most %i) : %s", TW_MAX_TABLES, path);
    return fail_tables(f);
  }
  for (int k = 0; k < count; k++) {
    uint8_t* table = static_cast<uint8_t*>(named_malloc(TW_TABLE_BYTES, "1 tabla trans in load transparency tables"));
    if (!table) {
      fatal_error("Not enough memory for transparency tables");
      return fail_tables(f);
    }
    transparency_tables[k] = table;
    // Counted before the read, so that fail_tables also frees this table when the file ends inside
    // it.
    transparency_count = uint8_t(k + 1);
    if (jx_io_fread(table, 1, TW_TABLE_BYTES, f) != size_t(TW_TABLE_BYTES)) {
      fatal_error("The transparency table file is too short : %s", path);
      return fail_tables(f);
    }
  }
  jx_io_fclose(f);
  // This points into table 5 and owns nothing, so it must be reset whenever the tables are freed.
  if (transparency_count >= kShadingTable) default_color_map = transparency_tables[kShadingTable - 1] + kDefaultMap;
}

void free_transparency_tables() {
  for (int k = 0; k < transparency_count; k++) {
    checked_free(transparency_tables[k]);
    transparency_tables[k] = nullptr;
  }
  transparency_count = 0;
  default_color_map = nullptr;
}

void load_background(const char* path) {
  if (tw_background.loaded) return;
  if (load_pcx_file(path, 236, 10, 10, &tw_background.picture)) tw_background.loaded = 1;
}

void resize_background(int32_t rows, int32_t width) {
  TW_BACKGROUND& b = tw_background;
  // Recorded even without a picture, so that a caller can load one later and repeat the resize
  // with want_rows and want_width.
  b.want_rows = rows;
  b.want_width = width;
  if (!b.loaded) return;
  free_resized_background();
  if (rows <= 0 || width <= 0) return;
  // The product is checked in 64 bits because rows * width could overflow int32; a size too large
  // for it is handled like a failed allocation.
  uint8_t* copy = int64_t(rows) * width <= INT32_MAX
                      ? static_cast<uint8_t*>(named_malloc(rows * width, "background data in resize background"))
                      : nullptr;
  if (!copy) {
    fatal_error("Not enough memory for background");
    tw_exit(1);
    return;
  }
  // Steps are 16.16 fixed point, rounded down so that the last index stays inside the source.
  // Width 3 to 5 gives 39321, and j = 4 reads column 4 * 39321 >> 16 = 2.
  const int64_t column_step = int64_t(b.picture.width) * 65536 / width;
  const int64_t row_step = int64_t(b.picture.rows) * 65536 / rows;
  for (int32_t i = 0; i < rows; i++) {
    const uint8_t* source = b.picture.pixels + ((i * row_step) >> 16) * b.picture.width;
    uint8_t* out = copy + int64_t(i) * width;
    for (int32_t j = 0; j < width; j++) out[j] = source[(j * column_step) >> 16];
  }
  b.resized = copy;
  b.rows = rows;
  b.width = width;
  b.present = 1;
  b.changed = 1;
}

void draw_background(double horizontal, double vertical) {
  const TW_BACKGROUND& b = tw_background;
  if (!b.present || !tw_view.screen) return;
  const int32_t screen_width = tw_view.max_x + 1, screen_rows = tw_view.max_y + 1;
  // A copy smaller than the screen is drawn at the top left in its own size, and the other screen
  // pixels keep their values.
  const int32_t columns = screen_width < b.width ? screen_width : b.width;
  const int32_t rows = screen_rows < b.rows ? screen_rows : b.rows;
  const double world_width = double(tw_settings.columns) * tw_settings.cell_size;
  const int32_t spare = b.rows - screen_rows;
  int32_t first_column = 0, first_row = 0;
  // For a 960 x 720 copy, a 640 x 480 screen and a world 1200 wide, horizontal 600 gives column
  // 319 * 600 / 1200 = 159. Vertical 0 gives the middle row, 240 / 2 = 120, and vertical 600 gives
  // 120 - 120 = 0. A world of width 0 would divide by zero, so the window then stays at the
  // corner.
  if (world_width > 0) {
    first_column = clamp_trunc((b.width - tw_view.max_x - 2) * horizontal / world_width, 0, b.width - columns);
    first_row = clamp_trunc(spare / 2 - vertical * spare / world_width, 0, b.rows - rows);
  }
  for (int32_t y = 0; y < rows; y++)
    memcpy(tw_view.screen + int64_t(y) * screen_width, b.resized + int64_t(first_row + y) * b.width + first_column,
           size_t(columns));
}

// want_rows and want_width survive, so the copy can be made again at the same size.
void free_resized_background() {
  TW_BACKGROUND& b = tw_background;
  if (b.present && b.resized) checked_free(b.resized);
  b.resized = nullptr;
  b.present = 0;
  b.rows = b.width = 0;
}

void free_background() {
  free_resized_background();
  TW_BACKGROUND& b = tw_background;
  if (b.loaded && b.picture.pixels) checked_free(b.picture.pixels);
  b.picture = Pcx_Picture{};
  b.loaded = 0;
}

void antialias_screen(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t horizontal_passes,
                      int32_t vertical_passes) {
  const uint8_t* t = transparency_table(kSmoothingTable);
  uint8_t* screen = tw_view.screen;
  if (!t || !screen) return;
  if (x0 < 0) x0 = 0;
  if (y0 < 0) y0 = 0;
  if (x1 > tw_view.max_x) x1 = tw_view.max_x;
  if (y1 > tw_view.max_y) y1 = tw_view.max_y;
  const int64_t pitch = int64_t(tw_view.max_x) + 1;
  for (int32_t pass = 0; pass < horizontal_passes; pass++)
    for (int32_t y = y0; y <= y1; y++) {
      uint8_t* row = screen + y * pitch;
      // Runs left to right in place, so the right neighbour is read before this pass changes it.
      // Column x1 is read but not written.
      for (int32_t x = x0; x < x1; x++) row[x] = t[row[x + 1] * 256 + row[x]];
    }
  for (int32_t pass = 0; pass < vertical_passes; pass++)
    for (int32_t x = x0; x <= x1; x++)
      for (int32_t y = y0; y < y1; y++) {
        // Here the pixel itself picks the table row and its neighbour the column, the reverse of
        // the horizontal pass. Row y1 is read but not written.
        uint8_t* p = screen + y * pitch + x;
        *p = t[*p * 256 + p[pitch]];
      }
}
