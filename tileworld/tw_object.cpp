// Objects: sprite fields, creation, placement in the cell lists, floor height.
#include "tileworld/tw_object.h"

#include <cmath>

#include "tileworld/tw_engine.h"
#include "tileworld/tw_world.h"

namespace {

// trunc(v) when it is a plausible cell number, else `outside` (NaN included).
int32_t cell_number(double v, int32_t outside) {
  return v > -32768.0 && v < 32768.0 ? int32_t(v) : outside;
}

// The lists of row `row` from column `first` to `first + span`, clipped to
// the world; null when the row is outside it. *from and *to get the columns.
Cell_Objects* row_lists(int32_t row, int32_t first, int32_t span, int32_t* from, int32_t* to) {
  if (!tiles_obj || row < 0 || row >= world_rows) return nullptr;
  *from = first < 0 ? 0 : first;
  *to = first + span < world_columns - 1 ? first + span : world_columns - 1;
  return &tiles_obj[row * world_columns];
}

void unlist(int16_t object, const World_Object& o) {
  if (o.list_column == TW_NOT_LISTED) return;
  int32_t from = 0, to = -1;
  Cell_Objects* lists = row_lists(o.list_row, o.list_column, o.listed_width / tw_settings.cell_size + 1, &from, &to);
  for (int32_t c = from; lists && c <= to; c++) {
    Cell_Objects* list = &lists[c];
    for (int k = 0; k < list->count; k++) {
      if (list->object[k] != object) continue;
      for (; k + 1 < list->count; k++) list->object[k] = list->object[k + 1];
      list->count--;
      break;
    }
  }
}

// The object keeps its cells: in each of their lists it goes to the end, as
// taking it out and putting it back would leave it (added where it was
// missing, room left).
void relist_in_place(int16_t object, int32_t row, int32_t column, int32_t span) {
  int32_t from = 0, to = -1;
  Cell_Objects* lists = row_lists(row, column, span, &from, &to);
  for (int32_t c = from; lists && c <= to; c++) {
    Cell_Objects& list = lists[c];
    int k = 0;
    while (k < list.count && list.object[k] != object) k++;
    if (k < list.count) {
      for (; k + 1 < list.count; k++) list.object[k] = list.object[k + 1];
      list.object[k] = object;
    } else if (list.count < TW_CELL_LIST) {
      list.object[list.count++] = object;
    }
  }
}

}  // namespace

int set_object_sprite(int32_t object) {
  World_Object& o = objects[object];
  if (o.sprite < 0 || o.sprite >= TW_SPRITES || !sprites[o.sprite].defined) {
    fatal_error("Sprite is NOT defined!!! -> %i", o.sprite);
    tw_exit(1);
    return 0;
  }
  const Sprite_Def& s = sprites[o.sprite];
  o.sprite_bitmap = s.bitmap;
  o.height = s.height;
  o.width = s.width;
  o.blend = s.blend;
  for (int i = 0; i < 8; i++) o.words[i] = s.words[i];
  return 1;
}

int32_t create_object(int16_t sprite, double x, double y, double z) {
  if (!objects) return -1;
  const int32_t n = last_object + 1;
  if (n > TW_LAST_PLAY_OBJECT) {
    fatal_error("I cant create more objects\n\n");
    tw_exit(1);
    return -1;
  }
  last_object = n;
  World_Object& o = objects[n];
  o.sprite = sprite;
  if (!set_object_sprite(n)) return -1;
  o.list_column = TW_NOT_LISTED;
  o.mirror_x = o.mirror_y = 0;
  o.color_block = 0;
  o.shade = 15;
  o.listed_width = o.width;
  position_object(int16_t(n), x, y, z);
  return n;
}

void position_object(int16_t object, double x, double y, double z) {
  if (!objects || object < 0 || object >= TW_OBJECTS) return;
  World_Object& o = objects[object];
  const int32_t s = tw_settings.cell_size;
  const int32_t row = cell_number(std::trunc(z / s), TW_NOT_LISTED);
  const int32_t column = cell_number(std::trunc((x - (o.width + 1) / 2) / s), TW_NOT_LISTED);
  const bool listed = row != TW_NOT_LISTED && column != TW_NOT_LISTED;
  const bool same_cells = listed && o.list_column == column && o.list_row == row && o.listed_width == o.width;
  if (same_cells)
    relist_in_place(object, row, column, o.width / s + 1);
  else
    unlist(object, o);
  o.listed_width = o.width;
  o.x = x;
  o.y = y;
  o.z = z;
  if (!listed) {
    o.list_column = TW_NOT_LISTED;
    return;
  }
  o.list_row = int16_t(row);
  o.list_column = int16_t(column);
  if (same_cells) return;
  int32_t from = 0, to = -1;
  Cell_Objects* lists = row_lists(row, column, o.width / s + 1, &from, &to);
  for (int32_t c = from; lists && c <= to; c++) {
    Cell_Objects& list = lists[c];
    if (list.count < TW_CELL_LIST) list.object[list.count++] = object;
  }
}

void replace_all_objects(int32_t first) {
  if (!objects) return;
  for (int32_t i = 0; tiles_obj && i < world_rows * world_columns; i++) tiles_obj[i].count = 0;
  for (int32_t n = first < 0 ? 0 : first; n <= last_object && n < TW_OBJECTS; n++) {
    World_Object& o = objects[n];
    o.listed_width = o.width;
    o.list_column = TW_NOT_LISTED;
    position_object(int16_t(n), o.x, o.y, o.z);
  }
}

double get_floor_height(double x, double z) {
  const int32_t s = tw_settings.cell_size;
  const World_Cell* c = tw_cell(cell_number(std::trunc(z / s), -1), cell_number(std::trunc(x / s), -1));
  if (!c || c->tile == 0) return -9999.0;
  // The place inside the cell in whole units (the cell is inside the world, so
  // x and z are well inside int64).
  const int64_t nl = c->up_near_left, fl = c->up_far_left, nr = c->up_near_right;
  if (nl != fl) return double(fl) + double((nl - fl) * (int64_t(z) % s)) / s;
  if (nl != nr) return double(nl) + double((nr - nl) * (int64_t(x) % s)) / s;
  return double(nl);
}
