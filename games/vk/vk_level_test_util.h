// Test fixture of VK's level code: the engine started under the VK profile
// on the headless OpenGL fixture, the sample levels' files and
// a levels file of the sample names in the working folder.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_ligh.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_load.h"
#include "games/common/jx_frame.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_map.h"
#include "platform/base/jx_base.h"
#include "tests/jx_test_gl.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_vk_levels.h"

namespace vk_test {

// The files into the working folder, archived ones too.
inline void write_files(const std::vector<mk::SetFile>& files) { EXPECT_TRUE(mk::write_set(files, ".", ".", nullptr)); }

inline std::string levels_text() {
  std::string t = "MISSION_GOAL_WIDTH 200\r\nMISSION_GOAL_HEIGHT 10\r\nMISSION_GOAL_FIRST_Y 150\r\n";
  t += "DEFAULT_BITMAP " + mk::vk_briefing_path(0) + "\r\n";
  for (int n = 1; n <= mk::VK_LEVELS; n++) {
    t += "LEVEL " + std::to_string(n) + "\r\nNAME Area " + std::to_string(n) + "\r\n";
    t += "AREA_DEF " + mk::vk_def_path(n) + "\r\nAREA_MAP " + mk::vk_map_path(n) + "\r\n";
    t += "BITMAP " + mk::vk_briefing_path(n) + "\r\n";
    t += "MESSAGE Collect every coin\r\nMESSAGE Keep away from the bees\r\n";
  }
  t += "LEVEL 49\r\nBITMAP " + mk::vk_briefing_path(49) + "\r\nMESSAGE Arrows move, Ctrl fires\r\n";
  t += "MESSAGE Space jumps, P pauses\r\n";
  return t;
}

// A hash of what the builder makes: altitudes, cell textures, objects.
inline uint32_t map_hash(const lnd_map& m) {
  uint32_t h = jxframe::HASH_START;
  if (!m.allocated) return h;
  const size_t vertices = size_t(m.width + 1) * size_t(m.height + 1);
  h = jxframe::hash_bytes(h, m.altitude, vertices * sizeof(float));
  h = jxframe::hash_bytes(h, m.cell, size_t(m.width) * size_t(m.height) * LND_CELL_SIZE);
  uint8_t bytes[GEN_OBJ_RECORD_SIZE];
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    gen_obj_get(n, &o);
    gen_obj_object_write(&o, bytes);
    h = jxframe::hash_bytes(h, bytes, sizeof bytes);
  }
  return h;
}

// Draws of the program's generator between two states (-1 beyond a million).
inline int64_t draws_between(uint32_t from, uint32_t to) {
  for (int64_t n = 0; n < 1000000; n++) {
    if (from == to) return n;
    jx_rand_step(&from);
  }
  return -1;
}

}  // namespace vk_test

// On the headless OpenGL fixture: the definitions make textures.
class VkLevelTest : public JxGlTest {
 protected:
  void SetUp() override {
    jx_profile_set(JX_PROFILE_VK);
    JxGlTest::SetUp();
    const gen_information info{1, 64, 0};
    lnd_init(&info);
    static const std::vector<mk::SetFile> files = [] {
      std::vector<mk::SetFile> f = mk::vk_level_files();
      for (const mk::SetFile& p : mk::vk_briefing_pictures()) f.push_back(p);
      return f;
    }();
    vk_test::write_files(files);
    jx_test::write_file("levels.eng", vk_test::levels_text());
    landshell::init_levels_information(vk::levels_format(), "levels.eng");
    vk::reset_state();
    vk::map_build() = vk::MapBuild{};
  }
  void TearDown() override {
    vk::level_free();
    landshell::free_levels_information();
    lnd_end();
    gen_obj_create_hook = gen_obj_set_hook = gen_obj_destroy_hook = nullptr;
    JxGlTest::TearDown();
    jx_profile_set(JX_PROFILE_MAIN);
  }
  // Level n of the sample set from a given seed, as a demo plays it (no new
  // seed, no briefing wait).
  static void load(int n, uint32_t seed, const std::string& def = "", const std::string& map = "") {
    vk::level_free();
    vk::State& s = vk::state();
    s.current_level = n;
    s.playback = 1;
    jx_rand_seed(seed);
    vk::level_load(def.empty() ? mk::vk_def_path(n).c_str() : def.c_str(),
                   map.empty() ? mk::vk_map_path(n).c_str() : map.c_str());
  }
  static lnd_map& map() { return vk::level().map; }
  // One frame of the level with sky, fog and the middle view distance, no
  // cross-hair, from a camera at (x, y, z) looking along -z, pitched down by
  // angle_x.
  static void render_from(double x, double y, double z, double angle_x) {
    vk::State& s = vk::state();
    s.playback = 0;
    s.preferences.sky = s.preferences.fog = 1;
    s.preferences.view_distance = 2;
    s.preferences.cross = 0;
    gen_global_var_set(LNDVAR_CAMERA_X, x);
    gen_global_var_set(LNDVAR_CAMERA_Y, y);
    gen_global_var_set(LNDVAR_CAMERA_Z, z);
    gen_global_var_set(LNDVAR_CAMERA_ANGLE_X, angle_x);
    gen_global_var_set(LNDVAR_CAMERA_ANGLE_Y, 0.0);
    gen_global_var_set(LNDVAR_CAMERA_ANGLE_Z, 0.0);
    glViewport(0, 0, kWidth, kHeight);
    vk::game_render();
  }
  static gen_obj_object object(int32_t n) {
    gen_obj_object o{};
    gen_obj_get(n, &o);
    return o;
  }
  static std::vector<int32_t> of_type(int type) {
    std::vector<int32_t> found;
    for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next())
      if (object(n).type == type) found.push_back(n);
    return found;
  }
  static int32_t texture(int x, int z) { return lnd_get_cell_texture(&map(), x, z); }
  static std::string vk_entry(const std::string& message) { return entry(message, "\n"); }
  // The first entry of error.txt, "" when none.
  static std::string first_error() {
    const std::string e = errors();
    const size_t at = e.find("Error: ");
    if (at == std::string::npos) return "";
    return e.substr(at + 7, e.find('\n', at) - at - 7);
  }
};
