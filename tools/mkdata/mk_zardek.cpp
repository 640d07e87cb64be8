/*
 * Builds the game's complete file set in memory and writes it out loose or packed. The text
 * functions return whole files with CR LF line ends, zardek_demo makes recordings, and zardek_set
 * joins these with music, pictures, sounds, levels and maps into one list of SetFile entries. The
 * archived flag then steers each entry: write_set puts archived and other files under two folders,
 * while write_set_packed gathers the archived ones into RESOURCE.DAT. Several texts name files
 * that zardek_set adds under literal paths, so a rename must be made in both places.
 */
#include "tools/mkdata/mk_zardek.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "platform/base/jx_base.h"
#include "tools/jxpack/jxpack_lib.h"
#include "tools/mkdata/mk_flic.h"
#include "tools/mkdata/mk_title.h"
#include "tools/mkdata/mk_s3m.h"
#include "tools/mkdata/mk_tileworld.h"
#include "tools/mkdata/mk_wav.h"

namespace mk {

namespace {

// The order sets the language index used by the messages, the credits and the splash and about
// texts. The abbreviations also end section names and file names, as in Splash_ENG and
// MESSAGES.ENG.
const char* const kAbbreviations[ZARDEK_LANGUAGES] = {"ENG", "ESP"};

// The game messages by number (from 1), as the screens use them.
const char* const kMessages[ZARDEK_LANGUAGES][54] = {
    {"START GAME", "END GAME", "OPTIONS", "HIGH SCORES", "HELP", "CONTINUE", "QUIT", "DO YOU REALLY",
     "WANT TO LEAVE", "JXZARDEK?", "YES", "NO", "DO YOU REALLY", "WANT TO END", "THIS GAME?", "YES", "NO",
     "HIGH SCORES", "PAUSED", "DEMO", "PRESS A KEY TO PLAY", "GAME OVER", "LEVEL ", "SOUND AND DISPLAY",
     "MUSIC ----------", "MUSIC SILENT", "EFFECTS ----------", "EFFECTS SILENT", "PLAY IN A WINDOW",
     "PLAY FULLSCREEN", "HIGH RESOLUTION", "LOW RESOLUTION", "BACK", "END", "ANTIALIASING ON",
     "ANTIALIASING OFF", "TEXTURED SKY ON", "TEXTURED SKY OFF", "EXTRA LIFE!", "WORLD LEVEL ", "PLEASE WAIT",
     "NO SOUND EFFECTS", "EFFECTS OFF", "NO MUSIC", "MUSIC OFF", "LEVEL COMPLETE!", "CONGRATULATIONS!",
     "YOU HAVE CROSSED", "EVERY WORLD OF", "JXZARDEK.", "THE GEMS ARE SAFE", "AND THE CREATURES", "SLEEP AGAIN.",
     "THANK YOU FOR PLAYING"},
    {"EMPEZAR PARTIDA", "TERMINAR PARTIDA", "OPCIONES", "RECORDS", "AYUDA", "CONTINUAR", "SALIR",
     "DE VERDAD QUIERES", "SALIR DE", "JXZARDEK?", "SI", "NO", "DE VERDAD QUIERES", "TERMINAR", "LA PARTIDA?",
     "SI", "NO", "RECORDS", "PAUSA", "DEMOSTRACION", "PULSA UNA TECLA", "FIN DE LA PARTIDA", "NIVEL ",
     "SONIDO Y PANTALLA", "MUSICA ----------", "MUSICA MUDA", "EFECTOS ----------", "EFECTOS MUDOS",
     "JUGAR EN VENTANA", "PANTALLA COMPLETA", "ALTA RESOLUCION", "BAJA RESOLUCION", "VOLVER", "FIN",
     "SUAVIZADO SI", "SUAVIZADO NO", "CIELO TEXTURADO SI", "CIELO TEXTURADO NO", "VIDA EXTRA!", "MUNDO NIVEL ",
     "ESPERA UN MOMENTO", "SIN EFECTOS", "EFECTOS APAGADOS", "SIN MUSICA", "MUSICA APAGADA", "NIVEL SUPERADO!",
     "ENHORABUENA!", "HAS CRUZADO", "TODOS LOS MUNDOS", "DE JXZARDEK.", "LAS GEMAS ESTAN", "A SALVO Y LAS",
     "CRIATURAS DUERMEN.", "GRACIAS POR JUGAR"},
};

// An empty string is a blank line of the credits, not the end of the list.
const std::vector<std::string> kCredits[ZARDEK_LANGUAGES] = {
    {"JXZARDEK", "", "A TILE WORLD GAME", "", "PROGRAMMING", "THE JX TEAM", "", "LEVELS AND PICTURES",
     "MADE BY CODE", "", "MUSIC", "THE JX DEMO TUNE", "", "SOUND EFFECTS", "SQUARE WAVES", "", "THANK YOU",
     "FOR PLAYING"},
    {"JXZARDEK", "", "UN JUEGO DE BALDOSAS", "", "PROGRAMACION", "EL EQUIPO JX", "", "NIVELES Y DIBUJOS",
     "HECHOS CON CODIGO", "", "MUSICA", "LA MELODIA JX", "", "EFECTOS", "ONDAS CUADRADAS", "", "GRACIAS",
     "POR JUGAR"},
};

// The sound effects, in the game's table order: a square wave from one
// pitch to another over a length (integer synthesis: the same bytes everywhere).
const struct {
  // The stem of the sound's file name, shared by zardek_effect_files and zardek_set.
  const char* name;
  // A to_hz below from_hz makes a falling sound, as in esckey (660 to 330); equal values hold one
  // pitch.
  int from_hz, to_hz, ms;
} kEffects[] = {
    {"gamestar", 220, 880, 400}, {"winlevel", 330, 990, 500}, {"esckey", 660, 330, 80},   {"menenter", 880, 880, 60},
    {"menchang", 440, 440, 40},  {"gameover", 440, 110, 600}, {"hsletter", 990, 990, 40}, {"hsname", 550, 1100, 120},
    {"extralif", 440, 1320, 300}, {"playerdi", 300, 60, 500}, {"eatkey", 700, 1400, 100}, {"eatgem", 1200, 1800, 80},
    {"hitenemy", 200, 400, 120}, {"burenemy", 150, 50, 250},  {"fire", 90, 60, 200},      {"wings", 250, 300, 90},
    {"stopping", 500, 200, 150}, {"walking", 120, 120, 50},
};

const char kHelpPage[] =
    "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>JXZARDEK help</title></head><body>\r\n"
    "<h1>JXZARDEK</h1>\r\n"
    "<p>Fly and walk through the tile worlds, burn or stomp the creatures, pick up the keys that open the doors "
    "and collect the gems. A level is won when no creature is left.</p>\r\n"
    "<h2>Keys</h2>\r\n<ul>\r\n"
    "<li>Left and Right: walk; Up: flap the wings</li>\r\n"
    "<li>Space: fire</li>\r\n"
    "<li>Escape: the title menu (Enter or Space chooses, Up and Down move)</li>\r\n"
    "<li>P: pause; F7 and F8 (or - and =): tilt the view; Page Up and Page Down: move the background</li>\r\n"
    "<li>S during a level's entry flight: record a demo, written when you leave with Escape</li>\r\n"
    "<li>F1: this page; F2 and F3: music and sound effects on or off; F4: fullscreen</li>\r\n"
    "</ul>\r\n</body></html>\r\n";

}  // namespace

// The last line gets its line end too; an empty entry gives a blank line and an empty list an
// empty string.
std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// An index other than 1 falls back to English, as in the message and credit functions.
const char* zardek_language(int language) { return kAbbreviations[language == 1 ? 1 : 0]; }

std::string zardek_texts_txt() {
  std::vector<std::string> l = {
      "; JXZARDEK: the names of the game's files and its texts",
      "[Application]",
      "StartSplash=Splash",
      "INIFile=JXZARDEK.INI",
      "LNGFile=DATA\\LANGUAGE.TXT",
      "Title=JXZARDEK",
      "Class=JXZARDEK",
      "HLPFile=JXZARDEK.HTM",
      "PALFile=DATA\\JXZARDEK.PAL",
      "Version=Version 1.0",
      "",
      "[Messages]",
  };
  // These lines continue the [Messages] section that ends the list above, so nothing may be
  // inserted between them that opens another section. For ENG the first is
  // Messages_ENG=DATA\MESSAGES.ENG, the path zardek_set writes.
  for (const char* a : kAbbreviations) {
    l.push_back(std::string("Messages_") + a + "=DATA\\MESSAGES." + a);
    l.push_back(std::string("Credits_") + a + "=DATA\\CREDITS." + a);
  }
  // One entry per language in kAbbreviations order, as in about below; the loop runs to
  // ZARDEK_LANGUAGES, so a new language needs a row in both.
  const char* loading[] = {"Loading...", "Cargando..."};
  const char* about[][6] = {
      {"About %s", "Memory in use: %d bytes", "Copyright 2024 the JX team", "Made for the tile-world engine",
       "All rights reserved", "Free to play and to share"},
      {"Acerca de %s", "Memoria en uso: %d bytes", "Copyright 2024 el equipo JX", "Hecho para el motor de baldosas",
       "Todos los derechos reservados", "Libre para jugar y compartir"},
  };
  for (int i = 0; i < ZARDEK_LANGUAGES; ++i) {
    const std::string a = kAbbreviations[i];
    l.insert(l.end(), {"", "[Splash_" + a + "]", "Bitmap=GFX\\SPLASH.PCX", std::string("Text=") + loading[i],
                       "PosX=16", "PosY=180", "ColorR=255", "ColorG=255", "ColorB=255"});
    // The %s and %d go into the file as they stand; nothing is formatted here.
    l.insert(l.end(), {"", "[AboutBox_" + a + "]", std::string("Title=") + about[i][0],
                       std::string("Memory=") + about[i][1], std::string("Copyright1=") + about[i][2],
                       std::string("Copyright2=") + about[i][3], std::string("Reserved=") + about[i][4],
                       std::string("License=") + about[i][5]});
  }
  return crlf(l);
}

// The language count and abbreviations are literals here, so they must be kept in step with
// ZARDEK_LANGUAGES and kAbbreviations. Languages are numbered from 1 in this text, but from 0 in
// the functions' language argument.
std::string zardek_language_txt() {
  return crlf({"[Languages]", "NumLanguages=2", "MultiLanguages=1", "Default=1", "Included_01=1",
               "Language_01=English", "Included_02=1", "Language_02=Spanish", "", "[English]", "Name=&English",
               "Abbreviation=ENG", "Fullscreen=&Fullscreen", "Window=&Window", "Number=1", "Characters=1", "",
               "[Spanish]", "Name=&Espanol", "Abbreviation=ESP", "Fullscreen=Pantalla &completa", "Window=&Ventana",
               "Number=2", "Characters=1"});
}

std::string zardek_levels_txt() {
  // The two blocks go with the two maps that zardek_set writes. The '}' line closes a block, so it
  // must stay the last setting of its level.
  return crlf({"; JXZARDEK levels: one block a level, ended by its '}' line.",
               "; ! background picture 1-4   @ sky picture 1-4",
               "; # $ sky scroll (hundredths of a texel a tick)   % ^ sky width and depth scale",
               "; & sky altitude (1 or more)   * sky height (10% or more)",
               "; { rows drawn unshaded   } shade lost a row beyond them",
               "", "; Level 1: the gardens", "!1", "@1", "#10", "$-5", "%500", "^80", "&15", "*33", "{5", "}2",
               "", "; Level 2: the caves", "!2", "@2", "#-20", "$8", "%400", "^90", "&12", "*40", "{3", "}3"});
}

std::string zardek_settings_ini() {
  return crlf({"[Display]", "Fullscreen=0", "WindowPosition=64,48,640,480"});
}

std::vector<std::string> zardek_message_texts(int language) {
  const auto& m = kMessages[language == 1 ? 1 : 0];
  // The arrays have a fixed size of 54, so a shorter row would leave null pointers at its end, and
  // a std::string cannot be built from those. Keep both languages complete and in the same order.
  return std::vector<std::string>(std::begin(m), std::end(m));
}

std::string zardek_messages(int language) {
  std::vector<std::string> l = {"; JXZARDEK game messages: every line starting with # is the next message."};
  int n = 1;
  for (const std::string& m : zardek_message_texts(language)) {
    // Blank lines carry no '#', so setting off the groups that start at 1, 18 (high scores) and 47
    // (the ending) does not shift the message numbers.
    if (n == 1 || n == 18 || n == 47) l.push_back("");
    l.push_back("#" + m);
    ++n;
  }
  return crlf(l);
}

std::string zardek_credits(int language) {
  std::vector<std::string> l = {"; JXZARDEK credits, scrolled over the demos."};
  // A blank credit still gets its '#' and becomes a line holding that sign alone, unlike a plain
  // empty line.
  for (const std::string& c : kCredits[language == 1 ? 1 : 0]) l.push_back("#" + c);
  return crlf(l);
}

std::string zardek_demos_dat() {
  // The three entries name files that zardek_set supplies: the level 1 recording, the WMENU
  // definition and map, and the intro movie.
  return crlf({"; JXZARDEK attract sequence: the entries play in turn.",
               "; #file    a recorded demo (.DEM)",
               "; $nnn name  the background of the level `name` (.def and .map) for nnn ticks",
               "; @file    an FLI or FLC movie", "", "#LEVEL\\LEVEL01.DEM", "$250 LEVEL\\WMENU", "@GFX\\INTRO.FLC"});
}

// The file holds three 32-bit numbers (level, count of moves, count of random values), then one
// byte per move, then the random values. With 600 moves and 1000 values that makes 12 + 600 + 4000
// = 4612 bytes.
Bytes zardek_demo(int32_t level, const std::vector<uint8_t>& moves, int32_t rands) {
  Bytes b;
  auto put32 = [&b](int32_t v) {
    // Low byte first on any host; the cast to unsigned makes the shift work on the plain bits of
    // negative values. 258 becomes 2, 1, 0, 0.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  };
  put32(level);
  put32(int32_t(moves.size()));
  put32(rands);
  b.insert(b.end(), moves.begin(), moves.end());
  // The fixed start value makes the recorded random numbers, and so the file, the same on each
  // run.
  uint32_t state = 1;
  for (int32_t i = 0; i < rands; ++i) put32(jx_rand_step(&state));
  return b;
}

Bytes zardek_level1_demo() {
  // Movement bits: 4 left, 8 right, 16 flap, 32 fire. Right with a flap now
  // and then, a pause, fire, then back left.
  std::vector<uint8_t> moves;
  for (int t = 0; t < 600; ++t) {
    uint8_t m = 0;
    // Ticks 0 to 249 go right, 300 to 499 left, and the rest carry no direction.
    if (t < 250) m = 8;
    else if (t >= 300 && t < 500) m = 4;
    // Flaps fall on ticks 10, 70, 130 and so on, shots on 100, 220, 340, 460 and 580, so the two
    // never meet. They are added to the direction: tick 10 gives 8 + 16 = 24, tick 340 gives 4 +
    // 32 = 36.
    if (t % 60 == 10) m |= 16;
    if (t % 120 == 100) m |= 32;
    moves.push_back(m);
  }
  return zardek_demo(1, moves, 1000);
}

std::vector<std::string> zardek_view_rows() {
  // Starts with open rows between two side walls; the steps below overwrite parts of them.
  std::vector<std::string> rows(ZARDEK_ROWS, "#" + std::string(ZARDEK_COLUMNS - 2, '.') + "#");
  rows.front() = std::string(ZARDEK_COLUMNS, '#');
  // The replacement is as long as the part it replaces, here and in the next two platforms, so the
  // row keeps its width.
  rows[6].replace(4, 12, std::string(12, '='));
  rows[10].replace(20, 14, std::string(14, '='));
  rows[14].replace(8, 10, std::string(10, '='));
  // The parts add up to 1 + 20 + 4 + 10 + 3 + 9 + 1 = 48 cells, and this row is not built from
  // ZARDEK_COLUMNS like the others: a change of that width must be made here by hand.
  rows.back() = "#" + std::string(20, '=') + "~~~~" + std::string(10, '=') + "LLL" + std::string(9, '=') + "#";
  return rows;
}

std::vector<std::string> zardek_effect_files() {
  std::vector<std::string> out;
  // Lower-case paths in table order, the first being snd\gamestar.wav. zardek_set writes the
  // folder and extension in capitals, so compare the two without regard to case.
  for (const auto& e : kEffects) out.push_back(std::string("snd\\") + e.name + ".wav");
  return out;
}

std::vector<SetFile> zardek_set() {
  // The last field is the archived flag: false keeps a file loose on disk, true sends it to the
  // archive or its folder.
  std::vector<SetFile> files = {
      {"DATA\\TEXTS.TXT", text_bytes(zardek_texts_txt()), false},
      {"DATA\\LANGUAGE.TXT", text_bytes(zardek_language_txt()), false},
      {"DATA\\LEVELS.TXT", text_bytes(zardek_levels_txt()), false},
      {"JXZARDEK.INI", text_bytes(zardek_settings_ini()), false},
      {"JXZARDEK.HTM", text_bytes(kHelpPage), false},
      {"SND\\1.s3m", s3m_demo_variant("jxzardek gardens", 140, 6, false), false},
      {"SND\\2.s3m", s3m_demo_variant("jxzardek caves", 110, 6, true), false},
      {"SND\\DEMOS.S3M", s3m_demo_variant("jxzardek demos", 125, 5, false), false},
      {"SND\\HISCORE.S3M", s3m_demo_variant("jxzardek high scores", 160, 4, true), false},
      {"GFX\\INTRO.FLC", title_movie(TitleWorld::Zardek), false},
      // Recordings stay on disk, where a new recording replaces them.
      {"DATA\\DEMOS.DAT", text_bytes(zardek_demos_dat()), false},
      {"LEVEL\\LEVEL01.DEM", zardek_level1_demo(), false},
  };
  for (int i = 0; i < ZARDEK_LANGUAGES; ++i) {
    files.push_back({std::string("DATA\\MESSAGES.") + kAbbreviations[i], text_bytes(zardek_messages(i)), false});
    files.push_back({std::string("DATA\\CREDITS.") + kAbbreviations[i], text_bytes(zardek_credits(i)), false});
  }
  // One palette serves the palette file, the pictures written below and the transparency table, so
  // their colour indexes agree.
  const Palette palette = palette_spectrum();
  files.push_back({"DATA\\JXZARDEK.PAL", Bytes(palette.begin(), palette.end()), true});
  files.push_back({"GFX\\SPLASH.PCX", pcx_bytes(title_splash(TitleWorld::Zardek), palette), true});
  for (const auto& e : kEffects)
    files.push_back({std::string("SND\\") + e.name + ".WAV", sweep_wav(e.from_hz, e.to_hz, e.ms), true});
  files.push_back({"DATA\\FONT.DAT", editor_font(), true});
  files.push_back({"DATA\\TRANSP.TAB", transp_tab(zardek_tables(palette)), true});
  for (int n = 1; n <= 2; ++n) {
    const Level level = zardek_level(n);
    // The definition and its pictures are written once, from level 1; level 2 adds just its map
    // and background.
    if (n == 1) {
      files.push_back({"LEVEL\\ZARDEK.DEF", text_bytes(level.def.text()), true});
      for (const auto& [path, picture] : level.pictures) files.push_back({path, pcx_bytes(picture, palette), true});
    }
    files.push_back({"LEVEL\\LEVEL" + std::to_string(n) + ".MAP", level.map.bytes(), true});
    files.push_back({"GFX\\BACKGROU\\" + std::to_string(n) + ".PCX", pcx_bytes(zardek_background(n), palette), true});
  }
  // The attract sequence's level view: its own definition and map. The view
  // shows only the level's background, so its definition names one (at the
  // scale the game's levels use); without it the view would leave the last
  // picture frozen on the screen. A game started from the view keeps that
  // picture for level 1: land and sky, no creature in it.
  DefFile view = zardek_level(1).def;
  // Changes a separate DefFile, so LEVEL\ZARDEK.DEF keeps its own background; the call must come
  // before view.text() below.
  view.background("LEVEL\\WMENU.PCX", 150, 150);
  files.push_back({"LEVEL\\WMENU.DEF", text_bytes(view.text()), true});
  files.push_back({"LEVEL\\WMENU.PCX", pcx_bytes(zardek_landscape(), palette), true});
  files.push_back({"LEVEL\\WMENU.MAP", zardek_map(zardek_view_rows()).bytes(), true});
  return files;
}

bool write_set(const std::vector<SetFile>& files, const std::string& folder, const std::string& archive_folder,
               std::string* error) {
  namespace fs = std::filesystem;
  // Stops at the first failure and leaves the files already written in place.
  for (const SetFile& f : files) {
    std::string relative = f.path;
    // Set paths use backslashes, which are ordinary name characters outside Windows; without this
    // step no subfolders would be made there.
    for (char& c : relative)
      if (c == '\\') c = '/';
    const fs::path target = fs::path(f.archived ? archive_folder : folder) / relative;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    // Tests ec and not the return value, since create_directories also returns false when the
    // folder already exists.
    if (ec || !write_file(target.string(), f.bytes)) {
      // The caller may pass a null error pointer and rely on the result alone.
      if (error) *error = "cannot write " + target.string();
      return false;
    }
  }
  return true;
}

}  // namespace mk

namespace mk {

bool write_set_packed(const std::vector<SetFile>& files, const std::string& folder, std::string* error) {
  std::vector<SetFile> disk;
  std::vector<JXPACK_MEMBER> members;
  // Splits the set by the archived flag, keeping the order within both lists.
  for (const SetFile& f : files) {
    if (!f.archived) {
      disk.push_back(f);
      continue;
    }
    const std::string name = jxpack_member_name(f.path);
    // The key is derived from the normalised member name, not from f.path, so both must come from
    // the same jxpack_member_name result.
    members.push_back({name, name, f.bytes, jxpack_key_for(name)});
  }
  // This list has no archived entries, so the second folder goes unused. Writing the loose files
  // first also creates the folder for RESOURCE.DAT; a failure here means no archive is written.
  if (!write_set(disk, folder, folder, error)) return false;
  // The archive has a key of its own, made from its file name, so renaming the file means changing
  // both strings. If this step fails, the loose files stay on disk.
  return jxpack_write(folder + "/RESOURCE.DAT", members, jxpack_key_for("RESOURCE.DAT"), error);
}

}  // namespace mk
