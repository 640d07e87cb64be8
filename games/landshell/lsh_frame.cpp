// What the landscape games' records share: the frame's rows (resolutions,
// ticks a pass, keys), the window procedure's letter keys, the menu event a
// pass gives and the language callback's reload of the texts.
#include <cstdio>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/lnd_font.h"
#include "engine3d/lnd_load.h"
#include "games/common/jx_frame.h"
#include "games/landshell/lsh_shell.h"
#include "os/os_input.h"
#include "os/os_window.h"
#include "platform/input/jx_input.h"
#include "platform/input/jx_play.h"
#include "platform/io/jx_io.h"

namespace landshell {

namespace {

JX_RESOLUTION kResolutions[] = {
    {320, 240, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {800, 600, 0}, {1024, 768, 0}, {0, 0, 0},
};

// The window keys other than the letters (which stop the chain: landscape_key_down).
const jxframe::WindowKey kWindowKeys[] = {
    {'0', 11}, {'1', 2}, {'2', 3}, {'3', 4}, {'4', 5}, {'5', 6}, {'6', 7}, {'7', 8}, {'8', 9}, {'9', 10},
    {VK_TAB, OS_SCAN_TAB}, {VK_ESCAPE, OS_SCAN_ESCAPE}, {VK_PRIOR, OS_SCAN_PAGE_UP}, {VK_NEXT, OS_SCAN_PAGE_DOWN},
    {VK_END, 79}, {VK_HOME, 71}, {VK_INSERT, 82}, {VK_DELETE, 83}, {VK_ADD, OS_SCAN_PAD_PLUS},
    {VK_SUBTRACT, OS_SCAN_PAD_MINUS}, {VK_OEM_COMMA, 51}, {VK_OEM_PERIOD, 52}, {VK_OEM_3, 41},
};
// A-Z.
const uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
const uint8_t kDecaying[] = {OS_SCAN_RIGHT, OS_SCAN_LEFT, OS_SCAN_UP, OS_SCAN_DOWN};
// Every entry but the arrows is cleared after a pass.
struct OneShot {
  uint8_t keys[252] = {};
  constexpr OneShot() {
    int n = 0;
    for (int k = 0; k < 256; ++k)
      if (k != OS_SCAN_RIGHT && k != OS_SCAN_LEFT && k != OS_SCAN_UP && k != OS_SCAN_DOWN) keys[n++] = uint8_t(k);
  }
};
constexpr OneShot kOneShot;

JX_FONT g_main_font{};

}  // namespace

const JX_FONT* main_font() { return &g_main_font; }

void main_font_free() { jx_font_free(&g_main_font); }

void engine_up(const PCX_BITMAP& screen, bool hardware_gl, int32_t texture_memory) {
  gen_gl_set_screen_buffer(screen.pixels);
  gen_gl_set_screen_size(screen.line_width, screen.line_count);
  gen_information info{};
  info.hardware_opengl = hardware_gl ? 1 : 0;
  info.texture_memory = texture_memory;
  lnd_init(&info);
  lnd_engine_font_load("GFX\\font.pcx");
}

void engine_down(MessageList** messages, JX_FONT* small_font) {
  lnd_engine_font_free();
  free_levels_information();
  messages_free(*messages);
  *messages = nullptr;
  jx_font_free(small_font);
  lnd_end();
}

void landscape_rows(jxframe::Game& r) {
  r.pending_cap = 15;
  r.first_heap = 10485760;
  r.resolutions = kResolutions;
  r.design_width = DESIGN_WIDTH;
  r.design_height = DESIGN_HEIGHT;
  r.keep_aspect = 1;
  r.opengl = 1;
  r.effect_files = nullptr;  // the game's own table
  r.effect_count = 0;
  r.window_keys = kWindowKeys;
  r.window_key_count = int32_t(sizeof kWindowKeys / sizeof kWindowKeys[0]);
  r.decaying_keys = kDecaying;
  r.decaying_count = 4;
  r.one_shot_keys = kOneShot.keys;
  r.one_shot_count = 252;
  // Button 1 (right Ctrl) and 4 (left Ctrl) set Ctrl, button 3 Space; button 2 nothing.
  const uint8_t buttons[jxframe::BUTTONS] = {OS_SCAN_CTRL, 0, OS_SCAN_SPACE, OS_SCAN_CTRL};
  for (int i = 0; i < jxframe::BUTTONS; ++i) r.button_keys[i] = r.button_keys_in_menu[i] = buttons[i];
  r.seed_from_ticks = true;
  r.letters_end_chain = true;
  r.needs_language = true;
  // The frame starts the font module with this main font, and the menu module.
  r.main_font = &g_main_font;
  r.start_menus = true;
  r.engine = &landscape_engine();
}

bool landscape_key_down(uint32_t vk) {
  uint8_t* k = jxframe::key_map();
  if (k && (os_get_async_key_state(VK_SHIFT) & 0x8000)) k[OS_SCAN_SHIFT] = 1;
  if (vk < 'A' || vk > 'Z') return false;
  if (k) k[kLetters[vk - 'A']] = 1;
  return true;  // a letter goes no further along the chain
}

int32_t menu_event(const JX_PLAYER* player, bool idle_escape, bool select_allowed) {
  const bool idle_key = idle_escape && !jx_input_get_key(OS_SCAN_ALT) && !jx_input_get_key(OS_SCAN_RIGHT_ALT) &&
                        jx_input_any_pressed();
  if (jx_input_get_key(OS_SCAN_ESCAPE) || idle_key) return JX_MENU_EVENT_ESCAPE;
  if (!player) return JX_MENU_EVENT_TICK;
  if ((player->button[3] || player->button[2]) && select_allowed) return JX_MENU_EVENT_SELECT;
  if (player->up) return JX_MENU_EVENT_UP;
  if (player->down) return JX_MENU_EVENT_DOWN;
  if (player->left) return JX_MENU_EVENT_LEFT;
  if (player->right) return JX_MENU_EVENT_RIGHT;
  return JX_MENU_EVENT_TICK;
}

void change_language(const char* abbreviation, MenuSet& menus, MessageList** messages, const LevelsFormat& format) {
  const char* lang = abbreviation ? abbreviation : "";
  char key[64], file[260];
  snprintf(key, sizeof key, "Messages_%s", lang);
  file[0] = 0;
  if (jx_io_ini_read_string("Messages", key, file, sizeof file, jxframe::TEXTS_FILE) && file[0]) {
    messages_free(*messages);
    *messages = messages_load(file);
  }
  snprintf(key, sizeof key, "Menu_%s", lang);
  file[0] = 0;
  if (jx_io_ini_read_string("Menus", key, file, sizeof file, jxframe::TEXTS_FILE) && file[0])
    menus_reload(menus, file);
  free_levels_information();
  snprintf(file, sizeof file, "data\\levels.%s", lang);
  init_levels_information(format, file);
}

}  // namespace landshell
