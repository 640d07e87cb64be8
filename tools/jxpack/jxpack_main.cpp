// jxpack ARCHIVE FOLDER [FILE...]: packs FOLDER (or only the FILEs, paths
// relative to FOLDER) into the resource archive ARCHIVE. Members are named as
// the games ask for them: "data/texts.txt" becomes "DATA\TEXTS.TXT".
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/jxpack/jxpack_lib.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: jxpack ARCHIVE FOLDER [FILE...]\n");
    return 2;
  }
  std::vector<std::string> only(argv + 3, argv + argc);
  std::vector<JXPACK_MEMBER> members;
  std::string error;
  if (!jxpack_collect(argv[2], only, &members, &error) ||
      !jxpack_write(argv[1], members, jxpack_key_for(std::filesystem::path(argv[1]).filename().string()), &error)) {
    fprintf(stderr, "jxpack: %s\n", error.c_str());
    return 1;
  }
  printf("jxpack: %zu members into %s\n", members.size(), argv[1]);
  return 0;
}
