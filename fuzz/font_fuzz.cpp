// Feeds arbitrary bytes to the font module: as a font file whose sources are
// small fixed pictures and an animation, loaded with and without animated
// frames and drawn in every layout; and as a Version 2 row through the decoder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/font_fuzz_util.h"
#include "platform/font/jx_font.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"

namespace {

void draw(const JX_FONT* font, const std::string& text) {
  PCX_BITMAP dst{};
  const JX_RECT size = {0, 0, 48, 16};
  if (!jx_bit_alloc(&dst, &size, 8)) return;
  const int32_t layouts[] = {0,
                             JX_TEXT_PROPORTIONAL,
                             JX_TEXT_FIT,
                             JX_TEXT_FIT | JX_TEXT_ASPECT,
                             JX_TEXT_FIT | JX_TEXT_PROPORTIONAL,
                             JX_TEXT_FIT | JX_TEXT_PROPORTIONAL | JX_TEXT_ASPECT | JX_TEXT_CENTER,
                             JX_TEXT_FIT | JX_TEXT_PROPORTIONAL | JX_TEXT_ASPECT | JX_TEXT_ALTERNATE};
  const JX_RECT r = {2, 1, 44, 14}, narrow = {40, 3, 5, 30};
  for (int32_t flags : layouts) {
    jx_font_printf(font, &dst, &r, flags, "%s", text.c_str());
    jx_font_printf(font, &dst, &narrow, flags, "AB*%s", text.c_str());
    jx_font_draw_char(font, text.empty() ? 'A' : uint8_t(text[0]), 3, &dst, &r, flags);
  }
  jx_font_printf(font, &dst, nullptr, 0, "%s", text.c_str());
  JX_RECT m;
  jx_font_measure(font, text.c_str(), &m, JX_TEXT_PROPORTIONAL);
  jx_bit_free(&dst);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static JX_MODULE_INIT verbose{1};  // the checks that run only when verbose, into the box sink
  font_fuzz::start(&verbose);
  static const std::string path = io_fuzz::path("f.fnt");
  io_fuzz::write(path, data, size);
  // The bytes up to the first zero, as a text to draw and to decode.
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));

  for (uint16_t flags : {uint16_t(3), uint16_t(7), uint16_t(0)}) {
    JX_FONT font;
    if (jx_font_load(&font, path.c_str(), flags)) draw(&font, text);
    jx_font_free(&font);
  }

  uint32_t* grown = nullptr;
  int32_t capacity = 0;
  jx_font_utf_8_to_unicode(&grown, &capacity, text.c_str(), JX_DECODE_GROW | JX_DECODE_UTF8);
  jx_font_utf_8_to_unicode(&grown, &capacity, text.c_str(), JX_DECODE_GROW);
  jx_mem_free(grown);
  uint32_t fixed[6];
  int32_t room = 6;
  uint32_t* p = fixed;
  jx_font_utf_8_to_unicode(&p, &room, text.c_str(), JX_DECODE_UTF8);
  jx_font_utf_8_to_unicode(&p, &room, text.c_str(), 0);

  jx_font_deinit();
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
