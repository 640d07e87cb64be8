// The font module's private state, shared by the loader and the text sources.
#pragma once
#include <cstdint>

#include "platform/font/jx_font.h"

struct JX_FONT_STATE {
  JX_MODULE_INIT* init = nullptr;
  int module = -1;
  char* text = nullptr;  // the formatted text, JX_FONT_TEXT_SIZE bytes
  int32_t text_size = 0;
  uint32_t* codes = nullptr;  // the shared decode buffer
  int32_t code_capacity = 0;
  int32_t code_count = 0;  // code points of the last decode
  int32_t loading = -1;    // entries in use while a font loads, else -1
};
extern JX_FONT_STATE g_font;

void jx_font_raise(int row);
bool jx_font_verbose();
// Decodes into the shared buffer by the font's version; the count, or -1
// when the buffer could not be had.
int32_t jx_font_decode(const JX_FONT* font, const char* text);
// The decode mode of a font's text (8-bit for Version 1 and the fourth game).
uint8_t jx_font_decode_mode(const JX_FONT* font);
