// The VK sample levels, made here from code: per level a definition file in
// the older engine build's keywords (a square map of 64 cells of 100 units,
// view distance, fog, the map builder's hill values, light angles, altitude
// bands), 8-bit PCX textures (the road "ROAD", its node pieces "ROAD2" to
// "ROAD15" drawn to match their neighbour masks, "GRASS2", the altitude
// textures), object types 1, 150-196 (165 and 166 hidden objects), 204,
// 205 and the cross-hairs 255-257, with the SKILL values the map builder
// reads, the enemies 100-107 and the effects, their models and sprites, and
// a map file of the same size; the briefing pictures (320 x 256 8-bit PCX), the default and the
// help picture. Definitions, textures and models go into the archive; maps
// and pictures stay on disk.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/mk_zardek.h"

namespace mk {

enum { VK_LEVELS = 3, VK_MAP_CELLS = 64 };
constexpr float kVkCellSize = 100.0f;

std::string vk_def_path(int level);  // "LEVELS\\AREA1.DEF"
std::string vk_map_path(int level);  // "LEVELS\\AREA1.MAP"
std::string vk_briefing_path(int level);  // "GFX\\BRIEF1.PCX"; 0 the default, 49 the help picture

// Level n's definition with `values` lines put after its engine values (a
// later line wins) and `extra` lines at the end.
// The object types of the game's actors (enemies, effects, bullets, the shot).
std::vector<std::string> vk_actor_types();
std::string vk_def_text(int level, const std::vector<std::string>& values = {},
                        const std::vector<std::string>& extra = {});
// Level n's map file (cells x cells, a flat ground and a start object).
Bytes vk_map_bytes(int level, int cells = VK_MAP_CELLS, int cells_z = -1);
// The levels' files: definitions, textures, models (archived) and maps.
std::vector<SetFile> vk_level_files();
// The briefing pictures of levels 1-3, the default and the help picture.
std::vector<SetFile> vk_briefing_pictures();

// A level that must not load: its definition and map, and the error.txt
// message when they are named BAD.DEF and BAD.MAP.
struct VkBadLevel {
  std::string name;
  std::string def_text;
  Bytes map;
  std::string error;
};
std::vector<VkBadLevel> vk_bad_levels();

}  // namespace mk
