// The VORNKEL2 fuzz targets' seed programs: text seeds written into the
// folder given on the command line.
#pragma once
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace vornkel2_fuzz {

using Seeds = std::vector<std::pair<std::string, std::string>>;  // file name, text

inline int write_seeds(int argc, char** argv, const Seeds& seeds) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  for (const auto& [name, text] : seeds)
    if (!mk::write_file(std::string(argv[1]) + "/" + name, mk::text_bytes(text))) {
      std::fprintf(stderr, "cannot write %s/%s\n", argv[1], name.c_str());
      return 1;
    }
  return 0;
}

}  // namespace vornkel2_fuzz
