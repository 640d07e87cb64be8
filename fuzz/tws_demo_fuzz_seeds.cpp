// Writes tws_demo_fuzz's seeds into the folder given: the sample set's demo
// list with its level 1 recording, JXMOLTRA's level 1 recording, and lists
// of one entry of each kind.
#include <cstdio>
#include <string>

#include "tools/mkdata/mk_moltra.h"
#include "tools/mkdata/mk_zardek.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const mk::Bytes demo = mk::zardek_level1_demo();
  // JXMOLTRA's recorded level 1 (the target replays it with that game's rules too).
  mk::Bytes moltra_demo;
  for (const mk::SetFile& f : mk::moltra_set())
    if (f.path == "LEVEL\\LEVEL01.DEM") moltra_demo = f.bytes;
  const struct {
    const char* name;
    std::string list;
    mk::Bytes dem;
  } seeds[] = {
      {"sample_list", mk::zardek_demos_dat(), demo},
      {"one_demo", "#D.DEM\r\n", demo},
      {"a_short_demo", "#D.DEM\r\n", mk::zardek_demo(12, {8, 8, 16, 4}, 3)},
      {"a_view", "; view\r\n$025 LEVEL\\WMENU\r\n", {}},
      {"a_movie", "@GFX\\INTRO.FLC\r\n#D.DEM\r\n", demo},
      {"moltra_demo", "#D.DEM\r\n", moltra_demo},
  };
  for (const auto& s : seeds) {
    std::string list = s.list.substr(0, 255);
    mk::Bytes bytes{uint8_t(list.size())};
    bytes.insert(bytes.end(), list.begin(), list.end());
    bytes.insert(bytes.end(), s.dem.begin(), s.dem.end());
    if (!mk::write_file(dir + "/" + s.name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), s.name);
      return 1;
    }
  }
  return 0;
}
