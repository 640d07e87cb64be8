// Test fixture of the VORNKEL2 rules: the engine started without OpenGL,
// the key vector, the sample levels' files in the working folder, and a host
// that records what the rules ask of the frame. Levels are the sample ones
// or small maps built for one case, with the sample definitions.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_load.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "platform/base/jx_base.h"
#include "tests/jx_test_gl.h"
#include "tests/jx_test_util.h"
#include "tools/mkdata/mk_vornkel2_levels.h"

namespace v2_test {

struct Log {
  std::vector<int> sounds;
  std::vector<std::string> calls;  // "music_load FILE", "music_stop", "write_preferences", "main_menu 1", ...
  std::vector<int> input_keys;     // scan codes the input module reports down
  int closes = 0;
};
inline Log& log() {
  static Log l;
  return l;
}

struct LevelRecord {
  bool defined = false;
  int type = 0;
  std::string def, map, music;
};
inline LevelRecord* records() {
  static LevelRecord r[vornkel2::LEVELS];
  return r;
}

inline void write_files(const std::vector<mk::V2File>& files) {
  for (const mk::V2File& f : files) {
    std::string p = f.path;
    for (char& c : p)
      if (c == '\\') c = '/';
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    mk::write_file(p, f.bytes);
  }
}

inline vornkel2::Host test_host() {
  vornkel2::Host h{};
  h.level = [](int32_t n) {
    const LevelRecord& r = records()[n];
    return vornkel2::LevelInfo{r.defined, r.type, r.def.c_str(), r.map.c_str(), r.music.c_str()};
  };
  h.sound_play = [](int32_t id, int) { log().sounds.push_back(id); };
  h.music_load = [](const char* f) { log().calls.push_back(std::string("music_load ") + f); };
  h.music_stop = [] { log().calls.push_back("music_stop"); };
  h.write_preferences = [] {
    log().calls.push_back("write_preferences " + std::to_string(vornkel2::state().preferences.last_available_mission));
  };
  h.main_menu = [](int shown) { log().calls.push_back("main_menu " + std::to_string(shown)); };
  h.attract_activate = [](int on) { log().calls.push_back("attract " + std::to_string(on)); };
  h.screen = [](int message) { log().calls.push_back("screen " + std::to_string(message)); };
  h.demo_saving_start = [] { log().calls.push_back("demo_saving_start"); };
  h.input_key = [](int scan) {
    for (int k : log().input_keys)
      if (k == scan) return 1;
    return 0;
  };
  return h;
}

// A map object of the sample types, standing on the terrain of `map`.
inline mk::MapObject object(const mk::Map& map, int type, float x, float z, float yaw = 0, float above = 0) {
  mk::MapObject o;
  o.type = int16_t(type);
  o.x = x;
  o.z = z;
  const int vx = int(std::lround(x / map.cell_size)), vz = int(std::lround(z / map.cell_size));
  o.y = map.altitudes[size_t(vz * (map.width + 1) + vx)] + above;
  o.angle[1] = yaw;
  return o;
}

// A flat 32 x 32 map of the sample cell size at altitude 10, grass, with
// the player's start at (640, 640) looking along -z.
inline mk::Map flat_map() {
  mk::Map m;
  m.width = m.height = mk::V2_MAP_CELLS;
  m.cell_size = mk::kV2CellSize;
  m.altitudes.assign(size_t(33 * 33), 10.0f);
  m.lights.assign(size_t(33 * 33), {1.0f, 1.0f, 1.0f});
  m.textures = {{0, "GRASS"}, {1, "LAVA"}};
  m.cells.assign(size_t(32 * 32), mk::MapCell{0, 0});
  m.objects.push_back(object(m, 1, 640, 640));
  return m;
}

}  // namespace v2_test

// On the headless OpenGL fixture: the definition files make textures.
class V2Test : public JxGlTest {
 protected:
  void SetUp() override {
    JxGlTest::SetUp();
    v2_test::log() = v2_test::Log{};
    gen_set_close_request([] { v2_test::log().closes++; });
    gen_set_exit_hook([](int) {});
    const gen_information info{1, 64, 0};
    lnd_init(&info);
    gen_keyb_init();
    static const std::vector<mk::V2File> files = mk::v2_level_files();
    v2_test::write_files(files);
    for (int i = 0; i < vornkel2::LEVELS; i++) v2_test::records()[i] = v2_test::LevelRecord{};
    vornkel2::set_host(v2_test::test_host());
    vornkel2::State& s = vornkel2::state();
    s.current_level = s.level_loaded = s.game_active = s.playback = s.recording = 0;
    s.briefing = s.invisible = 0;
    s.preferences = vornkel2::Preferences{};
    s.player = vornkel2::PlayerView{};
    jx_rand_seed(1);
  }
  void TearDown() override {
    vornkel2::level_free();
    vornkel2::set_host(vornkel2::game_host());
    gen_keyb_end();
    lnd_end();
    JxGlTest::TearDown();
  }

  // Level n of the records: the sample level (1 or 2) or a map of the test's.
  static void define(int n, const std::string& def, const std::string& map, int type = 0,
                     const std::string& music = "") {
    v2_test::records()[n] = v2_test::LevelRecord{true, type, def, map, music};
  }
  // Loads a map of the test's with the sample definitions (plus `extra`
  // lines) as level 0 of the given type.
  static void load(const mk::Map& map, int type = 0, const std::vector<std::string>& extra = {}) {
    jx_test::write_file("T.DEF", mk::v2_def_text(1, extra));
    mk::write_file("T.MAP", mk::map_file(map));
    define(0, "T.DEF", "T.MAP", type);
    vornkel2::state().current_level = 0;
    vornkel2::start_game();
  }
  static void load_sample(int level) {
    define(level, mk::v2_def_path(level), mk::v2_map_path(level), level - 1);
    vornkel2::state().current_level = level;
    vornkel2::start_game();
  }
  static void tick(int n = 1) {
    for (int i = 0; i < n; i++) {
      vornkel2::player_update();
      vornkel2::particles_update();
    }
  }
  static void keys(std::initializer_list<int> scans) {
    for (int k = 0; k < 256; k++) gen_keyb_set(k, 0);
    for (int k : scans) gen_keyb_set(k, 1);
  }
  static gen_obj_object object(int32_t n) {
    gen_obj_object o{};
    gen_obj_get(__FILE__, __LINE__, n, &o);
    return o;
  }
  // The first live object of a type, -1 none.
  static int32_t find(int type) {
    for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next())
      if (object(n).type == type) return n;
    return -1;
  }
  static int count(int type) {
    int c = 0;
    for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) c += object(n).type == type;
    return c;
  }
  static int sounds(int id) {
    int c = 0;
    for (int s : v2_test::log().sounds) c += s == id;
    return c;
  }
  // The first entry of error.txt, "" when none.
  static std::string first_error() {
    const std::string e = errors();
    const size_t at = e.find("Error: ");
    if (at == std::string::npos) return "";
    return e.substr(at + 7, e.find("\r\n", at) - at - 7);
  }
};
