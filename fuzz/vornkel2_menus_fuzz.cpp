// Feeds arbitrary bytes to the main game's menus as its menu file: the 11
// menus registered with the game's callbacks, each line's state callback at
// music and effects volumes 100, 75, 5, 0, -1 and -2, drawn (at 100 and -2:
// the others draw the same code with other words), freed.
#include <cstddef>
#include <cstdint>

#include "fuzz/vornkel2_fuzz_util.h"
#include "games/vornkel2/vornkel2.h"
#include "platform/menu/jx_menu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  vornkel2_fuzz::Run run;
  static JX_MENU_INIT menu_init{0, 320, 240, nullptr};
  jx_menu_init(&menu_init);
  const std::string path = io_fuzz::path("menu.eng");
  io_fuzz::write(path, data, size);
  vornkel2::reset_state();
  vornkel2::State& s = vornkel2::state();
  int32_t music = 0, effects = 0, fullscreen = 0;
  s.music_volume = &music;
  s.sound_volume = &effects;
  s.fullscreen = &fullscreen;
  s.menus.font = &run.font;
  vornkel2::app_menus_register(path.c_str());
  for (int32_t volume : {100, 75, 5, 0, -1, -2}) {
    music = effects = volume;
    for (int32_t m = 0; m < vornkel2::MENU_COUNT; ++m) {
      JX_MENU& menu = s.menus.menus[m];
      for (int32_t i = 0; i < menu.line_count && menu.lines; ++i)
        if (menu.lines[i]) vornkel2::app_menu_item_state(menu.lines[i]);
      jx_menu_activate(&menu, 1);
      if (volume == 100 || volume == -2) jx_menu_draw(&menu, &run.font, &run.screen, nullptr, 0, 64);
    }
  }
  vornkel2::app_menus_free();
  return 0;
}
