// Writes zardek_texts_fuzz's seeds into the folder given: the sample set's
// levels file, messages and credits, and files at their limits.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_zardek.h"

// Pairs sample texts with generated ones and writes each into the folder given, stopping with 1 at
// the first failure. The fuzzer reads every input as levels, messages and credits in turn, so each
// seed serves all three readers.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> many(70, "#A LINE");
  std::vector<std::string> blocks;
  // Each pass adds one three-line block, so 49 passes give 147 lines.
  for (int i = 0; i < 49; ++i) blocks.insert(blocks.end(), {"!1", "*10", "}1"});
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"levels.txt", mk::zardek_levels_txt()},     {"messages.eng", mk::zardek_messages(0)},
      {"credits.esp", mk::zardek_credits(1)},      {"seventy.txt", mk::crlf(many)},
      {"fifty_levels.txt", mk::crlf(blocks)},      {"bad_sky.txt", mk::crlf({"!1", "*9", "}2"})},
  };
  for (const auto& [name, text] : seeds)
    if (!mk::write_file(dir + "/" + name, mk::Bytes(text.begin(), text.end()))) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
