// JXZARDEK's text files: the bytes as DATA\LEVELS.TXT (through a resource
// archive, the name the game opens), then as a messages and a credits file,
// every text read back by number and freed.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/io_fuzz_util.h"
#include "games/jxzardek/zardek.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_engine.h"
#include "tools/jxpack/jxpack_lib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string archive = io_fuzz::path("TEXTS.DAT"), texts = io_fuzz::path("texts.txt");
  tw_set_exit_hook([](int) {});
  io_fuzz::start();
  const std::vector<uint8_t> bytes(data, data + size);
  if (!jxpack_write(archive, {{"DATA\\LEVELS.TXT", "DATA\\LEVELS.TXT", bytes, 0x3C}}, 0x5A, nullptr)) abort();
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
  zardek::Levels_Init();
  io_fuzz::write(texts, data, size);
  twshell::Load_Game_Messages(texts.c_str());
  twshell::Load_Credits(texts.c_str());
  volatile size_t sum = 0;
  for (int32_t n = -1; n <= twshell::MAX_CREDITS + 1; ++n)
    sum = sum + strlen(twshell::game_message(n)) + strlen(twshell::game_credit(n));
  for (int32_t l = 0; l < zardek::LEVELS; ++l) sum = sum + size_t(uint16_t(zardek::level_table.sky_height[l]));
  twshell::free_game_messages();
  twshell::free_credits();
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
