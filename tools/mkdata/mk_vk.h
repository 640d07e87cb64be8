// The VK sample set: its texts (DATA\TEXTS.TXT, languages, a menu file, a
// messages file and a levels file per language, settings, the high-score
// INI), main and small fonts drawn from the editor font's art (the main one
// with the menu pointer, glyph 182), palette, splash, the engine font
// GFX\font.pcx, the 44 sound effects, the S3M music and the attract
// sequence (mk_vk_demos.h), all made here from code. Text files end their lines in CR LF. Texts, languages, menus, fonts,
// messages and levels files go into RESOURCE.DAT; the settings and
// high-score INIs stay on disk. The tests and fuzz seeds take single files
// from here.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/mk_zardek.h"

namespace mk {

// The set's two languages: 0 English ("ENG"), 1 Spanish ("ESP").
const char* vk_language(int language);

std::string vk_texts_txt();     // DATA\TEXTS.TXT
std::string vk_settings_ini();  // VK.INI: a 640 x 480 window
// SCORES.INI: five ranks, MaxSizeName 10, MaxSizeScore 6.
std::string vk_scores_ini();
// DATA\MENU.<lang>: the 13 menus with every item id.
std::string vk_menus(int language);
// DATA\MESSAGES.<lang>: messages 1-20, formats for 6, 10 and 13-18.
std::string vk_messages(int language);
// data\levels.<lang>: levels 1-3 (one per Area, on levels\areaN.def and
// levels\areaN.map, briefing gfx\briefN.pcx), the help level 49
// (gfx\help.pcx), DEFAULT_BITMAP gfx\default.pcx, cameras 1 and 3,
// missions, credits, phrases and layout keywords.
std::string vk_levels(int language);
// The level names of a language (levels 1-3).
std::vector<std::string> vk_level_names(int language);
// The main font's INI: the editor font's lines and the pointer sheet.
std::string vk_main_font_ini();

std::vector<SetFile> vk_set();

}  // namespace mk
