// The VORNKEL2 sample levels' files, for the sample set (this header stays
// clear of mk_map.h, whose records the tile-world writers name too).
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

// A file of the set: on disk, or a member of the resource archive.
struct V2File {
  std::string path;
  Bytes bytes;
  bool archived;
};

// Both levels: definition files, textures and models (archived), maps (disk).
std::vector<V2File> v2_level_files();
// The briefing pictures of levels 1-3, the default and the help picture:
// 320 x 240 8-bit PCX files on disk ("GFX\\BRIEF1.PCX" ...).
std::vector<V2File> v2_briefing_pictures();

}  // namespace mk
