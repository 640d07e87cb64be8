// The window procedure: keys into the key map, the window-menu commands, help
// and the language callback.
#include <cstdio>
#include <cstring>

#include "games/common/jx_about.h"
#include "games/twshell/tws_local.h"
#include "os/os_file.h"
#include "os/os_menu.h"
#include "os/os_sys.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/input/jx_input.h"
#include "platform/io/jx_io.h"
#include "platform/msgbox/jx_msgbox.h"
#include "tileworld/tw_world.h"

namespace twshell {

namespace {

enum : uint32_t { kBackToGame = 40004, kExit = 40005, kHelpTopics = 41001, kAbout = 41002 };
enum { kHelpContext = 110, kFileNameSize = 260 };

// Window keys and the key-map entries they set. The view, recording and weapon
// keys the rules read come from the keys a player finds them on: S records,
// F6 changes the weapon, Page Up and Page Down move the background, F7 and
// F8 or - and = (main keyboard) or the keypad's - and + tilt the view.
const struct {
  uint32_t vk;
  uint8_t entry;
} kWindowKeys[] = {
    {VK_TAB, OS_SCAN_TAB},         {VK_ESCAPE, OS_SCAN_ESCAPE},      {'P', OS_SCAN_P},
    {VK_F7, OS_SCAN_PAD_MINUS},    {VK_F8, OS_SCAN_PAD_PLUS},        {'S', OS_SCAN_S},
    {VK_F6, OS_SCAN_F6},           {VK_PRIOR, OS_SCAN_PAGE_UP},      {VK_NEXT, OS_SCAN_PAGE_DOWN},
    {VK_OEM_MINUS, OS_SCAN_MINUS}, {VK_OEM_PLUS, OS_SCAN_EQUALS},    {VK_SUBTRACT, OS_SCAN_PAD_MINUS},
    {VK_ADD, OS_SCAN_PAD_PLUS},
};

bool ctrl_shift_held() {
  return (os_get_async_key_state(VK_CONTROL) & 0x8000) && (os_get_async_key_state(VK_SHIFT) & 0x8000);
}

void key_down(uint32_t vk) {
  const Game* g = tws.game;
  if (g && g->key_down) g->key_down(vk & 0xFF);
  uint8_t* k = tws.key_map;
  if (vk == VK_RETURN) {
    if (k && tws.demo_playback) k[OS_SCAN_ENTER] = 1;
    return;
  }
  if (vk == VK_F1) {
    show_help(kHelpContext);
    return;
  }
  if (ctrl_shift_held() && (vk == 'L' || vk == 'I' || vk == 'A')) {
    if (vk == 'L' && k) k[OS_SCAN_F5] = 1;
    if (vk == 'I' && g && g->toggle_invulnerable) g->toggle_invulnerable();
    if (vk == 'A') tw_shading.smoothing = tw_shading.smoothing ? 0 : 1;
    return;
  }
  const uint8_t entry = window_key_entry(vk);
  if (entry && k) k[entry] = 1;
}

void command(OS_WINDOW* window, uint32_t id) {
  switch (id) {
    case kBackToGame: os_post_message(window, WM_LBUTTONDOWN, 0, 0); break;
    case kExit: os_post_message(window, WM_CLOSE, 0, 0); break;
    case kHelpTopics: show_help(kHelpContext); break;
    case kAbout: jx_about_show(window, TEXTS_FILE, language_abbreviation()); break;
    default: break;
  }
}

// [Messages] `key`_<language> of the texts file into `out`; false when missing.
bool language_file(const char* key, char* out) {
  char name[64];
  snprintf(name, sizeof name, "%s_%s", key, language_abbreviation());
  return jx_io_ini_read_string("Messages", name, out, kFileNameSize, TEXTS_FILE) > 0;
}

}  // namespace

uint8_t window_key_entry(uint32_t vk) {
  for (const auto& row : kWindowKeys)
    if (row.vk == vk) return row.entry;
  return 0;
}

OS_LRESULT main_window_proc(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam) {
  switch (message) {
    case WM_CLOSE: close_application(); break;
    case WM_KEYDOWN: key_down(uint32_t(wparam)); break;
    case WM_COMMAND: command(window, uint32_t(wparam)); break;
    case WM_DESTROY: {
      // The window menu the display module loaded goes with the window.
      OS_MENU* menu = os_get_menu(window);
      os_set_menu(window, nullptr);
      os_menu_destroy(menu);
      break;
    }
    default: break;
  }
  jx_input_window_hook(window, message, wparam, lparam);
  sound_window_hook(window, message, wparam, lparam);
  return jx_dsp_window_proc(window, message, wparam, lparam);
}

int32_t show_help(int32_t) {
  tws.help_used = 1;
  if (std::atomic_ref<int32_t>(tws.fullscreen).load()) jx_dsp_fullscreen_toggle();
  jx_dsp_set_active(2);
  char path[4096];
  const bool opened = os_file_resolve(tws.hlp_file, path, sizeof path) && os_shell_open(path);
  if (opened) return strstr(tws.hlp_file, ".hlp") ? 1 : 0;
  // The help system's own page: the game is made active again, as it stays
  // inactive only while a help window has the user.
  if (strstr(tws.hlp_file, ".hlp")) jx_dsp_set_active(1);
  char text[TEXT_BUFFER + 128];
  snprintf(text, sizeof text,
           "Sorry, an error occured while trying to launch the application to display the help file: %s",
           tws.hlp_file);
  jx_dsp_message_box(text, nullptr, 0);
  return 0;
}

void reload_language_texts() {
  char file[kFileNameSize];
  if (language_file("Messages", file)) {
    free_game_messages();
    Load_Game_Messages(file);
  }
  if (language_file("Credits", file)) {
    free_credits();
    Load_Credits(file);
  }
}

}  // namespace twshell
