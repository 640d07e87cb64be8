// The level's tables, the stored records' byte layout, name lookups, reset and free.
#include "tileworld/tw_world.h"

#include <cstring>

#include "platform/mem/jx_mem.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"

TW_SETTINGS tw_settings;
TW_VIEW tw_view;
TW_SHADING tw_shading;

Tile_Def* tiles = nullptr;
Sprite_Def* sprites = nullptr;
World_Object* objects = nullptr;
Object_Extra* Object_EStuff = nullptr;
Bitmap_Entry* bitmap_index = nullptr;
Sprite_Bitmap* sprite_bitmap_index = nullptr;
Anim_Bitmap* animated_bitmap_index = nullptr;
Moving_Cell* mov_cell_index = nullptr;
Anim_Object* Ani_Objects_Index = nullptr;
World_Cell* world = nullptr;
Cell_Objects* tiles_obj = nullptr;
uint8_t* tile_buffer = nullptr;
int32_t tile_buffer_size = 0;
int32_t world_rows = 0, world_columns = 0;
int32_t bitmap_count = 0, sprite_bitmap_count = 0, animated_bitmap_count = 0;
int32_t mov_cell_count = 0, ani_objects_count = 0;
int32_t last_object = 0;
uint32_t tw_level_serial = 0;

namespace {

// The cast through uint16_t to int16_t brings back the sign: bytes FF FF become 65535 and then -1,
// the value many of the stored fields use for "none".
int16_t get16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
void put16(uint8_t* p, int16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(uint16_t(v) >> 8);
}
double get_double(const uint8_t* p) {
  uint64_t bits = 0;
  // Starts at the highest byte, so p[0] ends up as the lowest eight bits whatever the host's byte
  // order. The memcpy below then moves the bit pattern into the double without a conversion.
  for (int i = 7; i >= 0; i--) bits = bits << 8 | p[i];
  double v;
  memcpy(&v, &bits, sizeof v);
  return v;
}
void put_double(uint8_t* p, double v) {
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; i++, bits >>= 8) p[i] = uint8_t(bits);
}

// Changes ASCII letters only, so the result doesn't depend on the locale.
void upper(char* name) {
  for (; *name; name++)
    if (*name >= 'a' && *name <= 'z') *name = char(*name - 'a' + 'A');
}

// Frees a table when present and forgets it.
template <typename T>
void release(T*& table) {
  // The table is passed by reference, so the global itself becomes null and a second free_level
  // finds nothing left to free.
  if (table) checked_free(table);
  table = nullptr;
}

}  // namespace

// Field by field: a loaded world reads every cell of its map through here.
void tw_cell_read(const uint8_t* b, World_Cell* c) {
  c->tile = get16(b);
  c->kept = get16(b + 2);
  c->up_near_left = get16(b + 4);
  c->up_far_left = get16(b + 6);
  c->up_near_right = get16(b + 8);
  c->up_far_right = get16(b + 10);
  c->down_near_left = get16(b + 12);
  c->down_far_left = get16(b + 14);
  c->down_near_right = get16(b + 16);
  c->down_far_right = get16(b + 18);
  c->color_block = b[20];
  c->shade = b[21];
}

void tw_cell_write(const World_Cell* c, uint8_t* b) {
  // The order of this list is the stored order and must match the offsets in tw_cell_read. Ten
  // fields of two bytes move b on by 20, so b[0] and b[1] after the loop are bytes 20 and 21 of
  // the record.
  const int16_t fields[] = {c->tile,          c->kept,          c->up_near_left,   c->up_far_left,
                            c->up_near_right, c->up_far_right,  c->down_near_left, c->down_far_left,
                            c->down_near_right, c->down_far_right};
  for (int16_t f : fields) {
    put16(b, f);
    b += 2;
  }
  b[0] = c->color_block;
  b[1] = c->shade;
}

void tw_object_read(const uint8_t* b, World_Object* o) {
  o->sprite = get16(b);
  o->sprite_bitmap = get16(b + 2);
  o->height = get16(b + 4);
  o->width = get16(b + 6);
  o->listed_width = get16(b + 8);
  o->blend = b[10];
  o->mirror_x = b[11];
  o->mirror_y = b[12];
  // The words begin at the odd offset 13 and end at byte 28, which puts the doubles at 29, 37 and
  // 45. None of these is aligned, hence the access byte by byte.
  for (int i = 0; i < 8; i++) o->words[i] = get16(b + 13 + 2 * i);
  o->x = get_double(b + 29);
  o->y = get_double(b + 37);
  o->z = get_double(b + 45);
  o->list_column = get16(b + 53);
  o->list_row = get16(b + 55);
  o->color_block = b[57];
  o->shade = b[58];
}

// Sets each of the 59 bytes at the offsets tw_object_read uses; a change to one of the two needs
// the same change in the other.
void tw_object_write(const World_Object* o, uint8_t* b) {
  put16(b, o->sprite);
  put16(b + 2, o->sprite_bitmap);
  put16(b + 4, o->height);
  put16(b + 6, o->width);
  put16(b + 8, o->listed_width);
  b[10] = o->blend;
  b[11] = o->mirror_x;
  b[12] = o->mirror_y;
  for (int i = 0; i < 8; i++) put16(b + 13 + 2 * i, o->words[i]);
  put_double(b + 29, o->x);
  put_double(b + 37, o->y);
  put_double(b + 45, o->z);
  put16(b + 53, o->list_column);
  put16(b + 55, o->list_row);
  b[57] = o->color_block;
  b[58] = o->shade;
}

namespace {

// The entry of that name (upper-cased in place): -1 for "NULL", -10 for none.
template <typename Entry>
int find_named(const Entry* table, int32_t count, char* name) {
  // The caller's buffer must be writable. Only the searched name is converted, so an entry stored
  // with lower-case letters would never match.
  upper(name);
  if (strcmp(name, "NULL") == 0) return -1;
  // A null table gives -10 like an unknown name, and of two entries with the same name the first
  // wins. Comparing the first letters spares most strcmp calls.
  for (int32_t i = 0; table && i < count; i++)
    if (table[i].name[0] == name[0] && strcmp(table[i].name, name) == 0) return i;
  return -10;
}

}  // namespace

int find_bitmap(char* name) { return find_named(bitmap_index, bitmap_count, name); }
int find_sprite_bitmap(char* name) { return find_named(sprite_bitmap_index, sprite_bitmap_count, name); }

int find_animated_sprite_bitmap(char* name) {
  // Both negative results, -1 for "NULL" and -10 for unknown, become -1 here, so a caller can't
  // tell them apart.
  int n = find_sprite_bitmap(name);
  return n < 0 ? -1 : sprite_bitmap_index[n].driver;
}

void reset_map() {
  for (int32_t i = 0; animated_bitmap_index && i < animated_bitmap_count; i++) {
    Anim_Bitmap& a = animated_bitmap_index[i];
    a.active = 1;
    a.repeat = -1;
    a.owner = -1;
  }
  const int32_t cells = world_rows * world_columns;
  for (int32_t i = 0; world && i < cells; i++) {
    // Clearing the cell also sets its shade to 0, so full light has to be set afterwards.
    world[i] = World_Cell{};
    world[i].shade = 15;
  }
  // Only the count is reset; the object numbers behind it stay in the array and mean nothing until
  // the count covers them again.
  for (int32_t i = 0; tiles_obj && i < cells; i++) tiles_obj[i].count = 0;
  for (int32_t i = 0; Object_EStuff && i < TW_OBJECTS; i++) Object_EStuff[i].sprite_bitmap = -1;
}

void free_level() {
  tw_level_serial++;
  release(tiles_obj);
  release(world);
  world_rows = world_columns = 0;
  // Has to run before sprite_bitmap_index is released and its count is zeroed, as both are needed
  // to find the pixels. Entries without the owns flag are skipped: their pixels are not theirs to
  // free.
  for (int32_t i = 0; sprite_bitmap_index && i < sprite_bitmap_count; i++)
    if (sprite_bitmap_index[i].owns && sprite_bitmap_index[i].pixels) checked_free(sprite_bitmap_index[i].pixels);
  free_background();
  // The tile buffer can't go through release, because tile_buffer points past the front guard and
  // not at the start of its block.
  tw_tile_buffer_free();
  release(Ani_Objects_Index);
  release(mov_cell_index);
  release(animated_bitmap_index);
  release(sprite_bitmap_index);
  release(bitmap_index);
  release(Object_EStuff);
  release(objects);
  release(sprites);
  release(tiles);
  bitmap_count = sprite_bitmap_count = animated_bitmap_count = 0;
  mov_cell_count = ani_objects_count = 0;
  last_object = 0;
}

bool tw_tile_buffer_alloc(int64_t bytes, const char* name) {
  // Computed in 64 bits so that adding the two guards can't overflow before the limit is checked.
  // A request of 0 bytes is valid and still gets a block of 131072 bytes.
  const int64_t block = bytes + 2 * int64_t(TW_TILE_GUARD);
  uint8_t* p = bytes >= 0 && block <= JX_MEM_MAX_SIZE ? static_cast<uint8_t*>(named_malloc(int32_t(block), name)) : nullptr;
  if (!p) return false;
  memset(p, 0, size_t(block));
  // The old buffer goes only once the new one exists, so a failure leaves the old one in use; for
  // a moment both take up memory.
  tw_tile_buffer_free();
  tile_buffer = p + TW_TILE_GUARD;
  tile_buffer_size = int32_t(bytes);
  return true;
}

void tw_tile_buffer_free() {
  if (tile_buffer) checked_free(tile_buffer - TW_TILE_GUARD);
  tile_buffer = nullptr;
  tile_buffer_size = 0;
}

World_Cell* tw_cell(int32_t row, int32_t column) {
  if (!world || row < 0 || column < 0 || row >= world_rows || column >= world_columns) return nullptr;
  // Cells lie row by row: with 8 columns, row 2 and column 3 give index 2 * 8 + 3 = 19. The
  // pointer holds only until free_level releases the world.
  return &world[row * world_columns + column];
}
