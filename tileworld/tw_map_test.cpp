// Map files of both forms, written by the fixture builder and by save_map:
// cell-size rescale, size mismatch, a missing map, and refused maps.
#include <cmath>
#include <limits>

#include "tileworld/tw_test_util.h"

using TwMap = TwTest;

namespace {

// Loads LEVEL.DEF with the given map written as LEVEL.MAP; stdout in *out.
int load_with(const mk::MapFile& map, std::string* out = nullptr, int place = 1) {
  map.write("LEVEL.MAP");
  testing::internal::CaptureStdout();
  const int result = Load_Level("LEVEL.DEF", "LEVEL.MAP", place);
  fflush(stdout);
  const std::string printed = testing::internal::GetCapturedStdout();
  if (out) *out = printed;
  return result;
}

}  // namespace

TEST_F(TwMap, SaveMapWritesWhatTheBuilderWrites) {
  // Loaded without placing the animated object, so the table holds just the map's own objects and
  // can be compared with the builder's.
  const mk::Level level = small_level();
  write_level(level);
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 0), 0);
  ASSERT_EQ(last_object, 2);
  ASSERT_EQ(save_map("SAVED.MAP", world, 6, 8, objects, last_object), 1);

  // The builder's map with the fields the loader fills (sprite copies, listing).
  mk::MapFile expected = level.map;
  // Object 0 is expected exactly as the builder wrote it, so the loop starts at 1.
  for (int i = 1; i <= 2; i++) {
    mk::MapObject& o = expected.objects[size_t(i)];
    const World_Object& w = objects[i];
    o.sprite_bitmap = w.sprite_bitmap;
    o.height = w.height;
    o.width = o.listed_width = w.width;
    o.blend = w.blend;
    for (int k = 0; k < 8; k++) o.words[size_t(k)] = w.words[k];
    o.list_column = w.list_column;
    o.list_row = w.list_row;
  }
  EXPECT_EQ(jx_test::read_bytes("SAVED.MAP"), expected.bytes());

  // And it loads back into the same world and objects.
  std::vector<World_Object> before(objects, objects + 3);
  // 48 is 6 rows of 8 columns. Both copies are taken before free_level, as the second load fills
  // the tables anew.
  std::vector<World_Cell> cells(world, world + 48);
  free_level();
  ASSERT_EQ(Load_Level("LEVEL.DEF", "SAVED.MAP", 0), 0);
  EXPECT_EQ(memcmp(world, cells.data(), cells.size() * sizeof(World_Cell)), 0);
  for (int i = 1; i <= 2; ++i) {
    // Objects are compared as file records, so only what a map file stores has to match.
    uint8_t now[TW_OBJECT_BYTES], then[TW_OBJECT_BYTES];
    tw_object_write(&objects[i], now);
    tw_object_write(&before[size_t(i)], then);
    EXPECT_EQ(memcmp(now, then, TW_OBJECT_BYTES), 0) << i;
  }
  // A tagged map of the right size takes none of the paths that pause.
  EXPECT_TRUE(waits().empty());
}

TEST_F(TwMap, CellSizeRescaleAndTheOldForm) {
  write_level(small_level());
  mk::MapFile map(6, 8);
  // Twice the level's cell size of 12, so x and z are halved on loading (50 to 25, 30 to 15) while
  // y stays 7.5.
  map.cell_size = 24;
  map.add_object(0, 50, 7.5, 30);
  ASSERT_EQ(load_with(map), 0);
  EXPECT_EQ(+objects[1].x, 25.0);
  EXPECT_EQ(+objects[1].y, 7.5);
  EXPECT_EQ(+objects[1].z, 15.0);
  EXPECT_TRUE(waits().empty());
  free_level();

  std::string printed;
  // The old form has no field for the cell size, so the 24 is not written and the positions come
  // back as given.
  map.old_form = true;
  ASSERT_EQ(load_with(map, &printed), 0);
  EXPECT_EQ(+objects[1].x, 50.0);
  EXPECT_EQ(+objects[1].z, 30.0);
  EXPECT_EQ(printed, "Reading a map saved in the OLD format...\n");
  // The single pause comes from the old-form notice; no message box goes with it.
  EXPECT_EQ(waits(), std::vector<int>{3000});
  EXPECT_TRUE(boxes().empty());
}

TEST_F(TwMap, SizeMismatchKeepsTheWorldsSize) {
  write_level(small_level());  // 6 rows of 8 columns
  // Larger: rows past 6 are not read, columns past 8 are skipped.
  mk::MapFile big(8, 10);
  // Each cell's height encodes its place, row * 10 + column, so a shifted row shows up as a wrong
  // number.
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 10; c++) big.cell(r, c) = mk::flat_cell(1, r * 10 + c);
  std::string printed;
  ASSERT_EQ(load_with(big, &printed), 0);
  EXPECT_EQ(printed, "WARNING!. Height or Size of the world\nhas changed.\n");
  EXPECT_EQ(waits(), std::vector<int>{3000});
  EXPECT_EQ(tw_cell(5, 7)->up_near_left, 57);
  // 10 proves that the two extra columns of row 0 were consumed; a reader stepping by the world's
  // 8 columns would find 8 here.
  EXPECT_EQ(tw_cell(1, 0)->up_near_left, 10);
  free_level();

  // Smaller: what the file lacks stays cleared.
  mk::MapFile small(4, 5);
  for (mk::MapCell& c : small.cells) c = mk::flat_cell(1, 3, 0, 4);
  ASSERT_EQ(load_with(small), 0);
  // The last cell the small file holds.
  EXPECT_EQ(tw_cell(3, 4)->tile, 1);
  EXPECT_EQ(tw_cell(3, 4)->shade, 4);
  // The first missing row, the first missing column and the far corner: all keep tile 0 and shade
  // 15 of the cleared world.
  for (const auto& [r, c] : {std::pair{4, 0}, {0, 5}, {5, 7}}) {
    EXPECT_EQ(tw_cell(r, c)->tile, 0);
    EXPECT_EQ(tw_cell(r, c)->shade, 15);
  }
}

TEST_F(TwMap, MissingMapGivesAnEmptyWorld) {
  write_level(small_level());
  // A missing map is no error: the load returns 0 after one pause.
  ASSERT_EQ(Load_Level("LEVEL.DEF", "NONE.MAP", 1), 0);
  EXPECT_EQ(waits(), std::vector<int>{3000});
  // The map reader leaves the last index at 0, and placing the animated object raises it to 1.
  EXPECT_EQ(last_object, 1);  // the animated object only
  for (int i = 0; i < 48; i++) {
    EXPECT_EQ(world[i].tile, 0);
    EXPECT_EQ(world[i].shade, 15);
  }
}

TEST_F(TwMap, ColourBlocksAndShadesAreClamped) {
  write_level(small_level());
  mk::MapFile map(6, 8);
  // A colour block past 15 falls back to 0, whereas a shade past 15 is cut to 15. Cell (0, 1)
  // holds the highest values that pass unchanged.
  map.cell(0, 0).color_block = 16;
  map.cell(0, 0).shade = 200;
  map.cell(0, 1).color_block = 15;
  map.cell(0, 1).shade = 15;
  ASSERT_EQ(load_with(map), 0);
  EXPECT_EQ(tw_cell(0, 0)->color_block, 0);
  EXPECT_EQ(tw_cell(0, 0)->shade, 15);
  EXPECT_EQ(tw_cell(0, 1)->color_block, 15);
}

TEST_F(TwMap, BadMapsAreRefused) {
  write_level(small_level());
  // The size can be made larger than the world's, to put a bad tile in a column the world does not
  // have.
  auto with_cell = [](int tile, int row, int column, int rows = 6, int columns = 8) {
    mk::MapFile m(rows, columns);
    m.cell(row, column).tile = int16_t(tile);
    return m;
  };
  auto with_object = [](int sprite, double x) {
    mk::MapFile m(6, 8);
    m.add_object(sprite, x, 0, 10);
    return m;
  };
  // Object 0 is there already, so count is also the last index: 997 plus the one animated object
  // passes the limit.
  auto with_objects = [](int count) {
    mk::MapFile m(6, 8);
    for (int i = 0; i < count; i++) m.add_object(0, 10, 0, 10);
    return m;
  };
  mk::MapFile zero_size(6, 8);
  zero_size.cell_size = 0;
  // A map built without a size has no object 0 either, hence the index of -1.
  mk::MapFile negative;  // last object index -1, old form
  negative.old_form = true;
  // Source of the cut files: 8 + 59 + 20 bytes end inside object 1 after the header and object 0,
  // one byte less than the whole spoils only the last cell, and one byte is half a tag.
  mk::Bytes whole = with_objects(2).bytes();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    mk::Bytes bytes;
    std::string box;
  } cases[] = {
      {"undefined tile", with_cell(9, 2, 2).bytes(), "A tile number used in the map is not defined in the def file! -> 9"},
      {"negative tile", with_cell(-3, 0, 0).bytes(), "A tile number used in the map is not defined in the def file! -> -3"},
      {"tile 200", with_cell(200, 5, 7).bytes(), "A tile number used in the map is not defined in the def file! -> 200"},
      {"bad tile in a skipped column", with_cell(9, 0, 9, 6, 10).bytes(),
       "A tile number used in the map is not defined in the def file! -> 9"},
      {"sprite 300", with_object(300, 10).bytes(), "Sprite is NOT defined!!! -> 300"},
      {"undefined sprite", with_object(5, 10).bytes(), "Sprite is NOT defined!!! -> 5"},
      {"NaN position", with_object(0, nan).bytes(), "Wrong position of object 1 in the map file : LEVEL.MAP"},
      {"huge position", with_object(0, 1e300).bytes(), "Wrong position of object 1 in the map file : LEVEL.MAP"},
      {"objects past 997 with the animated one", with_objects(997).bytes(),
       "Too many objects in the map file (at most 997 with the animated ones) : 997"},
      {"negative object index", negative.bytes(),
       "Too many objects in the map file (at most 997 with the animated ones) : -1"},
      {"cell size 0", zero_size.bytes(), "The cell size of the map file is 0 : LEVEL.MAP"},
      {"cut in the objects", mk::Bytes(whole.begin(), whole.begin() + 8 + 59 + 20),
       "The map file is too short : LEVEL.MAP"},
      {"cut in the cells", mk::Bytes(whole.begin(), whole.end() - 1), "The map file is too short : LEVEL.MAP"},
      {"cut in the tag", mk::Bytes(whole.begin(), whole.begin() + 1), "The map file is too short : LEVEL.MAP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes and exits pile up across loads, so both are emptied for each case to see its own
    // alone.
    os_msgbox_sink_clear();
    exits().clear();
    ASSERT_TRUE(mk::write_file("LEVEL.MAP", c.bytes));
    testing::internal::CaptureStdout();
    // The test's exit hook records the status and returns, so the loader has to unwind by itself
    // and report 2.
    EXPECT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 2);
    // Ends the capture and drops the text; the old-form and wrong-size cases print notices that
    // are not compared here.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(boxes(), std::vector<std::string>{"Error: " + c.box});
    EXPECT_EQ(exits(), std::vector<int>{1});
    // The world was allocated before the map was read, so a null pointer shows that the failed
    // load released it.
    EXPECT_EQ(world, nullptr);
  }
  // 996 objects and the animated one fill the table to 997.
  ASSERT_EQ(load_with(with_objects(996)), 0);
  // Also shows that a good map still loads after the refused ones.
  EXPECT_EQ(last_object, 997);
}

TEST_F(TwMap, FailedSaveKeepsTheOldFile) {
  write_level(small_level());
  // Placing the animated object matters here: the table now holds one object more than the file,
  // so a successful save must change the file's bytes.
  ASSERT_EQ(Load_Level("LEVEL.DEF", "LEVEL.MAP", 1), 0);
  const std::vector<uint8_t> old = jx_test::read_bytes("LEVEL.MAP");
  // Affects one replace only, so the save at the end can succeed.
  os_file_test_fail_next_replace();
  EXPECT_EQ(save_map("level.map", world, 6, 8, objects, last_object), 0);
  EXPECT_EQ(jx_test::read_bytes("LEVEL.MAP"), old);
  // Fails by itself, because the folder does not exist.
  EXPECT_EQ(save_map("NOFOLDER\\X.MAP", world, 6, 8, objects, last_object), 0);
  // One box for each failed save.
  EXPECT_EQ(boxes(), (std::vector<std::string>(2, "Error: Cant create map file!")));
  // The name is resolved: the file is replaced in its own letter case.
  EXPECT_EQ(save_map("level.map", world, 6, 8, objects, last_object), 1);
  // The last index in the file goes from 2 to 3, so the bytes differ.
  EXPECT_NE(jx_test::read_bytes("LEVEL.MAP"), old);
  EXPECT_FALSE(jx_test::file_exists("level.map"));
}
