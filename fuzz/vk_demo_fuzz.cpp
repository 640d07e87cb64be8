// VK's demo files: the bytes as a demo file, checked, loaded and played for up
// to 250 ticks over a small fixture level (no OpenGL: textures are named
// without pictures), then freed.
#include <cstdint>
#include <string>

#include "fuzz/vk_fuzz_level.h"
#include "games/vk/vk_demo.h"

namespace {

std::string g_demo;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vk_fuzz::start();
  g_demo = io_fuzz::path("demo.dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io_fuzz::start();
  gen_info_reset();
  vk::reset_state();
  vk::demo_tables_init();
  io_fuzz::write(g_demo, data, size);
  vk::demo_load_and_start(g_demo.c_str());
  for (int t = 0; t < 250 && vk::state().game_active; t++) vk::game_tick();
  vk::level_free();
  vk::demo_tables_free();
  lnd_texture_renames_free();
  os_msgbox_sink_clear();
  io_fuzz::error_log_closed();
  return 0;
}
