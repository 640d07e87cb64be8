// Load_Level: the tables, the two passes over the definition file, the world,
// the map and the objects.
#include <cstring>
#include <memory>

#include "tileworld/tw_level.h"
#include "tileworld/tw_level_local.h"
#include "tileworld/tw_object.h"

namespace {

// One table of the level: where it goes, its entries and how it is named.
struct Table {
  // The address of the global pointer, through which Load_Level stores the new table.
  void** slot;
  int32_t entries;
  int32_t entry_size;
  const char* name;
  // Shown through tw_load_fail when the table can't be allocated.
  const char* failure;
};

// Allocated in this order up to the first failure. The world and tiles_obj tables are not listed,
// since make_world sizes them from tw_settings after the definitions are read.
const Table kTables[] = {
    {reinterpret_cast<void**>(&tiles), TW_TILES, sizeof(Tile_Def), "tiles in load level", "Not enough memory for 'tiles'"},
    {reinterpret_cast<void**>(&sprites), TW_SPRITES, sizeof(Sprite_Def), "sprites in load level",
     "Not enoght memory for 'sprites'"},
    {reinterpret_cast<void**>(&objects), TW_OBJECTS, sizeof(World_Object), "objects in load level",
     "Not enoght memory for 'objects'"},
    {reinterpret_cast<void**>(&Object_EStuff), TW_OBJECTS, sizeof(Object_Extra), "objects e_stuff in load level",
     "Not enoght memory for 'Object_EStuff'"},
    {reinterpret_cast<void**>(&bitmap_index), TW_BITMAPS, sizeof(Bitmap_Entry), "bitmap index in load level",
     "Not enoght memory for 'bitmap index'"},
    {reinterpret_cast<void**>(&sprite_bitmap_index), TW_SPRITE_BITMAPS, sizeof(Sprite_Bitmap),
     "sprite bitmap index in load level", "Not enoght memory for 'sprite bitmap index'"},
    {reinterpret_cast<void**>(&animated_bitmap_index), TW_ANIM_BITMAPS, sizeof(Anim_Bitmap),
     "animated sprite bitmap index in load level", "Not enoght memory for 'animated bitmap index'"},
    {reinterpret_cast<void**>(&mov_cell_index), TW_MOVING_CELLS, sizeof(Moving_Cell), "mov cell index in load level",
     "Not enoght memory for 'mov_cell_index'"},
    {reinterpret_cast<void**>(&Ani_Objects_Index), TW_ANIM_OBJECTS, sizeof(Anim_Object),
     "ani objects index in load level", "Not enoght memory for 'Ani_Objects_Index'\n"},
};

// A zeroed table of the level; null after its failure text.
void* allocate(TW_LOADER* ld, int64_t bytes, const char* name, const char* failure) {
  // The range is checked before the size is narrowed to 32 bits: 50000 by 50000 one-byte cells
  // would need 2500000000 bytes, above INT32_MAX, and could wrap to a wrong size.
  void* p = bytes > 0 && bytes <= INT32_MAX ? named_malloc(int32_t(bytes), name) : nullptr;
  if (!p) {
    tw_load_fail(ld, "%s", failure);
    return nullptr;
  }
  // Needed for more than fresh memory: with block reuse on, named_malloc can hand back a block
  // that still holds an earlier level's data.
  memset(p, 0, size_t(bytes));
  return p;
}

// Counts the floor and wall bitmap lines (first pass).
void count_bitmaps(TW_LOADER* ld, TW_LINE_READER* f, char* line) {
  int status;
  while ((status = tw_read_line_block(f, line, TW_LINE_SIZE)) == TW_LINE_READ) {
    if (line[0] == '#') ld->floors++;
    if (line[0] == '$') ld->walls++;
  }
  // The reader has already shown its box and called tw_exit, so the failure is only recorded here;
  // tw_load_fail would report it twice.
  if (status == TW_LINE_REFUSED) ld->failed = true;
}

void read_definitions(TW_LOADER* ld, TW_LINE_READER* f, char* line) {
  int status;
  // The failure flag is tested first, so no line is read after an error. On that path `status` may
  // have no value yet, which is why the test after the loop checks the flag first as well.
  while (!ld->failed && (status = tw_read_line_block(f, line, TW_LINE_SIZE)) == TW_LINE_READ) {
    tw_def_tile_buffer(ld);
    if (!ld->failed) tw_def_line(ld, line);
  }
  if (!ld->failed && status == TW_LINE_REFUSED) ld->failed = true;
}

void make_world(TW_LOADER* ld) {
  // One factor is widened before the multiplication, so a large map can't overflow 32 bits before
  // allocate checks the size.
  const int64_t cells = int64_t(tw_settings.rows) * tw_settings.columns;
  world = static_cast<World_Cell*>(allocate(ld, cells * int64_t(sizeof(World_Cell)), "world in load level",
                                            "Not enough memory for 'world'"));
  if (!world) return;
  tiles_obj = static_cast<Cell_Objects*>(allocate(ld, cells * int64_t(sizeof(Cell_Objects)), "tiles obj in load level",
                                                  "Not enough memory for 'tiles_obj'"));
  if (!tiles_obj) return;
  // Set only when both tables exist, so a failed allocation doesn't publish the new map's
  // dimensions.
  world_rows = tw_settings.rows;
  world_columns = tw_settings.columns;
  reset_map();
}

// Clamps the cells' colour blocks and shades; places the animated objects;
// gives every object its sprite and lists them all.
void place_objects(TW_LOADER* ld, int place) {
  for (int32_t i = 0; i < world_rows * world_columns; i++) {
    // The two limits act differently: a colour block of 20 falls back to 0, while a shade of 20
    // becomes 15.
    if (world[i].color_block >= 16) world[i].color_block = 0;
    if (world[i].shade >= 16) world[i].shade = 15;
  }
  for (int32_t i = 0; place && i < ani_objects_count; i++) {
    Anim_Object& a = Ani_Objects_Index[i];
    // The index is raised before use. Load_Level starts last_object at 0, so numbering begins at
    // 1, as the sprite loop below expects.
    World_Object& o = objects[++last_object];
    o = World_Object{};
    // Up to here a.object holds a sprite number; at the end of the loop body it is replaced by the
    // index of the new object. The sprite must be copied before that.
    o.sprite = a.object;
    o.x = a.x[0];
    o.y = a.y[0];
    o.z = a.z[0];
    o.shade = 15;
    a.object = int16_t(last_object);
  }
  for (int32_t n = 1; n <= last_object; n++)
    if (!set_object_sprite(n)) {
      ld->failed = true;
      return;
    }
  replace_all_objects(1);
}

}  // namespace

// Shows the text and asks to exit. When the exit hook returns, the flag makes the loader's steps
// stop one after another until Load_Level frees the level and returns 2.
void tw_load_fail(TW_LOADER* ld, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vfatal_error(format, ap);
  va_end(ap);
  tw_exit(1);
  ld->failed = true;
}

// Copies the part of a block that fits its slot and returns 1 if a copied pixel is 0. A block 40
// wide in a slot 32 wide gives 32 bytes a row, with the source advancing by 40 and the buffer by
// 256; zeros in the 8 clipped columns don't count.
int copy_block_to_tile_buffer(int32_t rows, int32_t width, const uint8_t* pixels, uint8_t* buffer, int32_t offset,
                              int32_t slot_width, int32_t slot_rows) {
  const int32_t copy_rows = rows < slot_rows ? rows : slot_rows, copy_width = width < slot_width ? width : slot_width;
  int transparent = 0;
  for (int32_t y = 0; y < copy_rows; y++) {
    const uint8_t* from = pixels + int64_t(y) * width;
    uint8_t* to = buffer + offset + int64_t(y) * 256;
    // A negative width would turn into a huge size_t in memcpy and memchr.
    if (copy_width <= 0) continue;
    memcpy(to, from, size_t(copy_width));
    if (!transparent && memchr(from, 0, size_t(copy_width))) transparent = 1;
  }
  return transparent;
}

// Returns 0 on success, 1 when the definition file can't be opened and 2 after a reported failure.
// The table pointers are overwritten without being freed, so an earlier level must be released
// first.
int Load_Level(const char* def_path, const char* map_path, int place) {
  TW_LOADER ld;
  char* line = static_cast<char*>(named_malloc(TW_LINE_SIZE, "buffer in load level"));
  if (!line) {
    fatal_error("Not enough memory for 'buffer' in Load_Level()");
    tw_exit(1);
    return 2;
  }
  JX_FILE* f = jx_io_fopen(def_path, "rb");
  if (!f) {
    checked_free(line);
    // Leaves before the serial, the tables and the counts are touched.
    return 1;
  }
  tw_level_serial++;
  for (const Table& t : kTables) {
    *t.slot = allocate(&ld, int64_t(t.entries) * t.entry_size, t.name, t.failure);
    if (ld.failed) break;
  }
  bitmap_count = sprite_bitmap_count = animated_bitmap_count = mov_cell_count = ani_objects_count = 0;
  last_object = 0;
  // Two passes over the file; one that fits in the reader's block is read once.
  const std::unique_ptr<TW_LINE_READER> reader(new TW_LINE_READER);
  reader->file = f;
  if (!ld.failed) count_bitmaps(&ld, reader.get(), line);
  // With at most one fill the block still holds the whole file, since a read at the end leaves
  // pos, len and fills alone. A file of 40000 bytes is reread from memory; one of 70000 takes two
  // fills and is opened again.
  const bool kept = !ld.failed && reader->fills <= 1;
  jx_io_fclose(f);
  f = ld.failed || kept ? nullptr : jx_io_fopen(def_path, "rb");
  // Becomes 1 only when the file can't be opened for the second pass.
  const int result = ld.failed || kept || f ? 0 : 1;
  reader->file = f;
  reader->pos = 0;
  // With pos and len both 0 the next line forces a fresh read; a kept block needs its length to be
  // read again.
  if (!kept) reader->len = 0;
  if (kept || f) {
    read_definitions(&ld, reader.get(), line);
    if (f) jx_io_fclose(f);
    if (!ld.failed) tw_def_finish(&ld);
    if (!ld.failed) make_world(&ld);
    if (!ld.failed) tw_map_read(&ld, map_path, place);
    if (!ld.failed) place_objects(&ld, place);
  }
  checked_free(line);
  // A partly loaded level is released here, and a reported failure takes precedence over the
  // reopening result.
  if (ld.failed || result) {
    free_level();
    return ld.failed ? 2 : result;
  }
  return 0;
}
