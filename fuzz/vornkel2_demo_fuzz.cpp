// The bytes as a VORNKEL2 demo file: read by demo_load_and_start as the
// attract sequence reads one (refused whole when bad), its level played back
// under its keys and numbers until it ends or for 500 ticks, then freed. The
// level is mkdata's level 1 (no OpenGL: textures are made without pictures).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/lnd_load.h"
#include "fuzz/io_fuzz_util.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_vornkel2_levels.h"

namespace {

std::string g_def, g_map, g_demo;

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
  const std::string def = mk::v2_def_text(1);
  io_fuzz::write(g_def, reinterpret_cast<const uint8_t*>(def.data()), def.size());
  const mk::Bytes map = mk::map_file(mk::v2_map(1));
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
  for (int tick = 0; tick < 500 && s.level_loaded && s.game_active; tick++) {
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
