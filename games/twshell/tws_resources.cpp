// The program resources both games share: the window menu in each language
// and the string table naming the resource archive.
#include <vector>

#include "games/twshell/tws_shell.h"
#include "os/os_menu.h"
#include "os/os_sys.h"

namespace twshell {

namespace {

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
          separator,                         {1, 0, 40004, t.back},           {1, 0, 40005, t.exit},
          {0, OS_MF_POPUP, 0, t.display},    {1, 0, 50003, t.fullscreen},     separator,
          {1, 0, 50001, t.lowres},           {1, 0, 50002, t.highres},        separator,
          {1, 0, 50004, t.colors},           {1, 0, 50005, t.size},           {1, OS_MF_POPUP, 0, t.resolution},
          {2, 0, 59999, "-"},                {0, OS_MF_POPUP, 0, t.sound},    {1, 0, 51001, t.music},
          {1, 0, 51002, t.effects},          separator,                       {1, OS_MF_POPUP, 0, t.quality},
          {2, 0, 51003, t.low},              {2, 0, 51004, t.medium},         {2, 0, 51005, t.high},
          {0, OS_MF_POPUP, 0, t.help},       {1, 0, 41001, t.topics},         separator,
          {1, 0, 41002, t.about},            {-1, 0, 0, nullptr}};
}

// Language numbers of the languages file; a menu's language id is number x 1025.
const struct {
  uint16_t number;
  const MenuTexts* texts;
} kMenus[] = {{1, &kEnglish}, {2, &kSpanish}};

}  // namespace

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

}  // namespace twshell
