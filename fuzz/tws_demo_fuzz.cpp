// The bytes split into data\demos.dat and a recording D.DEM (the first byte
// is the list's length), then Demo_Init and the ticks of the demo it starts,
// drawing the rules' numbers and movement bytes until it finishes or 3000
// ticks have run. The title menu stays open, so movie entries are skipped.
#include "fuzz/tws_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t list = data[0] < size - 1 ? data[0] : size - 1;
  tws_fuzz::start({{"DATA\\DEMOS.DAT", std::vector<uint8_t>(data + 1, data + 1 + list)},
                   {"D.DEM", std::vector<uint8_t>(data + 1 + list, data + size)}});
  using twshell::tws;
  uint8_t keys[twshell::KEY_MAP_SIZE] = {};
  tws.key_map = keys;
  twshell::alloc_demo_tables();
  tws.title_menu_open = true;
  twshell::Demo_Init();
  for (int tick = 0; tick < 3000 && !tws.demo_finished && os_msgbox_sink_log().empty(); ++tick) {
    volatile uint32_t mixed = twshell::demo_movement(0);
    mixed = mixed + uint32_t(twshell::demo_rand());
    twshell::demo_step();
  }
  if (tws.demo_finished && os_msgbox_sink_log().empty()) twshell::Demo_Init();
  twshell::free_demo_tables();
  tws.key_map = nullptr;
  tws_fuzz::stop();
  return 0;
}
