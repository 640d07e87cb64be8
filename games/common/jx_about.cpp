// The About box: texts from the game's texts file, one modal dialog.
#include "games/common/jx_about.h"

#include <cstdio>

#include "games/common/jx_format.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"

namespace {

// The lines top to bottom: control id, section (null: the language's) and key.
const struct {
  // Id 107 is also tested in jx_about_read, where it marks the line that needs a number formatted
  // in.
  int id;
  bool application;
  const char* key;
} kLines[JX_ABOUT_LINES] = {
    {101, true, "Title"},      {102, true, "Version"},     {107, false, "Memory"},  {104, false, "Copyright1"},
    {105, false, "Copyright2"}, {106, false, "Reserved"}, {103, false, "License"},
};

// `out` must hold JX_ABOUT_TEXT_MAX + 1 bytes, 81 with the terminator.
void read(const char* section, const char* key, char* out, const char* file) {
  jx_io_ini_read_string(section, key, out, JX_ABOUT_TEXT_MAX + 1, file);
}

}  // namespace

void jx_about_read(const char* texts_file, const char* language, JX_ABOUT_TEXTS* out) {
  if (!out) return;
  *out = JX_ABOUT_TEXTS{};
  char section[64];
  // A long language name is cut to fit: "AboutBox_" takes 9 of the 64 bytes and the terminator
  // one, leaving 54 characters.
  snprintf(section, sizeof section, "AboutBox_%s", language ? language : "");
  char format[JX_ABOUT_TEXT_MAX + 1];
  for (int i = 0; i < JX_ABOUT_LINES; ++i) {
    out->id[i] = kLines[i].id;
    if (kLines[i].id == 107) {
      read(section, "Memory", format, texts_file);
      jx_format_int(out->line[i], sizeof out->line[i], format, jx_mem_get_used());
    } else {
      read(kLines[i].application ? "Application" : section, kLines[i].key, out->line[i], texts_file);
    }
  }
  // This has to follow the loop, because the caption's format is filled with line[0], the
  // application title read there. The "Title" key here is the language section's, not the
  // application's.
  read(section, "Title", format, texts_file);
  jx_format_text(out->caption, sizeof out->caption, format, out->line[0]);
}

int jx_about_show(OS_WINDOW* owner, const char* texts_file, const char* language) {
  JX_ABOUT_TEXTS t;
  jx_about_read(texts_file, language, &t);
  OS_DIALOG_ITEM texts[JX_ABOUT_LINES];
  // The items point into `t` rather than copying it, so `t` must stay alive until the modal dialog
  // returns.
  for (int i = 0; i < JX_ABOUT_LINES; ++i) texts[i] = OS_DIALOG_ITEM{t.id[i], t.line[i]};
  const OS_DIALOG_ITEM ok[] = {{JX_ABOUT_OK, "OK"}};
  const OS_DIALOG_TEMPLATE dialog{"AboutBox", t.caption, texts, JX_ABOUT_LINES, ok, 1, JX_ABOUT_OK, JX_ABOUT_OK};
  os_dialog_box(owner, &dialog);
  return JX_ABOUT_OK;
}
