// Feeds arbitrary bytes to the menu module as a menu file: section [M]
// loaded with both layouts, drawn into an 8-bit bitmap in each mode, and
// driven by every event on a fake clock, with callbacks that pick options
// (some outside the line) and rewrite variable texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/font_fuzz_util.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/font/jx_font.h"
#include "platform/io/jx_io.h"
#include "platform/menu/jx_menu.h"

namespace {

uint32_t g_now = 0;
uint32_t fake_clock() { return g_now; }

// Unsigned: line values come from the file and may push the count anywhere.
uint32_t g_picks = 0;
int state(JX_MENU_LINE* line) {
  const int64_t span = static_cast<int64_t>(line->option_count) + 2;
  line->current_option = span > 0 ? static_cast<int32_t>(g_picks++ % static_cast<uint64_t>(span)) - 1 : -1;
  if ((line->type & ~0x30) == JX_MENU_VARIABLE) jx_menu_set_text(line, g_picks % 2 ? "AB" : "ABABABABABAB");
  return 1;
}
int action(int32_t, int32_t, JX_MENU_LINE* line) {
  if (line) g_picks += static_cast<uint32_t>(line->value);
  return 1;
}

// The font every menu is drawn with: the fixed 8-bit sheet's cells.
const JX_FONT* font() {
  static JX_FONT f;
  static const bool loaded = [] {
    const std::string text =
        "[Font Properties]\r\nName=F\r\nWidth=4\r\nHeight=5\r\nNumFiles=1\r\nPalette=\r\n"
        "[File001]\r\nName=a.pcx\r\nType=1\r\nNumLines=2\r\nLine001=ABCD\r\nLine002=I*%s\r\n";
    const std::string path = io_fuzz::path("t.fnt");
    io_fuzz::write(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return jx_font_load(&f, path.c_str(), 3) == 1;
  }();
  if (!loaded) abort();
  return &f;
}

void run(JX_MENU* menu) {
  PCX_BITMAP dst{}, cursor{};
  const JX_RECT size = {0, 0, 64, 48}, small = {0, 0, 3, 5};
  if (!jx_bit_alloc(&dst, &size, 8) || !jx_bit_alloc(&cursor, &small, 8)) abort();
  cursor.pixels[1] = 3;
  jx_bit_bounding_box(&cursor, nullptr);
  g_now += 100000;
  jx_menu_activate(menu, 1);
  const int32_t draws[] = {JX_MENU_DRAW_HIGHLIGHT | JX_MENU_DRAW_CURSOR_LEFT | JX_MENU_DRAW_CURSOR_RIGHT,
                           JX_MENU_DRAW_TRANSLUCENT | JX_MENU_DRAW_CURSOR_LEFT, 0};
  const int32_t events[] = {JX_MENU_EVENT_UP,    JX_MENU_EVENT_DOWN,   JX_MENU_EVENT_SELECT, JX_MENU_EVENT_LEFT,
                            JX_MENU_EVENT_RIGHT, JX_MENU_EVENT_DOWN,   JX_MENU_EVENT_TICK,   JX_MENU_EVENT_ESCAPE,
                            JX_MENU_EVENT_TICK,  JX_MENU_EVENT_ESCAPE, 77};
  for (int32_t e : events) {
    g_now += 20000;
    jx_menu_process(menu, e);
    jx_menu_draw(menu, font(), &dst, &cursor, 9, draws[unsigned(e) % 3]);
  }
  jx_bit_free(&cursor);
  jx_bit_free(&dst);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static JX_MODULE_INIT font_init{0};
  static JX_MENU_INIT menu_init{1, 64, 48, nullptr};
  font_fuzz::start(&font_init);
  jx_menu_init(&menu_init);
  jx_menu_set_clock(fake_clock);
  static const std::string path = io_fuzz::path("m.mnu");
  io_fuzz::write(path, data, size);
  for (int32_t flags : {int32_t(0), int32_t(JX_MENU_LOAD_STRETCH)}) {
    JX_MENU menu;
    if (jx_menu_load(&menu, path.c_str(), "M", state, action, font(), flags)) run(&menu);
    jx_menu_free(&menu);
  }
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
