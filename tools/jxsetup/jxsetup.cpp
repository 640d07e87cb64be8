// setup_main: the dialog, the driver copy and the display keys.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_file.h"
#include "os/os_window.h"
#include "tools/jxsetup/jxsetup_lib.h"

namespace {

constexpr int kText = 256;  // the caption, the target INI name and every INI value
const char kSetupIni[] = "JXSetup.ini";
const char kDriver[] = "OpenGL32.dll";
const char kDriverAside[] = "OpenGL32.lld";

const char kAborted[] = "Setup aborted. You will need to complete this setup before you can play the game.";
const char kInvalid[] = "Setup aborted. Valid parameters are '/Setup Display' and '/INIFILE=<filename>'";
const char kCompleted[] = "Setup completed. You can now play the game.";

const OS_DIALOG_ITEM kTexts[] = {
    {43001, "Which 3D card is installed in this computer?"},
    {43002, "The games use the OpenGL driver that suits your card."},
    {43003, "Choose Software Mode when there is no 3D card."},
};
const OS_DIALOG_ITEM kButtons[] = {
    {SETUP_ID_VOODOO2, "3Dfx &Voodoo2"}, {SETUP_ID_BANSHEE, "3Dfx &Banshee"}, {SETUP_ID_OTHER, "&Other 3D card"},
    {SETUP_ID_SOFTWARE, "&Software Mode"}, {SETUP_ID_EXIT, "&Exit"},
};
const OS_DIALOG_TEMPLATE kDialog = {"OpenGLSetup", "Setup", kTexts, 3, kButtons, 5, 0, SETUP_ID_EXIT};

// What each card button does: copy its driver over OpenGL32.dll, or (none)
// put OpenGL32.dll aside so the system's own OpenGL is used.
struct Card {
  int id;
  const char* driver;
  bool software;
};
const Card kCards[] = {
    {SETUP_ID_VOODOO2, "OGLDrivr\\Mesa3Dfx.dll", false},
    {SETUP_ID_BANSHEE, "OGLDrivr\\Banshee.dll", false},
    {SETUP_ID_OTHER, nullptr, false},
    {SETUP_ID_SOFTWARE, "OGLDrivr\\OpenGL.dll", true},
};

struct Setup {
  char title[kText] = "";
  char target[kText] = "";  // empty: no INI to write
  bool completed = false;
  bool software = false;
};

void box(const std::string& text) { os_message_box(nullptr, text.c_str(), "Setup", OS_MB_OK); }

template <typename... A>
std::string format(const char* fmt, A... args) {
  const int n = snprintf(nullptr, 0, fmt, args...);
  std::string s(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) snprintf(s.data(), size_t(n) + 1, fmt, args...);
  return s;
}

// Shows the dialog and carries out the card chosen; false when Exit was.
bool run_dialog(Setup* st) {
  OS_DIALOG_TEMPLATE d = kDialog;
  d.caption = st->title;
  const int id = os_dialog_box(nullptr, &d);
  st->completed = false;
  for (const Card& c : kCards) {
    if (c.id != id) continue;
    if (c.software) st->software = true;
    if (c.driver) {
      setup_file_copy(kDriver, c.driver);
    } else if (setup_file_exists(kDriver)) {
      os_remove(kDriverAside);
      os_rename(kDriver, kDriverAside);
    }
    st->completed = true;
  }
  return st->completed;
}

// Most sections, and keys of a section, that JXSetup.ini can list: the
// two-digit names Section_01..99 and Key_01..99. A larger count read from the
// file would only run on through names that cannot be there.
constexpr int kMaxListed = 99;

// Copies the keys JXSetup.ini lists from its soft or hard sections into the target.
void copy_sections(const Setup& st) {
  const int sections = std::min(setup_ini_read_int("Application", "NbSection", kSetupIni), kMaxListed);
  for (int i = 1; i <= sections; ++i) {
    char name[32], section[kText];
    snprintf(name, sizeof name, "Section_%02d", i);
    if (!setup_ini_read_string("Application", name, section, kText, kSetupIni)) {
      box(format("Setup error. Can't find section '%s'", name));
      continue;
    }
    const int keys = std::min(setup_ini_read_int(section, "NbKey", kSetupIni), kMaxListed);
    const std::string from = std::string(section) + (st.software ? "_soft" : "_hard");
    for (int j = 1; j <= keys; ++j) {
      char kname[32], key[kText], value[kText];
      snprintf(kname, sizeof kname, "Key_%02d", j);
      if (!setup_ini_read_string(section, kname, key, kText, kSetupIni)) {
        box(format("Setup error. Can't find key [%s]%s", section, kname));
        continue;
      }
      if (!setup_ini_read_string(from.c_str(), key, value, kText, kSetupIni)) {
        box(format("Setup error. Can't find key [%s]%s'", from.c_str(), key));
        continue;
      }
      setup_ini_write(section, key, value, st.target);
    }
  }
}

// Copies at most kText - 1 characters of [from, from + n).
void copy_text(char* out, const char* from, size_t n) {
  n = std::min(n, size_t(kText - 1));
  memcpy(out, from, n);
  out[n] = 0;
}

// Caption and target INI from the command line; false when it asks for no
// display setup.
bool read_command_line(const char* line, Setup* st) {
  const size_t before_slash = strcspn(line, "/");
  if (before_slash > 0)
    copy_text(st->title, line, before_slash);
  else
    strcpy(st->title, "Setup");
  char upper[kText];
  copy_text(upper, line, strlen(line));
  for (char* p = upper; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = char(*p - 'a' + 'A');
  if (const char* at = strstr(upper, "INIFILE=")) {
    at += strlen("INIFILE=");
    size_t n = strcspn(at, "/");
    while (n > 0 && (at[n - 1] == ' ' || at[n - 1] == '\t')) --n;
    copy_text(st->target, at, n);
  }
  return strstr(upper, "SETUP DISPLAY") != nullptr;
}

}  // namespace

int setup_main(const char* command_line) {
  Setup st;
  if (setup_file_exists(kSetupIni)) {
    if (!setup_ini_read_string("Application", "Name", st.title, kText, kSetupIni)) strcpy(st.title, "Setup");
    setup_ini_read_string("Application", "INIFile", st.target, kText, kSetupIni);
    if (!run_dialog(&st)) {
      box(kAborted);
      return 0;
    }
    if (st.target[0]) copy_sections(st);
  } else {
    const char* line = command_line && command_line[0] ? command_line : "Setup /Setup Display";
    if (!read_command_line(line, &st)) {
      box(kInvalid);
      return 2;
    }
    if (!run_dialog(&st)) {
      box(kAborted);
      return 0;
    }
    if (st.target[0]) {
      setup_ini_write("Display", "Fullscreen", "1", st.target);
      setup_ini_write("Display", "Resolution", st.software ? "320x240x16" : "640x480x16", st.target);
      setup_ini_write("Display", "FullPosition", "0,0,640,480", st.target);
    }
  }
  box(kCompleted);
  return 0;
}

void setup_command_line(int argc, const char* const* argv, char* out, size_t cap) {
  if (cap == 0) return;
  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i] ? argv[i] : "");
  const size_t n = std::min(line.size(), cap - 1);
  memcpy(out, line.data(), n);
  out[n] = 0;
}

int setup_file_exists(const char* name) {
  FILE* f = name ? os_fopen(name, "rb") : nullptr;
  if (!f) return 0;
  fclose(f);
  return 1;
}

int setup_file_copy(const char* destination, const char* source) {
  FILE* f = source && destination ? os_fopen(source, "rb") : nullptr;
  if (!f) return 0;
  std::vector<char> bytes;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  const bool read_ok = !ferror(f);
  fclose(f);
  return read_ok && os_file_replace(destination, bytes.data(), bytes.size());
}
