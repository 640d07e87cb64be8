/*
 * Builds the text of the landscape games' settings files in memory: menus, messages, the list of
 * file names and texts, and the attract list. Each builder collects its lines in a vector, in the
 * order they are to stand in the file, and hands the vector to crlf as its last step, so the lines
 * carry no line ends of their own. The builders share no state and can be called in any order.
 */
#include "tools/mkdata/mk_menu_file.h"

#include "tools/mkdata/mk_zardek.h"

namespace mk {

namespace {

// Pads to two digits for the numbered keys: 7 gives "07" and 12 gives "12". From 100 on the number
// keeps all its digits.
std::string two(int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string menu_file_text(const std::string& comment, const std::vector<MenuFileSection>& sections) {
  std::vector<std::string> l = {comment};
  for (const MenuFileSection& m : sections) {
    // NumLines comes from the vector itself, so it agrees with the numbered keys below. The
    // default line turns from 0-based to 1-based: default_line 0 is written as Default=1, the line
    // whose keys end in _01.
    l.insert(l.end(), {"", std::string("[") + m.name + "]", "NumLines=" + std::to_string(m.lines.size()),
                       "Position=10,15,80,70", "Space=4", "Default=" + std::to_string(m.default_line + 1),
                       "Delay=150", "Timeout=" + std::to_string(m.timeout), "Transparency=40",
                       "Escape=" + std::to_string(m.escape)});
    for (size_t i = 0; i < m.lines.size(); ++i) {
      const MenuFileLine& line = m.lines[i];
      const std::string n = two(int(i) + 1);
      l.push_back("Type_" + n + "=" + std::to_string(line.type));
      // A static line gets neither key, so whatever its value and notif fields hold is ignored.
      if (line.type != MENU_STATIC) {
        l.push_back("Value_" + n + "=" + std::to_string(line.value));
        l.push_back("Notif_" + n + "=" + std::to_string(line.notif));
      }
      l.push_back("Font_" + n + "=" + std::to_string(line.font));
      l.push_back("Align_" + n + "=1");
      // A single text goes under Line_03 alone. Any other number gets a count and a key for each
      // choice, as in NumOptions_03=2, Line_03_01 and Line_03_02; with no texts the count is 0 and
      // no Line key follows.
      if (line.texts.size() == 1) {
        l.push_back("Line_" + n + "=" + line.texts[0]);
      } else {
        l.push_back("NumOptions_" + n + "=" + std::to_string(line.texts.size()));
        for (size_t k = 0; k < line.texts.size(); ++k)
          l.push_back("Line_" + n + "_" + two(int(k) + 1) + "=" + line.texts[k]);
      }
    }
  }
  return crlf(l);
}

std::string messages_file_text(const std::string& comment, const std::vector<MessageFileEntry>& messages,
                               int language) {
  // Any language other than 1 takes the first text and format.
  const int k = language == 1 ? 1 : 0;
  std::vector<std::string> l = {comment, "[Messages]", "NumMessages=" + std::to_string(messages.size())};
  // The index lists the sections in the order in which they are written below.
  for (size_t i = 0; i < messages.size(); ++i) l.push_back("Message_" + two(int(i) + 1) + "=" + messages[i].section);
  for (const MessageFileEntry& m : messages) {
    l.insert(l.end(), {"", std::string("[") + m.section + "]", std::string("Text=") + m.text[k]});
    // A null format leaves its key out. The text has no such test, so it must point to a string in
    // the chosen language.
    if (m.format[k]) l.push_back(std::string("Format=") + m.format[k]);
    l.push_back(std::string("Rect=") + m.rect);
    l.push_back("Font=" + std::to_string(m.font));
    if (m.transparency) l.push_back("Transparency=" + std::to_string(m.transparency));
  }
  return crlf(l);
}

std::string landscape_texts_txt(const std::string& name, const std::vector<std::string>& extra,
                                const char* const loading[2], const char* const about[2][6]) {
  // The order matters: position i here also picks loading[i] and about[i] below.
  const char* const abbreviations[2] = {"ENG", "ESP"};
  std::vector<std::string> l = {
      "; " + name + ": the names of the game's files and its texts",
      "[Application]",
      "FNTFile=DATA\\MAIN.FNT",
      "SmallFont=DATA\\SMALL.FNT",
      "StartSplash=Splash",
      "INIFile=" + name + ".INI",
      "LNGFile=DATA\\LANGUAGE.TXT",
      "Title=" + name,
      "Class=" + name,
      "HLPFile=" + name + ".HLP",
      "PALFile=DATA\\" + name + ".PAL",
  };
  // These lines still fall under [Application], because [Messages] opens only after them.
  l.insert(l.end(), extra.begin(), extra.end());
  l.insert(l.end(), {"Version=Version 1.0", "", "[Messages]"});
  for (const char* a : abbreviations) l.push_back(std::string("Messages_") + a + "=DATA\\MESSAGES." + a);
  l.insert(l.end(), {"", "[Menus]"});
  for (const char* a : abbreviations) l.push_back(std::string("Menu_") + a + "=DATA\\MENU." + a);
  for (int i = 0; i < 2; ++i) {
    const std::string a = abbreviations[i];
    l.insert(l.end(), {"", "[Splash_" + a + "]", "Bitmap=GFX\\SPLASH.PCX", std::string("Text=") + loading[i],
                       "PosX=16", "PosY=220", "ColorR=255", "ColorG=255", "ColorB=255"});
    l.insert(l.end(), {"", "[AboutBox_" + a + "]", std::string("Title=") + about[i][0],
                       std::string("Memory=") + about[i][1], std::string("Copyright1=") + about[i][2],
                       std::string("Copyright2=") + about[i][3], std::string("Reserved=") + about[i][4],
                       std::string("License=") + about[i][5]});
  }
  return crlf(l);
}

std::string attract_list_ini(const std::string& name, const std::vector<AttractItem>& items) {
  std::vector<std::string> l = {"; " + name + " attract sequence: 1 music, 2 picture, 3 movie, 4 recorded demo;",
                                "; times in ms (9999998: a demo under the credits)", "[Demos]",
                                "NumDemos=" + std::to_string(items.size())};
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string n = two(int(i + 1));
    l.insert(l.end(), {"Demo_" + n + "=" + items[i].file, "Type_" + n + "=" + std::to_string(items[i].type),
                       "Time_" + n + "=" + std::to_string(items[i].time)});
  }
  return crlf(l);
}

}  // namespace mk
