// Definition files: every line kind into the tables, the ']' expansion, the
// tile buffer's slots, sizes in single precision, and the texts of bad files.
#include <cstring>

#include "tileworld/tw_test_util.h"

using TwDef = TwTest;

namespace {

// Copies a width x rows rectangle out of tile_buffer, whose rows are 256 bytes apart, so that it
// can be compared with a picture's pixels. The offset is a byte offset: 8192 is row 32, column 0.
// Nothing is checked here: the rectangle must end inside the buffer, and offset % 256 + width must
// not pass 256, or the copy runs into the next row.
std::vector<uint8_t> tile_pixels(int32_t offset, int width, int rows) {
  std::vector<uint8_t> out;
  for (int y = 0; y < rows; y++)
    for (int x = 0; x < width; x++) out.push_back(tile_buffer[offset + y * 256 + x]);
  return out;
}

}  // namespace

// The tables refer to each other by index, so the numbers expected below depend on the order of
// the entries. Among bitmaps 0 is FLOOR1, 1 FLOOR2, 2 WALL1 and 3 FLICKER; among sprite bitmaps 2
// is WALK. A line added to small_level ahead of these shifts the numbers.
TEST_F(TwDef, SmallLevelFillsTheTables) {
  write_level(small_level());
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(tw_settings.columns, 8);
  EXPECT_EQ(tw_settings.rows, 6);
  EXPECT_EQ(tw_settings.wall_height, 64);
  EXPECT_EQ(world_rows, 6);
  EXPECT_EQ(world_columns, 8);

  // Floors side by side in the first band, the wall region after the floors'.
  ASSERT_EQ(bitmap_count, 4);
  // One band of 32 floor rows and one of 64 wall rows, 256 bytes a row: 8192 + 16384 = 24576
  // bytes. FLICKER takes an entry but no slot of its own, so it adds nothing here and has the same
  // offset as FLOOR1.
  EXPECT_EQ(tile_buffer_size, 32 * 256 + 64 * 256);
  struct Entry {
    const char* name;
    int32_t offset;
    int transparent, blend, bottom;
  } entries[] = {{"FLOOR1", 0, 0, 0, 0}, {"FLOOR2", 32, 0, 0, 0}, {"WALL1", 8192, 1, 1, 1}, {"FLICKER", 0, 0, 0, 0}};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(entries[i].name);
    const Bitmap_Entry& b = bitmap_index[i];
    EXPECT_STREQ(b.name, entries[i].name);
    EXPECT_EQ(b.offset, entries[i].offset);
    EXPECT_EQ(b.transparent, entries[i].transparent);
    EXPECT_EQ(b.blend, entries[i].blend);
    EXPECT_EQ(b.bottom, entries[i].bottom);
  }
  // A second small_level() has the same pictures as the level that was written, so it serves as
  // the reference for the pixels in the slots.
  const mk::Level level = small_level();
  EXPECT_EQ(tile_pixels(0, 32, 32), level.pictures[0].second.pixels);
  EXPECT_EQ(tile_pixels(32, 32, 32), level.pictures[1].second.pixels);
  EXPECT_EQ(tile_pixels(8192, 32, 64), level.pictures[2].second.pixels);

  // Sprite bitmaps own their pixels; the animated one borrows its first frame's.
  ASSERT_EQ(sprite_bitmap_count, 3);
  EXPECT_STREQ(sprite_bitmap_index[1].name, "MAN2");
  EXPECT_EQ(sprite_bitmap_index[1].option, 7);
  EXPECT_EQ(sprite_bitmap_index[0].height, 32);
  EXPECT_EQ(sprite_bitmap_index[0].width, 16);
  EXPECT_EQ(sprite_bitmap_index[0].owns, 1);
  EXPECT_EQ(sprite_bitmap_index[0].pixels[100], 5);
  const Sprite_Bitmap& walk = sprite_bitmap_index[2];
  EXPECT_STREQ(walk.name, "WALK");
  // Compares the pointers, not the contents: a copy with equal pixels would fail. Owns is 0
  // because the buffer belongs to entry 0.
  EXPECT_EQ(walk.pixels, sprite_bitmap_index[0].pixels);
  EXPECT_EQ(walk.owns, 0);
  // The driver is an index into animated_bitmap_index, and the target of an animated bitmap points
  // the other way: flicker's target 3 is its own entry in bitmap_index.
  EXPECT_EQ(walk.driver, 1);

  ASSERT_EQ(animated_bitmap_count, 2);
  const Anim_Bitmap& flicker = animated_bitmap_index[0];
  EXPECT_EQ(flicker.kind, TW_DRIVES_BITMAP);
  EXPECT_EQ(flicker.target, 3);
  EXPECT_EQ(flicker.frame_count, 2);
  EXPECT_EQ(flicker.frames[1], 1);
  EXPECT_EQ(flicker.delays[1], 5);
  EXPECT_EQ(flicker.countdown, 5.0);
  EXPECT_EQ(flicker.active, 1);
  EXPECT_EQ(flicker.repeat, -1);
  EXPECT_EQ(flicker.owner, -1);
  EXPECT_EQ(flicker.ping_pong, 0);
  EXPECT_EQ(animated_bitmap_index[1].ping_pong, 1);
  EXPECT_EQ(animated_bitmap_index[1].kind, TW_DRIVES_SPRITE_BITMAP);

  // Lookups upper-case the caller's name.
  char name[] = "walk", plain[] = "Man", none[] = "null", unknown[] = "nope", floor2[] = "Floor2";
  // The names are char arrays and not literals because the lookup upper-cases them in place, as
  // the next check shows. The failure values differ in meaning: -1 here says that the name is not
  // an animated sprite bitmap, even if it is a plain one like MAN, while find_bitmap gives -1 for
  // the name NULL and find_sprite_bitmap gives -10 for an unknown name.
  EXPECT_EQ(find_animated_sprite_bitmap(name), 1);
  EXPECT_STREQ(name, "WALK");
  EXPECT_EQ(find_animated_sprite_bitmap(plain), -1);
  EXPECT_EQ(find_bitmap(none), -1);
  EXPECT_EQ(find_sprite_bitmap(unknown), -10);
  EXPECT_EQ(find_bitmap(floor2), 1);

  // Tiles: up, down, then the far, near, left and right walls and the stretch flags.
  const Tile_Def& t1 = tiles[1];
  EXPECT_EQ(t1.defined, 1);
  // Faces hold bitmap indexes: 0 is FLOOR1, 2 is WALL1, and -1 is a face given as NULL.
  EXPECT_EQ(t1.up, 0);
  EXPECT_EQ(t1.down, -1);
  EXPECT_EQ(t1.left, 2);
  EXPECT_EQ(t1.near_wall, 2);
  EXPECT_EQ(t1.right, -1);
  EXPECT_EQ(t1.far_wall, 2);
  EXPECT_EQ(t1.stretch_near, 1);
  // With flags of 0 or 1 the sum is 0 only when all three are 0, so only the near wall of this
  // tile stretches.
  EXPECT_EQ(t1.stretch_left + t1.stretch_right + t1.stretch_far, 0);
  EXPECT_EQ(tiles[2].up, 3);
  EXPECT_EQ(tiles[2].stretch_right, 1);
  EXPECT_EQ(tiles[3].defined, 0);

  // Sprites: -100 % of 32 rows and -50 % of 16 columns.
  EXPECT_EQ(sprites[0].height, 31);
  EXPECT_EQ(sprites[0].width, 7);
  EXPECT_EQ(sprites[0].words[7], 8);
  EXPECT_EQ(sprites[1].bitmap, 2);
  EXPECT_EQ(sprites[1].blend, 2);

  ASSERT_EQ(mov_cell_count, 1);
  const Moving_Cell& m = mov_cell_index[0];
  EXPECT_EQ(m.row, 1);
  EXPECT_EQ(m.column, 1);
  EXPECT_EQ(m.tile, 2);
  EXPECT_EQ(m.up, 24);
  EXPECT_EQ(m.frame_count, 2);
  EXPECT_EQ(m.altitude[1], 24);
  // A fresh load leaves both fields at TW_NO_VALUE, so they can't be read as a frame number or a
  // time until something else has set them.
  EXPECT_EQ(m.current, TW_NO_VALUE);
  EXPECT_EQ(m.wait, TW_NO_VALUE);

  // The animated object became object 3, after the map's two; its legs take
  // 24 / 2 and 24 / 4 time units.
  ASSERT_EQ(ani_objects_count, 1);
  const Anim_Object& a = Ani_Objects_Index[0];
  EXPECT_EQ(a.object, 3);
  EXPECT_EQ(last_object, 3);
  // The speed keeps its sign but the duration stays positive: 2.0 for 12 units goes 24 forward,
  // and -4.0 for 6 units goes 24 back, so the two legs end where they began. The time left starts
  // as the whole first leg.
  EXPECT_EQ(a.duration[0], 12.0);
  EXPECT_EQ(a.vx[0], 2.0);
  EXPECT_EQ(a.duration[1], 6.0);
  EXPECT_EQ(a.vx[1], -4.0);
  EXPECT_EQ(a.time_left, 12.0);
  // The unary plus makes a temporary value of the field. EXPECT_EQ takes its arguments by
  // reference, and a packed or bit-field member can't be bound to one.
  EXPECT_EQ(+objects[3].x, 6.0);
  EXPECT_EQ(+objects[3].sprite, 1);
  EXPECT_EQ(+objects[3].sprite_bitmap, 2);
  EXPECT_EQ(+objects[1].height, 31);
  EXPECT_EQ(+objects[1].words[0], 1);
  EXPECT_EQ(Object_EStuff[1].sprite_bitmap, -1);

  EXPECT_EQ(tw_cell(2, 3)->tile, 2);
  EXPECT_EQ(tw_cell(2, 3)->up_far_right, 24);
  EXPECT_EQ(tw_cell(2, 3)->shade, 9);
  // The arguments are row, then column. With 6 rows and 8 columns (5, 7) is the last cell, and row
  // 6 is the first one outside, for which tw_cell gives a null pointer.
  EXPECT_EQ(tw_cell(5, 7)->tile, 1);
  EXPECT_EQ(tw_cell(6, 0), nullptr);

  // Freeing must reset the pointers and counts as well as release the memory, since they are
  // globals that the next load and the lookups use.
  free_level();
  EXPECT_EQ(tiles, nullptr);
  EXPECT_EQ(world, nullptr);
  EXPECT_EQ(bitmap_count, 0);
}

// The picture cache's pixels, read in place, fill the tables as the files do.
TEST_F(TwDef, CachedPicturesLoadTheSameLevel) {
  write_level(small_level());
  // Flattens the loaded tables into one vector of bytes. It has to be a copy, because free_level
  // runs before the comparison. The cast keeps only the low byte of an offset, which is the column
  // inside the 256-byte row: 32 stays 32 and 8192 becomes 0. The brace list takes no wider integer
  // without a cast, so transparent must remain a uint8_t for this to compile.
  const auto tables = [] {
    std::vector<uint8_t> out(tile_buffer, tile_buffer + tile_buffer_size);
    for (int32_t i = 0; i < bitmap_count; i++)
      out.insert(out.end(), {bitmap_index[i].transparent, uint8_t(bitmap_index[i].offset)});
    for (int32_t i = 0; i < sprite_bitmap_count; i++) {
      const Sprite_Bitmap& b = sprite_bitmap_index[i];
      out.insert(out.end(), b.pixels, b.pixels + b.height * b.width);
    }
    return out;
  };
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  const std::vector<uint8_t> from_files = tables();
  free_level();
  tw_set_picture_cache(1);
  // The second pass loads after a level has already been loaded and freed with the cache on.
  // Pixels that the first pass changed or released would show up there as a difference from the
  // tables built from files.
  for (int pass = 0; pass < 2; pass++) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
    EXPECT_EQ(tables(), from_files);
    free_level();
  }
  tw_set_picture_cache(0);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(TwDef, SuperAnimatedBitmapExpands) {
  mk::Level l = small_level();
  // The pictures are GFX\EX00.PCX to GFX\EX02.PCX, filled with 20, 21 and 22 so that each frame
  // can be told apart. The definition line gives only the common start of the path, in lower case;
  // the two digits and the extension are added during the load.
  for (int i = 0; i < 3; i++)
    l.pictures.push_back({"GFX\\EX0" + std::to_string(i) + ".PCX", mk::picture_fill(8, 8, uint8_t(20 + i))});
  l.def.super_animated("boom", "gfx\\ex", 3, 4, true);
  write_level(l);
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  // Three sprite bitmaps of small_level, then the three frames at 3 to 5, then one entry for the
  // animated bitmap itself: 7.
  ASSERT_EQ(sprite_bitmap_count, 7);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(std::string(sprite_bitmap_index[3 + i].name), "BOOM0" + std::to_string(i));
    EXPECT_EQ(sprite_bitmap_index[3 + i].pixels[0], 20 + i);
  }
  char name[] = "boom";
  const int a = find_animated_sprite_bitmap(name);
  ASSERT_EQ(a, 2);
  EXPECT_EQ(animated_bitmap_index[a].frame_count, 3);
  EXPECT_EQ(animated_bitmap_index[a].frames[2], 5);
  EXPECT_EQ(animated_bitmap_index[a].delays[2], 4);
  EXPECT_EQ(animated_bitmap_index[a].ping_pong, 1);
}

TEST_F(TwDef, SpriteSizesFollowTheSinglePrecisionProduct) {
  // A negative value is a percentage of the bitmap's rows, and zero or more is the size itself: 20
  // stays 20 for a bitmap of 64 rows. Each percentage here has a whole exact result, yet the
  // expected size is one less: 50 % of 64 is 32 and gives 31, 200 % of 10 is 20 and gives 19.
  // Integer arithmetic or rounding to nearest would fail these cases.
  struct Case {
    int bitmap_rows, value, size;
  } cases[] = {{32, -100, 31}, {64, -50, 31}, {16, -50, 7}, {10, -200, 19}, {40, -25, 9}, {64, 20, 20}, {8, 0, 0}};
  mk::Level l = small_level();
  for (int i = 0; i < int(std::size(cases)); i++) {
    const std::string file = "H" + std::to_string(i) + ".PCX";
    l.pictures.push_back({file, mk::picture_fill(4, cases[i].bitmap_rows, 1)});
    // Sprite numbers start at 10 to stay clear of sprites 0 and 1 of small_level, since defining a
    // number twice is fatal.
    l.def.sprite_bitmap("h" + std::to_string(i), file).sprite(10 + i, "h" + std::to_string(i), cases[i].value, 1);
  }
  write_level(l);
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  for (int i = 0; i < int(std::size(cases)); i++)
    EXPECT_EQ(sprites[10 + i].height, cases[i].size) << cases[i].value << " of " << cases[i].bitmap_rows;
}

TEST_F(TwDef, SlotsStayInsideTheirRegions) {
  // 48 does not divide 256: five floors to a band; walls 100 wide, two to a
  // band of 10 rows; a floor after a wall still goes to the floor region.
  mk::Level l;
  l.pictures = {{"A.PCX", mk::picture_fill(60, 60, 7)}};
  l.def.setting('d', 48).setting('e', 100).setting('f', 10);
  for (int i = 0; i < 5; i++) l.def.floor("f" + std::to_string(i), "A.PCX");
  for (int i = 0; i < 3; i++) l.def.wall("w" + std::to_string(i), "A.PCX");
  l.def.floor("f5", "A.PCX");
  l.map = mk::MapFile(2, 2);
  write_level(l);
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  // Six floors at five to a band need two bands of 48 rows: 24576 bytes. The three walls need two
  // bands of 10 rows after them, 5120 bytes more.
  const int32_t floor_region = 48 * 2 * 256;
  EXPECT_EQ(tile_buffer_size, floor_region + 10 * 2 * 256);
  // In the order of the file: f0 to f4, w0 to w2, f5. The first wall's offset already leaves room
  // for the second floor band, although f5, the only floor in it, comes after the walls. The third
  // wall starts the second wall band, and f5 goes to row 48 of the floor region.
  const int32_t expected[] = {0,   48,  96,  144, 192, floor_region, floor_region + 100, floor_region + 10 * 256,
                              48 * 256};
  ASSERT_EQ(bitmap_count, 9);
  for (int i = 0; i < 9; i++) EXPECT_EQ(bitmap_index[i].offset, expected[i]) << bitmap_index[i].name;
  // The sixth floor's slot is filled, 48 x 48 of the 60 x 60 picture.
  EXPECT_EQ(tile_pixels(48 * 256, 48, 48), std::vector<uint8_t>(48 * 48, 7));
  // The byte just right of the sixth floor's slot stays 0, so the picture is cut at 48 columns and
  // its other 12 do not spill over.
  EXPECT_EQ(tile_buffer[48 * 256 + 48], 0);
}

TEST_F(TwDef, SettingsCarryOverToTheNextLevel) {
  mk::Level first = small_level();
  first.def.setting('c', 24).setting('i', 50).setting('g', -3);
  write_level(first);
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  // Releases the tables but leaves tw_settings alone, which is what lets the values of the first
  // file reach the second.
  free_level();
  mk::Level second;
  // Only the column count is set again, so the 6 rows come from the first level and the map is
  // built to match them. The '@z' line shows that an unknown setting letter is skipped without
  // ending the load.
  second.def.setting('a', 3).line("@z 99");
  second.map = mk::MapFile(6, 3);
  write_level(second);
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  EXPECT_EQ(tw_settings.cell_size, 24);
  EXPECT_EQ(tw_settings.perspective, 50);
  EXPECT_EQ(tw_settings.g, -3);
  EXPECT_EQ(tw_settings.columns, 3);
  EXPECT_EQ(tw_settings.rows, 6);
  EXPECT_EQ(tile_buffer, nullptr);  // no bitmap sizes given in this file
  // A definition file that can't be opened gives 1, apart from the 2 returned for a file whose
  // contents are fatal.
  EXPECT_EQ(Load_Level("NONE.DEF", "LEVEL.MAP", 1), 1);
}

// Each case: lines added to a base file, the box it shows, and whether the
// level still loads (reported) or the load ends (fatal).
TEST_F(TwDef, BadLinesGiveTheirTexts) {
  // One frame past the limit of 40, each a name and a delay. The list ends in a comma, which must
  // not hide the error about the count.
  const std::string frames41 = [] {
    std::string s = ">A=";
    for (int i = 0; i < 41; i++) s += "FLOOR1,1,";
    return s;
  }();
  // After the row and column come the tile and three numbers, then the frames in groups of three,
  // the last two being speed and delay. 31 groups are one too many.
  const std::string cell31 = [] {
    std::string s = "*1,1=1,24,0,0";
    for (int i = 0; i < 31; i++) s += ",0,1,1";
    return s;
  }();
  // Each frame is five numbers: x, y, z, speed and delay. 31 frames are one too many.
  const std::string object31 = [] {
    std::string s = "+0=";
    for (int i = 0; i < 31; i++) s += "1,1,1,1,1,";
    return s;
  }();
  // The lines follow the base file, so FLOOR1, WALL1, MAN, tile 1 and sprite 0 are already taken.
  // '#', '$' and '>' lines share one set of names; '^' and '<' lines share another. A ']' name may
  // have only 37 characters because two digits are added for each frame, which reaches the limit
  // of 39. With '@a' and '@b' at 32767 each value is in range, but the world would need 1073676289
  // cells, so the memory runs out instead.
  struct Case {
    std::vector<std::string> lines;
    std::string box;
    bool reported;
  } cases[] = {
      {{"#FLOOR1=F1.PCX"}, "Bitmap name already exist : FLOOR1", false},
      {{"$floor1=F1.PCX"}, "Bitmap name already exist : FLOOR1", false},
      {{"^Man=S1.PCX"}, "Sprite Bitmap name already exist : MAN", false},
      {{"<MAN=MAN,1"}, "Sprite Bitmap name already exist : MAN", true},
      {{">FLOOR1=FLOOR1,1"}, "Bitmap name already exist : FLOOR1", false},
      {{">A=NOPE,1"}, "Bitmap doesn't exist NOPE", false},
      {{"<A=FLOOR1,1"}, "Sprite Bitmap doesn't exist FLOOR1", false},
      {{">A=FLOOR1"}, "Delay Parameter missing in animated bitmap A", false},
      {{frames41}, "You cant have more than 40 frames in animated bitmap : A", false},
      {{"> A ="}, "An animated bitmap should have at least 1 frame! -> A", false},
      {{"]A=GFX,3"}, "Parameters missing in super animated bitmap A", false},
      {{"]A=GFX\\NONE,2,1"}, "Cant open the file : GFX\\NONE00.PCX", false},
      {{"]A=S,0,1"}, "An animated bitmap should have at least 1 frame! -> A", false},
      {{"@j BACK.PCX"}, "Parameter missing in Background (hor)", false},
      {{"@j BACK.PCX,150"}, "Parameter missing in Background (ver)\n", false},
      {{"@j BACK.PCX,50,160"}, "*Scale for background should be at least 100 -> 50", true},
      {{"@j BACK.PCX,150,99"}, "Scale for background should be at least 100 -> 99", true},
      {{"%0=FLOOR1,NULL,NULL,NULL,NULL,NULL"}, "Wrong tile number : 0", false},
      {{"%200=FLOOR1,NULL,NULL,NULL,NULL,NULL"}, "Wrong tile number : 200", false},
      {{"%1=FLOOR1,NULL,NULL,NULL,NULL,NULL"}, "Tile number already defined : 1", false},
      {{"%5=FLOOR1,NULL,WALL1"}, "Very Few parameters in tile number 5", false},
      {{"%5=FLOOR1,NULL!,NULL,NULL,NULL,NULL"}, "ERROR: You couldn't use the property '!' for floors - Tile 5", false},
      {{"%5=FLOOR1,NULL,NOPE!,NULL,NULL,NULL"}, "Bitmap name don't exist : NOPE", false},
      {{"&299=MAN,1,1,0,0,0,0,0,0,0,0,0"}, "Wrong sprite number : 299", false},
      {{"&-1=MAN,1,1,0,0,0,0,0,0,0,0,0"}, "Wrong sprite number : -1", false},
      {{"&0=MAN,1,1,0,0,0,0,0,0,0,0,0"}, "Sprite number already defined : 0", false},
      {{"&5=MAN,1,1,0,0,0,0,0,0,0,0"}, "Very Few parameters in sprite number 5", false},
      {{"&5=NOPE,1,1,0,0,0,0,0,0,0,0,0"}, "Sprite Bitmap name don't exist : NOPE", false},
      {{"*1,2=1,24"}, "Parameters missing in moving cell -> z:1 x:2", false},
      {{"*1,2=9,24,0,0,0,1,1,24,1,1"}, "A tile number used by an animated cell, is NOT defined! ->9", false},
      {{"*1,2=1,0,24,0,0,1,1,24,1,1"}, "The down face altitude cant be higher than the up face in moving cell: 1 2", true},
      {{"*1,2=1,24,0,0,5"}, "Speed parameter missing in moving cell -> 1 x:2", false},
      {{"*1,2=1,24,0,0,5,1"}, "Delay parameter missing in moving cell -> 1 x:2", false},
      {{"*1,2=1,24,0,0,5,1,1"}, "A moving cell should have at least 2 frames! -> 1 x:2", false},
      {{cell31}, "You cant have more than 30 frames per moving cell", false},
      {{"+7=1,2,3,4,5"}, "An Sprite number used by an animated objetc, is NOT defined! -> 7", false},
      {{"+0=1"}, "'Y' parameter missing in animated object -> 0", false},
      {{"+0=1,2"}, "'Z' parameter missing in animated object -> 0", false},
      {{"+0=1,2,3"}, "Speed parameter missing in animated object -> 0", false},
      {{"+0=1,2,3,4"}, "Delay parameter missing in animated object -> 0", false},
      {{"+0="}, "An animated objectl should have at least 1 frame! -> 0", false},
      {{object31}, "You cant have more than 30 frames per animated object", false},
      {{"#X=NONE.PCX"}, "Cant open the file : NONE.PCX", false},
      {{"#X"}, "Parameters missing in bitmap line : #X", false},
      // Values the tables and the formats cannot hold.
      {{"@a 0"}, "Wrong value for '@a' : 0", false},
      {{"@b 32768"}, "Wrong value for '@b' : 32768", false},
      {{"@c -12"}, "Wrong value for '@c' : -12", false},
      {{"@f 0"}, "Wrong value for '@f' : 0", false},
      {{"@a 1234567890"}, "A number of the definition file is too long : 1234567890", false},
      {{"@d 64"}, "'@d' cannot change after the first bitmap", false},
      {{"@a 32767", "@b 32767"}, "Not enough memory for 'world'", false},
      {{"^" + std::string(40, 'N') + "=S1.PCX"},
       "A name of the definition file is too long (at most 39 characters) : " + std::string(40, 'N'), false},
      {{"]" + std::string(38, 'N') + "=S,1,1"},
       "A name of the definition file is too long (at most 37 characters) : " + std::string(38, 'N'), false},
      {{"%5=" + std::string(100, 'T')},
       "A word of the definition file is too long (at most 99 characters) : " + std::string(99, 'T'), false},
      {{"*6,1=1,24,0,0,0,1,1,24,1,1"}, "A moving cell is outside the world -> z:6 x:1", false},
      {{"*1,-1=1,24,0,0,0,1,1,24,1,1"}, "A moving cell is outside the world -> z:1 x:-1", false},
      {{std::string(10000, 'x')}, "ERROR : Line is too long! ( maximun 9999 )", false},
  };
  mk::Level base;
  base.pictures = {{"F1.PCX", mk::picture_fill(32, 32, 1)},
                   {"W1.PCX", mk::picture_fill(32, 64, 2)},
                   {"S1.PCX", mk::picture_fill(8, 8, 3)},
                   {"BACK.PCX", mk::picture_fill(4, 4, 4)}};
  // The sizes must come before the first bitmap line, as '@d' is refused after it. The map below
  // has to agree with 6 rows and 8 columns.
  base.def.setting('a', 8).setting('b', 6).setting('d', 32).setting('e', 32).setting('f', 64);
  base.def.floor("floor1", "F1.PCX").wall("wall1", "W1.PCX").sprite_bitmap("man", "S1.PCX");
  base.def.tile(1, "FLOOR1", "NULL", "WALL1", "WALL1", "WALL1", "WALL1").sprite(0, "MAN", 10, 10);
  base.map = mk::MapFile(6, 8);
  // Pictures and map are written once; the loop replaces only LEVEL.DEF.
  write_level(base);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[0].substr(0, 60));
    // Each case works on its own copy, so its bad lines don't pile up in the base for the next
    // one.
    mk::DefFile def = base.def;
    for (const std::string& line : c.lines) def.line(line);
    ASSERT_TRUE(def.write("LEVEL.DEF"));
    // Settings outlive free_level, so without this reset the background scales of an '@j' case
    // would still be set in the cases after it.
    tw_settings = TW_SETTINGS{};
    os_msgbox_sink_clear();
    exits().clear();
    const int result = Load_Level("LEVEL.DEF", "LEVEL.MAP", 1);
    // The rfind call with position 0 tests whether the text starts with "ERROR :". Only the text
    // for a line that is too long does, and it is shown without the usual prefix. The '!' text
    // starts with "ERROR:" without the space, so it does get the prefix and reads "Error: ERROR:
    // You couldn't ...".
    const std::string expected = c.box.rfind("ERROR :", 0) == 0 ? c.box : "Error: " + c.box;
    // Must be an ASSERT, because the next check reads the first box and an empty list has none.
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes()[0], expected);
    if (c.reported) {
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(exits().empty());
      EXPECT_NE(world, nullptr);
    } else {
      EXPECT_EQ(result, 2);
      // A fatal error shows one box and asks for exit code 1. The tests record that request
      // instead of ending, so Load_Level still comes back here with 2 and must already have undone
      // the partial load.
      EXPECT_EQ(boxes().size(), 1u);
      EXPECT_EQ(exits(), std::vector<int>{1});
      EXPECT_EQ(tiles, nullptr);  // nothing stays loaded
      EXPECT_EQ(tw_background.loaded, 0);
    }
    // Runs after fatal loads too, when the tables are already gone, so free_level has to accept a
    // level that isn't loaded.
    free_level();
  }
}

TEST_F(TwDef, ReportedScalesAreKept) {
  mk::Level l = small_level();
  l.pictures.push_back({"BACK.PCX", mk::picture_fill(4, 4, 4)});
  l.def.background("BACK.PCX", 50, 120);
  write_level(l);
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  // The 50 is below the minimum of 100 and causes a message, but it is stored unchanged and not
  // raised to 100, and the background still loads.
  EXPECT_EQ(tw_settings.background_hor, 50);
  EXPECT_EQ(tw_settings.background_ver, 120);
  EXPECT_EQ(tw_background.loaded, 1);
  EXPECT_EQ(tw_background.picture.width, 4);
}

// Tables that fill up: the last usable entry loads, the next one is fatal.
TEST_F(TwDef, FullTables) {
  // The line is a printf format that receives the running number, so that names stay unique. The
  // counts go one past what fits: 999 lines and the entry already in the file make 1000 bitmaps,
  // while moving cells and animated objects start from none and need 201 to pass 200. Unlike the
  // table of bad lines, the box text here includes its prefix.
  struct Case {
    std::string line;
    int lines;  // added to the one floor and one sprite bitmap of the file
    std::string box;
  } cases[] = {
      {"#F%i=A.PCX", 999, "Error: Too many bitmaps"},
      {"^S%i=A.PCX", 999, "Error: Too many Sprite Bitmaps!"},
      {">N%i=F0,1", 300, "Error: Too many animated Bitmaps!"},
      {"*0,0=1,10,0,0,0,1,1,10,1,1", 201, "Error: Too many moving cells (at most 200) -> z:0 x:0"},
      {"+0=1,1,1,1,1", 201, "Error: Too many animated objects (at most 200) -> 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    mk::Level l;
    l.pictures = {{"A.PCX", mk::picture_fill(1, 1, 1)}};
    // Slots of 1 x 1 put 256 floors in a single row, so even a thousand of them need little memory
    // and it is the table that fills up first.
    l.def.setting('d', 1).setting('e', 1).setting('f', 1).floor("F0", "A.PCX").sprite_bitmap("S0", "A.PCX");
    // The '*' and '+' lines refer to tile 1 and sprite 0. Without these definitions they would
    // stop at the "NOT defined" errors before any table is full.
    l.def.tile(1, "F0", "NULL", "NULL", "NULL", "NULL", "NULL").sprite(0, "S0", 1, 1);
    for (int i = 1; i <= c.lines; i++) {
      char line[64];
      // Formats without %i ignore the extra argument. A tile line added to the cases would need
      // its leading '%' doubled.
      snprintf(line, sizeof line, c.line.c_str(), i);
      l.def.line(line);
    }
    l.map = mk::MapFile(2, 2);
    write_level(l);
    os_msgbox_sink_clear();
    exits().clear();
    EXPECT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 0), 2);
    EXPECT_EQ(boxes(), std::vector<std::string>{c.box});
  }
}
