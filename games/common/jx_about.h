// jx_about: the About box every game opens from its window menu.
//
// The texts come from the game's texts file (DATA\TEXTS.TXT): [Application]
// "Title" and "Version", and the section [AboutBox_<language>] with "Title"
// (a format for the caption, applied to the [Application] Title), "Memory" (a
// format applied to the bytes the memory manager tracks now), "Copyright1",
// "Copyright2", "Reserved" and "License", each at most 80 characters; a key
// that is missing leaves its line empty. Both formats pass the format check of
// jx_format.h. The box is the modal dialog "AboutBox" of the os layer (seven
// static texts with ids 101-107 and an OK button with id 1, which Escape and
// closing press too). Main thread only.
#pragma once
#include "os/os_window.h"

enum { JX_ABOUT_TEXT_MAX = 80, JX_ABOUT_LINES = 7, JX_ABOUT_OK = 1 };

struct JX_ABOUT_TEXTS {
  char caption[JX_ABOUT_TEXT_MAX + 1];
  int id[JX_ABOUT_LINES];  // control ids, top to bottom
  char line[JX_ABOUT_LINES][JX_ABOUT_TEXT_MAX + 1];
};

// Reads the box's texts for the language abbreviation (null or empty: the
// section "AboutBox_").
void jx_about_read(const char* texts_file, const char* language, JX_ABOUT_TEXTS* out);
// Shows the box over `owner` (may be null) until OK; returns JX_ABOUT_OK.
int jx_about_show(OS_WINDOW* owner, const char* texts_file, const char* language);
