// VK's map builder: a small definition whose map size, cell size, view
// distance, hill values (engine variables 0-3, 39-44, 59, 60) and the SKILL
// values of eight placed types come from the bytes, loaded by level_load as a
// demo loads a level (the map steps and create_map; no OpenGL: textures are
// named without pictures), then lights created, moved and destroyed and
// objects moved through the collision grid at positions from the bytes, and
// everything freed.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_ligh.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_load.h"
#include "fuzz/io_fuzz_util.h"
#include "fuzz/vk_map_fuzz.h"
#include "games/vk/lnd_coll.h"
#include "games/vk/lnd_dlight.h"
#include "games/vk/vk.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_map.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_vk_levels.h"

namespace {

std::string g_def, g_map, g_texture;

std::string number(double v) {
  char b[40];
  snprintf(b, sizeof b, "%g", v);
  return b;
}

std::string definition(const uint8_t* data, size_t size) {
  const vk_map_fuzz::Values v = vk_map_fuzz::values(data);
  std::string t = "LNDVAR_MAP_WIDTH " + std::to_string(v.width) + "\r\nLNDVAR_MAP_HEIGHT " + std::to_string(v.height) +
                  "\r\nLNDVAR_CELL_SIZE " + number(v.cell_size) + "\r\nLNDVAR_VIEW_DISTANCE " + number(v.view_distance) +
                  "\r\nLNDVAR_EDITOR_CM_NUMBER " + std::to_string(v.hills) + "\r\nLNDVAR_EDITOR_CM_RAND " +
                  std::to_string(v.rand) + "\r\nLNDVAR_EDITOR_CM_RAND2 " + std::to_string(v.rand2) +
                  "\r\nLNDVAR_EDITOR_CM_RADIOUS " + std::to_string(v.radius) + "\r\nLNDVAR_EDITOR_CM_POINTS " +
                  std::to_string(v.points) + "\r\nLNDVAR_EDITOR_CM_MEDIAN " + std::to_string(v.median) +
                  "\r\nLNDVAR_MAIN_LIGHT_ANGLE_X " + number(v.angle_x) + "\r\nLNDVAR_MAIN_LIGHT_ANGLE_Y " +
                  number(v.angle_y) + "\r\n";
  for (const char* name : {"GRASS1", "GRASS2", "ROAD", "ROAD2", "ROAD3", "ROAD4", "ROAD5", "ROAD6", "ROAD7", "ROAD8",
                           "ROAD9", "ROAD10", "ROAD11", "ROAD12", "ROAD13", "ROAD14", "ROAD15"})
    t += std::string("TEXTURE ") + name + " = " + g_texture + "\r\n";
  t += "CM_ALTITUDE_TEXTURE 0 = GRASS1\r\nCM_ALTITUDE_TEXTURE 500 = GRASS2\r\n";
  for (int type : {1, 204, 205}) t += "OBJECT_TYPE " + std::to_string(type) + "\r\nCATEGORY 1\r\nVAR GRASS1\r\n";
  t += "COLLISION_SPHERE RADIOUS = 10\r\n";
  for (int k = 0; k < 8; k++) {
    const int type = vk_map_fuzz::kTypes[k];
    t += "OBJECT_TYPE " + std::to_string(type) + "\r\nCATEGORY " + (k % 2 ? "8" : "1") + "\r\nVAR GRASS2\r\n";
    const size_t at = vk_map_fuzz::VALUE_BYTES + size_t(k) * vk_map_fuzz::TYPE_BYTES;
    if (at + vk_map_fuzz::TYPE_BYTES <= size) {
      const std::vector<double> s = vk_map_fuzz::skills(data + at);
      for (size_t i = 0; i < s.size(); i++) t += "SKILL " + std::to_string(i) + " = " + number(s[i]) + "\r\n";
    }
    if (k % 3 == 0) t += "COLLISION_SPHERE RADIOUS = 20\r\n";
  }
  return t;
}

// The map file of a size, made once: the writer costs a tenth of an input.
// All of them are kept (20 widths by 20 heights, 30 KB at most each).
const mk::Bytes& map_bytes(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, mk::Bytes> made;
  auto it = made.find({width, height});
  if (it == made.end()) it = made.emplace(std::make_pair(width, height), mk::vk_map_bytes(1, width, height)).first;
  return it->second;
}

float coordinate(const uint8_t* b) { return float(int(b[0] | b[1] << 8) - 4000); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  jx_profile_set(JX_PROFILE_VK);
  gen_set_exit_hook([](int) {});
  gen_set_close_request([] {});
  io_fuzz::start();
  g_def = io_fuzz::path("AREA.DEF");
  g_map = io_fuzz::path("AREA.MAP");
  g_texture = io_fuzz::path("TEX.PCX");
  const mk::Bytes pcx = mk::pcx_bytes(mk::picture_fill(8, 8, 20));
  io_fuzz::write(g_texture, pcx.data(), pcx.size());
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  vk::map_build().max_attempts = vk_map_fuzz::MAX_ATTEMPTS;
  gen_bit_set_picture_cache(1);  // the texture's picture never changes
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < vk_map_fuzz::VALUE_BYTES) return 0;
  io_fuzz::start();
  gen_info_reset();
  // The engine's values as defined, so that a value the definition refuses
  // keeps nothing of the last input.
  int32_t vars = 0;
  const gen_global_var_def* rows = gen_global_var_engine_table(&vars);
  for (int32_t i = 0; i < vars; i++) gen_global_var_set(i, rows[i].value);
  const std::string def = definition(data, size);
  io_fuzz::write(g_def, reinterpret_cast<const uint8_t*>(def.data()), def.size());
  const vk_map_fuzz::Values v = vk_map_fuzz::values(data);
  const mk::Bytes& map = map_bytes(v.width, v.height);
  io_fuzz::write(g_map, map.data(), map.size());
  vk::reset_state();
  vk::State& s = vk::state();
  s.current_level = 1;
  s.playback = 1;  // the seed below builds the map
  jx_rand_seed(data[0] | data[1] << 8);
  vk::level_load(g_def.c_str(), g_map.c_str());
  lnd_map& m = vk::level().map;
  std::vector<int32_t> lights, objects;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) objects.push_back(n);
  size_t at = vk_map_fuzz::VALUE_BYTES + 8 * vk_map_fuzz::TYPE_BYTES;
  for (int op = 0; op < 200 && at + vk_map_fuzz::OP_BYTES <= size && m.allocated; op++, at += vk_map_fuzz::OP_BYTES) {
    const uint8_t* b = data + at;
    gen_light l{};
    l.x = coordinate(b + 1);
    l.z = coordinate(b + 3);
    l.y = float(b[5]) * 4.0f;
    l.radius = float(b[5]) * 8.0f - 100.0f;
    l.intensity = float(b[0]) / 64.0f;
    l.red = 1.0f;
    l.blue = -1.0f;
    switch (b[0] % 5) {
      case 0: {
        const int32_t n = lnd_dynamic_light_create(&m, &l);
        if (n >= 0) lights.push_back(n);
        break;
      }
      case 1:
        if (!lights.empty()) {
          l.in_use = 1;
          lnd_dynamic_light_move(&m, lights[b[5] % lights.size()], &l);
        }
        break;
      case 2:
        if (!lights.empty()) {
          const size_t k = b[5] % lights.size();
          lnd_dynamic_light_destroy(&m, lights[k]);
          lights.erase(lights.begin() + long(k));
        }
        break;
      case 3:
        if (!objects.empty()) {
          gen_obj_object o{};
          const int32_t n = objects[b[5] % objects.size()];
          if (gen_obj_get(n, &o) && o.in_use) {
            o.x = l.x;
            o.z = l.z;
            gen_obj_set(n, &o);
          }
        }
        break;
      default:
        if (!objects.empty()) {
          const int32_t n = objects[b[5] % objects.size()];
          int found = 0;
          for (int32_t c = lnd_collision_find_first(n); c != -1 && found < 100000; c = lnd_collision_find_next(n))
            found++;
        }
        break;
    }
  }
  for (int32_t n : lights) lnd_dynamic_light_destroy(&m, n);
  vk::level_free();
  lnd_texture_renames_free();
  os_msgbox_sink_clear();
  io_fuzz::error_log_closed();
  return 0;
}
