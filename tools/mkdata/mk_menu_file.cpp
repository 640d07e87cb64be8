#include "tools/mkdata/mk_menu_file.h"

#include "tools/mkdata/mk_zardek.h"

namespace mk {

namespace {

std::string two(int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string menu_file_text(const std::string& comment, const std::vector<MenuFileSection>& sections) {
  std::vector<std::string> l = {comment};
  for (const MenuFileSection& m : sections) {
    l.insert(l.end(), {"", std::string("[") + m.name + "]", "NumLines=" + std::to_string(m.lines.size()),
                       "Position=10,15,80,70", "Space=4", "Default=" + std::to_string(m.default_line + 1),
                       "Delay=150", "Timeout=" + std::to_string(m.timeout), "Transparency=40",
                       "Escape=" + std::to_string(m.escape)});
    for (size_t i = 0; i < m.lines.size(); ++i) {
      const MenuFileLine& line = m.lines[i];
      const std::string n = two(int(i) + 1);
      l.push_back("Type_" + n + "=" + std::to_string(line.type));
      if (line.type != MENU_STATIC) {
        l.push_back("Value_" + n + "=" + std::to_string(line.value));
        l.push_back("Notif_" + n + "=" + std::to_string(line.notif));
      }
      l.push_back("Font_" + n + "=" + std::to_string(line.font));
      l.push_back("Align_" + n + "=1");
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
  const int k = language == 1 ? 1 : 0;
  std::vector<std::string> l = {comment, "[Messages]", "NumMessages=" + std::to_string(messages.size())};
  for (size_t i = 0; i < messages.size(); ++i) l.push_back("Message_" + two(int(i) + 1) + "=" + messages[i].section);
  for (const MessageFileEntry& m : messages) {
    l.insert(l.end(), {"", std::string("[") + m.section + "]", std::string("Text=") + m.text[k]});
    if (m.format[k]) l.push_back(std::string("Format=") + m.format[k]);
    l.push_back(std::string("Rect=") + m.rect);
    l.push_back("Font=" + std::to_string(m.font));
    if (m.transparency) l.push_back("Transparency=" + std::to_string(m.transparency));
  }
  return crlf(l);
}

}  // namespace mk
