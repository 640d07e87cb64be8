// highscor.dat loaded from the bytes, a name typed by keys the bytes pick,
// the table saved and loaded again: what was saved must come back.
#include <unistd.h>

#include <cstring>

#include "fuzz/tws_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The table is saved in the working folder: the target's own, for this input.
  static const std::string dir = io_fuzz::whole_path("");
  char home[4096];
  if (!getcwd(home, sizeof home) || chdir(dir.c_str()) != 0) abort();
  remove("highscor.dat");
  tws_fuzz::start({{"HIGHSCOR.DAT", std::vector<uint8_t>(data, data + size)}});
  using twshell::tws;
  uint8_t keys[jxframe::KEY_MAP_SIZE] = {};
  jxframe::attach_key_map(keys);
  // Up, Down, Left, Right or Space by the bytes, then Enter until saved.
  const uint8_t kKeys[] = {72, 80, 75, 77, 57};
  twshell::flow().score = 1000000;
  bool saved = false;
  if (twshell::start_name_entry()) {
    for (size_t i = 0; i < size + 8 && !saved; ++i) {
      memset(keys, 0, sizeof keys);
      keys[i < size ? kKeys[data[i] % 5] : 28] = 1;
      tws.key_delay = 0;
      saved = twshell::run_name_entry(1);
    }
  }
  if (saved) {
    int32_t scores[twshell::HIGH_SCORES];
    char names[twshell::HIGH_SCORES][4];
    for (int i = 0; i < twshell::HIGH_SCORES; ++i) {
      scores[i] = twshell::high_score(i);
      snprintf(names[i], sizeof names[i], "%s", twshell::high_score_name(i));
    }
    twshell::free_high_scores();
    // Loaded again from the saved file alone (no archive copy in front of it).
    tws_fuzz::stop();
    tws_fuzz::start({});
    twshell::load_high_scores();
    for (int i = 0; i < twshell::HIGH_SCORES; ++i)
      if (twshell::high_score(i) != scores[i] || strcmp(twshell::high_score_name(i), names[i]) != 0) abort();
  }
  twshell::free_high_scores();
  jxframe::attach_key_map(nullptr);
  tws_fuzz::stop();
  if (chdir(home) != 0) abort();
  return 0;
}
