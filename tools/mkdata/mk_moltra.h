// The JXMOLTRA sample set: its texts (settings, languages, messages, credits,
// levels file of movements and waves), palette, splash, the one world every
// level plays on (definition and map with its pictures), font, transparency
// tables, sound effects, music, demos, help page and movie, all made here
// from code. Text files end their lines in CR LF.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/mk_tileworld.h"
#include "tools/mkdata/mk_zardek.h"

namespace mk {

std::string moltra_texts_txt();   // DATA\TEXTS.TXT
// DATA\LEVELS.TXT: movements, level 1, a bonus stage and level 3.
std::string moltra_levels_txt();
// The levels file's parts, for tests that build files around them.
std::vector<std::string> moltra_movement_lines();
std::vector<std::string> moltra_level_block(int level);  // 1, 2 (the bonus stage) or 3
std::string moltra_settings_ini();
std::string moltra_messages(int language);
std::string moltra_credits(int language);
std::vector<std::string> moltra_message_texts(int language);

// The world: "level\moltra.def" and "level\moltra.map" with their pictures.
Level moltra_level();

std::vector<SetFile> moltra_set();

}  // namespace mk
