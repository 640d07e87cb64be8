// The VORNKEL2 sample levels: per level a landscape definition file, 8-bit
// PCX textures, MDL models with the animations the rules use, and a map,
// all made here from code. Level 1 (free camera) holds a start, the partner,
// three keys behind gates, the goal, walkers, a bee, two plants, a path
// platform on waypoints, a sinking platform, a bouncer, a spinner, pickups,
// a lava cell and a wall ring that keeps every terrain probe on the map;
// level 2 (fixed camera) a spawner with its pool of falling objects. The
// bad-level table gives the loading faults the rules report, for tests and
// fuzz seeds.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/mkdata/mk_map.h"
#include "tools/mkdata/mk_vornkel2_files.h"

namespace mk {

// An 8-bit PCX picture (the spectrum palette of the tile-world writers) of
// palette indexes given per pixel.
using PixelFn = std::function<uint8_t(int x, int y)>;
Bytes v2_pcx(int width, int height, const PixelFn& pixel);

// Level geometry shared by the writers and the tests.
enum { V2_MAP_CELLS = 32 };
constexpr float kV2CellSize = 40.0f;

// The terrain altitude of vertex (x, z) of level n's map.
float v2_altitude(int level, int x, int z);
// The definition file of level n (1 or 2) with `extra` lines appended (the
// tests' faulty object types).
std::string v2_def_text(int level, const std::vector<std::string>& extra = {});
// The map of level n.
Map v2_map(int level);
// Names the levels file gives them.
std::string v2_def_path(int level);  // "LEVELS\LEVEL1.DEF"
std::string v2_map_path(int level);  // "LEVELS\LEVEL1.MAP"
// A 320 x 240 picture with a frame, a band of colour `hue` and a big digit
// (0-9, -1 none), for briefings.
Bytes v2_briefing_picture(int hue, int digit);

// A level that must not load, with the message the rules report when its
// files are BAD.DEF and BAD.MAP.
struct V2BadLevel {
  std::string name;
  std::string def_text;
  Map map;
  std::string error;  // the error.txt message
};
std::vector<V2BadLevel> v2_bad_levels();

}  // namespace mk
