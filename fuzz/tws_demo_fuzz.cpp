// The bytes split into data\demos.dat and a recording D.DEM (the first byte
// is the list's length), then Demo_Init and the ticks of the demo it starts,
// drawing the rules' numbers and movement bytes until it finishes or 3000
// ticks have run. The title menu stays open, so movie entries are skipped.
// Then the same files again with JXMOLTRA's record: a recorded demo starts
// the sample world's level and every tick runs the game's rules.
#include "fuzz/moltra_fuzz_util.h"
#include "fuzz/tws_fuzz_util.h"
#include "tileworld/tw_pcx.h"

namespace {

using twshell::tws;

const std::string& moltra_archive() {
  static const std::string archive = moltra_fuzz::sample_archive("MOLTRA.DAT");
  return archive;
}

// The sample world and levels file, loaded whenever a level view left none.
bool moltra_world() {
  const std::string& archive = moltra_archive();
  static const bool levels = [] {
    static JX_IO_INIT init{0, moltra_archive().c_str(), nullptr};
    jx_io_init(&init);
    moltra::Levels_Init();
    jx_io_deinit();
    return moltra::level_count > 1;
  }();
  if (!levels) abort();
  if (moltra::level_files_loaded()) return true;
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
  moltra_fuzz::small_screen();
  moltra::load_level_files("level\\moltra.def", "level\\moltra.map");
  jx_io_deinit();
  return moltra::level_files_loaded();
}

void moltra_replay(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  if (!moltra_world()) abort();
  tws_fuzz::start(files);
  tws.game = &moltra::game();
  moltra_fuzz::run_demos([] {
    if (!tws.level_view) moltra::update_game();
    if (moltra::flow.life_lost) moltra::restart_life();
  });
  tws_fuzz::stop();
}

}  // namespace

// The archive is made before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  moltra_archive();
  tw_set_picture_cache(1);  // the archive's pictures never change
  tw_set_block_reuse(1);     // and a level's tables are the same sizes each time
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t list = data[0] < size - 1 ? data[0] : size - 1;
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"DATA\\DEMOS.DAT", std::vector<uint8_t>(data + 1, data + 1 + list)},
      {"D.DEM", std::vector<uint8_t>(data + 1 + list, data + size)}};
  tws_fuzz::start(files);
  moltra_fuzz::run_demos([] {
    volatile uint32_t mixed = moltra::demo.movement(0);
    mixed = mixed + uint32_t(moltra::demo.rand());
    moltra::demo.step();
  });
  tws_fuzz::stop();
  moltra_replay(files);
  return 0;
}
