// The bytes as a VORNKEL2 demo file: read by demo_load_and_start as the
// attract sequence reads one (refused whole when bad), its level played back
// under its keys and numbers until it ends or for 150 ticks, then freed. The
// level is small: level 1's object types without models or pictures on an
// 8 x 8 map with a start, the partner, a walker, a bee and the goal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <set>
#include <tuple>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/lnd_load.h"
#include "fuzz/io_fuzz_util.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_vornkel2_levels.h"

namespace {

std::string g_def, g_map, g_demo;
// Ticks an input may play: enough for a demo's end and the level's flow,
// few enough for hundreds of inputs a second.
constexpr int kTicks = 150;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});
  gen_set_close_request([] {});
  io_fuzz::start();
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  gen_keyb_init();
  g_def = io_fuzz::path("FUZZ.DEF");
  g_map = io_fuzz::path("FUZZ.MAP");
  g_demo = io_fuzz::path("DEMO.DAT");
  // Level 1's definitions cut down to the fixture's object types, without
  // their models and pictures (no OpenGL to make textures with, and loading
  // them would take most of each input).
  const std::string text = mk::v2_def_text(1);
  const std::set<int> types = {1, 2, 5, 6, 15, 16, 17, 18, 52, 200, 214, 220};
  std::string def;
  bool keep = true;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("OBJECT_TYPE ", 0) == 0) keep = types.count(std::atoi(line.c_str() + 12)) != 0;
    const bool named = line.rfind("VAR ", 0) == 0 || line.rfind("TEXTURE", 0) == 0 || line.rfind("SKY_TEXTURE", 0) == 0 ||
                       line.rfind("MDL", 0) == 0;
    if (line.rfind("LNDVAR_MAP_WIDTH", 0) == 0) line = "LNDVAR_MAP_WIDTH 8";
    if (line.rfind("LNDVAR_MAP_HEIGHT", 0) == 0) line = "LNDVAR_MAP_HEIGHT 8";
    if (keep && !named) def += line + "\r\n";
    if (line.empty()) keep = true;
  }
  io_fuzz::write(g_def, reinterpret_cast<const uint8_t*>(def.data()), def.size());
  mk::Map small;
  small.width = small.height = 8;
  small.cell_size = mk::kV2CellSize;
  small.altitudes.assign(81, 10.0f);
  small.lights.assign(81, {1.0f, 1.0f, 1.0f});
  small.cells.assign(64, mk::MapCell{0, -1});
  for (const auto& [type, x, z] : {std::tuple{1, 100.0, 100.0}, {2, 140.0, 100.0}, {200, 200.0, 200.0},
                                   {220, 240.0, 120.0}, {214, 280.0, 280.0}}) {
    mk::MapObject o;
    o.type = int16_t(type);
    o.x = x;
    o.z = z;
    o.y = 10;
    small.objects.push_back(o);
  }
  const mk::Bytes map = mk::map_file(small);
  io_fuzz::write(g_map, map.data(), map.size());
  vornkel2::Host host{};
  // Levels 1 and 2 are defined (both the fixture), the rest not.
  host.level = [](int32_t n) {
    return vornkel2::LevelInfo{n == 1 || n == 2, 0, g_def.c_str(), g_map.c_str(), nullptr};
  };
  vornkel2::set_host(host);
  vornkel2::demo_tables_init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  io_fuzz::start();
  gen_info_reset();
  io_fuzz::write(g_demo, data, size);
  vornkel2::State& s = vornkel2::state();
  s.current_level = 1;
  s.level_loaded = s.game_active = s.playback = s.recording = 0;
  s.briefing = s.invisible = 0;
  jx_rand_seed(7);
  vornkel2::demo_load_and_start(g_demo.c_str());
  for (int tick = 0; tick < kTicks && s.level_loaded && s.game_active; tick++) {
    vornkel2::player_update();
    vornkel2::particles_update();
    vornkel2::get_next_key();
    vornkel2::next_level();
  }
  vornkel2::level_free();
  lnd_texture_renames_free();
  os_msgbox_sink_clear();
  return 0;
}
