/*
 * Builds the files of the VK sample set in memory: texts, menus, messages, levels, fonts,
 * pictures, sounds and music. The small builders each return one file's text or picture, and
 * vk_set calls them, packs the results as bytes and pairs each with its path and a flag for where
 * it goes. Per-language builders turn their number into a table index through lang, so the tables
 * for both languages must keep the same order. There is no changing state and no order of calls to
 * keep, but the files refer to each other: menu widths follow the score limits, and the INI and
 * level lines name paths that vk_set must supply.
 */
#include "tools/mkdata/mk_vk.h"
#include "tools/mkdata/mk_vk_levels.h"

#include <cstdint>

#include "tools/mkdata/mk_menu_file.h"
#include "tools/mkdata/mk_s3m.h"
#include "tools/mkdata/mk_vk_demos.h"
#include "tools/mkdata/mk_vornkel2.h"
#include "tools/mkdata/mk_wav.h"

namespace mk {

namespace {

// Indexed by the result of lang, like the other language tables here. vk_set also uses the entries
// as file endings, which gives DATA\MENU.ENG and DATA\MENU.ESP.
const char* const kAbbreviations[2] = {"ENG", "ESP"};

// Maps a language number to a table index: 1 stays 1, and every other value, negative ones
// included, becomes 0 (English). Callers can therefore pass any int without reading past a
// two-entry table.
int lang(int language) { return language == 1 ? 1 : 0; }

// This build's menus have no variable lines: the rows are status lines, the
// lines the player picks and the code rewrites are choices of one option.
enum { STATIC = MENU_STATIC, STATUS = 2, ITEM = MENU_ITEM, CHOICE = MENU_CHOICE };
// The third value of a menu row is one of these, or 0 for titles and status rows, which the player
// doesn't pick. SIDES is on the volume bars and on the area and gun rows; ALL is only on the name
// entry, which has to take letters.
enum { SELECT = MENU_SELECT, SIDES = MENU_SIDES, ALL = MENU_ALL_KEYS };

// Texts the menu code rewrites: as wide as the longest text put there.
const char* const kBar = "----------";                 // the volume bars: ten places
// 19 places: 1 for the rank, a space, 10 for the name, a space and 6 for the score. The 10 and the
// 6 are the limits vk_scores_ini writes, so a change there changes this width too.
const std::string kRow(19, '.');                       // "%1d %10s %6d"
const std::string kSlot(29, '.');                      // a saved-game caption
// Ten letters, the same as MaxSizeName in vk_scores_ini.
const std::string kName(10, 'A');                      // the name being typed

// The menu texts of a language.
struct MenuTexts {
  // kMenuTexts fills these fields by position, and nearly all have the same type, so a field added
  // or moved here without the same change in both rows shifts the later texts and still compiles.
  // A text missing at the end of a row would be a null pointer. windows.h defines near and far as
  // macros, so it must not be included ahead of this struct.
  const char *play, *end_game, *setup, *scores, *help, *options, *quit;
  const char *sky_off, *sky_on, *fog_off, *fog_on, *near, *middle, *far;
  const char *no_shadows, *soft_shadows, *hard_shadows, *no_cross, *cross1, *cross2, *cross3;
  const char *mouse[5], *back;
  const char *music, *music_silent, *music_off, *no_music, *effects, *effects_silent, *effects_off, *no_effects;
  const char *window, *fullscreen, *lowres, *highres;
  const char *quit_title, *yes, *no, *end_title, *new_score, *type_name;
  const char *play_title, *level1, *level2, *game_over, *press_key, *go_on;
  const char *restart_title, *save_go_on, *play_on, *to_menu;
  const char *missions, *start, *area, *chopper, *gun;
  const char *saved_title_save, *saved_title_load, *new_game;
};
// Row 0 is English and row 1 Spanish, each in the exact field order of MenuTexts; the inner braces
// fill the five mouse speeds. The Spanish words are plain ASCII, with accents and opening marks
// left out.
const MenuTexts kMenuTexts[2] = {
    {"PLAY", "END THIS GAME", "GAME SETUP", "HIGH SCORES", "HELP", "OPTIONS", "QUIT",
     "SKY OFF", "SKY ON", "FOG OFF", "FOG ON", "VIEW NEAR", "VIEW MIDDLE", "VIEW FAR",
     "NO SHADOWS", "SOFT SHADOWS", "HARD SHADOWS", "NO CROSS", "CROSS 1", "CROSS 2", "CROSS 3",
     {"MOUSE SLOWEST", "MOUSE SLOW", "MOUSE NORMAL", "MOUSE FAST", "MOUSE FASTEST"}, "BACK",
     "MUSIC", "MUSIC SILENT", "MUSIC OFF", "NO MUSIC", "EFFECTS", "EFFECTS SILENT", "EFFECTS OFF", "NO EFFECTS",
     "PLAY IN A WINDOW", "PLAY FULLSCREEN", "LOW RESOLUTION", "HIGH RESOLUTION",
     "QUIT VK?", "YES", "NO", "END THIS GAME?", "A NEW HIGH SCORE", "TYPE YOUR NAME",
     "PLAY A LEVEL", "LEVEL 1", "LEVEL 2", "GAME OVER", "PRESS A KEY", "GO ON",
     "PAUSE", "SAVE AND PLAY ON", "PLAY ON", "QUIT TO MAIN MENU",
     "MISSIONS", "START", "CHANGE AREA", "CHANGE CHOPPER", "CHANGE GUN",
     "SAVE YOUR GAME", "LOAD A GAME", "NEW GAME"},
    {"JUGAR", "TERMINAR PARTIDA", "AJUSTES", "RECORDS", "AYUDA", "OPCIONES", "SALIR",
     "CIELO NO", "CIELO SI", "NIEBLA NO", "NIEBLA SI", "VISTA CORTA", "VISTA MEDIA", "VISTA LARGA",
     "SIN SOMBRAS", "SOMBRAS SUAVES", "SOMBRAS DURAS", "SIN MIRA", "MIRA 1", "MIRA 2", "MIRA 3",
     {"RATON MUY LENTO", "RATON LENTO", "RATON NORMAL", "RATON RAPIDO", "RATON MUY RAPIDO"}, "VOLVER",
     "MUSICA", "MUSICA MUDA", "MUSICA APAGADA", "SIN MUSICA", "EFECTOS", "EFECTOS MUDOS", "EFECTOS APAGADOS",
     "SIN EFECTOS",
     "JUGAR EN VENTANA", "PANTALLA COMPLETA", "BAJA RESOLUCION", "ALTA RESOLUCION",
     "SALIR DE VK?", "SI", "NO", "TERMINAR LA PARTIDA?", "UN NUEVO RECORD", "ESCRIBE TU NOMBRE",
     "JUGAR UN NIVEL", "NIVEL 1", "NIVEL 2", "FIN DE LA PARTIDA", "PULSA UNA TECLA", "SEGUIR",
     "PAUSA", "GUARDAR Y SEGUIR", "SEGUIR JUGANDO", "VOLVER AL MENU",
     "MISIONES", "EMPEZAR", "CAMBIAR ZONA", "CAMBIAR HELICOPTERO", "CAMBIAR ARMA",
     "GUARDA TU PARTIDA", "CARGA UNA PARTIDA", "PARTIDA NUEVA"},
};

// Shared by vk_level_names and the NAME lines of vk_levels, so the two can't drift apart.
// vk_levels reads entries 0 to 2, so each language needs at least three names.
const std::vector<std::string> kLevelNames[2] = {
    {"The Quiet Forest", "The Burning Hills", "The Frozen Pass"},
    {"El Bosque Tranquilo", "Las Colinas Ardientes", "El Paso Helado"},
};

// Returns the 13 menus of one language. Ids, key sets and layout are the same for both; only the
// texts from kMenuTexts differ. The two longer row lists are built first, and the rest is written
// out in the return statement.
std::vector<MenuFileSection> menu_sections(int language) {
  const MenuTexts& t = kMenuTexts[lang(language)];
  // One space and the ten places of kBar, put after the label as in "MUSIC ----------", so the
  // line starts out as wide as a full bar.
  const std::string bar = std::string(" ") + kBar;
  std::vector<MenuFileLine> rows = {{STATIC, 0, 0, {t.scores}}};
  // Five status lines, ids 5001 to 5005, one for each rank in vk_scores_ini. With the title as row
  // 0 they are rows 1 to 5, which makes the Back line below row 6, the number the High-Scores
  // section gives.
  for (int v = 5001; v <= 5005; ++v) rows.push_back({STATUS, v, 0, {kRow}, 0});
  rows.push_back({ITEM, 5006, SELECT, {t.back}});
  // This title is a CHOICE with an id, unlike the STATIC titles of the other menus, because one
  // menu serves both saving and loading. The line after it has the same two cases in the same
  // order: play on when saving, new game when loading.
  std::vector<MenuFileLine> slots = {{CHOICE, 14001, 0, {t.saved_title_save, t.saved_title_load}},
                                     {CHOICE, 14003, SELECT, {t.play_on, t.new_game}}};
  // Five slots, ids 14005 to 14009, all starting as the 29-place filler.
  for (int v = 14005; v <= 14009; ++v) slots.push_back({CHOICE, v, SELECT, {kSlot}});
  slots.push_back({ITEM, 14011, SELECT, {t.back}});
  // The first number of a section is the id of the row that leaves the menu, such as 2004 for Back
  // or 4002 for NO; the main menu has 1, which is no row's id. The second is the index of a row
  // that can be picked, with the title as 0, so both quit questions point at NO (row 2). Apart
  // from the 0 of fixed lines no id occurs twice, but an id's thousands don't tell its menu:
  // Restart holds 9007 and Play Game holds 12004. Moving rows means checking both numbers.
  return {
      {"Main Menu", 1, 1,
       {{STATIC, 0, 0, {"VK"}},
        {CHOICE, 1001, SELECT, {t.play, t.end_game}},
        {ITEM, 1002, SELECT, {t.setup}},
        {ITEM, 1003, SELECT, {t.scores}},
        {ITEM, 1004, SELECT, {t.help}},
        {ITEM, 1005, SELECT, {t.options}},
        {ITEM, 1006, SELECT, {t.quit}}}},
      {"Game Setup", 2004, 1,
       {{STATIC, 0, 0, {t.setup}},
        {CHOICE, 2001, SELECT, {t.sky_off, t.sky_on}},
        {CHOICE, 2002, SELECT, {t.fog_off, t.fog_on}},
        {CHOICE, 2003, SELECT, {t.near, t.middle, t.far}},
        {CHOICE, 2005, SELECT, {t.no_shadows, t.soft_shadows, t.hard_shadows}},
        {CHOICE, 2007, SELECT, {t.no_cross, t.cross1, t.cross2, t.cross3}},
        {CHOICE, 2008, SELECT, {t.mouse[0], t.mouse[1], t.mouse[2], t.mouse[3], t.mouse[4]}},
        {ITEM, 2004, SELECT, {t.back}}}},
      {"Options", 3006, 1,
       {{STATIC, 0, 0, {t.options}},
        {CHOICE, 3001, SIDES, {t.music + bar, t.music_silent, t.music_off, t.no_music}},
        {CHOICE, 3002, SIDES, {t.effects + bar, t.effects_silent, t.effects_off, t.no_effects}},
        {CHOICE, 3003, SELECT, {t.window, t.fullscreen}},
        {ITEM, 3004, SELECT, {t.lowres}},
        {ITEM, 3005, SELECT, {t.highres}},
        {ITEM, 3006, SELECT, {t.back}}}},
      {"Quit", 4002, 2,
       {{STATIC, 0, 0, {t.quit_title}}, {ITEM, 4001, SELECT, {t.yes}}, {ITEM, 4002, SELECT, {t.no}}}},
      {"High-Scores", 5006, 6, rows},
      {"Quit Game", 7002, 2,
       {{STATIC, 0, 0, {t.end_title}}, {ITEM, 7001, SELECT, {t.yes}}, {ITEM, 7002, SELECT, {t.no}}}},
      // Escape and the timeout end the name entry.
      {"Enter High-Score", 8001, 2,
       {{STATIC, 0, 0, {t.new_score}}, {STATIC, 0, 0, {t.type_name}}, {CHOICE, 8001, ALL, {kName}}}, 600000},
      {"Play Game", 6005, 1,
       {{STATIC, 0, 0, {t.play_title}},
        {ITEM, 12004, SELECT, {t.level1}},
        {ITEM, 12006, SELECT, {t.level2}},
        {ITEM, 6005, SELECT, {t.back}}}},
      // Any key (the escape value on the idle key too) ends the game.
      {"Press a key", 10001, 1,
       {{STATIC, 0, 0, {t.game_over}}, {ITEM, 10001, SELECT, {t.go_on}}, {STATIC, 0, 0, {t.press_key}}}, 10000},
      {"Restart", 11005, 1,
       {{STATIC, 0, 0, {t.restart_title}},
        {ITEM, 11004, SELECT, {t.save_go_on}},
        {ITEM, 11005, SELECT, {t.play_on}},
        {ITEM, 9007, SELECT, {t.to_menu}}}},
      {"Missions", 12009, 1,
       {{STATIC, 0, 0, {t.missions}},
        {ITEM, 10003, SELECT, {t.start}},
        {ITEM, 10004, SIDES, {t.area}},
        {ITEM, 10005, SELECT, {t.chopper}},
        {ITEM, 10006, SIDES, {t.gun}},
        {ITEM, 12009, SELECT, {t.back}}}},
      {"Help", 13001, 1, {{STATIC, 0, 0, {t.help}}, {ITEM, 13001, SELECT, {t.back}}}},
      {"Saved Games", 14011, 1, slots},
  };
}

// The sound effects in the game's table order, each a sweep of its own.
const char* const kEffects[44] = {
    "gamestar", "menu",     "suffer1",  "suffer2",  "suffer3",  "suffer4",  "explo1",   "explo2",   "rain",
    "thunder",  "charge",   "launch",   "die",      "bee",      "owl",      "snake",    "zardek",   "dshoot",
    "coin",     "allcoins", "energy",   "vorn",     "esuffer",  "spider",   "s_shoot",  "ghost",    "e_die",
    "walkforw", "walkback", "skeleton", "day_1",    "day_2",    "day_3",    "day_4",    "day_5",    "night_1",
    "night_2",  "night_3",  "night_4",  "night_5",  "winter1",  "winter2",  "secret",   "speed",
};

// A night sky with a moon over dark mountains.
Picture splash_picture() {
  // Works out one palette index per pixel from x and y alone; the first test that matches wins, so
  // the moon comes before the mountains and the sky is what remains.
  return picture_fn(320, 240, [](int x, int y) -> uint8_t {
    const int dx = x - 240, dy = y - 60;
    // The squared distance stays below 484, so the shade falls from 15 at the centre to 12 at the
    // rim. The disc ends at row 81, well above the highest possible ridge at row 140, so the two
    // never meet.
    if (dx * dx + dy * dy < 22 * 22) return uint8_t(15 - (dx * dx + dy * dy) / 160);  // the moon, grey
    // The first row of the mountains at this x: a jagged part of 0 to 16 rows plus a zigzag that
    // repeats every 64 columns. At x = 10 it is 140 + 30 / 3 + 22 = 172, and at x = 32, a peak,
    // 140 + 16 / 3 + 0 = 145. A smaller row number means a higher mountain.
    const int ridge = 140 + (x * 13 % 50) / 3 + ((x / 32) % 2 ? x % 32 : 32 - x % 32);
    // The last row is 239 and the ridge is never above row 140, so the added step is 0 to 2 and
    // the index stays within 98 to 100.
    if (y > ridge) return uint8_t(16 * 6 + 2 + (y - ridge) / 40);  // green-blue, dark
    // One shade more every 40 rows. Sky pixels end at the ridge, so the index runs from 177 to
    // 181.
    return uint8_t(16 * 11 + 1 + y / 40);                           // night blue
  });
}

// The menu pointer: a right-pointing triangle in a 12 x 16 cell.
Picture pointer_sheet() {
  return picture_fn(12, 16, [](int x, int y) -> uint8_t {
    // Mirrors the rows about the middle: rows 1 and 14 give 1, rows 7 and 8 give 7.
    const int half = y < 8 ? y : 15 - y;
    // Each row is filled from column 1 to 1 + half + half / 2, so the tip at rows 7 and 8 ends at
    // 1 + 7 + 3 = 11, the last column of the cell. Column 0 and rows 0 and 15 stay 0. A larger
    // slope or a narrower cell would cut off the tip.
    return x >= 1 && x <= 1 + half + half / 2 && y >= 1 && y <= 14 ? 47 : 0;
  });
}

}  // namespace

// Unknown numbers give "ENG", through lang.
const char* vk_language(int language) { return kAbbreviations[lang(language)]; }

// Returns a copy, so the caller may change the list without touching the table.
std::vector<std::string> vk_level_names(int language) { return kLevelNames[lang(language)]; }

std::string vk_texts_txt() {
  // One text per language, in the order of kAbbreviations; the rows of about below follow the same
  // order.
  const char* const loading[] = {"Loading the forest...", "Cargando el bosque..."};
  // Six lines a language, matched by position. The %s and %d are filled in later, so a translation
  // must keep the same placeholders in the same line.
  const char* const about[][6] = {
      {"About %s", "Memory in use: %d bytes", "Copyright 2024 the JX team", "A flying and fighting game",
       "All rights reserved", "Free to play and to share"},
      {"Acerca de %s", "Memoria en uso: %d bytes", "Copyright 2024 el equipo JX", "Un juego de vuelo y lucha",
       "Todos los derechos reservados", "Libre para jugar y compartir"},
  };
  // The two INI names given here are files that vk_set supplies under the same paths: SCORES.INI
  // and DATA\DEMOS.INI.
  return landscape_texts_txt("VK", {"SCRFile=SCORES.INI", "DMOFile=DATA\\DEMOS.INI"}, loading, about);
}

std::string vk_settings_ini() { return crlf({"[Display]", "Fullscreen=0", "WindowPosition=64,48,640,480"}); }

std::string vk_scores_ini() {
  // Listed from the highest score down, because the position gives the rank number written in the
  // keys.
  const struct {
    const char* name;
    int score;
  } kRanks[5] = {{"ZARDEK", 50000}, {"KELA", 25000}, {"VORN", 10000}, {"OWL", 5000}, {"BEE", 1000}};
  // NumScores must equal the length of kRanks and the number of status rows in the High-Scores
  // menu. The two sizes are also the field widths in the formats below.
  std::vector<std::string> l = {"[High-Scores]", "NumScores=5", "MaxSizeName=10", "MaxSizeScore=6",
                                "DefaultName=PLAYER"};
  char line[64];
  for (int i = 0; i < 5; ++i) {
    // The name is padded on the left to ten places: rank 1 gives "Name_01=" followed by four
    // spaces and "ZARDEK". The width only pads and doesn't cut, so a name over ten letters would
    // come out longer than MaxSizeName.
    snprintf(line, sizeof line, "Name_%02d=%10s", i + 1, kRanks[i].name);
    l.push_back(line);
  }
  for (int i = 0; i < 5; ++i) {
    // Padded to six places in the same way, so 50000 gets one space in front. All names come
    // before all scores, hence the second loop.
    snprintf(line, sizeof line, "Score_%02d=%6d", i + 1, kRanks[i].score);
    l.push_back(line);
  }
  return crlf(l);
}

std::string vk_menus(int language) {
  return menu_file_text("; VK menus: one section a menu, Position in percent of 320 x 240", menu_sections(language));
}

// Both languages are in one table and lang picks the column, so a message's position and rectangle
// are the same in each.
std::string vk_messages(int language) {
  // The order of the entries is the message numbering, 1 to 20, so one inserted in the middle
  // renumbers all that follow. A null format marks a fixed text. Where there is a format, both
  // languages take the same argument, and %% prints a percent sign, as in "ENERGY 85%". The three
  // ScoreMessage rectangles start at 60, 67 and 74 percent and are 6 high, which leaves 1 percent
  // between them.
  const std::vector<MessageFileEntry> kMessages = {
      {"Loading", {"LOADING...", "CARGANDO..."}, {nullptr, nullptr}, "10,45,80,10", 1, 0},
      {"Saved", {"GAME SAVED", "PARTIDA GUARDADA"}, {nullptr, nullptr}, "10,30,80,8", 1, 0},
      {"Secret", {"A SECRET PLACE!", "UN LUGAR SECRETO!"}, {nullptr, nullptr}, "10,30,80,8", 1, 0},
      {"PressKey", {"PRESS A KEY", "PULSA UNA TECLA"}, {nullptr, nullptr}, "-60,-200,-200,-16", 1, 0},
      {"Title", {"VK", "VK"}, {nullptr, nullptr}, "-130,-20,-60,-32", 1, 40},
      {"Mission", {"MISSION", "MISION"}, {"MISSION %d", "MISION %d"}, "10,20,80,8", 1, 0},
      {"Speed", {"SPEED BONUS", "VELOCIDAD EXTRA"}, {nullptr, nullptr}, "10,30,80,8", 1, 0},
      {"Complete", {"MISSION COMPLETE", "MISION CUMPLIDA"}, {nullptr, nullptr}, "10,40,80,12", 1, 0},
      {"Paused", {"PAUSED", "PAUSA"}, {nullptr, nullptr}, "30,45,40,10", 1, 0},
      {"LevelName", {"LEVEL", "NIVEL"}, {"%s", "%s"}, "-10,-36,-300,-16", 0, 0},
      {"Ready", {"GET READY", "PREPARATE"}, {nullptr, nullptr}, "10,60,80,8", 1, 0},
      {"Space", {"PRESS SPACE TO START", "PULSA ESPACIO PARA EMPEZAR"}, {nullptr, nullptr}, "10,90,80,6", 1, 0},
      {"Score", {"SCORE", "PUNTOS"}, {"SCORE %d", "PUNTOS %d"}, "2,2,40,6", 0, 0},
      {"ScoreMessage1", {"", ""}, {"%s", "%s"}, "30,60,40,6", 0, 20},
      {"ScoreMessage2", {"", ""}, {"%s", "%s"}, "30,67,40,6", 0, 20},
      {"ScoreMessage3", {"", ""}, {"%s", "%s"}, "30,74,40,6", 0, 20},
      {"Energy", {"ENERGY", "ENERGIA"}, {"ENERGY %d%%", "ENERGIA %d%%"}, "58,2,40,6", 0, 0},
      {"Coins", {"COINS", "MONEDAS"}, {"%d COINS LEFT", "QUEDAN %d MONEDAS"}, "10,82,80,8", 1, 30},
      {"AllCoins", {"ALL COINS! A NEW SET", "TODAS! OTRA TANDA"}, {nullptr, nullptr}, "10,82,80,8", 1, 30},
      {"Graveyard", {"THE GRAVEYARD!", "EL CEMENTERIO!"}, {nullptr, nullptr}, "10,82,80,8", 1, 30},
  };
  return messages_file_text("; VK messages: Rect values above 0 are percent, others pixels", kMessages,
                            lang(language));
}

// Puts the file together in a fixed order: settings for the whole game, cameras and missions, then
// the phrases, the three level blocks and the help page. Whatever isn't tied to one level comes
// before the first LEVEL line.
std::string vk_levels(int language) {
  const int k = lang(language);
  const std::vector<std::string>& names = kLevelNames[k];
  // Each line fits MISSION_GOAL_WIDTH in the small font (about 26 letters).
  const char* goals[2][3][2] = {
      {{"Rid the forest of bees", "Land at the save point"},
       {"The hills burn at night", "Keep your energy up"},
       {"Cross the frozen pass", "Take every coin"}},
      {{"Echa a las abejas", "Aterriza en la base"},
       {"Arden las colinas", "Cuida tu energia"},
       {"Cruza el paso helado", "Coge las monedas"}},
  };
  // The left word is the key and is the same English word in both languages; only the right one is
  // translated. Changing a left word in one language alone would make the two files define
  // different keys.
  const char* phrases[2][15][2] = {
      {{"SAVED GAME", "SAVED GAME"}, {"EMPTY SLOT", "EMPTY SLOT"}, {"COIN", "COIN"}, {"SMALL COIN", "SMALL COIN"},
       {"ALL COINS", "ALL COINS"}, {"MISSION", "MISSION"}, {"SECRET", "SECRET"}, {"BEE", "BEE"},
       {"SPIDER", "SPIDER"}, {"VORN", "VORN"}, {"ZARDEK", "ZARDEK"}, {"GHOST", "GHOST"}, {"SNAKE", "SNAKE"},
       {"SKELETON", "SKELETON"}, {"OWL", "OWL"}},
      {{"SAVED GAME", "PARTIDA"}, {"EMPTY SLOT", "VACIO"}, {"COIN", "MONEDA"}, {"SMALL COIN", "MONEDITA"},
       {"ALL COINS", "TODAS"}, {"MISSION", "MISION"}, {"SECRET", "SECRETO"}, {"BEE", "ABEJA"},
       {"SPIDER", "ARANA"}, {"VORN", "VORN"}, {"ZARDEK", "ZARDEK"}, {"GHOST", "FANTASMA"}, {"SNAKE", "SERPIENTE"},
       {"SKELETON", "ESQUELETO"}, {"OWL", "BUHO"}},
  };
  std::vector<std::string> l = {
      "// VK levels: one LEVEL block an area; level 49 is the help page",
      "DEFAULT_BITMAP gfx\\default.pcx",
      "MISSION_GOAL_WIDTH 240",
      "MISSION_GOAL_HEIGHT 12",
      "MISSION_GOAL_FIRST_Y 150",
      "MISSION_GOAL_SEPARATION_Y 4",
      "GUN_X 8",
      "GUN_Y 200",
      "RADAR_X 260",
      "RADAR_Y 8",
      "TIME_BEFORE_START 2.5",
      "",
      k ? "CREDITS vk#@un juego de vuelo y lucha" : "CREDITS vk#@a flying and fighting game",
      k ? "CREDITS programacion#@el equipo jx" : "CREDITS programming#@the jx team",
      k ? "CREDITS musica y sonidos#@hechos con codigo" : "CREDITS music and sounds#@made by code",
      "",
      "// the views: 1 behind the walker, following the heading and the aim; 3 from behind and above",
      "CAMERA 1",
      "CAMERA_DISTANCE 350",
      "CAMERA_DISTANCE_ANGLE_X 0.3",
      "CAMERA_DISTANCE_ANGLE_Y 0",
      "CAMERA_ANGLE_X 0.25",
      "CAMERA_ANGLE_Y 0",
      "CAMERA_PROPERTIES 15",
      "CAMERA 3",
      "CAMERA_DISTANCE 350.5",
      "CAMERA_DISTANCE_ANGLE_X 0.35",
      "CAMERA_DISTANCE_ANGLE_Y 0",
      "CAMERA_ANGLE_X -0.2",
      "CAMERA_ANGLE_Y 0",
      "CAMERA_PROPERTIES 3",
      "",
      "// missions: waves of enemy types 1-8 in brackets, '*' a save point",
      "MISSION [1] *",
      "MISSION [1 1 2] [7 7 6]",
      "MISSION [3 3] [4] [8 8 5] *",
      "mission [2 2 2] [6 6] [1 1 1 1]",
      "",
  };
  // Gives lines such as "PHRASE BEE=ABEJA" in Spanish and "PHRASE BEE=BEE" in English.
  for (const auto& p : phrases[k]) l.push_back(std::string("PHRASE ") + p[0] + "=" + p[1]);
  // Red, green and blue for each level in order; level 2 gets 80, 40 and 20.
  const int solid[3][3] = {{30, 60, 40}, {80, 40, 20}, {70, 80, 95}};
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i + 1);
    // One block per level, with the number from 1 in the file names and the index from 0 in the
    // tables. For i = 1 it writes LEVEL 2 with area2.def, area2.map and brief2.pcx, and it is the
    // only level with srch2; levels 1 and 3 share srch1. The std::string wrappers are needed
    // because two C strings can't be joined with +.
    l.insert(l.end(), {"", "LEVEL " + n, "NAME " + names[size_t(i)], "AREA_DEF levels\\area" + n + ".def",
                       "AREA_MAP levels\\area" + n + ".map", "BITMAP gfx\\brief" + n + ".pcx",
                       std::string("MUSIC snd\\") + (i == 1 ? "srch2" : "srch1") + ".s3m",
                       "SOLID_RED " + std::to_string(solid[i][0]), "SOLID_GREEN " + std::to_string(solid[i][1]),
                       "SOLID_BLUE " + std::to_string(solid[i][2]), std::string("MESSAGE ") + goals[k][i][0],
                       std::string("MESSAGE ") + goals[k][i][1]});
  }
  // The help page uses the same block form but has only a name, a picture and messages: no area,
  // music or solid colour lines.
  l.insert(l.end(), {"", "// the help page", "LEVEL 49", k ? "NAME Ayuda" : "NAME Help", "BITMAP gfx\\help.pcx",
                     k ? "MESSAGE Flechas: volar y girar" : "MESSAGE Arrows: fly and turn",
                     k ? "MESSAGE Ctrl: disparar   P: pausa" : "MESSAGE Ctrl: fire   P: pause",
                     k ? "MESSAGE Escape: el menu" : "MESSAGE Escape: the menu"});
  return crlf(l);
}

// Extends the usual one-sheet font INI with a second sheet that holds the menu pointer.
std::string vk_main_font_ini() {
  std::string ini = vornkel2_font_ini("Main", "MAIN.PCX", 12, 16);
  const std::string one = "NumFiles=1";
  // The generated text must contain "NumFiles=1": if find fails, replace gets a position past the
  // end and throws std::out_of_range.
  ini.replace(ini.find(one), one.size(), "NumFiles=2");
  // \xB6 is 11 * 16 + 6 = 182, the glyph number of the pointer. It must stay last in its literal,
  // since a hex escape would also take in any hex digit that followed.
  return ini + crlf({"", "[File002]", "Name=POINTER.PCX", "Type=1", "NumLines=1", "Line001=\xB6"});
}

// In each entry the last value is true for a file that goes into the archive and false for one
// that stays loose on disk. One palette serves all the pictures made here and is itself stored as
// VK.PAL, so the indices in the pictures and the palette file agree.
std::vector<SetFile> vk_set() {
  const Palette palette = palette_spectrum();
  std::vector<SetFile> files = {
      {"DATA\\TEXTS.TXT", text_bytes(vk_texts_txt()), true},
      {"DATA\\LANGUAGE.TXT", text_bytes(zardek_language_txt()), true},
      {"VK.INI", text_bytes(vk_settings_ini()), false},
      {"SCORES.INI", text_bytes(vk_scores_ini()), false},
      {"DATA\\VK.PAL", Bytes(palette.begin(), palette.end()), true},
      {"GFX\\SPLASH.PCX", pcx_bytes(splash_picture(), palette), false},
      {"GFX\\FONT.PCX", pcx_bytes(vornkel2_engine_font(), palette), true},
      {"DATA\\MAIN.FNT", text_bytes(vk_main_font_ini()), true},
      {"DATA\\MAIN.PCX", pcx_bytes(vornkel2_font_sheet(2), palette), true},
      {"DATA\\POINTER.PCX", pcx_bytes(pointer_sheet(), palette), true},
      {"DATA\\SMALL.FNT", text_bytes(vornkel2_font_ini("Small", "SMALL.PCX", 6, 8)), true},
      {"DATA\\SMALL.PCX", pcx_bytes(vornkel2_font_sheet(1), palette), true},
  };
  // Here i is both the language number and the index of the file ending, so each language gets its
  // own menu, message and level file.
  for (int i = 0; i < 2; ++i) {
    const std::string a = kAbbreviations[i];
    files.push_back({"DATA\\MENU." + a, text_bytes(vk_menus(i)), true});
    files.push_back({"DATA\\MESSAGES." + a, text_bytes(vk_messages(i)), true});
    files.push_back({"DATA\\LEVELS." + a, text_bytes(vk_levels(i)), true});
  }
  // The table index alone sets the sound, so reordering kEffects changes what each name sounds
  // like. Effect 0 (gamestar) goes from 200 to 150 in 80 ms and effect 10 (charge) from 570 to 680
  // in 370 ms. The 44 must match the length of kEffects.
  for (int i = 0; i < 44; ++i) {
    // Each effect a sweep of its own: rising, falling or held, 80-600 ms.
    const int from = 200 + (i * 37) % 700, to = 150 + (i * 53) % 900, ms = 80 + (i * 29) % 520;
    files.push_back({std::string("SND\\") + kEffects[i] + ".WAV", sweep_wav(from, to, ms), false});
  }
  // This and SRCH2 are the tunes named by the MUSIC lines of vk_levels, so a rename has to be made
  // in both places.
  files.push_back({"SND\\SRCH1.S3M", s3m_demo_variant("vk search 1", 125, 6, false), false});
  files.push_back({"SND\\SRCH2.S3M", s3m_demo_variant("vk search 2", 140, 5, true), false});
  files.push_back({"SND\\GAMEOVER.S3M", s3m_demo_variant("vk game over", 90, 8, true), false});
  files.push_back({"SND\\DANCE.S3M", s3m_demo_variant("vk dance", 160, 4, false), false});
  // The attract sequence: the list archived, its files on disk (a recording replaces a demo).
  files.push_back({"DATA\\DEMOS.INI", text_bytes(vk_demos_ini()), true});
  files.push_back({"SND\\TITLE.S3M", s3m_demo_variant("vk title", 118, 6, true), false});
  files.push_back({"DEMOS\\ATTRACT.PCX", pcx_bytes(vk_attract_picture(), palette), false});
  files.push_back({"DEMOS\\ATTRACT.FLC", vk_attract_movie(), false});
  for (int n = 1; n <= 2; ++n) files.push_back({"DEMOS\\DEMO" + std::to_string(n) + ".DAT", vk_demo(n), false});
  // The loop takes each list by value and appends it, level files first and briefing pictures
  // after them, keeping the order within each list.
  for (std::vector<SetFile> more : {vk_level_files(), vk_briefing_pictures()})
    files.insert(files.end(), more.begin(), more.end());
  return files;
}

}  // namespace mk
