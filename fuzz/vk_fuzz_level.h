// The small fixture level of VK's demo and saved-game fuzz targets: the
// smallest square map the builder takes, smoothed no more than the builder
// always does, grass, roads and the sky box's faces all of one small picture
// (no OpenGL), defined as level 1 of a levels file; the engine started under
// the VK profile with the exit hook and close request replaced.
#pragma once
#include <cstdint>
#include <string>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/lnd_load.h"
#include "fuzz/io_fuzz_util.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_map.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_vk_levels.h"

namespace vk_fuzz {

inline std::string definition(const std::string& texture) {
  std::string t =
      "LNDVAR_MAP_WIDTH 25\r\nLNDVAR_MAP_HEIGHT 25\r\nLNDVAR_CELL_SIZE 100\r\nLNDVAR_VIEW_DISTANCE 8\r\n"
      "LNDVAR_EDITOR_CM_NUMBER 4\r\nLNDVAR_EDITOR_CM_RAND 600\r\nLNDVAR_EDITOR_CM_RAND2 40\r\n"
      "LNDVAR_EDITOR_CM_RADIOUS 4\r\nLNDVAR_EDITOR_CM_POINTS 20\r\nLNDVAR_EDITOR_CM_MEDIAN 4\r\n";
  t += "TEXTURE GRASS1 = " + texture + "\r\nTEXTURE GRASS2 = " + texture + "\r\n";
  for (int n = 0; n <= 15; n++)
    t += "TEXTURE ROAD" + (n ? std::to_string(n) : std::string()) + " = " + texture + "\r\n";
  // The sky box's faces, which the weather sets every tick.
  for (const char* sky : {"SKYBOX", "SKYBOX_RAIN"})
    for (int n = 0; n < 6; n++) t += std::string("TEXTURE ") + sky + std::to_string(n) + " = " + texture + "\r\n";
  t += "TEXTURE STARS = " + texture + "\r\n";
  t += "CM_ALTITUDE_TEXTURE 0 = GRASS1\r\nCM_ALTITUDE_TEXTURE 500 = GRASS2\r\n";
  for (int type : {1, 190, 204, 205}) t += "OBJECT_TYPE " + std::to_string(type) + "\r\nCATEGORY 1\r\nVAR GRASS1\r\n";
  t += "COLLISION_SPHERE RADIOUS = 10\r\n";
  return t;
}

inline void start(const std::string& extra_levels_lines = "") {
  jx_profile_set(JX_PROFILE_VK);
  gen_set_exit_hook([](int) {});
  gen_set_close_request([] {});
  io_fuzz::start();
  // By whole paths, as the game's files are named: these targets spend their
  // time playing, not opening.
  const std::string def = io_fuzz::whole_path("AREA.DEF"), map = io_fuzz::whole_path("AREA.MAP");
  const std::string texture = io_fuzz::whole_path("TEX.PCX"), levels = io_fuzz::whole_path("levels.eng");
  const mk::Bytes pcx = mk::pcx_bytes(mk::picture_fill(8, 8, 20));
  io_fuzz::write(texture, pcx.data(), pcx.size());
  const std::string d = definition(texture);
  io_fuzz::write(def, reinterpret_cast<const uint8_t*>(d.data()), d.size());
  const mk::Bytes m = mk::vk_map_bytes(1, 25, 25);
  io_fuzz::write(map, m.data(), m.size());
  const std::string l = "LEVEL 1\r\nAREA_DEF " + def + "\r\nAREA_MAP " + map + "\r\n" + extra_levels_lines;
  io_fuzz::write(levels, reinterpret_cast<const uint8_t*>(l.data()), l.size());
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  gen_bit_set_picture_cache(1);  // the texture's picture never changes
  // The 25-cell map has one road node, so the grass patches always give up:
  // after 200 draws, not the game's 10000.
  vk::map_build().max_attempts = 200;
  gen_keyb_init();
  landshell::init_levels_information(vk::levels_format(), levels.c_str());
}

}  // namespace vk_fuzz
