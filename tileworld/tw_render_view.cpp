// Engine start and stop, the viewport and its projection, the row length table.
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_render_local.h"

// Prepares what the world renderer needs: the view's scales and centre, a polygon to fill in, and
// a table of how many columns to draw at each depth. The table is computed from the view and the
// cell size, so init_3d_engine must run after set_viewport and again when either changes. The two
// helpers in tw_render find a colour map and the rows around a texture that lie in the tile
// buffer.
TW_POLYGON* cua = nullptr;
uint8_t* row_lenght_table = nullptr;

namespace tw_render {

// The table holds 16 blocks of 16 shades of 256 bytes; clamping keeps the largest offset at 65280.
const uint8_t* shading_map(int32_t block, int32_t shade) {
  const uint8_t* table = transparency_table(5);
  if (!table) return nullptr;
  return table + clamp(block, 0, 15) * 4096 + clamp(shade, 0, 15) * 256;
}

bool texture_rows(const uint8_t* texture, int64_t* first_row, int64_t* last_row) {
  if (!tile_buffer || !texture || texture < tile_buffer || texture >= tile_buffer + tile_buffer_size) return false;
  // Rows are 256 bytes and counted from the texture, and each end gives up one whole row: 1024
  // bytes before it give first row -3, and 1024 after it give last row 2.
  const int64_t before = (texture - tile_buffer) + TW_TILE_GUARD;
  const int64_t after = (tile_buffer + tile_buffer_size - texture) + TW_TILE_GUARD;
  *first_row = -(before / 256) + 1;
  *last_row = after / 256 - 2;
  return true;
}

}  // namespace tw_render

using namespace tw_render;

namespace {

// Frees a block when present and forgets it.
template <typename T>
void release(T*& p) {
  if (p) checked_free(p);
  p = nullptr;
}

}  // namespace

void fill_row_lenght_table(uint8_t* table) {
  const double s = tw_settings.cell_size;
  const int32_t max_x = tw_view.max_x;
  for (int i = 0; i < TW_ROW_TABLE; i++) {
    table[i] = 2;
    // Searches downward for the widest offset still left of the screen's edge, then adds 2 columns
    // of margin. With max_x 319, scale_x 198 and cells of 16, row 5 fits n = 4 and stores 6.
    for (int n = 100; n >= 1; n--)
      if (max_x > (s * n) * tw_view.scale_x / (s * i + 10) + max_x / 2) {
        table[i] = uint8_t(n + 2);
        break;
      }
  }
}

void init_3d_engine() {
  tw_shading.cells = tw_shading.objects = 0;
  tw_view.shift = 0;
  tw_shading.start = 8;
  tw_shading.step = 1.0;
  init_text_sprites();
  // Frees the buffers of an earlier start, so calling init again does not leak them.
  close_3d_engine();
  cua = static_cast<TW_POLYGON*>(named_malloc(1000, "cua in init 3d engine"));
  row_lenght_table = cua ? static_cast<uint8_t*>(named_malloc(TW_ROW_TABLE, "row lenght table in init 3d engine"))
                         : nullptr;
  if (!row_lenght_table) {
    close_3d_engine();
    fatal_error("Not enough memory!");
    tw_exit(1);
    return;
  }
  cua->count = 0;
  fill_row_lenght_table(row_lenght_table);
}

void close_3d_engine() {
  release(cua);
  release(row_lenght_table);
}

// Takes the last row and column, not the size: 479 and 639 for 640 x 480.
void set_viewport(int32_t highest_row, int32_t highest_column) {
  TW_VIEW& v = tw_view;
  v.max_y = clamp<int32_t>(highest_row, 0, TW_MAX_ROW);
  v.max_x = clamp<int32_t>(highest_column, 0, 32767);
  v.scale_x = (v.max_x / 2) * 200 / 160;
  v.scale_y = (v.max_y / 2) * 166 / 100;
  v.center_x = (v.max_x + 1) / 2;
  v.center_y = (v.max_y + 1) / 2;
  // The scales have no upper bound: a size past int32 is refused by the resize.
  const int64_t rows = (int64_t(v.max_y) + 1) * tw_settings.background_ver / 100;
  const int64_t width = (int64_t(v.max_x) + 1) * tw_settings.background_hor / 100;
  resize_background(int32_t(clamp<int64_t>(rows, 0, INT32_MAX)), int32_t(clamp<int64_t>(width, 0, INT32_MAX)));
}
