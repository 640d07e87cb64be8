// A JXMOLTRA world: the bytes split into a level definition and a map (the
// layout of fuzz/zardek_world_fuzz.h: two bytes give the definition's
// length), loaded as the game loads its world, with the sample set's
// LEVELS.TXT; then start_level and some hundred ticks under a movement script
// from the input's tail. Every picture name of the sample set resolves to one
// small fixed PCX file in a resource archive; other names fail as missing
// files do.
#include <cstdint>
#include <string>

#include "fuzz/moltra_fuzz_util.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_pcx.h"

namespace {

const std::string& pack() {
  static const mk::Bytes small = mk::pcx_bytes(mk::picture_checker(16, 16, 4, 40, 44));
  static const std::string path = moltra_fuzz::sample_archive("MOLTRA.DAT", &small);
  return path;
}

}  // namespace

// The archive is made before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pack();
  tw_set_picture_cache(1);  // the archive's pictures never change
  tw_set_block_reuse(1);     // and a level's tables are the same sizes each time
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string def = io_fuzz::path("MOLTRA.DEF"), map = io_fuzz::path("MOLTRA.MAP");
  moltra_fuzz::quiet_exits();
  tw_set_memory_limit(4 << 20);
  io_fuzz::start();
  static JX_IO_INIT init{0, pack().c_str(), nullptr};
  jx_io_init(&init);
  moltra_fuzz::small_screen();
  // The sample levels file, read once and kept.
  static const bool levels = [] {
    moltra::Levels_Init();
    return moltra::level_count > 1;
  }();
  if (!levels) abort();
  const size_t head = size < 2 ? size : 2;
  const size_t wanted = size < 2 ? 0 : size_t(data[0] | data[1] << 8);
  const size_t def_size = wanted < size - head ? wanted : size - head;
  io_fuzz::write(def, data + head, def_size);
  io_fuzz::write(map, data + head + def_size, size - head - def_size);
  jx_rand_seed(7);
  moltra_fuzz::new_game(1);
  moltra::load_level_files(def.c_str(), map.c_str());
  if (moltra::level_files_loaded() && os_msgbox_sink_log().empty()) {
    moltra::start_level();
    moltra_fuzz::play(data, size, 400);
  }
  moltra::unload_level_files();
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
