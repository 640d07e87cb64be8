/*
 * Generates the file set of a small landscape game in memory: texts in two languages, fonts,
 * pictures, sounds, music and demos. vornkel2_set drives it all, calling the builders, turning
 * their results into bytes and pairing them with a path and an archived flag. The language tables
 * are parallel arrays with English at 0 and Spanish at 1, so their entries must keep the same
 * order. The font descriptions and font sheets are both made from kFontLines, and the pictures
 * drawn here hold indexes into one shared palette, so changes to these have to go together.
 */
#include "tools/mkdata/mk_vornkel2.h"
#include "tools/mkdata/mk_vornkel2_files.h"

#include <algorithm>
#include <cstdint>

#include "tools/mkdata/mk_menu_file.h"
#include "tools/mkdata/mk_s3m.h"
#include "tools/mkdata/mk_wav.h"

namespace mk {

namespace {

// The entries serve as file extensions, so index 0 yields DATA\MENU.ENG and index 1 DATA\MENU.ESP.
const char* const kAbbreviations[2] = {"ENG", "ESP"};

// Any value other than 1 falls back to English, so the result can index the two-entry tables
// without a range check.
int lang(int language) { return language == 1 ? 1 : 0; }

using Line = MenuFileLine;
using MenuSection = MenuFileSection;
enum { STATIC = MENU_STATIC, ITEM = MENU_ITEM, CHOICE = MENU_CHOICE, VARIABLE = MENU_VARIABLE };
enum { SELECT = MENU_SELECT, SIDES = MENU_SIDES };

// The menu texts of a language: titles and items in the order the sections use them.
struct MenuTexts {
  const char *play, *end_game, *setup, *scores, *help, *options, *quit;
  const char *sky_off, *sky_on, *fog_off, *fog_on, *back;
  const char *music, *music_silent, *music_off, *no_music, *effects, *effects_silent, *effects_off, *no_effects;
  const char *window, *fullscreen, *lowres, *highres;
  const char *quit_title, *yes, *no, *no_scores, *end_title, *new_score;
  const char *restart_title, *restart, *to_menu, *missions, *choose, *change_character;
  const char *characters, *who, *vorn, *kela;
};
// The strings are matched to MenuTexts by position alone, and since all members are of one type
// the compiler cannot notice a swap. A member added in the middle needs its text at the same place
// in both languages, or the later texts move to the wrong items. One left out at the end would be
// a null pointer.
const MenuTexts kMenuTexts[2] = {
    {"PLAY", "END THIS GAME", "GAME SETUP", "HIGH SCORES", "HELP", "OPTIONS", "QUIT",
     "SKY OFF", "SKY ON", "FOG OFF", "FOG ON", "BACK",
     "MUSIC ----------", "MUSIC SILENT", "MUSIC OFF", "NO MUSIC", "EFFECTS ----------", "EFFECTS SILENT",
     "EFFECTS OFF", "NO EFFECTS",
     "PLAY IN A WINDOW", "PLAY FULLSCREEN", "LOW RESOLUTION", "HIGH RESOLUTION",
     "QUIT VORNKEL2?", "YES", "NO", "NO SCORES YET", "END THIS GAME?", "A NEW HIGH SCORE",
     "TRY AGAIN?", "RESTART LEVEL", "QUIT TO MAIN MENU", "MISSIONS", "CHOOSE YOUR MISSION", "CHANGE CHARACTER",
     "CHARACTERS", "WHO WILL YOU BE?", "VORN", "KELA"},
    {"JUGAR", "TERMINAR PARTIDA", "AJUSTES", "RECORDS", "AYUDA", "OPCIONES", "SALIR",
     "CIELO NO", "CIELO SI", "NIEBLA NO", "NIEBLA SI", "VOLVER",
     "MUSICA ----------", "MUSICA MUDA", "MUSICA APAGADA", "SIN MUSICA", "EFECTOS ----------", "EFECTOS MUDOS",
     "EFECTOS APAGADOS", "SIN EFECTOS",
     "JUGAR EN VENTANA", "PANTALLA COMPLETA", "BAJA RESOLUCION", "ALTA RESOLUCION",
     "SALIR DE VORNKEL2?", "SI", "NO", "AUN NO HAY RECORDS", "TERMINAR LA PARTIDA?", "UN NUEVO RECORD",
     "OTRA VEZ?", "REPETIR NIVEL", "VOLVER AL MENU", "MISIONES", "ELIGE TU MISION", "CAMBIAR PERSONAJE",
     "PERSONAJES", "QUIEN SERAS?", "VORN", "KELA"},
};

// vornkel2_levels reads three names from either list, and the menu uses the first as its starting
// text. A shorter list would be read past its end.
const std::vector<std::string> kLevelNames[2] = {
    {"The Green Valley", "The Falling Sky", "The Long Road"},
    {"El Valle Verde", "El Cielo Que Cae", "El Largo Camino"},
};

std::vector<MenuSection> menu_sections(int language) {
  const MenuTexts& t = kMenuTexts[lang(language)];
  // The mission line holds as many characters as the longest level name.
  size_t longest = 0;
  for (const std::string& n : kLevelNames[lang(language)]) longest = std::max(longest, n.size());
  std::string mission = kLevelNames[lang(language)][0];
  // Both languages have a longest name of 16 characters. "The Green Valley" already fills that,
  // while "El Valle Verde" has 14 and gets two trailing spaces.
  mission.resize(longest, ' ');
  // Outside the main menu, a section's first number is the id of its entry for BACK, NO or the
  // main menu. The second counts from zero to the first entry that is not STATIC, except in the
  // two YES and NO menus, where it counts to NO. Adding a STATIC line above the entries therefore
  // means raising that second number. Missions and Game Setup use the same id, 2004, for BACK.
  return {
      {"Main Menu", 1, 1,
       {{STATIC, 0, 0, {"VORNKEL2"}},
        {CHOICE, 1001, SELECT, {t.play, t.end_game}},
        {ITEM, 1002, SELECT, {t.setup}},
        {ITEM, 1003, SELECT, {t.scores}},
        {ITEM, 1004, SELECT, {t.help}},
        {ITEM, 1005, SELECT, {t.options}},
        {ITEM, 1006, SELECT, {t.quit}}}},
      {"Game Setup", 2004, 1,
       {{STATIC, 0, 0, {t.setup}},
        {CHOICE, 2001, SIDES, {t.sky_off, t.sky_on}},
        {CHOICE, 2002, SIDES, {t.fog_off, t.fog_on}},
        {ITEM, 2004, SELECT, {t.back}}}},
      {"Options", 3006, 1,
       {{STATIC, 0, 0, {t.options}},
        {CHOICE, 3001, SIDES, {t.music, t.music_silent, t.music_off, t.no_music}},
        {CHOICE, 3002, SIDES, {t.effects, t.effects_silent, t.effects_off, t.no_effects}},
        {CHOICE, 3003, SELECT, {t.window, t.fullscreen}},
        {ITEM, 3004, SELECT, {t.lowres}},
        {ITEM, 3005, SELECT, {t.highres}},
        {ITEM, 3006, SELECT, {t.back}}}},
      {"Quit", 4002, 2,
       {{STATIC, 0, 0, {t.quit_title}}, {ITEM, 4001, SELECT, {t.yes}}, {ITEM, 4002, SELECT, {t.no}}}},
      {"High-Scores", 5006, 2,
       {{STATIC, 0, 0, {t.scores}}, {STATIC, 0, 0, {t.no_scores}}, {ITEM, 5006, SELECT, {t.back}}}},
      {"Quit Game", 7002, 2,
       {{STATIC, 0, 0, {t.end_title}}, {ITEM, 7001, SELECT, {t.yes}}, {ITEM, 7002, SELECT, {t.no}}}},
      {"Enter High-Score", 6005, 1, {{STATIC, 0, 0, {t.new_score}}, {ITEM, 6005, SELECT, {t.back}}}},
      {"Restart", 11005, 1,
       {{STATIC, 0, 0, {t.restart_title}},
        {ITEM, 11004, SELECT, {t.restart}},
        {ITEM, 11005, SELECT, {t.to_menu}}}},
      {"Missions", 2004, 3,
       {{STATIC, 0, 0, {t.missions}},
        {STATIC, 0, 0, {t.choose}},
        {STATIC, 0, 0, {"*"}},
        {VARIABLE, 12004, SIDES, {mission}},
        {ITEM, 12008, SELECT, {t.change_character}},
        {ITEM, 2004, SELECT, {t.back}}}},
      {"Help", 13001, 1, {{STATIC, 0, 0, {t.help}}, {ITEM, 13001, SELECT, {t.back}}}},
      {"Characters", 14006, 2,
       {{STATIC, 0, 0, {t.characters}},
        {STATIC, 0, 0, {t.who}},
        {ITEM, 14003, SELECT, {t.vorn}},
        {ITEM, 14004, SELECT, {t.kela}},
        {ITEM, 14006, SELECT, {t.back}}}},
  };
}

// A glyph of the editor font's art into a cell: each art pixel `scale`
// pixels square, a shadow one pixel right and below; `squash` draws the seven
// rows in the lower five eighths of the cell (the lower case). One pixel a
// row is too few for that, so the small font's lower case keeps five of the
// seven rows (top, middle and bottom strokes) as small capitals; N, X and Y
// keep their diagonals instead (n would read as m, x as a squashed H).
void draw_glyph(Picture& p, int cx, int cy, char art, int scale, bool squash, uint8_t color, uint8_t shadow) {
  const int w = 6 * scale, h = 8 * scale;
  // Tells whether a cell pixel belongs to the letter itself. The shadow pass asks about the pixel
  // up and to the left, so coordinates of -1 do occur and must count as empty. The right limit
  // leaves the cell's last column free for the gap and the shadow.
  auto set = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= 5 * scale) return false;
    int row;
    if (squash && scale == 1) {
      // Pixel rows 2 to 6 of the cell take these art rows in turn, so y 4 shows art row 3 of an E
      // but also of an N, while y 3 shows row 1 of the E and row 2 of the N.
      static const int kSmallRows[5] = {0, 1, 3, 5, 6}, kDiagonalRows[5] = {0, 2, 3, 4, 6};
      if (y < 2 || y >= 7) return false;
      row = (art == 'N' || art == 'X' || art == 'Y' ? kDiagonalRows : kSmallRows)[y - 2];
    } else if (squash) {
      // The seven art rows are spread over the rows from top to one scale step above the cell's
      // end. At scale 2 that is y 6 to 13, eight pixel rows, so art row 0 is drawn twice and the
      // others once.
      const int top = 3 * scale;
      if (y < top || y >= h - scale) return false;
      row = (y - top) * 7 / (h - scale - top);
    } else {
      if (y >= 7 * scale) return false;
      row = y / scale;
    }
    // An art row holds five pixels in its low bits with 0x10 the leftmost. At scale 2, x 8 and 9
    // both test the last bit, 0x01.
    return (glyph_row(art, row) & (0x10 >> (x / scale))) != 0;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The letter takes precedence over its shadow, and 0 means leave the pixel alone, so the
      // picture's background stays. The cell must lie wholly inside the picture.
      uint8_t c = 0;
      if (set(x, y)) c = color;
      else if (set(x - 1, y - 1)) c = shadow;
      if (c) p.at(cx + x, cy + y) = c;
    }
}

// The order here fixes both the cells on the sheet and the lines in the font description. There
// are no cells for accented letters, and the Spanish texts in this code are spelled without them.
const char* const kFontLines[] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "abcdefghijklmnopqrstuvwxyz",
    "0123456789.,:?!()-$%/#&'@*+",
};

// Small letters borrow the art of the capitals. The caller has to test the original character for
// lower case, because that is lost after this step.
char art_for(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The splash: a sky over green hills.
Picture splash_picture() {
  return picture_fn(320, 240, [](int x, int y) -> uint8_t {
    // The ridge is 150 plus a small ripple of 0 to 4 and a ramp of up to 9 that rises or falls in
    // strips 40 pixels wide. At x 60 the ripple is 1 and the ramp 5, giving 156. The divisions by
    // 12 and 20 below keep ground and sky each within one run of sixteen palette entries.
    const int hill = 150 + int(20 * ((x * 7 % 97) / 97.0)) / 4 + (x / 40 % 2 ? 10 : -10) * (x % 40) / 40;
    if (y > hill) return uint8_t(64 + 6 + (y - hill) / 12);  // green, darker below
    return uint8_t(160 + 15 - y / 20);                           // blue, lighter above
  });
}

// The sound effects in the game's table order.
const struct {
  // The name becomes the file name under SND. Where from_hz and to_hz are equal, as in menuentr,
  // the pitch does not slide.
  const char* name;
  int from_hz, to_hz, ms;
} kEffects[] = {
    {"menuentr", 880, 880, 60},  {"menumove", 440, 440, 40},   {"menuesc", 660, 330, 80},
    {"gamestar", 220, 880, 400}, {"p_suffer", 300, 150, 200},  {"p_die", 300, 60, 500},
    {"p_jump", 200, 600, 150},   {"m_scream", 900, 300, 300},  {"m_fight", 150, 250, 200},
    {"bee", 320, 340, 250},      {"get_key", 700, 1400, 100},  {"help", 500, 700, 300},
    {"plant", 120, 90, 200},     {"cactus", 180, 120, 150},    {"lev_done", 330, 990, 500},
    {"get_all", 600, 1800, 250}, {"get_ener", 440, 1320, 300},
};

}  // namespace

const char* vornkel2_language(int language) { return kAbbreviations[lang(language)]; }

std::vector<std::string> vornkel2_level_names(int language) { return kLevelNames[lang(language)]; }

std::string vornkel2_texts_txt() {
  const char* const loading[] = {"Loading the landscapes...", "Cargando los paisajes..."};
  // The same line must stand at the same place in both languages, with its %s or %d kept, since
  // the placeholders are passed on unfilled.
  const char* const about[][6] = {
      {"About %s", "Memory in use: %d bytes", "Copyright 2024 the JX team", "A landscape game",
       "All rights reserved", "Free to play and to share"},
      {"Acerca de %s", "Memoria en uso: %d bytes", "Copyright 2024 el equipo JX", "Un juego de paisajes",
       "Todos los derechos reservados", "Libre para jugar y compartir"},
  };
  return landscape_texts_txt("VORNKEL2", {"DMOFile=DATA\\DEMOS.INI"}, loading, about);
}

std::string vornkel2_settings_ini() {
  return crlf({"[Display]", "Fullscreen=0", "WindowPosition=64,48,640,480", "", "[Preferences]", "Sky=1", "Fog=1"});
}

std::string vornkel2_menus(int language) {
  return menu_file_text("; VORNKEL2 menus: one section a menu, Position in percent of 320 x 240",
                        menu_sections(language));
}

std::string vornkel2_messages(int language) {
  // An entry carries the texts of both languages, then their formats, with nullptr where it has
  // none. The two formats of an entry use the same placeholder, so either language can take the
  // same value. No Rect here mixes percent and pixel values.
  const std::vector<MessageFileEntry> kMessages = {
      {"Loading", {"LOADING...", "CARGANDO..."}, {nullptr, nullptr}, "10,45,80,10", 1, 0},
      {"OneKey", {"ONE KEY LEFT", "QUEDA UNA LLAVE"}, {nullptr, nullptr}, "10,82,80,8", 1, 30},
      {"NoKey", {"ALL KEYS FOUND - TO THE GOAL!", "TODAS LAS LLAVES - A LA META!"}, {nullptr, nullptr}, "10,82,80,8",
       1, 30},
      {"PressKey", {"PRESS A KEY", "PULSA UNA TECLA"}, {nullptr, nullptr}, "-60,-200,-200,-16", 1, 0},
      {"Title", {"VORNKEL2", "VORNKEL2"}, {nullptr, nullptr}, "-40,-20,-240,-32", 1, 40},
      {"LevelNumber", {"MISSION", "MISION"}, {"MISSION %d", "MISION %d"}, "10,4,80,8", 1, 0},
      {"KeysLeft", {"KEYS LEFT", "LLAVES"}, {"%d KEYS LEFT", "QUEDAN %d LLAVES"}, "10,82,80,8", 1, 30},
      {"TheEnd", {"CONGRATULATIONS!", "ENHORABUENA!"}, {nullptr, nullptr}, "10,40,80,12", 1, 0},
      {"Paused", {"PAUSED", "PAUSA"}, {nullptr, nullptr}, "30,45,40,10", 1, 0},
      {"LevelName", {"MISSION", "MISION"}, {"%s", "%s"}, "-10,-36,-300,-16", 0, 0},
      {"Hint", {"GOOD LUCK", "BUENA SUERTE"}, {" ", " "}, "10,60,80,8", 1, 0},
      {"Space", {"PRESS SPACE TO START", "PULSA ESPACIO PARA EMPEZAR"}, {nullptr, nullptr}, "10,90,80,6", 1, 0},
  };
  return messages_file_text("; VORNKEL2 messages: Rect values above 0 are percent, others pixels", kMessages,
                            lang(language));
}

std::string vornkel2_levels(int language) {
  const int k = lang(language);
  const std::vector<std::string>& names = kLevelNames[k];
  // Each line fits MISSION_GOAL_WIDTH in the small font (about 26 letters).
  const char* goals[2][3][2] = {
      {{"Find the three keys", "Then reach the goal"},
       {"Dodge the falling rocks", "Find the keys"},
       {"Follow the road", "Find keys and the goal"}},
      {{"Busca las tres llaves", "Luego llega a la meta"},
       {"Esquiva las rocas", "Encuentra las llaves"},
       {"Sigue el camino", "Busca llaves y la meta"}},
  };
  // These settings come before the first LEVEL line and so belong to no mission.
  std::vector<std::string> l = {
      "// VORNKEL2 missions: one LEVEL block each; level 29 is the help page",
      "DEFAULT_BITMAP gfx\\default.pcx",
      "MISSION_GOAL_WIDTH 240",
      "MISSION_GOAL_HEIGHT 12",
      "MISSION_GOAL_FIRST_Y 120",
      "MISSION_GOAL_SEPARATION_Y 4",
      "RADAR_X 8",
      "RADAR_Y 8",
      "",
      k ? "CREDITS vornkel2#@un juego de paisajes" : "CREDITS vornkel2#@a landscape game",
      k ? "CREDITS programacion#@el equipo jx" : "CREDITS programming#@the jx team",
      k ? "CREDITS musica y sonidos#@hechos con codigo" : "CREDITS music and sounds#@made by code",
      k ? "CREDITS gracias#@por jugar" : "CREDITS thank you#@for playing",
  };
  const int solid[3][3] = {{40, 60, 90}, {70, 50, 40}, {60, 60, 70}};
  for (int i = 0; i < 3; ++i) {
    // Only the second mission gets LEVEL_TYPE 1. The index i is zero-based while the LEVEL, music
    // and picture numbers start at 1, hence the i + 1.
    l.insert(l.end(), {"", "LEVEL " + std::to_string(i + 1), "NAME " + names[size_t(i)],
                       "LEVEL_TYPE " + std::to_string(i == 1 ? 1 : 0), "MUSIC snd\\level" + std::to_string(i + 1) + ".s3m",
                       "SOLID_RED " + std::to_string(solid[i][0]), "SOLID_GREEN " + std::to_string(solid[i][1]),
                       "SOLID_BLUE " + std::to_string(solid[i][2]), std::string("MESSAGE ") + goals[k][i][0],
                       std::string("MESSAGE ") + goals[k][i][1]});
    // Level 3 plays on level 1's landscape.
    const std::string area = std::to_string(i == 2 ? 1 : i + 1);
    // Only the landscape is shared: for level 3 this names level1.def and level1.map but still
    // brief3.pcx.
    l.insert(l.end(), {"AREA_DEF levels\\level" + area + ".def", "AREA_MAP levels\\level" + area + ".map",
                       "BITMAP gfx\\brief" + std::to_string(i + 1) + ".pcx"});
  }
  // Level 29 gets a name, a picture and messages but no area, music or colours.
  l.insert(l.end(), {"", "// the help page", "LEVEL 29", k ? "NAME Ayuda" : "NAME Help", "BITMAP gfx\\help.pcx",
                     k ? "MESSAGE Flechas: andar y girar" : "MESSAGE Arrows: walk and turn",
                     k ? "MESSAGE Espacio: saltar   P: pausa" : "MESSAGE Space: jump   P: pause",
                     k ? "MESSAGE Escape: el menu" : "MESSAGE Escape: the menu"});
  return crlf(l);
}

// The width and height must be the cell size of the sheet it names, 6 by 8 times the scale used
// there. vornkel2_set pairs 12 by 16 with scale 2 and 6 by 8 with scale 1.
std::string vornkel2_font_ini(const std::string& name, const std::string& sheet, int width, int height) {
  std::vector<std::string> l = {"[Font Properties]", "Name=" + name, "Version=1", "Width=" + std::to_string(width),
                                "Height=" + std::to_string(height), "NumFiles=1", "Palette=", "", "[File001]",
                                "Name=" + sheet, "Type=1",
                                "NumLines=" + std::to_string(sizeof kFontLines / sizeof kFontLines[0])};
  int i = 0;
  for (const char* line : kFontLines) {
    ++i;
    // The number is not padded: the fixed "Line00" gives three digits only up to nine lines.
    // Counting starts at Line001.
    l.push_back("Line00" + std::to_string(i) + "=" + line);
  }
  return crlf(l);
}

Picture vornkel2_font_sheet(int scale) {
  size_t longest = 0;
  for (const char* line : kFontLines) longest = std::max(longest, std::string(line).size());
  const int w = 6 * scale, h = 8 * scale;
  const int rows = int(sizeof kFontLines / sizeof kFontLines[0]);
  // The longest line has 27 characters, so scale 2 gives 324 by 48 pixels and scale 1 gives 162 by
  // 24. Shorter lines leave the rest of their row at 0.
  Picture p = picture_fill(int(longest) * w, rows * h, 0);
  // Main font gold (47), small font white (15), each with a darker shadow.
  const uint8_t color = scale > 1 ? 47 : 15, shadow = scale > 1 ? 36 : 4;
  for (int r = 0; r < rows; ++r) {
    const std::string line = kFontLines[r];
    for (size_t i = 0; i < line.size(); ++i)
      draw_glyph(p, int(i) * w, r * h, art_for(line[i]), scale, line[i] >= 'a' && line[i] <= 'z', color, shadow);
  }
  return p;
}

Picture vornkel2_engine_font() {
  // Rows from the top: A-H, I-P, Q-X, Y Z . , ; : + -, ! ? ( ) * $ @ &,
  // < > " ' % # = _, / \ ^ [ ] (0xA5) 0 1, 2-9.
  const char grid[8][9] = {"ABCDEFGH", "IJKLMNOP", "QRSTUVWX", "YZ.,;:+-", "!?()*$@&", "<>\"'%#=_", "/\\^[]N01",
                           "23456789"};
  // An 8 by 8 grid of 16 pixel cells. Art pixels are doubled to 10 by 14 and set 3 in and 1 down,
  // so J, in row 1 and column 1, starts at (19, 17). Unlike the sheets above, these letters have
  // no shadow.
  Picture p = picture_fill(128, 128, 0);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const char art = grid[r][c];
      for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 10; ++x)
          if (glyph_row(art, y / 2) & (0x10 >> (x / 2))) p.at(c * 16 + 3 + x, r * 16 + 1 + y) = 15;
    }
  return p;
}

std::vector<SetFile> vornkel2_set() {
  // The same palette is saved as VORNKEL2.PAL and passed to the PCX files built in this function,
  // so a colour index means the same in all of them.
  const Palette palette = palette_spectrum();
  std::vector<SetFile> files = {
      {"DATA\\TEXTS.TXT", text_bytes(vornkel2_texts_txt()), true},
      {"DATA\\LANGUAGE.TXT", text_bytes(zardek_language_txt()), true},
      {"VORNKEL2.INI", text_bytes(vornkel2_settings_ini()), false},
      {"DATA\\VORNKEL2.PAL", Bytes(palette.begin(), palette.end()), true},
      {"GFX\\SPLASH.PCX", pcx_bytes(splash_picture(), palette), false},
      {"GFX\\FONT.PCX", pcx_bytes(vornkel2_engine_font(), palette), true},
      {"DATA\\MAIN.FNT", text_bytes(vornkel2_font_ini("Main", "MAIN.PCX", 12, 16)), true},
      {"DATA\\MAIN.PCX", pcx_bytes(vornkel2_font_sheet(2), palette), true},
      {"DATA\\SMALL.FNT", text_bytes(vornkel2_font_ini("Small", "SMALL.PCX", 6, 8)), true},
      {"DATA\\SMALL.PCX", pcx_bytes(vornkel2_font_sheet(1), palette), true},
  };
  // The loop index is the language number, so the extension and the contents come from the same
  // language.
  for (int i = 0; i < 2; ++i) {
    const std::string a = kAbbreviations[i];
    files.push_back({"DATA\\MENU." + a, text_bytes(vornkel2_menus(i)), true});
    files.push_back({"DATA\\MESSAGES." + a, text_bytes(vornkel2_messages(i)), true});
    // The levels file is read from the disk.
    files.push_back({"DATA\\LEVELS." + a, text_bytes(vornkel2_levels(i)), false});
  }
  for (const auto& e : kEffects)
    files.push_back({std::string("SND\\") + e.name + ".WAV", sweep_wav(e.from_hz, e.to_hz, e.ms), false});
  // The names must match the MUSIC lines that vornkel2_levels writes for the three missions.
  files.push_back({"SND\\LEVEL1.S3M", s3m_demo_variant("vornkel2 valley", 125, 6, false), false});
  files.push_back({"SND\\LEVEL2.S3M", s3m_demo_variant("vornkel2 sky", 150, 5, true), false});
  files.push_back({"SND\\LEVEL3.S3M", s3m_demo_variant("vornkel2 road", 110, 6, false), false});
  // The attract sequence: the list archived, its files on disk (a recording replaces a demo).
  files.push_back({"DATA\\DEMOS.INI", text_bytes(vornkel2_demos_ini()), true});
  files.push_back({"SND\\TITLE.S3M", s3m_demo_variant("vornkel2 title", 120, 6, true), false});
  files.push_back({"DEMOS\\ATTRACT.PCX", pcx_bytes(vornkel2_attract_picture(), palette), false});
  files.push_back({"DEMOS\\ATTRACT.FLC", vornkel2_attract_movie(), false});
  files.push_back({"DEMOS\\DEMO1.DAT", vornkel2_demo(1), false});
  files.push_back({"DEMOS\\DEMO2.DAT", vornkel2_demo(2), false});
  // The level and briefing builders return their own record type, so the fields are copied over
  // one by one, keeping the archived flag they chose.
  for (const std::vector<V2File>& part : {v2_level_files(), v2_briefing_pictures()})
    for (const V2File& f : part) files.push_back({f.path, f.bytes, f.archived});
  return files;
}

}  // namespace mk
