// Engine variables, checked against the documented table.
#include <cmath>
#include <limits>

#include "engine3d/gen_test_fixture.h"
#include "platform/base/jx_base.h"

namespace {

// Tests the engine's numbered variables through their public calls. The table below lists, by
// number, what a variable should be called and hold, and check_rows walks it against the live
// engine table, probing defaults, bounds and refusals. The fixture ends the table after a test but
// leaves starting it to the test, because one test picks a build profile first and another
// examines calls with no table at all. The remaining tests cover report texts, bad numbers, table
// sizes and name lookup; several compare the collected reports, so the order of calls inside a
// test matters.
struct Row {
  const char* name;
  int kind;  // 0 bounded real, 1 bounded integer, 2 free real
  // A row's position is its variable number, so rows cannot be reordered: LNDVAR_FOG_RED sits at
  // index 20 and is number 20. Rows of kind 2 leave the bounds out and get 0 for both.
  double value, minimum = 0, maximum = 0;
};

// number: name, kind, default, minimum, maximum (free reals: bounds unused).
const Row kRows[98] = {
    {"LNDVAR_MAP_HEIGHT", 1, 10, 1, 500}, {"LNDVAR_MAP_WIDTH", 1, 10, 1, 500},
    {"LNDVAR_CELL_SIZE", 0, 20, 0.1, 10000}, {"LNDVAR_VIEW_DISTANCE", 1, 10, 1, 50},
    {"LNDVAR_CAMERA_X", 2, 0}, {"LNDVAR_CAMERA_Y", 2, 0}, {"LNDVAR_CAMERA_Z", 2, 0},
    {"LNDVAR_CAMERA_ANGLE_X", 2, 0}, {"LNDVAR_CAMERA_ANGLE_Y", 2, 0}, {"LNDVAR_CAMERA_ANGLE_Z", 2, 0},
    {"LNDVAR_MINIMUM_Z", 0, 5, 0.1, 99999999}, {"LNDVAR_HEIGHTFIELD_MULTIPLY_VALUE", 0, 1, 0.01, 9999},
    {"LNDVAR_FOG_START", 0, 75, 10, 100}, {"LNDVAR_EDITOR_CELL_X", 1, 0, -999999, 999999},
    {"LNDVAR_EDITOR_CELL_Z", 1, 0, -999999, 999999}, {"LNDVAR_EDITOR_CURSOR_DIST", 0, 100, 1, 99999},
    {"LNDVAR_CAMERA_OLD_X", 2, 0}, {"LNDVAR_CAMERA_OLD_Z", 2, 0}, {"LNDVAR_MEMORY_ZONE", 1, 0, 0, 255},
    {"LNDVAR_SKY_TEXTURE_NUMBER", 1, -1, -1, 99999}, {"LNDVAR_FOG_RED", 0, 1, 0, 1},
    {"LNDVAR_FOG_GREEN", 0, 1, 0, 1}, {"LNDVAR_FOG_BLUE", 0, 1, 0, 1}, {"LNDVAR_EDITOR_CURSOR_X", 2, 0},
    {"LNDVAR_EDITOR_CURSOR_Y", 2, 0}, {"LNDVAR_EDITOR_CURSOR_Z", 2, 0},
    {"LNDVAR_EDITOR_CURSOR_COLOR", 0, 0, 0, 1}, {"LNDVAR_EDITOR_MODE", 1, 0, 0, 255},
    {"LNDVAR_EDITOR_SELECTED_OBJECT", 1, -1, -1, 99999}, {"LNDVAR_EDITOR_SPEED", 1, 1, 1, 99999},
    {"LNDVAR_SKY_OFFSET_X", 2, 0}, {"LNDVAR_SKY_OFFSET_Z", 2, 0}, {"LNDVAR_SKY_SPEED_X", 2, 0},
    {"LNDVAR_SKY_SPEED_Z", 2, 0}, {"LNDVAR_SKY_TEXTURE_PROPORTION", 0, 8, 0.1, 99999},
    {"LNDVAR_SKY_DEPTH", 0, 500, 1, 99999}, {"LNDVAR_SKY_ALTITUDE", 0, 30, 1, 99999},
    {"LNDVAR_SKY_FOG_START", 0, 10, 1, 100}, {"LNDVAR_SKY_INCLINATION", 2, 10},
    {"LNDVAR_EDITOR_CM_NUMBER", 1, 1, 0, 99999}, {"LNDVAR_EDITOR_CM_RAND", 1, 1, 1, 99999},
    {"LNDVAR_EDITOR_CM_RAND2", 1, 1, 1, 99999}, {"LNDVAR_EDITOR_CM_RADIOUS", 1, 1, 1, 99999},
    {"LNDVAR_EDITOR_CM_POINTS", 1, 1, 1, 99999}, {"LNDVAR_EDITOR_CM_MEDIAN", 1, 1, 0, 99999},
    {"LNDVAR_HEIGHTFIELD_BITMAP_WIDTH", 1, 100, 1, 1000}, {"LNDVAR_HEIGHTFIELD_BITMAP_HEIGHT", 1, 100, 1, 1000},
    {"LNDVAR_CLOUDS_SHADOWS", 1, 0, 0, 1}, {"LNDVAR_CLOUDS_SHADOWS_SPEED", 2, 0},
    {"LNDVAR_CLOUDS_SHADOWS_VALUE", 2, 0}, {"LNDVAR_TERRAIN_RED", 2, 1}, {"LNDVAR_TERRAIN_GREEN", 2, 1},
    {"LNDVAR_TERRAIN_BLUE", 2, 1}, {"LNDVAR_OBJECTS_RED", 2, 1}, {"LNDVAR_OBJECTS_GREEN", 2, 1},
    {"LNDVAR_OBJECTS_BLUE", 2, 1}, {"LNDVAR_TERRAIN_VISIBILITY", 1, 0, 0, 1},
    {"LNDVAR_OBJECTS_VISIBILITY", 1, 0, 0, 1}, {"LNDVAR_SHOW_COLLISION", 1, 0, 0, 1},
    {"LNDVAR_MAIN_LIGHT_ANGLE_X", 2, 0}, {"LNDVAR_MAIN_LIGHT_ANGLE_Y", 2, 0},
    {"LNDVAR_MAIN_LIGHT_INTENSITY_OVER_TERRAIN", 2, 1}, {"LNDVAR_MAIN_LIGHT_MINIMUM_TERRAIN_LIGHT", 2, 0},
    {"LNDVAR_BACKGROUND_TEXTURE_NUMBER", 1, -1, -1, 99999}, {"LNDVAR_BACKGROUND_HEIGHT", 2, 500},
    {"LNDVAR_BACKGROUND_HORIZON", 2, 0}, {"LNDVAR_BACKGROUND_DISTANCE", 2, 1000},
    {"LNDVAR_BACKGROUND_FOV", 2, 0.6}, {"LNDVAR_BACKGROUND_ANGLE", 2, 0},
    {"LNDVAR_BACKGROUND_REPETITIONS", 1, 1, 1, 999}, {"LNDVAR_WATER_TEXTURE_NUMBER", 1, -1, -1, 99999},
    {"LNDVAR_WATER_ALTITUDE", 2, 0}, {"LNDVAR_SCALE_X", 2, 1}, {"LNDVAR_SCALE_Y", 2, 1},
    {"LNDVAR_SCALE_Z", 2, 1}, {"LNDVAR_CLEAR_BUFFER", 1, 1, 0, 1}, {"LNDVAR_SKYBOX_HORIZON", 0, 0, -1, 1},
    {"LNDVAR_SKYBOX_HEIGHT", 2, 0}, {"LNDVAR_SKYBOX_RED", 2, 1}, {"LNDVAR_SKYBOX_GREEN", 2, 1},
    {"LNDVAR_SKYBOX_BLUE", 2, 1}, {"LNDVAR_SKYBOX_ANGLE_X", 2, 0}, {"LNDVAR_SKYBOX_ANGLE_Y", 2, 0},
    {"LNDVAR_SKYBOX_ANGLE_Z", 2, 0}, {"LNDVAR_BILINEAR_INTERPOLATION", 1, 0, 0, 1},
    {"LNDVAR_DETAIL_TEXTURES", 1, 0, 0, 2}, {"LNDVAR_SORT_OBJECTS_BY_TEXTURE", 1, 1, 0, 1},
    {"LNDVAR_SORT_TERRAIN_BY_TEXTURE", 1, 1, 0, 1}, {"LNDVAR_SKY_ALPHA", 2, 1},
    {"LNDVAR_SKYBOX_SPEED_ANGLE_X", 2, 0}, {"LNDVAR_SKYBOX_SPEED_ANGLE_Y", 2, 0},
    {"LNDVAR_SKYBOX_SPEED_ANGLE_Z", 2, 0}, {"LNDVAR_WATER_MOVEMENT", 1, 0, 0, 1},
    {"LNDVAR_WATER_MOVEMENT_ALTITUDE", 2, 0}, {"LNDVAR_WATER_MOVEMENT_SPEED", 2, 0},
    {"LNDVAR_WATER_MOVEMENT_VALUE", 2, 0}, {"LNDVAR_WATER_ALPHA", 2, 0.5},
    {"LNDVAR_CLOUDS_SHADOWS_INTENSITY", 2, 0.2},
};

class GenVar : public GenTest {
 protected:
  void SetUp() override { GenTest::SetUp(); }
  void TearDown() override {
    // Also runs after a test that has ended the table itself, as TableSizeAndLife does, so a
    // second end has to be harmless.
    gen_global_var_end();
    GenTest::TearDown();
  }
  // Kept out of SetUp so that a test can set the profile first, which decides what gets defined,
  // or can size the table by hand.
  void start() {
    // The table must exist before names are put into it. Its size leaves 98 and 99 as valid but
    // undefined numbers in the main build.
    gen_global_var_init(LNDVAR_TABLE_SIZE);
    gen_global_var_define_engine();
  }
};

// Every row: kind, default and bounds as documented; bounded kinds refuse just
// past each bound and keep the old value; integers refuse a fraction.
void check_rows(int count, double cell_max, double view_max) {
  for (int n = 0; n < count; n++) {
    // Works on a copy, because the two builds disagree on the upper bounds of the two variables
    // patched below.
    Row r = kRows[n];
    if (n == LNDVAR_CELL_SIZE) r.maximum = cell_max;
    if (n == LNDVAR_VIEW_DISTANCE) r.maximum = view_max;
    SCOPED_TRACE(r.name);
    const gen_global_var* v = gen_global_var_entry(n);
    // A failed assertion here leaves check_rows only; the calling test goes on after it.
    ASSERT_NE(v, nullptr);
    EXPECT_STREQ(v->name, r.name);
    EXPECT_EQ(v->kind, r.kind);
    // Read before the sets below change the value. The comparison is exact, so a default such as
    // 0.6 would fail if it had been stored as a float.
    EXPECT_EQ(gen_global_var_get(n), r.value);
    EXPECT_EQ(gen_global_var_seek(r.name), n);
    if (r.kind == 2) {
      // Far below the lowest minimum in the table, so accepting it shows that no bound is applied
      // to a free real.
      gen_global_var_set(n, -1e9);
      EXPECT_EQ(gen_global_var_get(n), -1e9);
      continue;
    }
    EXPECT_EQ(v->minimum, r.minimum);
    EXPECT_EQ(v->maximum, r.maximum);
    gen_global_var_set(n, r.maximum);
    EXPECT_EQ(gen_global_var_get(n), r.maximum);
    // The value stands at the maximum, so one read after both refused sets proves that neither was
    // stored.
    gen_global_var_set(n, r.maximum + 1);
    gen_global_var_set(n, r.minimum - 1);
    EXPECT_EQ(gen_global_var_get(n), r.maximum);
    gen_global_var_set(n, r.minimum);
    EXPECT_EQ(gen_global_var_get(n), r.minimum);
    if (r.kind == 1) {
      // Half a step above the minimum is inside the bounds of each integer row (0.5 for a 0 to 1
      // row), so the fraction alone causes the refusal.
      gen_global_var_set(n, r.minimum + 0.5);
      EXPECT_EQ(gen_global_var_get(n), r.minimum);
    }
  }
}

}  // namespace

TEST_F(GenVar, MainBuildTable) {
  start();
  // Checked before check_rows, whose out-of-range sets produce reports of their own.
  EXPECT_EQ(error_count(), 0);
  check_rows(98, 10000, 50);
  // Numbers past the last row have an entry to look at, but nothing has been defined in it.
  for (int n : {98, 99}) EXPECT_EQ(gen_global_var_entry(n)->defined, 0);
}

TEST_F(GenVar, FourthGameBuildTable) {
  // Must come before start(), since the definitions made there depend on the profile.
  jx_profile_set(JX_PROFILE_VK);
  start();
  EXPECT_EQ(error_count(), 0);
  // The first 84 rows end at LNDVAR_SKYBOX_ANGLE_Z, number 83. Here the cell size stops at 1000
  // and the view distance at 30.
  check_rows(84, 1000, 30);
  EXPECT_EQ(gen_global_var_entry(84)->defined, 0);
  // Row 96 of the main build; a name this build does not define is not found.
  EXPECT_EQ(gen_global_var_seek("LNDVAR_WATER_ALPHA"), -1);
}

TEST_F(GenVar, RefusalsAreReportedAndKeepTheValue) {
  start();
  // The bounds are checked before the fraction: 500.5 is too big.
  gen_global_var_set(LNDVAR_MAP_HEIGHT, 500);
  // Inside 1 to 500, so this gets the integer report, while 501 below is whole and gets the bounds
  // report.
  gen_global_var_set(LNDVAR_MAP_HEIGHT, 499.5);
  gen_global_var_set(LNDVAR_MAP_HEIGHT, 501);
  EXPECT_EQ(gen_global_var_get(LNDVAR_MAP_HEIGHT), 500);
  // The whole log is compared, so the accepted 500 must report nothing and the two refusals must
  // appear in this order and exact wording.
  EXPECT_EQ(errors(), entry("the engine var LNDVAR_MAP_HEIGHT can only be set with integer values, not 499.500000") +
                          entry("The engine var LNDVAR_MAP_HEIGHT cant have a value bigger than 500.000000 -> "
                                "501.000000"));
  gen_global_var_set(LNDVAR_FOG_RED, -0.5);
  EXPECT_TRUE(has_error("The engine var LNDVAR_FOG_RED cant have a value minor than 0.000000 -> -0.500000"));
  EXPECT_EQ(gen_global_var_get(LNDVAR_FOG_RED), 1);
}

TEST_F(GenVar, NonFiniteValuesAreRefused) {
  start();
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    // A free real has no bounds to stop these values, and NaN compares false with both bounds of a
    // bounded one, so finiteness needs its own check.
    gen_global_var_set(LNDVAR_CAMERA_X, bad);
    gen_global_var_set(LNDVAR_FOG_START, bad);
  }
  EXPECT_EQ(gen_global_var_get(LNDVAR_CAMERA_X), 0);
  EXPECT_EQ(gen_global_var_get(LNDVAR_FOG_START), 75);
  // Three bad values on two variables give one report each, 3 x 2 = 6.
  EXPECT_EQ(error_count(), 6);
}

TEST_F(GenVar, BadNumbersAndDefinitions) {
  start();
  // 98 lies in the table but is undefined, while 100 and -1 lie outside it; the reports differ,
  // the value returned is the same.
  EXPECT_EQ(gen_global_var_get(98), GEN_VAR_ERROR_VALUE);
  EXPECT_EQ(gen_global_var_get(100), -999999.0);
  EXPECT_EQ(gen_global_var_get(-1), -999999.0);
  EXPECT_EQ(errors(), entry("the engine var number 98 hasnt been inited") +
                          entry("wrong number for an engine var : 100") +
                          entry("wrong number for an engine var : -1"));
  // The number is taken, so the definition is refused and the first name stays.
  gen_global_var_define(LNDVAR_FOG_RED, "OTHER", GEN_VAR_FREE_REAL, 7, 0, 0);
  EXPECT_TRUE(has_error("the engine var number 20 has already been inited"));
  EXPECT_STREQ(gen_global_var_entry(LNDVAR_FOG_RED)->name, "LNDVAR_FOG_RED");
  // Names are matched with regard to case.
  EXPECT_EQ(gen_global_var_seek("lndvar_fog_red"), -1);
  // The bounds of the editor cell equal the error value of a bad read.
  gen_global_var_set(LNDVAR_EDITOR_CELL_X, -999999);
  // Here -999999 is a stored value, so a caller cannot tell a failed read by the value alone.
  EXPECT_EQ(gen_global_var_get(LNDVAR_EDITOR_CELL_X), -999999);
  // An add of an undefined number reports twice.
  int before = error_count();
  // Counted against a saved total, because the calls above have already reported.
  gen_global_var_add(99, 1);
  EXPECT_EQ(error_count(), before + 2);
  gen_global_var_add(LNDVAR_CAMERA_Y, 2.5);
  EXPECT_EQ(gen_global_var_get(LNDVAR_CAMERA_Y), 2.5);
}

TEST_F(GenVar, TableSizeAndLife) {
  // No start() here: the limits are tried with no table present, and a refused size must leave the
  // count at -1.
  gen_global_var_init(0);
  gen_global_var_init(2001);
  EXPECT_EQ(gen_global_var_count(), -1);
  EXPECT_EQ(errors(), entry("wrong ammount of global vars 0") + entry("wrong ammount of global vars 2001"));
  // 2000 is the largest size accepted, next to the refused 2001.
  gen_global_var_init(2000);
  EXPECT_EQ(gen_global_var_count(), 2000);
  gen_global_var_end();
  EXPECT_EQ(gen_global_var_count(), -1);
  // With the table gone a read still returns the error value.
  EXPECT_EQ(gen_global_var_get(0), GEN_VAR_ERROR_VALUE);
}

// The search follows the table as it changes after a first search: a later
// definition is found, a name defined twice gives its first entry, and a new
// table forgets the old names.
TEST_F(GenVar, SearchFollowsTheTable) {
  start();
  // Searching before the later definitions matters: an index built by this first search would be
  // out of date below.
  EXPECT_EQ(gen_global_var_seek("LNDVAR_FOG_RED"), LNDVAR_FOG_RED);
  EXPECT_EQ(gen_global_var_seek("EXTRA"), -1);
  gen_global_var_define(99, "EXTRA", GEN_VAR_FREE_REAL, 0, 0, 0);
  // Number 98 repeats the name of number 20, and the search must go on answering 20.
  gen_global_var_define(98, "LNDVAR_FOG_RED", GEN_VAR_FREE_REAL, 0, 0, 0);
  EXPECT_EQ(gen_global_var_seek("EXTRA"), 99);
  EXPECT_EQ(gen_global_var_seek("LNDVAR_FOG_RED"), LNDVAR_FOG_RED);
  // A prefix of a defined name is no match.
  EXPECT_EQ(gen_global_var_seek("EXTR"), -1);
  EXPECT_EQ(gen_global_var_seek(""), -1);
  // A second init without an end replaces the table, and the final check shows that it does so
  // without a report.
  gen_global_var_init(LNDVAR_TABLE_SIZE);
  EXPECT_EQ(gen_global_var_seek("EXTRA"), -1);
  EXPECT_EQ(gen_global_var_seek("LNDVAR_FOG_RED"), -1);
  // The name returns under another number, so an answer of 99 would come from the old table.
  gen_global_var_define(3, "EXTRA", GEN_VAR_FREE_REAL, 0, 0, 0);
  EXPECT_EQ(gen_global_var_seek("EXTRA"), 3);
  EXPECT_EQ(errors(), "");
}
