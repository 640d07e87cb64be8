// Writes vornkel2_messages_fuzz's seeds into the folder given: the sample set's
// files of both languages and files at their limits.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_vornkel2.h"

// Gathers the two languages' message files and two handmade ones as name and text pairs, then
// writes them in that order into the folder given. It returns 2 without exactly one argument and 1
// at the first file that cannot be written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::pair<std::string, std::string>> seeds;
  for (int i = 0; i < 2; ++i) seeds.push_back({std::string("messages.") + mk::vornkel2_language(i), mk::vornkel2_messages(i)});
  // Messages 6, 7 and 10 are the ones the fuzzer supplies values for, so these formats meet a real
  // number or text.
  seeds.push_back({"odd.eng", mk::crlf({"[Messages]", "NumMessages=12", "Message_06=A", "Message_07=B", "Message_10=C",
                                        "[A]", "Text=%n%s", "Format=%d%d", "Rect=-99999,200000,50,-20",
                                        "[B]", "Text=keys", "Format=%*d", "Rect=1,2,3", "Font=7",
                                        "[C]", "Text=name", "Format=%s%s", "Transparency=-5"})});
  // The count promises 999 messages, but no entry or section follows.
  seeds.push_back({"many.eng", mk::crlf({"[Messages]", "NumMessages=999"})});
  for (const auto& [name, text] : seeds)
    if (!mk::write_file(dir + "/" + name, mk::Bytes(text.begin(), text.end()))) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
