// The JXZARDEK sample set: its texts (settings, languages, messages, credits,
// levels file), palette, splash picture, sound effects, music, help page and
// movie, all made here from code. Text files end their lines in CR LF. The
// tests and fuzz seeds take single files from here; the mkdata program writes
// the whole set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"
#include "tools/mkdata/mk_tileworld.h"

namespace mk {

// Lines joined, each ended by CR LF.
std::string crlf(const std::vector<std::string>& lines);

// The set's two languages: 0 English ("ENG"), 1 Spanish ("ESP").
enum { ZARDEK_LANGUAGES = 2 };
const char* zardek_language(int language);  // the abbreviation

std::string zardek_texts_txt();      // DATA\TEXTS.TXT
std::string zardek_language_txt();   // DATA\LANGUAGE.TXT
std::string zardek_levels_txt();     // DATA\LEVELS.TXT: two level blocks, comments
std::string zardek_settings_ini();   // JXZARDEK.INI: the window at 640 x 480
// The '#' lines of the messages (54 and more) and credits of a language,
// with comment lines around them.
std::string zardek_messages(int language);
std::string zardek_credits(int language);
// The message texts alone, numbered from 1 (index 0 is message 1).
std::vector<std::string> zardek_message_texts(int language);

// data\demos.dat: comments and three entries, the recorded demo of level 1,
// a level view and the movie.
std::string zardek_demos_dat();
// A .DEM recording: level, the movement bytes, then the generator's draws.
Bytes zardek_demo(int32_t level, const std::vector<uint8_t>& moves, int32_t rands);
// The shipped demo of level 1 (LEVEL\LEVEL01.DEM): a short play of its start.
Bytes zardek_level1_demo();
// The sound effects as the game names them ("snd\\gamestar.wav" ...), in
// its table order (effect 1 first).
std::vector<std::string> zardek_effect_files();

// ---- Levels ----

// Every level shares level\Zardek.def: a world of ZARDEK_COLUMNS x ZARDEK_ROWS
// cells of 12 units, its pictures under LEVEL\, the tiles below and
// 130-139 (elevators), 140-144 (doors), 175-179 (lava), 190 and 199 (start);
// sprites 1, 2, keys, gems, husks, four creature types, the burst, bubbles,
// sparks, score texts, the pointer, the 3D text and the HUD; player
// animations and skies.
enum { ZARDEK_COLUMNS = 48, ZARDEK_ROWS = 20 };
enum { ZARDEK_AIR = 1, ZARDEK_GROUND = 2, ZARDEK_WALL = 3, ZARDEK_WATER = 4 };
// Level 1 or 2: the definition, its map and every picture the definition names.
Level zardek_level(int number);
// A map from rows of layout characters (ZARDEK_COLUMNS wide, missing ones
// are air): '.' air, '#' wall, '=' ground, 'S' and 'T' start tiles 190
// and 199, '~' water, 'L' lava,
// '0'-'4' doors of that kind, 'U' an elevator rising first, 'D' one sinking
// first. Actors of row r stand at y = 240 - 12 r, z = 246 - y.
MapFile zardek_map(const std::vector<std::string>& rows);
// An object of `sprite` (the definition's fields) standing on row `row`,
// `lift` units up.
void zardek_add_object(MapFile& map, int sprite, int row, int column, int lift = 0);
// The layout of LEVEL\WMENU.MAP, the level the attract sequence views.
std::vector<std::string> zardek_view_rows();
// data\transp.tab's tables: blends of 75, 50 (the smoothing table), 25 and
// 12.5 % of the drawn colour, then the shading table.
std::vector<Table> zardek_tables(const Palette& palette);
// GFX\BACKGROU\<n>.PCX: colour 0 above hills, where the sky shows.
Picture zardek_background(int number);

// A file of the set: its path in the set ('\' between folders, as the game
// names it), its bytes, and whether it goes into RESOURCE.DAT.
struct SetFile {
  std::string path;
  Bytes bytes;
  bool archived;
};
std::vector<SetFile> zardek_set();

// Writes the set: the files on disk into `folder`, the archive's members into
// `archive_folder` (for tools/jxpack). False with a message on failure.
bool write_set(const std::vector<SetFile>& files, const std::string& folder, const std::string& archive_folder,
               std::string* error);
// Writes the set as the build does, in one step: the archive's members
// packed into `folder`/RESOURCE.DAT (for tests and fuzzing).
bool write_set_packed(const std::vector<SetFile>& files, const std::string& folder, std::string* error);

}  // namespace mk
