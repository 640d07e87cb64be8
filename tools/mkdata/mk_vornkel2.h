// The VORNKEL2 sample set: its texts (DATA\TEXTS.TXT, languages, a menu
// file, a messages file and a levels file per language, settings), main and
// small fonts drawn from the editor font's art, palette, splash, the engine
// font GFX\font.pcx, 17 sound effects and S3M music, all made here from code.
// Text files end their lines in CR LF. Texts, menus and fonts go into
// RESOURCE.DAT. The tests and fuzz seeds take single files from here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_tileworld.h"
#include "tools/mkdata/mk_vornkel2_demos.h"
#include "tools/mkdata/mk_zardek.h"

namespace mk {

// The set's two languages: 0 English ("ENG"), 1 Spanish ("ESP").
const char* vornkel2_language(int language);

std::string vornkel2_texts_txt();     // DATA\TEXTS.TXT
std::string vornkel2_settings_ini();  // VORNKEL2.INI: a 640 x 480 window, Sky=1, Fog=1
// DATA\MENU.<lang>: the 11 menus with every item id.
std::string vornkel2_menus(int language);
// DATA\MESSAGES.<lang>: 12 messages, formats for 6, 7 and 10.
std::string vornkel2_messages(int language);
// data\levels.<lang>: levels 1-3, the help level 29, credits, the layout.
std::string vornkel2_levels(int language);
// The level names of a language (levels 1-3).
std::vector<std::string> vornkel2_level_names(int language);

// Font files: the font's INI text naming its glyph sheet, and the sheet.
std::string vornkel2_font_ini(const std::string& name, const std::string& sheet, int width, int height);
Picture vornkel2_font_sheet(int scale);  // cells of 6 x 8 times `scale`
// GFX\font.pcx: the engine font's 8 x 8 grid of 16 x 16 cells.
Picture vornkel2_engine_font();

std::vector<SetFile> vornkel2_set();

// ---- The attract sequence (mk_vornkel2_demos.cpp) ----

// DATA\DEMOS.INI, section "Demos": the title music, the picture, the movie,
// the recorded demo of level 1 and the credits demo of level 2.
std::string vornkel2_demos_ini();
// DEMOS\ATTRACT.PCX: hills, a sun and trees, 320 x 240.
Picture vornkel2_attract_picture();
// DEMOS\ATTRACT.FLC: 320 x 240, the landscape fading in under the name
// sliding in (36 frames, 70 ms each).
Bytes vornkel2_attract_movie();
// The demo files: mk_vornkel2_demos.h.

}  // namespace mk
