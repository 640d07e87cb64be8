// Menu and messages files of the landscape games: one INI section a menu,
// its lines with their types, values, notification flags and texts; one a
// message. Lines end in CR LF.
#pragma once
#include <string>
#include <vector>

namespace mk {

enum { MENU_STATIC = 1, MENU_ITEM = 4, MENU_CHOICE = 8, MENU_VARIABLE = 128 };
enum { MENU_SELECT = 2, MENU_SIDES = 2 | 16 | 32, MENU_ALL_KEYS = 2 | 4 | 8 | 16 | 32 };

// One menu line: its type, item id, the events it reports and its texts
// (one text, or one a choice).
struct MenuFileLine {
  int type;
  int value;
  int notif;
  std::vector<std::string> texts;
  int font = 1;  // 1 proportional, 0 fixed cells (columns that line up)
};
struct MenuFileSection {
  const char* name;
  int escape;
  int default_line;  // 0-based
  std::vector<MenuFileLine> lines;
  int timeout = 120000;  // ms
};

// The file: `comment` first, then every section (Position 10,15,80,70 in
// percent of 320 x 240, centred proportional lines).
std::string menu_file_text(const std::string& comment, const std::vector<MenuFileSection>& sections);

// A messages file's message: its section, text and format (null: none) in
// the two languages, its Rect, font and transparency (0: none).
struct MessageFileEntry {
  const char* section;
  const char* text[2];
  const char* format[2];
  const char* rect;
  int font, transparency;
};
// The messages file in language 0 or 1: `comment`, [Messages], then a section a message.
std::string messages_file_text(const std::string& comment, const std::vector<MessageFileEntry>& messages,
                               int language);

// DATA\TEXTS.TXT of a landscape game called `name` in the languages ENG and
// ESP: [Application] with its files (`extra` lines before Version),
// [Messages], [Menus], then per language the splash (`loading` its text) and
// the About box (`about`: Title, Memory, Copyright1, Copyright2, Reserved,
// License).
std::string landscape_texts_txt(const std::string& name, const std::vector<std::string>& extra,
                                const char* const loading[2], const char* const about[2][6]);

// A landscape game's attract list (DMOFile): its section "Demos" with
// NumDemos and, item by item, Demo_%02d, Type_%02d and Time_%02d.
struct AttractItem {
  const char* file;
  int type, time;  // 1 music, 2 picture, 3 movie, 4 recorded demo; ms (9999998: under the credits)
};
std::string attract_list_ini(const std::string& name, const std::vector<AttractItem>& items);

}  // namespace mk
