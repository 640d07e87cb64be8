// Engine start-up, the walk order and sort buffer, zones and shutdown.
#include "engine3d/lnd_load.h"

#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_ligh.h"
#include "engine3d/gen_m3d.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_test_util.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_test_util.h"
#include "os/os_gl.h"
#include "platform/base/jx_base.h"

namespace {

using Startup = GenTest;

// Runs the engine's start-up and shutdown in both builds and checks what each leaves behind. The
// Startup tests call lnd_init and lnd_end themselves and compare gen_mem_live_count before and
// after, so a table that is not released shows up as a difference. They also force allocations to
// fail and start the engine twice. The Zones test works on the LandGl fixture, filling two zones
// and freeing one to see that the other stays.
const gen_information kInfo{1, 64, 0};

// Checks the table sizes of each build, then that lnd_end returns the tracked memory to where it
// was. The variable table has 100 entries in both builds; what differs is how many are defined.
TEST_F(Startup, MakesEveryTableInBothBuilds) {
  struct Case {
    JX_PROFILE profile;
    int32_t variables, side, keywords, meshes;
  };
  for (const Case c : {Case{JX_PROFILE_MAIN, 98, 101, 69, 20}, Case{JX_PROFILE_VK, 84, 61, 59, 0}}) {
    SCOPED_TRACE(c.profile);
    jx_profile_set(c.profile);
    // Taken before lnd_init, so the comparison after lnd_end covers everything start-up allocated.
    const int32_t before = gen_mem_live_count();
    lnd_init(&kInfo);
    EXPECT_EQ(lnd_is_inited(), 1);
    EXPECT_EQ(gen_is_enabled(4), 1);
    EXPECT_EQ(gen_global_var_count(), 100);
    // The last engine variable is defined and the next is not, which pins the number exactly: 97
    // and 98 in the main build, 83 and 84 in the fourth game's.
    EXPECT_EQ(gen_global_var_entry(c.variables - 1)->defined, 1);
    EXPECT_EQ(gen_global_var_entry(c.variables)->defined, 0);
    EXPECT_EQ(gen_global_var_get(LNDVAR_MAP_WIDTH), 10.0);
    EXPECT_EQ(gen_tex_get_num_textures(), 300);
    EXPECT_EQ(gen_obj_capacity(), 50);
    EXPECT_EQ(gen_mdl_count(), 50);
    EXPECT_EQ(gen_m3d_var_count(), c.meshes);
    EXPECT_EQ(gen_light_capacity(), 20);
    const lnd_sort_buffer* sort = lnd_sort_get();
    EXPECT_NE(sort->entries, nullptr);
    EXPECT_EQ(sort->capacity, 100);
    EXPECT_EQ(sort->step, 100);
    int32_t count = 0;
    EXPECT_NE(lnd_terrain_sort(&count), nullptr);
    EXPECT_EQ(count, c.side * c.side);
    EXPECT_EQ(lnd_terrain_sort_side(), c.side);
    int32_t* pixels = nullptr;
    EXPECT_NE(lnd_pixel_info_table(&pixels), nullptr);
    EXPECT_STREQ(lnd_def_keyword(0), "LOAD");
    EXPECT_STREQ(lnd_def_keyword(c.keywords - 1), c.keywords == 69 ? "WBO" : "COLLISION_SCALE");
    EXPECT_STREQ(lnd_def_keyword(c.keywords), "");
    EXPECT_STREQ(lnd_def_keyword(89), "");
    EXPECT_EQ(lnd_def_keyword_slot("LOAD"), 0);
    EXPECT_EQ(lnd_def_keyword_slot(c.keywords == 69 ? "WBO" : "COLLISION_SCALE"), c.keywords - 1);
    // COLLISION_SCALE has slot 58 in both builds, as the shorter table is the start of the longer
    // one. WBO lies beyond it and gives -1 in the fourth game's build.
    EXPECT_EQ(lnd_def_keyword_slot(c.keywords == 69 ? "COLLISION_SCALE" : "WBO"), c.keywords == 69 ? 58 : -1);
    // Slots count from 0, so the first empty one has the number of keywords as its index.
    EXPECT_EQ(lnd_def_keyword_slot(""), c.keywords);
    // The lookup compares case exactly; the definition reader upper-cases its tokens beforehand.
    EXPECT_EQ(lnd_def_keyword_slot("load"), -1);
    EXPECT_EQ(errors(), "");
    lnd_end();
    EXPECT_EQ(lnd_is_inited(), 0);
    EXPECT_EQ(lnd_terrain_sort(&count), nullptr);
    EXPECT_EQ(gen_mem_live_count(), before);
  }
}

// Checks the order at the centre, then over the whole table: distances do not fall, each offset
// lies within the radius, and none occurs twice.
TEST_F(Startup, WalkOrderStartsAtTheCameraCellAndGrowsOutwards) {
  for (const JX_PROFILE profile : {JX_PROFILE_MAIN, JX_PROFILE_VK}) {
    jx_profile_set(profile);
    lnd_init(&kInfo);
    int32_t count = 0;
    const lnd_terrain_entry* walk = lnd_terrain_sort(&count);
    const int radius = profile == JX_PROFILE_VK ? 30 : 50;
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk[0].x, 0);
    EXPECT_EQ(walk[0].z, 0);
    EXPECT_EQ(walk[0].distance, 0.0f);
    // Equal distances keep the table's row order: x = r - row, z = r - column.
    const std::pair<int, int> next[] = {{1, 0}, {0, 1}, {0, -1}, {-1, 0}};
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(walk[i + 1].x, next[i].first);
      EXPECT_EQ(walk[i + 1].z, next[i].second);
      EXPECT_EQ(walk[i + 1].distance, 1.0f);
    }
    std::set<std::pair<int, int>> seen;
    for (int32_t i = 0; i < count; i++) {
      if (i) {
        EXPECT_LE(walk[i - 1].distance, walk[i].distance);
      }
      EXPECT_EQ(walk[i].distance, float(walk[i].x * walk[i].x + walk[i].z * walk[i].z));
      EXPECT_LE(std::abs(walk[i].x), radius);
      EXPECT_LE(std::abs(walk[i].z), radius);
      seen.insert({walk[i].x, walk[i].z});
    }
    // With side * side entries, all different and all within the radius, no offset of the square
    // can be absent.
    EXPECT_EQ(int32_t(seen.size()), count);  // every offset once
    // The last entry is a corner of the square: 2 * 50 * 50 = 5000 in the main build, 2 * 30 * 30
    // = 1800 in the other.
    EXPECT_EQ(walk[count - 1].distance, float(2 * radius * radius));
    lnd_end();
  }
  // The difference is cut towards zero: 1.5 gives 1 and -1.5 gives -1.
  const lnd_terrain_entry a{0, 0, 2.5f}, b{0, 0, 1.0f};
  EXPECT_EQ(lnd_terrain_sort_compare(&a, &b), 1);
  EXPECT_EQ(lnd_terrain_sort_compare(&b, &a), -1);
  EXPECT_EQ(lnd_terrain_sort_compare(&a, &a), 0);
}

TEST_F(Startup, EndTwiceAndWorkBeforeInit) {
  EXPECT_EQ(lnd_check_inited(), 0);
  EXPECT_EQ(errors(), entry("the engine has not been inited, use lnd_init() first!"));
  lnd_end();  // nothing to end
  lnd_init(&kInfo);
  EXPECT_EQ(lnd_check_inited(), 1);
  lnd_end();
  lnd_end();
  // The one error is from the check before start-up; neither lnd_end without an init nor the
  // repeated one reports anything.
  EXPECT_EQ(error_count(), 1);
  // Reading a definition file before start-up reports and reads nothing.
  lnd_load_def("NONE.DEF");
  EXPECT_TRUE(has_error("the engine has not been inited, use lnd_init() first!"));
  EXPECT_TRUE(has_error("cant open file NONE.DEF"));
}

// A failed allocation of the sort buffer or of the walk order leaves no table
// behind for the renderer, and the rest of the start-up goes on.
TEST_F(Startup, FailedAllocationsLeaveNoTable) {
  // The argument is the number of allocations that still succeed: 0 fails the sort buffer, the
  // first one lnd_init makes, and -1 turns the failure off. A new allocation ahead of it in
  // lnd_init would shift what fails here.
  gen_mem_test_fail_after(0);
  lnd_init(&kInfo);
  gen_mem_test_fail_after(-1);
  EXPECT_TRUE(has_error("lnd_init: not enough memory for lnd_sort"));
  EXPECT_EQ(lnd_sort_get()->entries, nullptr);
  EXPECT_EQ(lnd_sort_get()->capacity, 0);
  // The walk order is allocated after the sort buffer and is still made.
  EXPECT_NE(lnd_terrain_sort(nullptr), nullptr);
  lnd_end();

  // Now the sort buffer succeeds and the second allocation, the walk order, fails.
  gen_mem_test_fail_after(1);
  lnd_init(&kInfo);
  gen_mem_test_fail_after(-1);
  EXPECT_TRUE(has_error("lnd_init: not enough memory for lnd_terrain_sort"));
  int32_t count = -1;
  EXPECT_EQ(lnd_terrain_sort(&count), nullptr);
  // The count was set to -1 beforehand, so 0 shows that lnd_terrain_sort wrote it even without a
  // table.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(lnd_terrain_sort_side(), 0);
  EXPECT_EQ(lnd_is_inited(), 1);
  EXPECT_EQ(gen_tex_get_num_textures(), 300);
  lnd_end();
}

// A second start-up and a second definition file hold no more than the
// first did: the walk order, sort buffer, pixel info and rename pairs are
// replaced, not leaked.
TEST_F(Startup, SecondInitAndResetLeakNothing) {
  jx_test::write_file("RENAMES.DEF", "TEXTURE_RENAME A=B\r\nTEXTURE_RENAME C=D\r\n");
  lnd_init(&kInfo);
  const int32_t started = gen_mem_live_count();
  lnd_load_def("RENAMES.DEF");
  EXPECT_EQ(lnd_texture_rename_count(), 2);
  const int32_t loaded = gen_mem_live_count();
  // Two rename pairs hold four tracked blocks, two a pair.
  EXPECT_EQ(loaded, started + 4);
  lnd_load_def("RENAMES.DEF");
  // Loading the file again replaces the pairs; adding to them would give four more blocks.
  EXPECT_EQ(gen_mem_live_count(), loaded);
  EXPECT_EQ(errors(), "");
  lnd_init(&kInfo);
  EXPECT_TRUE(has_error("lnd_pixel_info_init: already inited!"));
  EXPECT_EQ(lnd_texture_rename_count(), 0);
  // Back to the count after the first start-up, so the second one also released the four rename
  // blocks.
  EXPECT_EQ(gen_mem_live_count(), started);
  lnd_end();
}

class Zones : public LandGl {
 protected:
  // Makes an 8 x 8 texture in the given zone and returns its number. The bitmap is freed here, so
  // the test has only the texture to account for.
  static int32_t texture(const char* name, uint8_t zone) {
    gen_bitmap b{};
    gen_bit_create(&b, 8, 8, 32);
    const int32_t n = gen_tex_create_from_bitmap(name, &b, zone);
    gen_bit_free(&b);
    return n;
  }
};

// Freeing zone 3 frees its textures, types, models and meshes, every hole
// and every run-time texture; a later texture takes the lowest free number.
TEST_F(Zones, FreeOneZone) {
  gen_mdl_load_palette("PALETTE.PCX");
  EXPECT_EQ(texture("A3", 3), 0);
  EXPECT_EQ(texture("B4", 4), 1);
  // Zone 3 holds numbers 0 and 2 with zone 4's texture between them, so freeing zone 3 leaves two
  // separate gaps.
  EXPECT_EQ(texture("C3", 3), 2);
  gen_obj_init_type(7, 3);
  gen_obj_init_type(8, 4);
  EXPECT_EQ(gen_mdl_load("M3", "CUBE.MDL", 3), 0);
  EXPECT_EQ(gen_mdl_load("M4", "CUBE.MDL", 4), 1);
  EXPECT_EQ(gen_m3d_var_load("W3", "MODELS\\BOX.WBO", 3), 0);
  EXPECT_EQ(gen_m3d_var_load("W4", "MODELS\\BOX.WBO", 4), 1);
  gen_hole_create();
  EXPECT_EQ(gen_tex_rt_create(), 0);
  // Counted before the free, so the lower count afterwards shows that OpenGL textures were deleted
  // as well as table entries.
  const int32_t gl_names = os_gl_texture_count();

  lnd_free_zone(3);
  EXPECT_EQ(gen_tex_seek("A3"), -1);
  EXPECT_EQ(gen_tex_seek("C3"), -1);
  EXPECT_EQ(gen_tex_seek("B4"), 1);
  EXPECT_EQ(gen_obj_test::type(7).defined, 0);
  EXPECT_EQ(gen_obj_test::type(8).defined, 1);
  EXPECT_EQ(gen_mdl_seek("M3"), -1);
  EXPECT_EQ(gen_mdl_seek("M4"), 1);
  EXPECT_EQ(gen_m3d_var_seek("W3"), -1);
  EXPECT_EQ(gen_m3d_var_seek("W4"), 1);
  EXPECT_EQ(gen_hole_count(), 0);
  EXPECT_EQ(gen_tex_rt_get_count(), 0);
  EXPECT_LT(os_gl_texture_count(), gl_names);
  EXPECT_EQ(texture("D", 0), 0);
  // Number 1 still belongs to B4, so the second new texture skips it and takes 2.
  EXPECT_EQ(texture("E", 0), 2);

  // Zone -1 takes what zone 4 still holds.
  lnd_free_zone(-1);
  EXPECT_EQ(gen_tex_seek("B4"), -1);
  EXPECT_EQ(gen_mdl_seek("M4"), -1);
  EXPECT_EQ(gen_m3d_var_seek("W4"), -1);
  EXPECT_EQ(errors(), "");
}

}  // namespace
