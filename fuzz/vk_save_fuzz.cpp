// VK's saved games: the bytes as slot 1's file; the captions built, the game
// loaded over a small fixture level, refused or played for 100 ticks, then
// saved again and freed.
#include <cstdint>
#include <string>

#include "fuzz/vk_fuzz_level.h"
#include "games/vk/vk_demo.h"

namespace {

std::string g_save, g_again;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk_fuzz::start("PHRASE SAVED GAME=SAVED GAME\r\nPHRASE EMPTY SLOT=EMPTY SLOT\r\nMISSION [1] *\r\n");
  // By whole path, as a game names its saves.
  g_save = io_fuzz::whole_path("game1.sav");
  g_again = io_fuzz::whole_path("again.sav");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io_fuzz::start();
  gen_info_reset();
  vk::reset_state();
  vk::demo_tables_init();
  io_fuzz::write(g_save, data, size);
  vk::saved_games_captions();
  vk::State& s = vk::state();
  s.loading_saved_game = 1;
  vk::load_saved_game(g_save.c_str());
  for (int t = 0; t < 100 && s.game_active; t++) {
    s.briefing = 0;
    vk::game_tick();
  }
  if (s.level_loaded) vk::save_game(g_again.c_str());
  vk::level_free();
  vk::demo_tables_free();
  lnd_texture_renames_free();
  os_msgbox_sink_clear();
  io_fuzz::error_log_closed();
  return 0;
}
