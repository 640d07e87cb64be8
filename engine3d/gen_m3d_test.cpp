// WBO meshes and the m3d table: loading files the writers make, the
// loader's refusals, texture names, bump maps, drawing read back headless,
// culling, the face grouping and the M3D listing.
#include "engine3d/gen_m3d.h"

#include <cmath>
#include <functional>
#include <string>
#include <tuple>

#include "engine3d/gen_obj_gl_fixture.h"
#include "engine3d/gen_read.h"
#include "os/os_gl.h"
#include "tools/mkdata/mk_png.h"
#include "tools/mkdata/mk_wbo.h"

namespace {

// Takes the mesh module through real files: a mk::Wbo description is edited, written under MODELS,
// loaded into a table slot, and then judged by the slot's model, the texture manager, history.txt,
// the error text and the pixels drawn. The helpers share that folder, so the last file written is
// the one the next load reads. A test that needs a changed cube calls write_cube with its own
// description and then gen_m3d_var_load, because load_cube would write the plain cube over it.
class Meshes : public ObjectsGl {
 protected:
  // The cube and its maps under MODELS\.
  static int32_t load_cube(const char* name = "CUBE", uint8_t zone = 0) {
    write_cube();
    return gen_m3d_var_load(name, "MODELS\\CUBE.WBO", zone);
  }
  // Disk paths use a forward slash while the engine is given backslashes for the same file. The
  // maps are written with every cube, so a changed model still finds its pictures.
  static void write_cube(const mk::Wbo& w = mk::wbo_cube()) {
    mkdir_models();
    EXPECT_TRUE(mk::write_file("MODELS/CUBE.WBO", mk::wbo_file(w)));
    for (const mk::NamedFile& f : mk::wbo_cube_maps()) EXPECT_TRUE(mk::write_file("MODELS/" + f.name, f.bytes));
  }
  static void mkdir_models() { jx_test::run("mkdir -p MODELS"); }
  // The pointer is the slot's own model, not a copy: it must not be freed here and is good only
  // until the slot is freed. The record starts zeroed, so a get that fills in nothing yields null.
  static const m3d_model* model(int32_t slot) {
    gen_m3d_var s{};
    gen_m3d_var_get(slot, &s);
    return s.model;
  }
  // The RGBA of a texture's first pixel, read back from OpenGL.
  static std::vector<uint8_t> first_pixel(int32_t texture) {
    gen_texture e{};
    gen_tex_get_info(__FILE__, __LINE__, texture, &e);
    // glGetTexImage returns the whole level and takes no rectangle, so the buffer must hold width
    // * height * 4 bytes before it is cut down to the first pixel.
    std::vector<uint8_t> rgba(size_t(e.width) * size_t(e.height) * 4);
    gen_gl_bind_texture_direct(e.gl_name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    rgba.resize(4);
    return rgba;
  }
  // Object type 1 is defined anew on each call, so a second call with another slot also changes
  // what earlier objects of type 1 draw. The two angles turn the cube so that three of its sides
  // show.
  static gen_obj_object mesh_object(int32_t slot, double z = -5.0) {
    define_type(1, GEN_OBJ_MESH, slot);
    gen_obj_object o = object(1, 0.0, 0.0, z);
    o.angle_x = 0.5;
    o.angle_y = 0.7;
    return o;
  }
};

TEST_F(Meshes, TheCubeLoadsInTheEnginesAxes) {
  const int32_t slot = load_cube();
  ASSERT_EQ(slot, 0);
  const m3d_model* m = model(slot);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::tuple(m->version, m->mesh_count, m->material_count), std::tuple(0x0105, 1, 3));
  const wbo_mesh& mesh = m->meshes[0];
  EXPECT_EQ(std::tuple(mesh.vertex_count, mesh.texture_vertex_count, mesh.face_count, mesh.collision_count),
            std::tuple(8, 4, 12, 1));
  // (x, y, z) in the file is (x, z, -y) here: corner 3 was (1, 1, -1).
  EXPECT_EQ(std::vector<float>(mesh.vertices + 9, mesh.vertices + 12), std::vector<float>({1.0f, -1.0f, -1.0f}));
  // Faces reverse: the file's (4, 5, 7) with texture (0, 1, 2) is (7, 5, 4) and (2, 1, 0).
  EXPECT_EQ(std::vector<int>({mesh.faces[0].vertex[0], mesh.faces[0].vertex[1], mesh.faces[0].vertex[2]}),
            std::vector<int>({7, 5, 4}));
  // The texture indexes must reverse together with the corners, or each corner would get another
  // corner's place in the picture.
  EXPECT_EQ(std::vector<int>({mesh.faces[0].texture[0], mesh.faces[0].texture[2]}), std::vector<int>({2, 0}));
  // The same turn applies to the collision sphere: the file's centre (0, 0, 0.5), which is how
  // history.txt lists it below, becomes (0, 0.5, -0). Negative zero compares equal to zero, so its
  // sign does not matter.
  EXPECT_EQ(std::vector<float>(mesh.collisions, mesh.collisions + 4), std::vector<float>({0.0f, 0.5f, -0.0f, 1.0f}));
  // The materials' maps: the file part of each name, in the model's folder, as PNG.
  const wbo_material& wood = m->materials[0];
  EXPECT_EQ(wood.texture, gen_tex_seek("MODELS\\WOOD.PNG"));
  // gen_tex_seek gives -1 for an unknown name, so the equality above would also hold if neither
  // side had a texture; this rules that out.
  EXPECT_GE(wood.texture, 0);
  // One bump picture makes two textures, each kept under the picture's path with the last letter
  // replaced by its type: BUMP.PNG gives BUMP.PN0 and BUMP.PN1.
  EXPECT_EQ(std::tuple(wood.bump[0], wood.bump[1]),
            std::tuple(gen_tex_seek("MODELS\\BUMP.PN0"), gen_tex_seek("MODELS\\BUMP.PN1")));
  EXPECT_EQ(std::tuple(wood.environment, wood.has_opacity_map), std::tuple(-1, 0));
  EXPECT_EQ(m->materials[1].environment, gen_tex_seek("MODELS\\ENV.PNG"));
  // The third material names no maps. Its indexes must be -1 rather than 0, since 0 would be read
  // as a texture number.
  const wbo_material& plain = m->materials[2];
  EXPECT_EQ(std::tuple(plain.texture, plain.bump[0], plain.bump[1], plain.environment, plain.has_opacity_map),
            std::tuple(-1, -1, -1, -1, 0));
  // The bump map's pixel (200, 100, 0) halved, and 127 less its half.
  EXPECT_EQ(first_pixel(wood.bump[0]), std::vector<uint8_t>({100, 50, 0, 255}));
  // Per channel 127 - 200 / 2 = 27, 127 - 100 / 2 = 77 and 127 - 0 = 127, so the two maps add up
  // to 127 everywhere. Alpha stays 255 in both.
  EXPECT_EQ(first_pixel(wood.bump[1]), std::vector<uint8_t>({27, 77, 127, 255}));
  // The lines are matched as exact text, spelling included, so rewording a log line in the loader
  // fails here. Their order is not checked.
  const std::string history = jx_test::read_file("history.txt");
  for (const char* line : {"reading MODELS\\CUBE.WBO\n", "version 0x105 frames 1 materials 3\n", "num_faces 12\n",
                           "collision 0: (0.000000 0.000000 0.500000) radius 1.000000\n",
                           "texture MODELS\\WOOD.PNG (ammount 1.000000) texture not in memory... loading from disk\n",
                           "bump map 1 not in memory... loading from disk\n", "file_size 492\n"})
    EXPECT_NE(history.find(line), std::string::npos) << line << "\n---\n" << history;
  EXPECT_EQ(error_count(), 0) << errors();
}

// Turning (x, y, z) into (x, z, -y) negates one axis, so the ends of that axis must also trade
// places. The file's y range 2 to 5 becomes z from -5 to -2; without the swap the minimum z would
// be -2 and the maximum -5. The sphere has only a centre to turn, so its y of 7 simply becomes z
// -7.
TEST_F(Meshes, TheBoundingBoxTurnsWithTheAxes) {
  mk::Wbo w = mk::wbo_cube();
  const float box[6] = {1, 2, 3, 4, 5, 6};
  std::copy(box, box + 6, w.meshes[0].box);
  w.meshes[0].sphere[1] = 7.0f;
  write_cube(w);
  const int32_t slot = gen_m3d_var_load("CUBE", "MODELS\\CUBE.WBO", 0);
  const wbo_mesh& mesh = model(slot)->meshes[0];
  EXPECT_EQ(std::vector<float>(mesh.box, mesh.box + 6), std::vector<float>({1, 3, -5, 4, 6, -2}));
  EXPECT_EQ(std::vector<float>(mesh.sphere, mesh.sphere + 3), std::vector<float>({0, 0, -7}));
}

TEST_F(Meshes, TexturesAreLoadedOnceAndTheTableGrows) {
  ASSERT_EQ(load_cube("A"), 0);
  // Counted after the first load, so that a second model naming the same maps must leave the
  // number unchanged.
  const int32_t textures = os_gl_texture_count();
  ASSERT_EQ(gen_m3d_var_load("B", "MODELS\\CUBE.WBO", 0), 1);
  EXPECT_EQ(os_gl_texture_count(), textures);
  EXPECT_EQ(model(1)->materials[0].texture, model(0)->materials[0].texture);
  EXPECT_NE(jx_test::read_file("history.txt").find("texture already found in memory\n"), std::string::npos);
  EXPECT_NE(jx_test::read_file("history.txt").find("bump map 0 already found in memory\n"), std::string::npos);
  // A name in use is refused, not replaced, and takes no slot: the loop below still gets slot 2
  // next.
  EXPECT_EQ(gen_m3d_var_load("B", "MODELS\\CUBE.WBO", 0), -1);
  EXPECT_TRUE(has_error("gen_m3d_var_load: name B is already in use"));
  // With A and B this makes 21 models in slots 0 to 20, enough to make the table grow. Names and
  // numbers given out before the growth must still hold after it.
  for (int i = 2; i < 21; i++) ASSERT_EQ(gen_m3d_var_load(("M" + std::to_string(i)).c_str(), "MODELS\\CUBE.WBO", 0), i);
  EXPECT_EQ(gen_m3d_var_count(), 40);
  EXPECT_EQ(gen_m3d_var_seek("M20"), 20);
  EXPECT_EQ(gen_m3d_var_seek("m20"), -1);
  // Freeing every slot empties the table without shrinking it, so the count stays 40 while the
  // names are gone.
  gen_m3d_var_free_zone(-1);
  EXPECT_EQ(gen_m3d_var_count(), 40);
  EXPECT_EQ(gen_m3d_var_seek("M20"), -1);
  gen_m3d_var out{};
  // Valid numbers run from 0 to 39, so 40 is the first one out of range.
  gen_m3d_var_get(40, &out);
  EXPECT_TRUE(has_error("gen_m3d_var_get: m3d var number out of range -> 40"));
}

// Each case spoils the cube; the model is refused, its slot stays free and
// its memory comes back.
TEST_F(Meshes, BadFilesAreRefusedWhole) {
  // The first load leaves textures and tables behind for good, which the check that live exceeds
  // live_before confirms. The baseline for the cases is therefore taken after a load and a free;
  // taken earlier, it would make each refusal look like a leak.
  const int32_t live_before = gen_mem_live_count();
  load_cube("WARM");  // the textures and the record table, which stay
  gen_m3d_var_free_zone(-1);
  const int32_t live = gen_mem_live_count();
  EXPECT_GT(live, live_before);
  struct Case {
    const char* what;
    std::function<void(mk::Wbo&)> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"version 0x106", [](mk::Wbo& w) { w.version = 0x0106; }, "gen_wbo_load: wrong file version (0x106) in file MODELS\\CUBE.WBO"},
      {"no mesh", [](mk::Wbo& w) { w.meshes.clear(); }, "gen_wbo_load: there should be at least 1 mesh in MODELS\\CUBE.WBO"},
      {"colour vertices", [](mk::Wbo& w) { w.meshes[0].colour_vertices = 1; }, "gen_wbo_load: colour vertices not supported yet"},
      {"occluders", [](mk::Wbo& w) { w.meshes[0].occluders = 2; }, "gen_wbo_load: occluders not supported yet"},
      {"vertex 8", [](mk::Wbo& w) { w.meshes[0].faces[3].v[1] = 8; }, "gen_wbo_load: vertex out of range in frame 0 face 3"},
      {"texture vertex 4", [](mk::Wbo& w) { w.meshes[0].faces[5].t[2] = 4; },
       "gen_wbo_load: texture_vertex out of range in frame 0 face 5"},
      {"material 4", [](mk::Wbo& w) { w.meshes[0].faces[11].material = 4; },
       "gen_wbo_load: material_index out of range in frame 0 face 11"},
      {"a second mesh cut short",
       [](mk::Wbo& w) {
         // The materials are removed below, so the faces must stop naming them, or the material
         // index would be out of range. Clearing them before the mesh is copied covers both
         // meshes.
         for (mk::WboFace& f : w.meshes[0].faces) f.material = 0;
         w.meshes.push_back(w.meshes[0]);
         w.materials.clear();
       },
       "gen_wbo_load: the file MODELS\\CUBE.WBO is too short for its counts"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh cube, so the spoiled values do not add up.
    mk::Wbo w = mk::wbo_cube();
    c.spoil(w);
    mk::Bytes bytes = mk::wbo_file(w);
    // The cut is made on the finished bytes because the counts in the file must go on promising
    // data that is no longer there.
    if (std::string(c.what) == "a second mesh cut short") bytes.resize(bytes.size() - 20);
    ASSERT_TRUE(mk::write_file("MODELS/CUBE.WBO", bytes));
    // Errors pile up over the whole test. Searching from this offset keeps a message from an
    // earlier case from passing for this one.
    const size_t before = errors().size();
    EXPECT_EQ(gen_m3d_var_load("CUBE", "MODELS\\CUBE.WBO", 0), -1) << c.what;
    EXPECT_NE(errors().find(c.message, before), std::string::npos) << c.what << "\n" << errors().substr(before);
    EXPECT_EQ(gen_m3d_var_seek("CUBE"), -1);
    EXPECT_EQ(gen_mem_live_count(), live) << c.what;
  }
  // A material byte equal to the material count names the last material.
  mk::Wbo w = mk::wbo_cube();
  // The stored byte is one more than the material's index: with three materials, 3 means
  // materials[2] and is the highest allowed, while 4 is refused above.
  w.meshes[0].faces[11].material = 3;
  write_cube(w);
  EXPECT_EQ(gen_m3d_var_load("CUBE", "MODELS\\CUBE.WBO", 0), 0);
  EXPECT_EQ(gen_m3d_var_load("GONE", "MODELS\\GONE.WBO", 0), -1);
  EXPECT_TRUE(has_error("gen_wbo_load: cant load MODELS\\GONE.WBO"));
  // A path of 100 characters leaves no room for texture names.
  const std::string folder(96, 'D');
  jx_test::run("mkdir " + folder);
  // Puts the plain cube back before it is copied, so the length of the path is the only thing left
  // to refuse.
  write_cube();
  jx_test::run("cp MODELS/CUBE.WBO " + folder + "/X.W");
  // 96 folder letters, the separator and the three characters of X.W make 100, and with the zero
  // byte 101, one more than GEN_M3D_NAME_SIZE.
  const std::string path = folder + "\\X.W";
  EXPECT_EQ(gen_m3d_var_load("LONG", path.c_str(), 0), -1);
  EXPECT_TRUE(has_error("gen_wbo_load: name too long for texture_filename in file " + path + " -> " + path));
}

TEST_F(Meshes, MapNamesStayInTheModelsFolder) {
  struct Case {
    mk::Bytes stored;
    int32_t length;
    std::string path;
    const char* message;
  };
  const std::string dir = "DATA\\MODELS\\";
  // These two look alike but differ: a length of 0 lacks even the zero byte and is reported, while
  // a length of 1 is an empty name, meaning no map, and is returned without a report.
  mk::Bytes zero = {0}, empty = {1, 0};
  // The returned length is the stored one, zero byte included, not that of the built path:
  // maps\wood.tga has 13 characters and gives 14. Only the three letters after the dot are
  // overwritten, so wood.jpeg keeps its fourth and ends in PNGG, and wood.tg has too few. A dot in
  // the folder part does not count as an extension. The name of 88 letters plus .tga needs 12 + 92
  // characters with the folder, more than the 100 bytes hold.
  const Case cases[] = {
      {mk::wbo_name("maps\\wood.tga"), 14, dir + "WOOD.PNG", nullptr},
      {empty, 1, "", nullptr},
      {zero, 0, "", "gen_m3d_aux_get_name_from_file: lenght cant be 0 in X.WBO"},
      {mk::wbo_name(std::string(88, 'n') + ".tga"), 0, "",
       "gen_m3d_aux_get_name_from_file: filename for a texture map is too long in X.WBO"},
      {mk::wbo_name("..\\..\\etc\\passwd.txt"), 21, dir + "PASSWD.PNG", nullptr},
      {mk::wbo_name("../x/../../y.tga"), 17, dir + "Y.PNG", nullptr},
      {mk::wbo_name("c:evil.bmp"), 11, dir + "EVIL.PNG", nullptr},
      {mk::wbo_name("wood.jpeg"), 10, dir + "WOOD.PNGG", nullptr},
      {mk::wbo_name("noextension"), 0, "", "gen_m3d_aux_get_name_from_file: the texture map NOEXTENSION has no extension in X.WBO"},
      {mk::wbo_name("wood.tg"), 0, "", "the texture map WOOD.TG has no extension"},
      {mk::wbo_name("dir.tga\\file"), 0, "", "the texture map FILE has no extension"},
      {mk::wbo_name(".."), 0, "", "the texture map .. has no extension"},
  };
  for (const Case& c : cases) {
    mk::Bytes bytes = c.stored;
    // A marker byte read back at the end of each round. It shows that the reader stands just past
    // the name even after a refusal, so a later field would be read from the right place.
    bytes.push_back(0xA5);  // what follows the name
    ASSERT_TRUE(mk::write_file("NAME.BIN", bytes));
    gen_reader r;
    ASSERT_EQ(gen_reader_open(&r, "NAME.BIN"), 1);
    char name[GEN_M3D_NAME_SIZE];
    const size_t before = errors().size();
    EXPECT_EQ(gen_m3d_aux_get_name_from_file(name, dir.c_str(), &r, "X.WBO"), c.length) << c.path;
    // The buffer is not initialised, and a path is promised only for a present map, so shorter
    // lengths leave it unchecked.
    if (c.length >= 2) {
      EXPECT_EQ(std::string(name), c.path);
    }
    if (c.message) {
      EXPECT_NE(errors().find(c.message, before), std::string::npos) << errors().substr(before);
    } else {
      EXPECT_EQ(errors().size(), before) << errors().substr(before);
    }
    EXPECT_EQ(gen_read_u8(&r), 0xA5) << "the reader keeps its place after " << c.path;
    gen_reader_close(&r);
  }
}

TEST_F(Meshes, BumpMaps) {
  mkdir_models();
  // A missing picture has no pixels: refused after the report.
  EXPECT_EQ(gen_m3d_aux_load_bump_map("MODELS\\NONE.PNG", 0, 0), -1);
  EXPECT_TRUE(has_error("gen_m3d_aux_load_bump_map: wrong bits depth -> 0"));
  // The refusal must not leave an empty texture under the derived name, or a later load would find
  // it and take it as already made.
  EXPECT_EQ(gen_tex_seek("MODELS\\NONE.PN0"), -1);
  // A size that is not a power of two is reported and made anyway.
  ASSERT_TRUE(mk::write_file("MODELS/ODD.PNG", mk::png_rgb(6, 4, std::vector<uint8_t>(6 * 4 * 3, 90))));
  const int32_t odd = gen_m3d_aux_load_bump_map("MODELS\\ODD.PNG", 1, 0);
  EXPECT_GE(odd, 0);
  EXPECT_TRUE(has_error("gen_m3d_aux_load_bump_map: texture bitmap MODELS\\ODD.PNG has a non power of 2 width (6) or height (4)"));
  // Each channel of the picture is 90, so type 1 gives 127 - 45 = 82; type 0 would have given 45.
  EXPECT_EQ(first_pixel(odd), std::vector<uint8_t>({82, 82, 82, 255}));
  EXPECT_EQ(gen_m3d_aux_load_bump_map("MODELS\\ODD.PNG", 2, 0), -1);
  EXPECT_TRUE(has_error("gen_m3d_aux_load_bump_map: wrong type -> 2"));
}

TEST_F(Meshes, DrawnWithItsMaterialsAndPasses) {
  const int32_t slot = load_cube();
  gen_obj_object o = mesh_object(slot);
  gen_mdl_set_main_light(0.6f, 0.9f);
  o.lighting_model = 1;
  EXPECT_EQ(gen_m3d_visible(&o), 1);
  gen_obj_draw(&o, 0, 0, 0, 0, 0, 0);
  // Each side of the cube is two triangles, so four sides make 8 of its 12 faces.
  EXPECT_EQ(polygons(), 8);  // three sides seen, and the two-sided one behind them
  EXPECT_TRUE(golden("mesh_lit.tga"));
  // Comes between the two draws so that the second golden picture holds only the second pose.
  look();
  o.lighting_model = 2;
  o.angle_y = 2.6;  // the sides with the environment map and no material
  gen_obj_draw(&o, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(golden("mesh_smooth.tga"));
  EXPECT_EQ(error_count(), 0) << errors();
  // Blending, alpha test and texturing are left as the renderer expects them.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(Meshes, VisibilityAndCulling) {
  const int32_t slot = load_cube();
  gen_obj_object o = mesh_object(slot);
  // Visibility depends on where the object is, not on its alpha; the draw itself is what skips a
  // fully transparent object.
  o.alpha = 0.0f;  // drawn as nothing, still visible
  EXPECT_EQ(gen_m3d_visible(&o), 1);
  gen_m3d_draw(&o, 0, 0, 0);
  EXPECT_EQ(drawn(), 0);
  o.alpha = 1.0f;
  struct Case {
    double x, z;
    uint8_t visible;
  };
  // The sphere (radius 1.73) against the planes: wholly right, wholly
  // behind, crossing the left edge, beyond the far plane (at 99.02, the
  // window depth 0.9999), crossing it.
  for (const Case& c : {Case{20, -5, 0}, Case{0, 3, 0}, Case{-3.5, -5, 1}, Case{0, -103, 0}, Case{0, -100.5, 1}}) {
    // What counts is the sphere's nearest point, 1.73 closer than its centre. At z -103 it is
    // 101.27 away, past the far plane at 99.02, so the object is culled; at -100.5 it is 98.77
    // away and the object stays. At z 3 it is still 1.27 behind the camera.
    o.x = c.x;
    o.z = c.z;
    EXPECT_EQ(gen_m3d_visible(&o), c.visible) << c.x << " " << c.z;
  }
  // Both wrong set-ups must answer 0 and report: a type of another category, then a mesh type
  // whose slot 7 was never loaded. The reports name gen_m3d_draw even though gen_m3d_visible was
  // called.
  o.type = 0;
  define_type(0, GEN_OBJ_MDL, 0);
  EXPECT_EQ(gen_m3d_visible(&o), 0);
  EXPECT_TRUE(has_error("gen_m3d_draw: wrong category of object! -> 0"));
  define_type(2, GEN_OBJ_MESH, 7);
  o.type = 2;
  EXPECT_EQ(gen_m3d_visible(&o), 0);
  EXPECT_TRUE(has_error("gen_m3d_draw: var is not defined -> 7"));
}

// One square facing the camera or away, with material 1 (two-sided or not)
// or none, untextured.
mk::Wbo square(bool facing, uint8_t material, uint8_t properties) {
  // The two forms of the square differ only in the order of the last two corners of each triangle,
  // which reverses the winding and so the side that is seen.
  mk::Wbo w;
  mk::WboMesh m;
  // In the file's axes the engine's z is -y: the square lies at y = 0 there.
  m.vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
  // Needed even without a texture: the faces store texture index 0, and the loader refuses an
  // index that has no texture vertex.
  m.texture_vertices = {{0, 0}};
  if (facing)
    m.faces = {{{0, 1, 2}, {0, 0, 0}, material}, {{0, 2, 3}, {0, 0, 0}, material}};
  else
    m.faces = {{{0, 2, 1}, {0, 0, 0}, material}, {{0, 3, 2}, {0, 0, 0}, material}};
  m.box[0] = m.box[2] = -2;
  m.box[3] = m.box[5] = 2;
  // The corners lie 2.83 from the centre, so a radius of 3 encloses the square and culling by the
  // sphere cannot cut it off early.
  m.sphere[3] = 3;
  w.meshes.push_back(m);
  mk::WboMaterial grey;
  grey.red = grey.green = grey.blue = 200;
  grey.properties = properties;
  w.materials.push_back(grey);
  return w;
}

TEST_F(Meshes, TwoSidedMaterialsAndFaceLight) {
  mkdir_models();
  // In order: facing with no material, facing away with a one-sided material, facing away with a
  // two-sided one. Type i + 1 draws slot i, so objects of types 1, 2 and 3 show them in turn.
  const mk::Wbo squares[] = {square(true, 0, 0), square(false, 1, 0), square(false, 1, 1)};
  for (int i = 0; i < 3; i++) {
    mk::write_file("MODELS/SQ" + std::to_string(i) + ".WBO", mk::wbo_file(squares[i]));
    const std::string name = "SQ" + std::to_string(i);
    ASSERT_EQ(gen_m3d_var_load(name.c_str(), ("MODELS\\" + name + ".WBO").c_str(), 0), i);
    define_type(i + 1, GEN_OBJ_MESH, i);
  }
  const gen_obj_object front = object(1, 0, 0, -6);
  gen_m3d_draw(&front, 0, 0, 0);
  EXPECT_EQ(pixel(48, 36), 0xFFFFFFFFu);
  look();
  gen_obj_object back = object(2, 0, 0, -6);
  gen_m3d_draw(&back, 0, 0, 0);
  EXPECT_EQ(drawn(), 0);
  gen_obj_object two_sided = object(3, 0, 0, -6);
  gen_m3d_draw(&two_sided, 0, 0, 0);
  // The grey of 200 is 0xC8 in each channel. The same square with a one-sided material drew
  // nothing above, so the two-sided bit alone makes the difference.
  EXPECT_EQ(pixel(48, 36), 0xFFC8C8C8u);  // the material's grey times white
  // Lighting model 1: light 0.5 gives 0.75 of the colour, -0.5 gives 0.15.
  struct Case {
    float light_x;
    int value;
  };
  for (const Case& c : {Case{float(M_PI / 4), 191}, Case{float(3 * M_PI / 4), 38}}) {
    look();
    gen_mdl_set_main_light(c.light_x, 0.0f);
    gen_obj_object o = object(1, 0, 0, -6);
    o.lighting_model = 1;
    gen_m3d_draw(&o, 0, 0, 0);
    // The square without a material is white, so the pixel is the light itself: 0.75 * 255 =
    // 191.25 and 0.15 * 255 = 38.25. The tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(double(pixel(48, 36) & 255), c.value, 1.0) << c.light_x;
  }
}

TEST_F(Meshes, GroupingFacesByNeighbours) {
  const int32_t slot = load_cube();
  gen_m3d_var s{};
  gen_m3d_var_get(slot, &s);
  // Works in place on the model the slot owns: the group numbers overwrite the faces' material
  // bytes, so the cube's materials are no longer assigned afterwards. Groups count from 0, a value
  // that as a material means none.
  gen_m3d_aux_group_faces(s.model);
  // A cube's faces all lie in front of or behind their neighbours: one group.
  EXPECT_NE(jx_test::read_file("history.txt").find("\ncommon faces:1\n"), std::string::npos);
  for (int f = 0; f < 12; f++) EXPECT_EQ(s.model->meshes[0].faces[f].material, 0);
  // Two triangles sharing one corner only: two groups, numbered 0 then 1.
  mk::Wbo w;
  mk::WboMesh m;
  // Both triangles use vertex 0 and share no other, so one common corner must not be enough to
  // make them neighbours.
  m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  m.texture_vertices = {{0, 0}};
  m.faces = {{{0, 1, 2}, {0, 0, 0}, 0}, {{0, 3, 4}, {0, 0, 0}, 0}};
  w.meshes.push_back(m);
  w.materials.resize(1);
  mkdir_models();
  mk::write_file("MODELS/TWO.WBO", mk::wbo_file(w));
  const int32_t two = gen_m3d_var_load("TWO", "MODELS\\TWO.WBO", 0);
  gen_m3d_var_get(two, &s);
  gen_m3d_aux_group_faces(s.model);
  EXPECT_NE(jx_test::read_file("history.txt").find("\ncommon faces:2\n"), std::string::npos);
  EXPECT_EQ(std::tuple(s.model->meshes[0].faces[0].material, s.model->meshes[0].faces[1].material), std::tuple(0, 1));
}

TEST_F(Meshes, ZonesGiveBackTexturesNamesAndMemory) {
  // Tables that grow on first use and then stay would upset the memory comparison, so a full load
  // and free in another zone comes before the baselines.
  load_cube("WARM", 9);  // the record tables that stay
  gen_m3d_var_free_zone(9);
  gen_tex_free_zone(9);
  const int32_t names = os_gl_texture_count(), live = gen_mem_live_count();
  // The memory is read before PROBE is created, since declarators are evaluated in order. PROBE
  // only finds out which texture number is free next; freeing zone 0 gives it back, and the last
  // check expects the same number again.
  const int32_t memory = gen_gl_get_texture_memory(), first_free = gen_tex_create_var("PROBE", 0);
  gen_tex_free_zone(0);
  ASSERT_EQ(load_cube("CUBE", 4), 0);
  EXPECT_GT(os_gl_texture_count(), names);
  gen_m3d_var_free_zone(4);
  EXPECT_GT(os_gl_texture_count(), names);  // the textures stay with the texture manager
  // Freeing the models is only half of it: the textures belong to the texture manager and need
  // their own call for the zone before the counts can return to the baselines.
  gen_tex_free_zone(4);
  EXPECT_EQ(os_gl_texture_count(), names);
  EXPECT_EQ(gen_mem_live_count(), live);
  EXPECT_EQ(gen_gl_get_texture_memory(), memory);
  EXPECT_EQ(gen_tex_create_var("PROBE", 0), first_free);
}

TEST_F(Meshes, TheM3dListing) {
  mk::Bytes b = mk::m3d_sample();
  ASSERT_TRUE(mk::write_file("SKIN.M3D", b));
  gen_m3d_load("SKIN.M3D");
  // The whole log is compared, not searched, so nothing that writes to history.txt may run before
  // the listing in this test.
  EXPECT_EQ(jx_test::read_file("history.txt"),
            "file size should be: 53\n\nnum_vertex_bones: 1\nnum_vertices: 1\nnum_texture_coordinates: 1\n"
            "num_faces: 1\nnum_bones: 1\n\nvertex 0: num_bones 2 bones_index 7\ntc 0: u 0.500000 v -1.000000\n"
            "face 0: v1 0 v2 1 v3 2 t1 3 t2 4 t3 5 texture 9\nbone 0: parent 255\n"
            "vertex_bone 0: x 1.000000 y 2.000000 z 3.000000 weight 0.250000 bone 4\n");
  EXPECT_EQ(error_count(), 0);
  // One byte short of the 53 the counts call for, the smallest cut that must be noticed.
  b.resize(52);
  mk::write_file("SHORT.M3D", b);
  gen_m3d_load("SHORT.M3D");
  EXPECT_TRUE(has_error("gen_m3d_load: file: SHORT.M3D is shorter than its counts"));
  // The 16-bit number at byte 2 is the vertex count; zero is refused with a report of its own.
  mk::set16(b, 2, 0);
  mk::write_file("NONE.M3D", b);
  gen_m3d_load("NONE.M3D");
  EXPECT_TRUE(has_error("gen_m3d_load: file: NONE.M3D num_vertices 0"));
  gen_m3d_load("GONE.M3D");
  EXPECT_TRUE(has_error("gen_m3d_load: cant load GONE.M3D"));
}

}  // namespace

namespace {

// The fuzz target's seeds are the writers' files (JX_GOLDEN_UPDATE=1 rewrites them).
TEST(WboFuzzSeeds, AreTheWritersFiles) {
  const std::string dir = jx_test::source_dir() + "/fuzz/corpus/gen_wbo_fuzz/";
  EXPECT_TRUE(jx_golden::match_bytes(dir + "cube.wbo", mk::wbo_file(mk::wbo_cube())));
  EXPECT_TRUE(jx_golden::match_bytes(dir + "skin.m3d", mk::m3d_sample()));
}

}  // namespace
