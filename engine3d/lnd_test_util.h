// Test fixtures of the landscape modules: the engine started with lnd_init
// (without OpenGL, or on the headless OpenGL fixture) and ended after each
// test, and the files a level's definitions name, written into the test's
// working folder beside copies of the definition fixtures
// (tests/fixtures/engine3d/def).
#pragma once
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_test_fixture.h"
#include "engine3d/lnd_load.h"
#include "tests/jx_test_gl.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_mdl.h"
#include "tools/mkdata/mk_png.h"
#include "tools/mkdata/mk_wbo.h"

namespace lnd_test {

// An 8 x 8 RGB picture of one colour.
inline mk::Bytes picture(uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 64; i++) rgb.insert(rgb.end(), {r, g, b});
  return mk::png_rgb(8, 8, rgb);
}

// The pictures, the MDL model with its palette and skin, the WBO mesh with
// its maps, and the definition fixtures.
inline void write_level_files() {
  mk::write_file("GRASS.PNG", picture(40, 160, 40));
  mk::write_file("ROCK.PNG", picture(128, 128, 128));
  mk::write_file("WATER.PNG", picture(20, 40, 200));
  mk::write_file("DT.PNG", picture(200, 200, 200));
  mk::write_file("SKIN.PNG", picture(250, 10, 10));
  std::vector<uint8_t> grey(64), ramp;
  for (int i = 0; i < 64; i++) grey[size_t(i)] = uint8_t(i * 4);
  for (int i = 0; i < 256; i++) ramp.insert(ramp.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  mk::write_file("ROCKALPHA.PNG", mk::png_indexed(8, 8, grey, ramp));
  // The engine palette is in planes: the reds, the greens, the blues.
  const std::vector<uint8_t> rgb = mk::mdl_sample_palette();
  uint8_t planes[768];
  for (int i = 0; i < 256; i++)
    for (int c = 0; c < 3; c++) planes[c * 256 + i] = rgb[size_t(i) * 3 + size_t(c)];
  gen_bitmap b{};
  gen_bit_create(&b, 2, 2, 8);
  gen_bit_pcx_save(&b, planes, "PALETTE.PCX");
  gen_bit_free(&b);
  mk::write_file("CUBE.MDL", mk::mdl_file(mk::mdl_sample()));
  std::filesystem::create_directory("MODELS");
  mk::write_file("MODELS/BOX.WBO", mk::wbo_file(mk::wbo_cube()));
  for (const mk::NamedFile& f : mk::wbo_cube_maps()) mk::write_file("MODELS/" + f.name, f.bytes);
  for (const auto& f : std::filesystem::directory_iterator(jx_test::fixture("engine3d/def")))
    std::filesystem::copy_file(f.path(), f.path().filename(), std::filesystem::copy_options::overwrite_existing);
}

// Starts error.txt afresh: the next report rewrites it, and it is empty till then.
inline void clear_errors() {
  gen_info_reset();
  jx_test::write_file("error.txt", "");
}

// error.txt with the caller's line of every "(lnd_load.c 123)" made "(lnd_load.c L)".
inline std::string errors_without_lines(const std::string& text) {
  return std::regex_replace(text, std::regex(R"(\(([a-z_]+\.c) [0-9]+\))"), "($1 L)");
}

}  // namespace lnd_test

// The engine started without OpenGL.
class LandTest : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    const gen_information info{1, 64, 0};
    lnd_init(&info);
  }
  void TearDown() override {
    lnd_end();
    GenTest::TearDown();
  }
};

// The engine started on the headless OpenGL fixture, with a level's files.
class LandGl : public JxGlTest {
 protected:
  void SetUp() override {
    JxGlTest::SetUp();
    const gen_information info{1, 64, 0};
    lnd_init(&info);
    lnd_test::write_level_files();
  }
  void TearDown() override {
    lnd_end();
    JxGlTest::TearDown();
  }
};
