// mkdata SET FOLDER ARCHIVE_FOLDER: writes a program's sample set. The files
// read from disk go into FOLDER, the members of its resource archive into
// ARCHIVE_FOLDER (emptied first), which the build then packs into
// FOLDER/RESOURCE.DAT with jxpack. The same bytes on every run.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/mkdata/mk_moltra.h"
#include "tools/mkdata/mk_vk.h"
#include "tools/mkdata/mk_vornkel2.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

const struct {
  const char* name;
  std::vector<mk::SetFile> (*files)();
} kSets[] = {
    {"jxzardek", mk::zardek_set},
    {"jxmoltra", mk::moltra_set},
    {"vornkel2", mk::vornkel2_set},
    {"vk", mk::vk_set},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: mkdata SET FOLDER ARCHIVE_FOLDER\n");
    return 2;
  }
  for (const auto& set : kSets) {
    if (strcmp(argv[1], set.name) != 0) continue;
    std::error_code ec;
    std::filesystem::remove_all(argv[3], ec);
    std::string error;
    if (!mk::write_set(set.files(), argv[2], argv[3], &error)) {
      fprintf(stderr, "mkdata: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  fprintf(stderr, "mkdata: no sample set named %s\n", argv[1]);
  return 2;
}
