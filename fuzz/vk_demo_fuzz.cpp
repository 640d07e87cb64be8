// VK's demo files: the bytes as a demo file, checked, loaded and played for up
// to 500 ticks over a small fixture level (no OpenGL: textures are named
// without pictures), then freed.
#include <cstdint>
#include <string>

#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/lnd_load.h"
#include "fuzz/io_fuzz_util.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_demo.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_vk_levels.h"

namespace {

std::string g_demo;

// The smallest square map the builder takes, a few hills, grass and roads.
std::string definition(const std::string& texture) {
  std::string t =
      "LNDVAR_MAP_WIDTH 24\r\nLNDVAR_MAP_HEIGHT 24\r\nLNDVAR_CELL_SIZE 100\r\nLNDVAR_VIEW_DISTANCE 8\r\n"
      "LNDVAR_EDITOR_CM_NUMBER 4\r\nLNDVAR_EDITOR_CM_RAND 600\r\nLNDVAR_EDITOR_CM_RAND2 40\r\n"
      "LNDVAR_EDITOR_CM_RADIOUS 4\r\nLNDVAR_EDITOR_CM_POINTS 20\r\nLNDVAR_EDITOR_CM_MEDIAN 8\r\n";
  t += "TEXTURE GRASS1 = " + texture + "\r\nTEXTURE GRASS2 = " + texture + "\r\n";
  for (int n = 0; n <= 15; n++)
    t += "TEXTURE ROAD" + (n ? std::to_string(n) : std::string()) + " = " + texture + "\r\n";
  t += "CM_ALTITUDE_TEXTURE 0 = GRASS1\r\nCM_ALTITUDE_TEXTURE 500 = GRASS2\r\n";
  for (int type : {1, 204, 205}) t += "OBJECT_TYPE " + std::to_string(type) + "\r\nCATEGORY 1\r\nVAR GRASS1\r\n";
  t += "COLLISION_SPHERE RADIOUS = 10\r\n";
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  jx_profile_set(JX_PROFILE_VK);
  gen_set_exit_hook([](int) {});
  gen_set_close_request([] {});
  io_fuzz::start();
  const std::string def = io_fuzz::path("AREA.DEF"), map = io_fuzz::path("AREA.MAP");
  const std::string texture = io_fuzz::path("TEX.PCX"), levels = io_fuzz::path("levels.eng");
  g_demo = io_fuzz::path("demo.dat");
  const mk::Bytes pcx = mk::pcx_bytes(mk::picture_fill(8, 8, 20));
  io_fuzz::write(texture, pcx.data(), pcx.size());
  const std::string d = definition(texture);
  io_fuzz::write(def, reinterpret_cast<const uint8_t*>(d.data()), d.size());
  const mk::Bytes m = mk::vk_map_bytes(1, 24, 24);
  io_fuzz::write(map, m.data(), m.size());
  const std::string l = "LEVEL 1\r\nAREA_DEF " + def + "\r\nAREA_MAP " + map + "\r\n";
  io_fuzz::write(levels, reinterpret_cast<const uint8_t*>(l.data()), l.size());
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  gen_keyb_init();
  landshell::init_levels_information(vk::levels_format(), levels.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io_fuzz::start();
  gen_info_reset();
  vk::reset_state();
  vk::demo_tables_init();
  io_fuzz::write(g_demo, data, size);
  vk::demo_load_and_start(g_demo.c_str());
  for (int t = 0; t < 500 && vk::state().game_active && !gen_error_happened(); t++) vk::game_tick();
  vk::level_free();
  vk::demo_tables_free();
  lnd_texture_renames_free();
  os_msgbox_sink_clear();
  return 0;
}
