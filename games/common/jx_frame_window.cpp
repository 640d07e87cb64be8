// The window procedure: keys into the key map, the window-menu commands,
// help, the language callback and the program's resources.
#include <cstdio>
#include <cstring>
#include <vector>

#include "games/common/jx_about.h"
#include "games/common/jx_frame_local.h"
#include "os/os_file.h"
#include "os/os_menu.h"
#include "os/os_sys.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/input/jx_input.h"
#include "platform/io/jx_io.h"
#include "platform/msgbox/jx_msgbox.h"

namespace jxframe {

namespace {

FrameState& f = g_frame;

enum : uint32_t { kBackToGame = 40004, kExit = 40005, kHelpTopics = 41001, kAbout = 41002 };
enum { kFileNameSize = 260 };

void help() {
  if (f.game && f.game->hooks->help) f.game->hooks->help();
  else show_help();
}

void key_down(uint32_t vk) {
  const Game* g = f.game;
  if (g && g->hooks->key_down && g->hooks->key_down(vk)) return;
  if (vk == VK_F1) {
    help();
    return;
  }
  uint8_t* k = f.key_map;
  for (int32_t i = 0; g && k && i < g->window_key_count; ++i)
    if (g->window_keys[i].vk == vk) {
      k[g->window_keys[i].entry] = 1;
      return;
    }
}

void command(OS_WINDOW* window, uint32_t id) {
  switch (id) {
    case kBackToGame: os_post_message(window, WM_LBUTTONDOWN, 0, 0); break;
    case kExit: os_post_message(window, WM_CLOSE, 0, 0); break;
    case kHelpTopics: help(); break;
    case kAbout: jx_about_show(window, TEXTS_FILE, language_abbreviation()); break;
    default:
      if (f.game && f.game->hooks->command) f.game->hooks->command(id);
      break;
  }
}

// The words of one language's menu.
struct MenuTexts {
  const char *game, *language, *back, *exit, *display, *fullscreen, *lowres, *highres, *colors, *size, *resolution,
      *sound, *music, *effects, *quality, *low, *medium, *high, *help, *topics, *about;
};

const MenuTexts kEnglish = {"&Game", "&Language", "&Back to Game", "E&xit\tAlt+F4", "&Display",
                            "&Fullscreen\tF4", "&Low resolution", "&High resolution", "High &colors",
                            "&Default size", "&Change resolution", "&Sound", "&Music\tF2", "Sound &effects\tF3",
                            "Music &quality", "&Low", "&Medium", "&High", "&Help", "&Help Topics\tF1", "&About"};
const MenuTexts kSpanish = {"&Juego", "&Idioma", "&Volver al juego", "&Salir\tAlt+F4", "&Pantalla",
                            "Pantalla &completa\tF4", "&Baja resolucion", "&Alta resolucion", "&Muchos colores",
                            "&Tamano normal", "&Cambiar resolucion", "&Sonido", "&Musica\tF2", "&Efectos\tF3",
                            "&Calidad de la musica", "&Baja", "&Media", "&Alta", "Ay&uda", "&Temas de ayuda\tF1",
                            "&Acerca de"};

// The menu bar: Game (its Language submenu first), Display (the resolution
// submenu at position 7), Sound (the quality submenu at position 3), Help.
// The display and sound modules fill and answer their parts; 59999 holds a
// submenu's place until they do.
std::vector<OS_MENU_DEF> menu_rows(const MenuTexts& t) {
  const OS_MENU_DEF separator{1, OS_MF_SEPARATOR, 0, nullptr};
  return {{0, OS_MF_POPUP, 0, t.game},       {1, OS_MF_POPUP, 0, t.language}, {2, 0, 59999, "-"},
          separator,                         {1, 0, kBackToGame, t.back},     {1, 0, kExit, t.exit},
          {0, OS_MF_POPUP, 0, t.display},    {1, 0, 50003, t.fullscreen},     separator,
          {1, 0, 50001, t.lowres},           {1, 0, 50002, t.highres},        separator,
          {1, 0, 50004, t.colors},           {1, 0, 50005, t.size},           {1, OS_MF_POPUP, 0, t.resolution},
          {2, 0, 59999, "-"},                {0, OS_MF_POPUP, 0, t.sound},    {1, 0, 51001, t.music},
          {1, 0, 51002, t.effects},          separator,                       {1, OS_MF_POPUP, 0, t.quality},
          {2, 0, 51003, t.low},              {2, 0, 51004, t.medium},         {2, 0, 51005, t.high},
          {0, OS_MF_POPUP, 0, t.help},       {1, 0, kHelpTopics, t.topics},   separator,
          {1, 0, kAbout, t.about},           {-1, 0, 0, nullptr}};
}

// Language numbers of the languages file; a menu's language id is number x 1025.
const struct {
  uint16_t number;
  const MenuTexts* texts;
} kMenus[] = {{1, &kEnglish}, {2, &kSpanish}};

bool resize_key_in_play(OS_WPARAM vk) {
  const Game* g = f.game;
  if (!g || !g->resize_keys_in_menu_only || vk < '1' || vk > '4') return false;
  return !(g->hooks->menu_shown && g->hooks->menu_shown());
}

}  // namespace

OS_LRESULT main_window_proc(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam) {
  switch (message) {
    case WM_CLOSE: close_application(); break;
    case WM_KEYDOWN:
      key_down(uint32_t(wparam));
      if (f.game && f.game->letters_end_chain && wparam >= 'A' && wparam <= 'Z') return 1;
      if (resize_key_in_play(wparam)) {
        // The display procedure would resize the window: in play it never sees them.
        jx_input_window_hook(window, message, wparam, lparam);
        sound_window_hook(window, message, wparam, lparam);
        return os_def_window_proc(window, message, wparam, lparam);
      }
      break;
    case WM_COMMAND: command(window, uint32_t(wparam)); break;
    case WM_DESTROY: {
      // The window menu the display module loaded goes with the window, and
      // so does the one it kept off the window in fullscreen.
      jx_dsp_menu_free(window);
      break;
    }
    default: break;
  }
  jx_input_window_hook(window, message, wparam, lparam);
  sound_window_hook(window, message, wparam, lparam);
  return jx_dsp_window_proc(window, message, wparam, lparam);
}

int32_t show_help() {
  f.help_used = 1;
  if (std::atomic_ref<int32_t>(f.fullscreen).load()) jx_dsp_fullscreen_toggle();
  jx_dsp_set_active(2);
  char path[4096];
  const bool opened = os_file_resolve(f.hlp_file, path, sizeof path) && os_shell_open(path);
  if (opened) return strstr(f.hlp_file, ".hlp") ? 1 : 0;
  // The help system's own page: the game is made active again, as it stays
  // inactive only while a help window has the user.
  if (strstr(f.hlp_file, ".hlp")) jx_dsp_set_active(1);
  char text[TEXT_BUFFER + 128];
  snprintf(text, sizeof text,
           "Sorry, an error occured while trying to launch the application to display the help file: %.*s",
           int(TEXT_BUFFER - 1), f.hlp_file);
  jx_dsp_message_box(text, nullptr, 0);
  return 0;
}

bool language_file(const char* key, char* out) {
  char name[64];
  snprintf(name, sizeof name, "%s_%s", key, language_abbreviation());
  return jx_io_ini_read_string("Messages", name, out, kFileNameSize, TEXTS_FILE) > 0;
}

void reload_language_texts() {
  if (f.game && f.game->hooks->language) f.game->hooks->language();
}

void install_resources(const char* resource) {
  // The layer keeps the rows and strings by address: they live for the run.
  static std::vector<OS_MENU_DEF> rows[sizeof kMenus / sizeof kMenus[0]];
  static const OS_STRING_ENTRY strings[] = {{101, "RESOURCE.DAT"}, {0, nullptr}};
  for (size_t i = 0; i < sizeof kMenus / sizeof kMenus[0]; ++i) {
    if (rows[i].empty()) rows[i] = menu_rows(*kMenus[i].texts);
    os_menu_resource_add(resource, uint16_t(kMenus[i].number << 10 | kMenus[i].number), rows[i].data());
  }
  os_string_table_set(strings);
}

}  // namespace jxframe
