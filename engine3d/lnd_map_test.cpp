// The landscape map: allocation, accessors, map files written by the writer
// and by lnd_map_save, fitting into another size, texture translation,
// objects and refused files.
#include "engine3d/lnd_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_test_util.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_test_util.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "tests/jx_golden.h"
#include "tools/mkdata/mk_map.h"

namespace {

// Checks the landscape map through its public calls, with map files built by the mk writer or by
// lnd_map_save itself. Before a test the fixture creates seven textures and one object type that
// agree with the writer's sample map, so a clean load translates numbers to themselves and reports
// nothing. Tests allocate map_ themselves, load bytes through a file on disk, and then compare
// cells, objects, the collected error text or the bytes saved again. The object pool and the error
// log carry over between loads within a test, which is why some tests clear the log first.
class Maps : public LandTest {
 protected:
  void SetUp() override {
    LandTest::SetUp();
    // Texture numbers 5 and 6 are GRASS and ROCK, as the sample map has them.
    for (const char* name : {"T0", "T1", "T2", "T3", "T4", "GRASS", "ROCK"}) gen_tex_create_var(name, 0);
    gen_obj_init_type(1, 0);
    gen_obj_type t = gen_obj_test::type(1);
    t.skill[0] = 7;  // what the sample's object carries
    gen_obj_test::set_type(1, t);
  }
  void TearDown() override {
    // Also right for tests that never allocate: map_ starts zeroed, so its flag is 0 and the call
    // returns at once. The map goes before the base class takes down what it set up.
    lnd_map_free(&map_);
    LandTest::TearDown();
  }
  // Writes the bytes as MAP.MAP and loads them into the map.
  uint8_t load(const mk::Bytes& bytes) {
    jx_test::write_bytes("MAP.MAP", bytes);
    return lnd_map_load(&map_, "MAP.MAP");
  }
  // Returns a copy, so changing it does not touch the pool until gen_obj_set puts it back.
  static gen_obj_object object(int32_t n) {
    gen_obj_object o{};
    gen_obj_get(__FILE__, __LINE__, n, &o);
    return o;
  }
  lnd_map map_{};
};

TEST_F(Maps, AllocateMakesAChequerboardOfFlatLitCells) {
  const int32_t before = gen_mem_live_count();
  ASSERT_EQ(lnd_map_allocate(&map_, 5, 4, 20.0f), 0);
  EXPECT_EQ(map_.allocated, 1);
  EXPECT_EQ(map_.cell_size, 20.0f);
  // The three tracked blocks are the cells, the altitudes and the lights.
  EXPECT_EQ(gen_mem_live_count(), before + 3);
  for (int32_t z = 0; z < 4; z++)
    for (int32_t x = 0; x < 5; x++) {
      EXPECT_EQ(lnd_get_cell_type(&map_, x, z), (x + z) % 2) << x << "," << z;
      EXPECT_EQ(lnd_get_cell_rotation(&map_, x, z), 0);
      EXPECT_EQ(lnd_get_cell_texture(&map_, x, z), 0);
    }
  // Vertices run up to and including the map's size, hence <= here and < in the cell loop above.
  for (int32_t z = 0; z <= 4; z++)
    for (int32_t x = 0; x <= 5; x++) {
      lnd_light l{};
      lnd_get_light(&map_, x, z, &l);
      EXPECT_TRUE(l.red == 1.0f && l.green == 1.0f && l.blue == 1.0f) << x << "," << z;
      EXPECT_EQ(lnd_get_altitude(&map_, x, z), 0.0f);
    }
  lnd_map_free(&map_);
  EXPECT_EQ(map_.allocated, 0);
  EXPECT_EQ(gen_mem_live_count(), before);
  lnd_map_free(&map_);  // nothing more to free
  EXPECT_EQ(errors(), "");
}

// Sizes the arrays cannot have and failed allocations leave nothing held.
TEST_F(Maps, AllocateRefusesAndReleases) {
  const int32_t before = gen_mem_live_count();
  // The first two sizes fall below 1. The third has about 10^10 vertices, far beyond the roughly
  // 179 million that 12-byte lights allow.
  for (const auto& [w, h] : {std::pair{0, 4}, std::pair{4, -1}, std::pair{100000, 100000}}) {
    EXPECT_EQ(lnd_map_allocate(&map_, w, h, 1.0f), 1);
    EXPECT_TRUE(has_error("lnd_map_allocate: wrong map size " + std::to_string(w) + " x " + std::to_string(h)));
  }
  for (int32_t successes : {0, 1, 2}) {
    // The count is how many allocations succeed before one fails, so the rounds break the cells,
    // the altitudes and the lights in turn. Passing -1 switches the failure off again before
    // anything else allocates.
    gen_mem_test_fail_after(successes);
    EXPECT_EQ(lnd_map_allocate(&map_, 4, 4, 1.0f), 1);
    gen_mem_test_fail_after(-1);
    EXPECT_EQ(map_.allocated, 0);
    // Rounds 1 and 2 have one or two blocks to hand back; a block kept by mistake would show up in
    // this count.
    EXPECT_EQ(gen_mem_live_count(), before);
  }
}

TEST_F(Maps, AccessorsCheckTheMapAndThePosition) {
  // The map is not allocated yet, so this takes the not-in-memory branch and returns the fallback
  // value.
  EXPECT_EQ(lnd_get_altitude(&map_, 0, 0), 0.0f);
  EXPECT_EQ(errors(), entry("lnd_get_altitude : map is not in memory"));
  ASSERT_EQ(lnd_map_allocate(&map_, 12, 8, 1.0f), 0);
  lnd_test::clear_errors();
  lnd_set_altitude(&map_, 12, 8, 5.5f);  // the last vertex
  EXPECT_EQ(lnd_get_altitude(&map_, 12, 8), 5.5f);
  EXPECT_EQ(errors(), "");
  // x = 12 was a legal vertex just above but is one past the last cell, so the same position tells
  // extra 1 from extra 0.
  EXPECT_EQ(lnd_get_cell_type(&map_, 12, 0), 0);
  EXPECT_EQ(errors(), entry("lnd_get_cell_type : value out of range x=12 ( max 11 ) z=0 ( max 7)"));
  lnd_light kept{0.25f, 0.5f, 0.75f};
  lnd_get_light(&map_, -1, 0, &kept);
  // The refused read must leave the caller's light as it was, so the value put in beforehand is
  // still there.
  EXPECT_EQ(kept.red, 0.25f);
  EXPECT_TRUE(has_error("lnd_get_light : value out of range x=-1 ( max 12 ) z=0 ( max 8)"));
  const lnd_light dim{0.1f, 0.2f, 0.3f};
  lnd_set_light(&map_, 2, 3, &dim);
  lnd_get_light(&map_, 2, 3, &kept);
  EXPECT_EQ(kept.green, 0.2f);

  lnd_test::clear_errors();
  lnd_set_cell_type(&map_, 1, 0, 7);  // reported, then applied as 1
  lnd_set_cell_rotation(&map_, 1, 0, 6);  // reported, then stored as 2
  EXPECT_EQ(errors(), entry("invalid type value in cell x1 z0 -> 7") + entry("invalid rotation value in cell x1 z0 -> 6"));
  EXPECT_EQ(lnd_get_cell_type(&map_, 1, 0), 1);
  EXPECT_EQ(lnd_get_cell_rotation(&map_, 1, 0), 2);
  lnd_set_cell_type(&map_, 1, 0, 0);
  EXPECT_EQ(lnd_get_cell_type(&map_, 1, 0), 0);
  EXPECT_EQ(lnd_get_cell_rotation(&map_, 1, 0), 2);  // the other bits kept
  lnd_set_cell_texture(&map_, 1, 0, -1);
  EXPECT_EQ(lnd_get_cell_texture(&map_, 1, 0), -1);
  // Cell 1 starts at byte 3, its flag byte, so byte 4 is the low half of the texture number, and
  // -1 fills it with FF.
  EXPECT_EQ(map_.cell[3 * 1 + 1], 0xFF);
}

// The writer's file, loaded and saved again, comes back byte for byte when
// its objects carry their type's values; an older file without the size
// words saves as version 2.
TEST_F(Maps, WriterFilesLoadAndSaveByteForByte) {
  // Loading does not allocate, so the map is made first, in the file's own size to avoid the size
  // message.
  ASSERT_EQ(lnd_map_allocate(&map_, 4, 3, 20.0f), 0);
  const mk::Map sample = mk::map_sample(4, 3, 20.0f);
  ASSERT_EQ(load(mk::map_file(sample)), 0);
  EXPECT_EQ(errors(), "");
  EXPECT_EQ(gen_obj_count(), 1);
  lnd_map_save(&map_, "SAVED.MAP");
  // Equality needs more than correct grids: the object's values are replaced by its type's on
  // loading, so the type set up in SetUp has to carry the same skill value as the sample.
  EXPECT_EQ(jx_test::read_bytes("SAVED.MAP"), mk::map_file(sample));

  mk::Map older = sample;
  older.version = 1;
  older.cell_record = 99;  // not written in the older layout
  ASSERT_EQ(load(mk::map_file(older)), 0);
  EXPECT_EQ(gen_obj_count(), 1);
  lnd_map_save(&map_, "SAVED.MAP");
  // The expected bytes are the version 2 sample, not the older file, because lnd_map_save writes
  // the current version whatever was loaded.
  EXPECT_EQ(jx_test::read_bytes("SAVED.MAP"), mk::map_file(sample));
  EXPECT_EQ(lnd_get_altitude(&map_, 4, 3), 34.0f);
  EXPECT_EQ(lnd_get_cell_texture(&map_, 1, 2), 6);
  EXPECT_EQ(lnd_get_cell_rotation(&map_, 1, 2), 3);
  EXPECT_EQ(lnd_get_cell_type(&map_, 1, 2), 1);
  EXPECT_EQ(errors(), "");
}

// A map made by the accessors and objects made by the game: saved, loaded
// into another map and saved again, the files are the same.
TEST_F(Maps, SavedMapLoadsBack) {
  ASSERT_EQ(lnd_map_allocate(&map_, 5, 4, 20.0f), 0);
  for (int32_t z = 0; z <= 4; z++)
    for (int32_t x = 0; x <= 5; x++) {
      lnd_set_altitude(&map_, x, z, float(x * z) * 0.5f);
      const lnd_light l{float(x) / 5, 0.5f, float(z) / 4};
      lnd_set_light(&map_, x, z, &l);
    }
  for (int32_t z = 0; z < 4; z++)
    for (int32_t x = 0; x < 5; x++) {
      lnd_set_cell_rotation(&map_, x, z, uint8_t(x % 4));
      // Column 2 has no texture and the others alternate between 5 and 6 by row, so the save meets
      // cells without a texture and numbers it has already listed.
      lnd_set_cell_texture(&map_, x, z, int16_t(x == 2 ? -1 : 5 + z % 2));
    }
  map_.cell[0] |= LND_CELL_FLAG | 0xF0;  // flags the accessors do not set pass through
  for (int i = 0; i < 3; i++) {
    const int32_t n = gen_obj_create(__FILE__, __LINE__, 1, float(i), 1.0f, 2.0f);
    gen_obj_object o = object(n);
    // The objects get the angles 0, 0.5 and 1.0, so the check on object 2 after loading also shows
    // that their order is kept.
    o.angle_y = 0.5 * i;
    gen_obj_set(__FILE__, __LINE__, n, &o);
  }
  lnd_map_save(&map_, "FIRST.MAP");
  lnd_map copy{};
  ASSERT_EQ(lnd_map_allocate(&copy, 5, 4, 20.0f), 0);
  ASSERT_EQ(lnd_map_load(&copy, "FIRST.MAP"), 0);
  // Three and not six: the load empties the pool before it creates the file's objects. The second
  // file can match the first only if positions are scaled by 1, so the cell size in use has to
  // equal the saved 20.
  EXPECT_EQ(gen_obj_count(), 3);
  // The unary plus hands the macro a temporary value, so no reference is bound to the record's
  // field itself.
  EXPECT_EQ(+object(2).angle_y, 1.0);
  lnd_map_save(&copy, "SECOND.MAP");
  EXPECT_EQ(jx_test::read_bytes("SECOND.MAP"), jx_test::read_bytes("FIRST.MAP"));
  EXPECT_EQ(copy.cell[0], map_.cell[0]);
  // TearDown frees only map_, so this map is freed by hand.
  lnd_map_free(&copy);
  EXPECT_EQ(errors(), "");
}

// The Part's example: a 10 x 10 file into a 12 x 8 map.
TEST_F(Maps, AnotherSizeKeepsTheMapsOwn) {
  ASSERT_EQ(lnd_map_allocate(&map_, 12, 8, 20.0f), 0);
  // Empties the message log so that the single box counted below must come from this load.
  os_msgbox_sink_clear();
  ASSERT_EQ(load(mk::map_file(mk::map_sample(10, 10, 20.0f))), 0);
  EXPECT_EQ(map_.width, 12);
  EXPECT_EQ(map_.height, 8);
  for (int32_t z = 0; z <= 8; z++)
    for (int32_t x = 0; x <= 12; x++) {
      lnd_light l{};
      lnd_get_light(&map_, x, z, &l);
      // A file of 10 cells a row has 11 vertices a row, so x = 10 still comes from the file.
      // Columns 11 and 12 exist only in the map and hold the zeros set before reading, not the
      // white light of a new map.
      if (x <= 10) {
        EXPECT_EQ(lnd_get_altitude(&map_, x, z), float(x + 10 * z)) << x << " " << z;
        EXPECT_EQ(l.red, float(x) / 10.0f);
        EXPECT_EQ(l.green, float(z) / 10.0f);
      } else {
        EXPECT_EQ(lnd_get_altitude(&map_, x, z), 0.0f);
        EXPECT_EQ(l.red + l.green + l.blue, 0.0f);
      }
    }
  // For cells the boundary lies one lower: the file covers x = 0..9. Its rows 8 and 9 do not fit
  // into the map and must be skipped for the texture list to be read correctly.
  for (int32_t z = 0; z < 8; z++)
    for (int32_t x = 0; x < 12; x++) {
      // Cells beyond the file's are zero, and texture 0 is not in its list.
      EXPECT_EQ(lnd_get_cell_texture(&map_, x, z), x < 10 ? 5 + x % 2 : -1);
      EXPECT_EQ(lnd_get_cell_rotation(&map_, x, z), x < 10 ? (x + z) % 4 : 0);
    }
  const std::vector<OS_MSGBOX_ENTRY> boxes = os_msgbox_sink_log();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Message");
  EXPECT_EQ(boxes[0].text,
            "Warning!, the width or height of the map MAP.MAP is not the same as the one in the .def file, so cells "
            "will be added or removed to fit the new sizes. Keep this in mind before saving the map!\n"
            "Width: 10 Height: 10 Def_Width: 12 Def_Height: 8");
  EXPECT_EQ(errors(), "");
}

// Names go through the definition file's renames (without regard to case),
// then are sought; the renames serve one load.
TEST_F(Maps, TexturesAreTranslatedByNameAfterTheRenames) {
  jx_test::write_file("RENAME.DEF", "TEXTURE_RENAME grass=ROCK\r\n");
  lnd_load_def("RENAME.DEF");
  ASSERT_EQ(lnd_map_allocate(&map_, 4, 3, 20.0f), 0);
  mk::Map m = mk::map_sample(4, 3, 20.0f);
  // These two entries carry the numbers 5 and 6. The first name differs from the rename line in
  // case, and the second matches no texture created in SetUp.
  m.textures[0].name = "Grass";
  m.textures[1].name = "GONE";
  ASSERT_EQ(load(mk::map_file(m)), 0);
  // Number 5 goes from Grass through the rename to ROCK, which is texture 6 in memory.
  EXPECT_EQ(lnd_get_cell_texture(&map_, 0, 0), 6);   // GRASS renamed ROCK
  EXPECT_EQ(lnd_get_cell_texture(&map_, 1, 0), -1);  // not in memory
  // One report although several cells use the texture, because the name is looked up once for its
  // list entry and not for each cell.
  EXPECT_EQ(errors(), entry("lnd_map_load: the texture GONE is defined in the map MAP.MAP but its not in memory"));
  // The load has released the renames, so loading the same bytes again translates Grass by its own
  // name.
  EXPECT_EQ(lnd_texture_rename_count(), 0);
  ASSERT_EQ(load(mk::map_file(m)), 0);
  EXPECT_EQ(lnd_get_cell_texture(&map_, 0, 0), 5);  // without the rename, "Grass" is GRASS
  EXPECT_EQ(lnd_get_cell_texture(&map_, 2, 0), 5);
}

// The scale is the cell size in use over the one saved; the altitudes stay.
TEST_F(Maps, ObjectsFollowTheCellSize) {
  ASSERT_EQ(lnd_map_allocate(&map_, 4, 3, 20.0f), 0);
  struct Case {
    float saved;
    double factor;
  };
  // The first two cases scale with 20 in use: 20 / 10 = 2 and 20 / 40 = 0.5. The other four sizes
  // allow no sensible ratio and must leave positions alone; NaN and infinity need the finite test,
  // since infinity would pass a plain greater-than-zero check and give a scale of 0.
  for (const Case c : {Case{10, 2}, Case{40, 0.5}, Case{0, 1}, Case{-5, 1},
                       Case{std::numeric_limits<float>::quiet_NaN(), 1},
                       Case{std::numeric_limits<float>::infinity(), 1}}) {
    SCOPED_TRACE(c.saved);
    ASSERT_EQ(load(mk::map_file(mk::map_sample(4, 3, c.saved))), 0);
    const gen_obj_object o = object(0);
    // The sample's object is saved at (1.5, 2, 2.5), so a saved cell size of 10 puts it at (3, 4,
    // 5).
    EXPECT_EQ(+o.x, 1.5 * c.factor);
    EXPECT_EQ(+o.y, 2 * c.factor);
    EXPECT_EQ(+o.z, 2.5 * c.factor);
    EXPECT_EQ(lnd_get_altitude(&map_, 1, 1), 11.0f);
  }
}

// What an object takes from its type comes from the types now defined; its
// place, angles and pool position from the file.
TEST_F(Maps, LoadedObjectsTakeTheirTypesValues) {
  // Type 2 gets values unlike those saved below, so each expectation shows which side won.
  gen_obj_init_type(2, 0);
  gen_obj_type t = gen_obj_test::type(2);
  t.scale_x = 2;
  t.red = 0.7f;
  t.alpha = 0.5f;
  t.skill[4] = 9;
  t.lighting_model = 3;
  t.animation = 4;
  gen_obj_test::set_type(2, t);
  ASSERT_EQ(lnd_map_allocate(&map_, 4, 3, 20.0f), 0);
  mk::Map m = mk::map_sample(4, 3, 20.0f);
  // A reference into the vector: it may dangle once push_back has grown the vector, so the second
  // object is changed through m.objects[1] afterwards.
  mk::MapObject& saved = m.objects[0];
  saved.type = 2;
  saved.in_use = 0;
  saved.list_position = 33;
  saved.scale[0] = 5;
  saved.colour[0] = 0.1f;
  saved.colour_factor[1] = 0.3f;
  saved.skill[4] = 1;
  saved.animation_phase = 0.5f;
  saved.angle[2] = 1.25;
  m.objects.push_back(saved);
  m.objects[1].x = 9;
  ASSERT_EQ(load(mk::map_file(m)), 0);
  ASSERT_EQ(gen_obj_count(), 2);
  for (int32_t n = 0; n < 2; n++) {
    const gen_obj_object o = object(n);
    // The file says 0, but an object created by the load is in use. The saved list position 33
    // likewise gives way to the slot's own.
    EXPECT_EQ(+o.in_use, 1);
    EXPECT_EQ(+o.list_position, n);
    EXPECT_EQ(gen_obj_list_entry(n), n);
    EXPECT_EQ(+o.type, 2);
    EXPECT_EQ(+o.scale_x, 2.0f);
    EXPECT_EQ(+o.red, 0.7f);
    EXPECT_EQ(+o.alpha, 0.5f);
    EXPECT_EQ(+o.green_factor, 1.0f);
    EXPECT_EQ(+o.skill[4], 9.0f);
    EXPECT_EQ(+o.lighting_model, 3);
    EXPECT_EQ(+o.animation, 4);
    // The phase of 0.5 in the file is dropped with the other type values, while the angle below is
    // kept as saved.
    EXPECT_EQ(+o.animation_phase, 0.0f);
    EXPECT_EQ(+o.angle_z, 1.25);
  }
  EXPECT_EQ(+object(1).x, 9.0);
}

// Record sizes other than 3 and 141: larger records are read field by field
// and their rest skipped, shorter cells give their first bytes.
TEST_F(Maps, OtherRecordSizes) {
  ASSERT_EQ(lnd_map_allocate(&map_, 4, 3, 20.0f), 0);
  mk::Map m = mk::map_sample(4, 3, 20.0f);
  m.objects.push_back(m.objects[0]);
  // A different x in the second object shows that the extra 9 bytes of the first 150-byte record
  // were skipped; otherwise the second record would be read from the wrong place.
  m.objects[1].x = 3;
  m.cell_record = 5;
  m.object_record = 150;
  ASSERT_EQ(load(mk::map_file(m)), 0);
  EXPECT_EQ(errors(), "");
  // Cell (3, 2) is the last one in the file, so it comes out right only if 2 bytes were skipped
  // after each 5-byte record before it. The sample gives it texture 5 + 3 % 2 = 6 and rotation (3
  // + 2) % 4 = 1.
  EXPECT_EQ(lnd_get_cell_texture(&map_, 3, 2), 6);
  EXPECT_EQ(lnd_get_cell_rotation(&map_, 3, 2), 1);
  ASSERT_EQ(gen_obj_count(), 2);
  EXPECT_EQ(+object(1).x, 3.0);
  EXPECT_EQ(+object(1).skill[0], 7.0f);

  m.cell_record = 2;  // flags and the texture's low byte: 5 and 6 keep, the high byte is 0
  m.object_record = 141;
  ASSERT_EQ(load(mk::map_file(m)), 0);
  EXPECT_EQ(lnd_get_cell_texture(&map_, 1, 0), 6);
  EXPECT_EQ(lnd_get_cell_rotation(&map_, 1, 0), 1);
  EXPECT_EQ(gen_obj_count(), 2);
}

// One damaged file and what loading it must give. errors lists the expected reports in the order
// they are made, and objects is the pool's size afterwards.
struct BadFile {
  const char* what;
  // Either edits m and leaves bytes empty, in which case the test writes the file from m, or fills
  // bytes itself when the damage is a cut or a patched word.
  void (*change)(mk::Map& m, mk::Bytes& bytes);
  uint8_t result;
  std::vector<std::string> errors;
  int32_t objects;
};

// Rows with result 1 are refused before the map is touched. Rows with result 0 have whole grids,
// and only the texture list, the objects or single cells are damaged.
const BadFile kBadFiles[] = {
    {"cell records of 0 bytes", [](mk::Map& m, mk::Bytes&) { m.cell_record = 0; }, 1,
     {"lnd_map_load: the map MAP.MAP has a wrong header (sizes 0 141, width 4 height 3)"}, 0},
    {"object records of 140 bytes", [](mk::Map& m, mk::Bytes&) { m.object_record = 140; }, 1,
     {"lnd_map_load: the map MAP.MAP has a wrong header (sizes 3 140, width 4 height 3)"}, 0},
    {"a negative width", [](mk::Map& m, mk::Bytes&) { m.width = -4; }, 1,
     {"lnd_map_load: the map MAP.MAP has a wrong header (sizes 3 141, width -4 height 3)"}, 0},
    {"a grid larger than the file", [](mk::Map& m, mk::Bytes&) { m.width = m.height = 100000; }, 1,
     {"lnd_map_load: the map MAP.MAP ends before its cells (width 100000 height 100000)"}, 0},
    {"a header cut short", [](mk::Map& m, mk::Bytes& b) {
       b = mk::map_file(m);
       // 16 bytes hold the version, both record sizes and the width, 14 in all, and just half of
       // the height.
       b.resize(16);
     }, 1, {"lnd_map_load: the map MAP.MAP has a wrong header (sizes 3 141, width 4 height 0)"}, 0},
    {"an end inside the texture list", [](mk::Map& m, mk::Bytes& b) {
       b = mk::map_file(m);
       // Header 22, 20 vertices of 16 bytes and 12 cells of 3, then 5 bytes of the list: a number,
       // a length and the first two letters of a name.
       b.resize(22 + 20 * 16 + 12 * 3 + 5);
     }, 0,
     {"lnd_map_load: the map MAP.MAP ends before the end of its texture list"}, 0},
    {"an end before the objects", [](mk::Map& m, mk::Bytes& b) {
       m.objects.resize(3);
       b = mk::map_file(m);
       // Cutting 151 of the 423 object bytes leaves 272: one whole record and 131 bytes of the
       // second, so one object is created.
       b.resize(b.size() - 141 - 10);
     }, 0, {"lnd_map_load: the map MAP.MAP ends after 1 of its 3 objects"}, 1},
    {"a negative object count", [](mk::Map& m, mk::Bytes& b) {
       b = mk::map_file(m);
       // The count is the 4 bytes in front of the single 141-byte record, hence 145 from the end.
       // A negative count is taken as no objects and is not reported.
       mk::set32(b, b.size() - 145, uint32_t(-3));
     }, 0, {}, 0},
    {"list numbers out of range and a long name", [](mk::Map& m, mk::Bytes&) {
       // Both entries are put ahead of the real ones. The real textures and the object still load,
       // so the reader must have stepped over the bad entries in full.
       m.textures.insert(m.textures.begin(), {mk::MapTexture{300, "X"}, mk::MapTexture{-2, std::string(201, 'Y')}});
     }, 0, {"lnd_map_load: texture out of range -> 300", "lnd_map_load: texture out of range -> -2",
            "lnd_map_load: texture name is too long! -> 201"}, 1},
    {"cell numbers out of range", [](mk::Map& m, mk::Bytes&) {
       // Positions count cells row by row, so in a map 4 wide, cell 6 is x = 2, z = 1. Both cells
       // end up without a texture.
       m.cells[1].texture = 300;
       m.cells[6].texture = -5;
     }, 0, {"lnd_map_load: a texture in the map is out of range -> 300 (position 1)",
            "lnd_map_load: a texture in the map is out of range -> -5 (position 6)"}, 1},
};

TEST_F(Maps, RefusedAndShortFiles) {
  ASSERT_EQ(lnd_map_allocate(&map_, 4, 3, 20.0f), 0);
  for (const BadFile& c : kBadFiles) {
    SCOPED_TRACE(c.what);
    // A marker the sample never holds at this vertex: it survives a refused file, and an accepted
    // one replaces it with 11.
    lnd_set_altitude(&map_, 1, 1, -7.0f);
    // Gives the pool an object that is not in the file, so the count below would be too high if
    // the load did not empty it first.
    gen_obj_create(__FILE__, __LINE__, 1, 0, 0, 0);
    mk::Map m = mk::map_sample(4, 3, 20.0f);
    mk::Bytes bytes;
    c.change(m, bytes);
    if (bytes.empty()) bytes = mk::map_file(m);
    lnd_test::clear_errors();
    EXPECT_EQ(load(bytes), c.result);
    std::string expected;
    for (const std::string& e : c.errors) expected += entry(e);
    EXPECT_EQ(errors(), expected);
    EXPECT_EQ(gen_obj_count(), c.objects);  // the pool is emptied first
    // A refused file leaves the map as it was.
    EXPECT_EQ(lnd_get_altitude(&map_, 1, 1), c.result ? -7.0f : 11.0f);
    // Runs for refused files too: whatever the file held, no cell may be left with a number
    // outside the table.
    for (int32_t z = 0; z < 3; z++)
      for (int32_t x = 0; x < 4; x++) {
        const int16_t t = lnd_get_cell_texture(&map_, x, z);
        EXPECT_TRUE(t == -1 || (t >= 0 && t < 300)) << t;
      }
  }
}

TEST_F(Maps, MissingFilesAndMapsWithoutArrays) {
  gen_obj_create(__FILE__, __LINE__, 1, 0, 0, 0);
  // The map has no arrays either, yet nothing is reported, because a file that does not open ends
  // the load before the map is checked.
  EXPECT_EQ(lnd_map_load(&map_, "NONE.MAP"), 1);
  EXPECT_EQ(gen_obj_count(), 0);
  EXPECT_EQ(errors(), "");  // a missing file is not reported
  jx_test::write_bytes("MAP.MAP", mk::map_file(mk::map_sample(4, 3, 20)));
  // Now the file opens, so the load gets as far as the map check and reports it. The save stops at
  // the same check before it builds or writes anything.
  EXPECT_EQ(lnd_map_load(&map_, "MAP.MAP"), 1);
  lnd_map_save(&map_, "OUT.MAP");
  EXPECT_EQ(errors(), entry("lnd_map_load : map is not in memory") + entry("lnd_map_save : map is not in memory"));
  EXPECT_FALSE(jx_test::file_exists("OUT.MAP"));
}

TEST_F(Maps, SaveWritesOnlyTheTexturesTheCellsUse) {
  ASSERT_EQ(lnd_map_allocate(&map_, 2, 1, 20.0f), 0);
  lnd_set_cell_texture(&map_, 0, 0, -1);
  lnd_set_cell_texture(&map_, 1, 0, -1);
  lnd_map_save(&map_, "EMPTY.MAP");
  const mk::Bytes saved = jx_test::read_bytes("EMPTY.MAP");
  // A 2 x 1 map has 3 * 2 = 6 vertices of 16 bytes and 2 cells of 3, so the cells end at 22 + 96 +
  // 6 = 124. With no textures and no objects, just the 2-byte end mark and a 4-byte count follow.
  const size_t cells_end = 22 + 6 * 16 + 2 * 3;
  ASSERT_EQ(saved.size(), cells_end + 2 + 4);
  // The end mark -999 is 0xFC19, low byte first.
  EXPECT_EQ(saved[cells_end], 0x19);
  EXPECT_EQ(saved[cells_end + 1], 0xFC);

  // 400 fits the cell's 16 bits but not the table of 300, so the setter accepts it and the save
  // reports it.
  lnd_set_cell_texture(&map_, 0, 0, 400);
  lnd_set_cell_texture(&map_, 1, 0, 5);
  lnd_map_save(&map_, "ONE.MAP");
  EXPECT_EQ(errors(), entry("lnd_map_save : texture number out of range -> 400"));
  const mk::Bytes one = jx_test::read_bytes("ONE.MAP");
  // The entry for texture 5 is followed directly by the end mark, so the refused 400 left nothing
  // in the list.
  const mk::Bytes entry_bytes = {5, 0, 5, 'G', 'R', 'A', 'S', 'S', 0, 0x19, 0xFC};
  EXPECT_TRUE(std::equal(entry_bytes.begin(), entry_bytes.end(), one.begin() + long(cells_end)));

  // A file that cannot be written keeps the old one.
  jx_test::write_file("OLD.MAP", "old");
  // Makes the next replacement fail, to show that the save reports it and the earlier contents
  // stay in place.
  os_file_test_fail_next_replace();
  lnd_map_save(&map_, "OLD.MAP");
  EXPECT_TRUE(has_error("Cant create map file OLD.MAP"));
  EXPECT_EQ(jx_test::read_file("OLD.MAP"), "old");
}

// The map fuzz target's seeds are the writer's files (JX_GOLDEN_UPDATE=1
// rewrites them).
TEST(MapFuzzSeeds, AreTheWritersFiles) {
  const std::string dir = jx_test::source_dir() + "/fuzz/corpus/lnd_map_fuzz/";
  mk::Map m = mk::map_sample(4, 3, 20.0f);
  EXPECT_TRUE(jx_golden::match_bytes(dir + "sample.map", mk::map_file(m)));
  // The one description is changed step by step, so the order matters: the version goes back to 2
  // before the larger record sizes are set, because version 1 files do not carry them.
  m.version = 1;
  EXPECT_TRUE(jx_golden::match_bytes(dir + "older.map", mk::map_file(m)));
  m.version = 2;
  m.cell_record = 5;
  m.object_record = 150;
  m.objects.push_back(m.objects[0]);
  EXPECT_TRUE(jx_golden::match_bytes(dir + "records.map", mk::map_file(m)));
  EXPECT_TRUE(jx_golden::match_bytes(dir + "larger.map", mk::map_file(mk::map_sample(14, 9, 10.0f))));
}

}  // namespace
