// The JXZARDEK sample set: its texts (settings, languages, messages, credits,
// levels file), palette, splash picture, sound effects, music, help page and
// movie, all made here from code. Text files end their lines in CR LF. The
// tests and fuzz seeds take single files from here; the mkdata program writes
// the whole set.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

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

// The sound effects as the game names them ("snd\\gamestar.wav" ...), in
// its table order (effect 1 first).
std::vector<std::string> zardek_effect_files();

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
