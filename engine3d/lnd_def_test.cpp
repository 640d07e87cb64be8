// Definition files: the fixtures (CR LF, nested LOAD, a file that loads
// itself, a chain of 11 files, an LF-only file) and the report of every bad
// line, in both builds.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine3d/gen_m3d.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_obj_test_util.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_test_util.h"
#include "platform/base/jx_base.h"
#include "tests/jx_golden.h"

namespace {

// Feeds definition files to lnd_load_def and checks two things: what the engine's tables hold
// afterwards and the exact text of the reports made on the way. The input is either a fixture file
// or a few lines that load_lines writes to LINES.DEF, and the small accessors here read the
// resulting records back by name or number. Numbers are handed out in load order, so many expected
// values are positions in an earlier list. The reports pile up in one log within a test, which is
// why the table of bad lines clears it before each row.
class Definitions : public LandGl {
 protected:
  // An unknown name yields a zeroed record and no failure here, so a check that expects 0 cannot
  // tell a missing texture from a real one. The level test therefore also checks the number that
  // gen_tex_seek gives for each name.
  static gen_texture texture(const char* name) {
    gen_texture e{};
    const int32_t n = gen_tex_seek(name);
    if (n >= 0) gen_tex_get_info(__FILE__, __LINE__, n, &e);
    return e;
  }
  // A mix has no lookup by name of its own: the name leads to a texture, and that texture's
  // gl_name is the number under which gen_tex_get_mix finds the mix.
  static gen_tex_mix mix(const char* name) {
    gen_tex_mix m{};
    gen_tex_get_mix(texture(name).gl_name, &m);
    return m;
  }
  static gen_obj_type type(int32_t n) { return gen_obj_test::type(n); }
  static double var(int32_t n) { return gen_global_var_get(n); }
  // Reads the lines (CR LF added) as a definition file of their own.
  static void load_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    // The same file name is written over on each call. The row about a file that loads itself
    // counts on this name, since its first line is "load lines.def".
    jx_test::write_file("LINES.DEF", text);
    lnd_load_def("LINES.DEF");
  }
};

TEST_F(Definitions, LevelFixtureFillsVariablesTexturesModelsAndTypes) {
  lnd_load_def("level.def");
  // The single report comes from the textures file trying to load itself. Only that nested load is
  // refused; the checks below show that the other lines still took effect.
  EXPECT_EQ(errors(), entry("The file TEXTURES.DEF is already in memory, you cant load it again in TEXTURES.DEF"));

  // Variables: lower-case names and leading spaces; the zone is back to 0.
  EXPECT_EQ(var(LNDVAR_MAP_WIDTH), 12.0);
  EXPECT_EQ(var(LNDVAR_MAP_HEIGHT), 8.0);
  EXPECT_EQ(var(LNDVAR_CELL_SIZE), 20.0);
  EXPECT_EQ(var(LNDVAR_FOG_RED), 0.25);
  EXPECT_EQ(var(LNDVAR_SKY_SPEED_X), -1.5);
  EXPECT_EQ(var(LNDVAR_MEMORY_ZONE), 0.0);
  // These variables hold texture numbers, which are positions in the names list below: 1 is ROCK,
  // 2 is WATER and 0 is GRASS.
  EXPECT_EQ(var(LNDVAR_SKY_TEXTURE_NUMBER), 1.0);
  EXPECT_EQ(var(LNDVAR_WATER_TEXTURE_NUMBER), 2.0);
  EXPECT_EQ(var(LNDVAR_BACKGROUND_TEXTURE_NUMBER), 0.0);

  // Textures: upper-case names in the lowest free numbers, all in zone 3.
  const char* names[] = {"GRASS", "ROCK", "WATER", "FIRE", "SAND", "MUD", "DUST",
                         "SNOW",  "ONE",  "LONE",  "NONE", "DT",   "PLAIN"};
  // The position in the list is the expected texture number. Adding or moving a texture in the
  // fixture shifts the later numbers and with them the literal texture numbers checked further
  // down.
  for (int32_t i = 0; i < 13; i++) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(gen_tex_seek(names[i]), i);
    EXPECT_EQ(texture(names[i]).zone, 3);
  }
  const gen_texture rock = texture("ROCK");
  EXPECT_EQ(rock.alpha, 2);  // its alpha map
  EXPECT_EQ(rock.offset_x, 0.25f);
  EXPECT_EQ(rock.speed_y, -0.5f);
  EXPECT_EQ(rock.scale_x, 2.0f);
  EXPECT_EQ(rock.scale_y, 1.0f);
  EXPECT_EQ(texture("GRASS").detail, -1);
  // The detail field is a texture number too: 0 is GRASS, while -1 stands for no detail texture,
  // as on GRASS itself and on PLAIN.
  EXPECT_EQ(texture("DT").detail, 0);
  EXPECT_EQ(texture("PLAIN").detail, -1);

  // The animation and the mixes.
  gen_tex_animation fire{};
  gen_tex_get_animation(0, &fire);
  EXPECT_EQ(fire.texture, 3);
  // Texture 3, the owner of the animation, is FIRE, and its frames 0 and 1 are GRASS and ROCK. The
  // count is asserted, not just expected, because the lines below read both frames.
  ASSERT_EQ(fire.frame_count, 2);
  EXPECT_EQ(fire.frames[0], 0);
  EXPECT_EQ(fire.delays[0], 10.0f);
  EXPECT_EQ(fire.frames[1], 1);
  EXPECT_EQ(fire.delays[1], 20.5f);
  struct MixCase {
    const char* name;
    int32_t layers;
    float first_alpha2, second_alpha1, second_alpha2;
  };
  // The alpha1 of the first layer is 1 wherever there is a layer, so it has no column. MUD, for
  // example, has the alphas 1 and 0 on its first layer and 0 and 1 on its second. Columns for
  // layers that a mix does not have are filled with 0 and are not compared.
  for (const MixCase c : {MixCase{"MUD", 2, 0, 0, 1}, MixCase{"DUST", 2, 1, 0.5f, 0.5f}, MixCase{"SNOW", 2, 1, 0.5f, 0},
                          MixCase{"ONE", 1, 0, 0, 0}, MixCase{"LONE", 1, 1, 0, 0}, MixCase{"NONE", 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.name);
    const gen_tex_mix m = mix(c.name);
    // This holds for NONE as well: a mix without layers is still marked as a mix.
    EXPECT_EQ(texture(c.name).flags & GEN_TEX_MIX, GEN_TEX_MIX);
    ASSERT_EQ(m.layer_count, c.layers);
    if (c.layers >= 1) {
      EXPECT_EQ(m.layers[0].alpha1, 1.0f);
      EXPECT_EQ(m.layers[0].alpha2, c.first_alpha2);
    }
    if (c.layers == 2) {
      EXPECT_EQ(m.layers[1].alpha1, c.second_alpha1);
      EXPECT_EQ(m.layers[1].alpha2, c.second_alpha2);
    }
  }
  EXPECT_EQ(mix("SNOW").layers[0].texture, 1);
  const gen_tex_mix sand = mix("SAND");
  ASSERT_EQ(sand.layer_count, 2);
  EXPECT_EQ(sand.layers[0].alpha1, 1.0f);
  EXPECT_EQ(sand.layers[1].alpha1, 0.5f);  // the last layer added
  EXPECT_EQ(sand.layers[1].speed2, 0.1f);

  // Skybox, holes, bands, renames, map names.
  struct Face {
    int32_t texture;
    float s, t;
  };
  // A texture of -1 marks a face that got none, and such a face has both scales at 1. Faces 0, 2
  // and 3 carry textures; face 3, for instance, shows texture 1 (ROCK) with the scales 2 and 4.
  const Face faces[6] = {{0, 1, 1}, {-1, 1, 1}, {1, 0.5f, 1}, {1, 2, 4}, {-1, 1, 1}, {-1, 1, 1}};
  for (int32_t f = 0; f < 6; f++) {
    Face got{};
    gen_skybox_get(f, &got.texture, &got.s, &got.t);
    EXPECT_EQ(got.texture, faces[f].texture) << f;
    EXPECT_EQ(got.s, faces[f].s) << f;
    EXPECT_EQ(got.t, faces[f].t) << f;
  }
  ASSERT_EQ(gen_hole_count(), 1);
  const gen_hole* hole = gen_hole_get(0);
  // The count is asserted so that the loop below reads only points the hole has.
  ASSERT_EQ(hole->count, 3);
  const float hole_points[3][2] = {{-1, 1}, {1, -1}, {0, 0}};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(hole->x[i], hole_points[i][0]);
    EXPECT_EQ(hole->y[i], hole_points[i][1]);
  }
  int32_t bands = 0;
  const lnd_altitude_band* band = lnd_altitude_textures_get(&bands);
  ASSERT_EQ(bands, 2);
  EXPECT_EQ(band[0].altitude, 0.0f);
  // Textures are stored in a band by number: the second one of the band at 0 is ROCK (1), and the
  // first one of the band at 10 is WATER (2).
  ASSERT_EQ(band[0].count, 2);
  EXPECT_EQ(band[0].textures[1], 1);
  EXPECT_EQ(band[1].altitude, 10.0f);
  EXPECT_EQ(band[1].textures[0], 2);
  EXPECT_EQ(lnd_texture_rename_count(), 2);
  // The reader upper-cases its arguments, so the stored names are in capitals; a lookup in mixed
  // or lower case must still find them.
  char stone[] = "Stone", other[] = "sand";
  EXPECT_STREQ(lnd_texture_rename_seek(stone), "ROCK");
  EXPECT_STREQ(lnd_texture_rename_seek(other), "SAND");
  EXPECT_STREQ(lnd_def_get_state()->obj_map_filename, "OBJECTS.PCX");
  EXPECT_STREQ(lnd_def_get_state()->heightfield_map_filename, "HEIGHTS.PCX");

  // Models and meshes.
  const int32_t cube = gen_mdl_seek("CUBE");
  // The number must be valid before gen_mdl_get is used to reach the record, and it is also the
  // value expected in the var field of types 1 and 3.
  ASSERT_EQ(cube, 0);
  EXPECT_EQ(gen_mdl_get(cube)->zone, 3);
  EXPECT_EQ(gen_mdl_get(cube)->transparent, 0);
  EXPECT_EQ(gen_mdl_get(cube)->model->properties, 1);
  EXPECT_EQ(gen_m3d_var_seek("BOX"), 0);

  // Object types.
  const gen_obj_type t1 = type(1);
  EXPECT_EQ(t1.zone, 3);
  EXPECT_EQ(t1.category, GEN_OBJ_MDL);
  EXPECT_EQ(t1.var, cube);
  EXPECT_EQ(t1.scale_x, 2.0f);
  EXPECT_EQ(t1.red, 0.5f);
  EXPECT_EQ(t1.rotation_order, 3);
  EXPECT_EQ(t1.animation, 2);  // 2.7, its fraction cut
  EXPECT_EQ(t1.lighting_model, 2);
  EXPECT_EQ(t1.skill[0], 7.0f);
  EXPECT_EQ(t1.skill[3], -1.5f);
  ASSERT_NE(t1.parameters, nullptr);
  EXPECT_STREQ(t1.parameters, "SPEED=3, NAME=GUARD");
  // The collision scales (x 2, radius 3) apply to the spheres after them.
  ASSERT_EQ(t1.collision_count, 2);
  EXPECT_EQ(t1.collisions[0].x, 2.0f);
  EXPECT_EQ(t1.collisions[0].y, 0.0f);
  // With the radius scale at 3, the radius of the second sphere, 1.5, comes from 0.5 in the file.
  // The value field (9 here) is not scaled.
  EXPECT_EQ(t1.collisions[0].radius, 3.0f);
  EXPECT_EQ(t1.collisions[0].value, 9);
  EXPECT_EQ(t1.collisions[1].y, 2.0f);
  EXPECT_EQ(t1.collisions[1].radius, 1.5f);
  EXPECT_EQ(t1.collisions[1].value, 0);
  ASSERT_EQ(t1.lod_count, 1);
  EXPECT_EQ(t1.lods[0].type, 2);
  // The distance is kept squared: lnd_def_lod stores 10 as 10 x 10 = 100.
  EXPECT_EQ(t1.lods[0].distance2, 100.0f);
  EXPECT_EQ(t1.environment_map, 1);
  EXPECT_EQ(t1.environment_type, 1);
  EXPECT_EQ(t1.outline_width, 2);

  const gen_obj_type t2 = type(2);
  EXPECT_EQ(t2.category, GEN_OBJ_SPRITE);
  EXPECT_EQ(t2.var, 0);
  EXPECT_EQ(t2.alpha, 0.25f);
  ASSERT_EQ(t2.collision_count, 1);  // OBJECT_TYPE set the scales back to 1
  EXPECT_EQ(t2.collisions[0].x, 1.0f);
  EXPECT_EQ(t2.collisions[0].radius, 1.0f);

  // A copy owns its parameters and has no shapes or levels of its own.
  const gen_obj_type t3 = type(3);
  EXPECT_EQ(t3.zone, 3);
  EXPECT_EQ(t3.var, cube);
  EXPECT_EQ(t3.scale_x, 2.0f);
  // The copy took 2 for scale_x from type 1, and 4 was set on it afterwards. That type 1 still has
  // 1 shows that the two records are separate.
  EXPECT_EQ(t3.scale_z, 4.0f);
  EXPECT_EQ(t1.scale_z, 1.0f);
  ASSERT_NE(t3.parameters, nullptr);
  // Equal text in different blocks: each type releases its own parameters, so a shared block would
  // be gone for one type as soon as the other let go of it.
  EXPECT_NE(t3.parameters, t1.parameters);
  EXPECT_STREQ(t3.parameters, t1.parameters);
  EXPECT_EQ(t3.collision_count, 0);
  EXPECT_EQ(t3.collisions, nullptr);
  EXPECT_EQ(t3.bounding, nullptr);
  EXPECT_EQ(t3.lod_count, 0);
  EXPECT_EQ(t3.lods, nullptr);

  // A mesh type takes its mesh's collision spheres, unscaled.
  const gen_obj_type t4 = type(4);
  EXPECT_EQ(t4.category, GEN_OBJ_MESH);
  EXPECT_EQ(t4.var, 0);
  // lnd_def_var sets this flag bit on mesh types.
  EXPECT_EQ(t4.flags & 1, 1);
  ASSERT_EQ(t4.collision_count, 1);
  EXPECT_EQ(t4.collisions[0].radius, 1.0f);

  // Freeing the zone frees everything the file made, the copy's text too.
  const int32_t held = gen_mem_live_count();
  // From here on the pointers inside t1 to t4 lead to released blocks, since those records are
  // plain copies taken earlier. The checks below therefore fetch type 3 again and do not use its
  // old record.
  lnd_free_zone(3);
  EXPECT_LT(gen_mem_live_count(), held);
  EXPECT_EQ(gen_tex_seek("GRASS"), -1);
  EXPECT_EQ(type(3).defined, 0);
  // Still only the report of the nested load: neither the lookups nor the freeing added one.
  EXPECT_EQ(error_count(), 1);
}

// The files of the chain each leave their own number in one variable and load the next, so the
// final value tells how deep the reading went.
TEST_F(Definitions, ChainOfElevenFilesStopsAtTen) {
  lnd_load_def("chain01.def");
  EXPECT_EQ(errors(), entry("too many def files open at the same time 10"));
  EXPECT_EQ(var(LNDVAR_EDITOR_CELL_X), 10.0);  // the tenth file was read, not the eleventh
  // Every file was closed again.
  lnd_load_def("chain10.def");
  EXPECT_EQ(var(LNDVAR_EDITOR_CELL_X), 11.0);
}

// A line ends at a CR only: an LF-only file is one long line.
TEST_F(Definitions, LfOnlyFileReadsAsOneLine) {
  // With no CR to end the first line, the value of LNDVAR_VIEW_DISTANCE runs on into the next
  // line. The LF itself does not show in the text, so 12 and LNDVAR_CELL_SIZE appear joined.
  lnd_load_def("level_lf.def");
  const std::string bad = "the engine var LNDVAR_VIEW_DISTANCE can only be set with numbers and not with this -> "
                          "12LNDVAR_CELL_SIZE 40";
  std::string expected;
  for (int i = 0; i < 16; i++) expected += entry(bad);  // one for each letter and underscore
  EXPECT_EQ(errors(), expected);
  // The leading digits still count, so 12 is stored. LNDVAR_CELL_SIZE was read as part of a value
  // and not as a keyword, so its 40 is not applied.
  EXPECT_EQ(var(LNDVAR_VIEW_DISTANCE), 12.0);
  EXPECT_EQ(var(LNDVAR_CELL_SIZE), 20.0);
}

// One row of the table: the lines form a whole definition file, and the errors are the reports
// expected from it, in order. An empty list means that the lines must pass in silence. The first
// member names the row when a check fails.
struct BadLines {
  const char* what;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

// The reports of each bad line, exactly (the caller's line in a report of the
// texture manager is written "L").
const BadLines kBadLines[] = {
    {"comments and blanks", {"// a comment", "//", "", "    ", "//TEXTURE X = Y"}, {}},
    {"a number sign", {"#LNDVAR_VIEW_DISTANCE 3"}, {"unknown instruction -> #LNDVAR_VIEW_DISTANCE"}},
    {"a variable against =", {"LNDVAR_VIEW_DISTANCE=12"},
     {"the engine var name LNDVAR_VIEW_DISTANCE is a reserved word",
      "you cant create your own global vars with this version of the engine -> LNDVAR_VIEW_DISTANCE"}},
    {"a new variable", {"my_var=3"}, {"you cant create your own global vars with this version of the engine -> MY_VAR"}},
    {"a variable with =", {"LNDVAR_VIEW_DISTANCE = 12"},
     {"the engine var LNDVAR_VIEW_DISTANCE can only be set with numbers and not with this -> = 12",
      "The engine var LNDVAR_VIEW_DISTANCE cant have a value minor than 1.000000 -> 0.000000"}},
    {"a variable without value", {"LNDVAR_FOG_START"},
     {"you have to asign a value to the engine var LNDVAR_FOG_START",
      "The engine var LNDVAR_FOG_START cant have a value minor than 10.000000 -> 0.000000"}},
    {"a texture value before a texture", {"TEXTURE_OFFSET_X 0.5"},
     {"you havent created any texture before initializing TEXTURE_OFFSET_X",
      "gen_tex_get_info (lnd_load.c L): num texture out of range -> -1"}},
    {"a letter in a texture value", {"TEXTURE A = GRASS.PNG", "TEXTURE_SPEED_X 1o"},
     {"TEXTURE_SPEED_X can only contain numbers, not this -> 1O"}},
    {"an animation without frames", {"ANIMATED_TEXTURE EMPTY ="},
     {"The animated texture EMPTY must have at least 1 frame"}},
    {"a mix value before a layer", {"TEXTURE_MIX M", "TEXTURE_MIX_ALPHA1 0.5"},
     {"You have to add a texture to the texture mix before using TEXTURE_MIX_ALPHA1"}},
    {"a mix value without a mix", {"TEXTURE_MIX_ADD_TEXTURE A"},
     {"you have to create a texture mix to use TEXTURE_MIX_ADD_TEXTURE",
      "gen_tex_mix_add_texture: texture mix value out of range -> -1"}},
    {"a quick mix of a wrong type", {"TEXTURE A = GRASS.PNG", "TEXTURE_MIX_QUICK Q = 3, A"},
     {"quick texture type is wrong for texture Q -> 3"}},
    {"a quick mix of three", {"TEXTURE A = GRASS.PNG", "TEXTURE_MIX_QUICK Q = 0, A, A, A"},
     {"A quick texture mix cant have more than 2 textures on it -> Q"}},
    {"a quick mix without a type", {"TEXTURE A = GRASS.PNG", "TEXTURE_MIX_QUICK Q = A"},
     {"the first parameter of a quick texture mix should be a number (which indicates its type) can only contain "
      "numbers, not this -> A",
      "gen_tex_mix_add_texture: this texture name doesnt exist -> "}},
    {"an unknown detail texture", {"TEXTURE A = GRASS.PNG", "DETAIL_TEXTURE NOPE"},
     {"Cant find the texture NOPE to use as a detail texture"}},
    {"an unknown sky", {"SKY_TEXTURE NOPE"}, {"lnd_set_sky_texture: texture NOPE doest exist"}},
    {"an unknown water", {"WATER_TEXTURE NOPE"}, {"lnd_set_water_texture: texture NOPE doest exist"}},
    {"an unknown background", {"BACKGROUND_TEXTURE NOPE"}, {"lnd_set_background_texture: texture NOPE doest exist"}},
    {"an unknown band texture", {"CM_ALTITUDE_TEXTURE 5 = NOPE"}, {"lnd_altitude_textures_add: cant find texture NOPE"}},
    {"a missing file", {"LOAD MISSING.DEF"}, {"cant open file MISSING.DEF"}},
    {"the error log, which each bad line makes longer", {"X", "LOAD ./Error.TXT"},
     {"unknown instruction -> X",
      "the file ./ERROR.TXT is the engine log error.txt, you cant load it as a def file"}},
    {"a file that loads itself", {"load lines.def", "LNDVAR_VIEW_DISTANCE 9"},
     {"The file LINES.DEF is already in memory, you cant load it again in LINES.DEF"}},
    {"a rename with a space before =", {"TEXTURE_RENAME A = B"},
     {"You have to define the new name for the texture rename"}},
    {"a hole point without a hole", {"HOLE_X_Y 1, 2"}, {"you have to create a hole before sending coordinates"}},
    {"a hole maximum of 0", {"HOLE_MAX_X 0", "HOLE_MAX_Y 0.0"},
     {"HOLE_MAX_X cant be 0 -> 0", "HOLE_MAX_Y cant be 0 -> 0.0"}},
    {"a long map name", {"OBJ_MAP_FILENAME " + std::string(50, 'a'), "HEIGHTFIELD_MAP_FILENAME " + std::string(49, 'b')},
     {"obj_map_filename is too long : " + std::string(50, 'A')}},
    {"a colour index with a letter", {"MDL_PALETTE_TRANSPARENT_COLOR 1a", "TEXTURE_PALETTE_TRANSPARENT_COLOR +2"},
     {"MDL_PALETTE_TRANSPARENT_COLOR can only contain numbers, not this -> 1A"}},
    {"an unknown model", {"MDL_PROPERTIES NOPE = 1"}, {"gen_mdl_properties: cant find MDL name NOPE"}},
    {"a type value before a type", {"RED 1"},
     {"you havent created any object type before initializing RED",
      "gen_obj_get_type: type number out of range -> -1"}},
    {"a type out of range", {"OBJECT_TYPE 300"},
     {"type number is out of range 300 ( minimum 0 maximun 299 )",
      "gen_obj_init_type: type number out of range -> 300"}},
    {"letters in a type number, each reported", {"OBJECT_TYPE 5xy"},
     {"OBJECT_TYPE can only contain numbers, not this -> 5XY", "OBJECT_TYPE can only contain numbers, not this -> 5XY"}},
    {"a skill index of 8", {"OBJECT_TYPE 1", "SKILL 8 = 1"}, {"wrong skill value for object type 1 -> 8 ( maximum 8 )"}},
    {"a VAR of category 4", {"OBJECT_TYPE 1", "CATEGORY 4", "VAR A"}, {"wrong category number in object type 1"}},
    {"an unknown model for a VAR", {"OBJECT_TYPE 1", "CATEGORY 0", "VAR NOPE"},
     {"error in object type 1, mdl has not been defined -> NOPE"}},
    {"an unknown texture for a VAR", {"OBJECT_TYPE 1", "CATEGORY 9", "VAR NOPE"},
     {"error in object type 1, texture has not been defined -> NOPE"}},
    {"an unknown mesh for a VAR", {"OBJECT_TYPE 1", "CATEGORY 10", "VAR NOPE"},
     {"error in object type 1, m3d has not been defined -> NOPE"}},
    {"parameters twice", {"OBJECT_TYPE 1", "PARAMETERS a b", "PARAMETERS c"},
     {"The parameters of the object type 1 are already inited! ->C"}},
    {"a sphere without radius", {"OBJECT_TYPE 1", "COLLISION_SPHERE X = 1"},
     {"You have to asign a radious to the collision sphere for type 1"}},
    {"a radius against =", {"OBJECT_TYPE 1", "COLLISION_SPHERE RADIOUS= 1"},
     {"You have to asign a radious to the collision sphere for type 1"}},
    {"a plus in a key", {"OBJECT_TYPE 1", "COLLISION_SPHERE RADIOUS = +1"},
     {"RADIOUS  can only contain numbers, not this -> +1"}},
    {"a level of detail without type", {"OBJECT_TYPE 1", "LOD DISTANCE = 10"},
     {"You have to asign a type to the lod for object type 1"}},
    {"a level of detail without distance", {"OBJECT_TYPE 1", "LOD TYPE = 2"},
     {"You have to asign a distance to the lod for object type 1"}},
    {"a copy of itself", {"OBJECT_TYPE 1", "COPY_TYPE_FROM 1"},
     {"COPY_TYPE_FROM: the object type 1 cant be copied from itself"}},
    {"a copy of an undefined type", {"OBJECT_TYPE 1", "COPY_TYPE_FROM 7"},
     {"COPY_TYPE_FROM: cant copy the object type 7 into 1, it is not defined"}},
    {"a copy from out of range", {"OBJECT_TYPE 1", "COPY_TYPE_FROM 500"},
     {"gen_obj_get_type: type number out of range -> 500"}},
    {"an unknown environment map", {"OBJECT_TYPE 1", "ENVIRONMENT_MAP NOPE"},
     {"Cant find environment map texture : NOPE"}},
};

// Every row is loaded as its own file and its complete log is compared as one string, so an extra
// report, a missing one or a changed order fails just as a wrong word does.
TEST_F(Definitions, EveryBadLineIsReportedExactly) {
  // A file that feeds its own reports back (the error log) must not run on
  // and fill the disk: far more reports than any row makes end the test.
  static int reports;
  // The counter is static because the callback captures nothing and could not reach a local one.
  // It starts again at 0 for each row, so the limit is per row and not for the whole table.
  reports = 0;
  // The close request serves as a hook that runs with each report. It has to abort the process: a
  // runaway would be inside lnd_load_def, and a failed expectation would not get the test out of
  // there.
  gen_set_close_request([] {
    if (++reports > 10000) {
      fprintf(stderr, "runaway: more than 10000 reports from one row\n");
      std::abort();
    }
  });
  for (const BadLines& c : kBadLines) {
    reports = 0;
    SCOPED_TRACE(c.what);
    std::string expected;
    for (const std::string& e : c.errors) expected += entry(e);
    // Clearing comes right before the load, so that anything logged while the previous row was
    // being freed does not count against this one.
    lnd_test::clear_errors();
    load_lines(c.lines);
    EXPECT_EQ(lnd_test::errors_without_lines(errors()), expected);
    // Rows must not see each other's leftovers. They define texture A and object type 1 again and
    // again, and the row that uses a mix without creating one expects the number -1 although the
    // row before it made the mix M.
    lnd_free_zone(-1);
  }
  // The callback would otherwise outlive this test and go on counting the reports of later ones.
  gen_set_close_request(nullptr);
}

// What the good lines around the bad ones leave.
TEST_F(Definitions, LinesTheReaderAccepts) {
  // Several of these lines are faulty on purpose. The test is about the state they leave, so it
  // looks for one report only and does not compare the whole log.
  load_lines({"TEXTURE_RENAME A = B", "TEXTURE_RENAME C=D", "LNDVAR_VIEW_DISTANCE 7", "LNDVAR_VIEW_DISTANCE 7.5",
              "TEXTURE A = GRASS.PNG", "TEXTURE_MIX_QUICK Q = A, GRASS.PNG", "OBJECT_TYPE 1",
              "COLLISION_SCALE Y = 2", "COLLISION_SPHERE RADIOUS = 1 X = 1 Y = 1", "COPY_TYPE_FROM 500",
              "OBJECT_TYPE 2", "COPY_TYPE_FROM 1", "SKYBOX_TEXTURE 5 = A ,, ", "LOD DISTANCE = 3 TYPE = 2 TYPE = 9"});
  char a[] = "a";
  EXPECT_STREQ(lnd_texture_rename_seek(a), "B");  // still stored after its report
  EXPECT_EQ(lnd_texture_rename_count(), 2);
  EXPECT_EQ(var(LNDVAR_VIEW_DISTANCE), 7.0);  // a fraction is refused for an integer
  EXPECT_TRUE(has_error("the engine var LNDVAR_VIEW_DISTANCE can only be set with integer values, not 7.500000"));
  const gen_obj_type t1 = type(1), t2 = type(2);
  ASSERT_EQ(t1.collision_count, 1);
  // COLLISION_SCALE Y = 2 sets the other scales to 1, so the point 1, 1 of the sphere becomes x =
  // 1 x 1 = 1 and y = 1 x 2 = 2.
  EXPECT_EQ(t1.collisions[0].x, 1.0f);
  EXPECT_EQ(t1.collisions[0].y, 2.0f);
  EXPECT_EQ(t2.collision_count, 0);  // the copy is left without shapes
  int32_t face = 0;
  float s = 0, t = 0;
  gen_skybox_get(5, &face, &s, &t);
  // Texture A was the first one created, so its number is 0.
  EXPECT_EQ(face, 0);
  EXPECT_EQ(s, 0.0f);  // an empty first value reads as 0
  EXPECT_EQ(t, 1.0f);
  ASSERT_EQ(t2.lod_count, 1);  // the first TYPE key counts
  EXPECT_EQ(t2.lods[0].type, 2);
  // This 9 is the distance squared, 3 x 3, and has nothing to do with the second TYPE key, whose 9
  // is ignored.
  EXPECT_EQ(t2.lods[0].distance2, 9.0f);
  // A failed copy leaves its target as it was; the second copy has no LOD of
  // the first type (which has none).
  EXPECT_EQ(t1.lod_count, 0);
}

// Twenty-one renames: the last is refused.
TEST_F(Definitions, RenamesStopAtTwenty) {
  std::vector<std::string> lines;
  // The pairs are written without a space before the '=', because the spaced form brings a report
  // of its own, as a row of the table above shows. They run from R0 to R20, so R20 is the one
  // refused.
  for (int i = 0; i < 21; i++) lines.push_back("TEXTURE_RENAME R" + std::to_string(i) + "=N" + std::to_string(i));
  load_lines(lines);
  EXPECT_EQ(errors(), entry("too many texture renames!"));
  EXPECT_EQ(lnd_texture_rename_count(), 20);
  lnd_texture_renames_free();
  EXPECT_EQ(lnd_texture_rename_count(), 0);
}

// The fourth game's build knows 59 keywords, no detail textures or meshes.
TEST_F(Definitions, FourthGameKnowsFewerKeywords) {
  // The engine is ended before the profile changes and started again after it, so that the whole
  // start-up runs under the new profile.
  lnd_end();
  jx_profile_set(JX_PROFILE_VK);
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  // That build reads no PNG files.
  uint8_t planes[768] = {};
  gen_bitmap b{};
  gen_bit_create(&b, 8, 8, 8);
  // A small picture is made on the spot, so that the TEXTURE line has a file this build can read;
  // types and maps below need the texture A.
  gen_bit_pcx_save(&b, planes, "GRASS.PCX");
  gen_bit_free(&b);
  load_lines({"TEXTURE A = GRASS.PCX", "OBJECT_TYPE 1", "LOD DISTANCE = 1 TYPE = 2", "COPY_TYPE_FROM 2",
              "ENVIRONMENT_MAP A", "DETAIL_TEXTURE A", "WBO B = MODELS\\BOX.WBO", "CATEGORY 10", "VAR A",
              "COLLISION_SCALE X = 2", "LNDVAR_SKY_ALPHA 1"});
  std::string expected;
  // The order is that of the lines above. TEXTURE, OBJECT_TYPE, CATEGORY, VAR and COLLISION_SCALE
  // are known to this build too, so none of them is listed as unknown.
  for (const char* k : {"LOD", "COPY_TYPE_FROM", "ENVIRONMENT_MAP", "DETAIL_TEXTURE", "WBO"})
    expected += entry(std::string("unknown instruction -> ") + k, "\n");
  // CATEGORY 10 is stored without complaint; the report comes from VAR, which accepts the mesh
  // category only outside this profile.
  expected += entry("wrong category number in object type 1", "\n");
  expected += entry("unknown instruction -> LNDVAR_SKY_ALPHA", "\n");
  EXPECT_EQ(errors(), expected);
  EXPECT_EQ(gen_tex_seek("A"), 0);
}

// The definition fuzz target's seeds are copies of the fixtures
// (JX_GOLDEN_UPDATE=1 copies them again).
TEST(DefFuzzSeeds, AreTheFixtures) {
  // The comparison is byte for byte, so a change to one of these fixtures fails here until its
  // copy among the seeds is renewed.
  for (const char* name : {"level.def", "textures.def", "models.def", "types.def", "chain01.def", "level_lf.def"})
    EXPECT_TRUE(jx_golden::match_bytes(jx_test::source_dir() + "/fuzz/corpus/lnd_def_fuzz/" + name,
                                       jx_test::read_bytes(jx_test::fixture(std::string("engine3d/def/") + name))));
}

}  // namespace
