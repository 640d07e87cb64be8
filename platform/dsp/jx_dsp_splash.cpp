/*
 * Loads the picture named in an INI section, shows it in a popup window with an optional line of
 * text, and later takes it down and brings up the main window. The state sits in one file-local
 * record, whose shown flag decides whether the accessors, the painting and the release of
 * resources touch the rest. jx_splashon prepares the picture in a local and hands it to the record
 * only once a window exists. Painting, done at once and again on WM_PAINT, reads the record until
 * jx_splashoff releases it.
 */
#include "platform/dsp/jx_dsp_splash.h"

#include <cstring>

#include "os/os_canvas.h"
#include "os/os_input.h"
#include "os/os_sys.h"
#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"
#include "platform/screen/jx_screen.h"

namespace {

// The window, picture and text belong to this record and are released in jx_splashoff; config is
// only borrowed from the caller.
struct Splash {
  OS_WINDOW* window = nullptr;
  int shown = 0;
  PCX_BITMAP picture{};
  char* text = nullptr;
  int32_t text_x = 0, text_y = 0;
  uint32_t color = 0;  // red | green << 8 | blue << 16
  JX_DISPLAY_CONFIG* config = nullptr;
};
Splash g;

const char kClass[] = "Splash Screen";

void name(void* p, const char* what) {
  if (p && jx_dsp_debug()) jx_mem_name(p, what);
}

// Widens a 4-bit picture to 8 bits in place (the palette stays).
bool widen_4_to_8(PCX_BITMAP* b) {
  JX_RECT r = {0, 0, b->line_width, b->line_count};
  PCX_BITMAP wide{};
  if (!jx_bit_alloc(&wide, &r, 8)) return false;
  const int32_t row = jx_bit_row_bytes(b->line_width, 4);
  for (int32_t y = 0; y < b->line_count; ++y)
    for (int32_t x = 0; x < b->line_width; ++x) {
      // Two pixels share a byte, the left one in the high half: 0x5A gives index 5 at even x and
      // 10 at odd x.
      uint8_t v = b->pixels[int64_t(y) * row + x / 2];
      wide.pixels[int64_t(y) * b->line_width + x] = (x & 1) ? (v & 0x0F) : (v >> 4);
    }
  jx_mem_free(b->pixels);
  // Only the pixels change hands, so wide is not freed; the early return above leaves b as it was.
  b->pixels = wide.pixels;
  b->bits_per_pixel = 8;
  return true;
}

// The picture the splash can show: 8-bit with a palette.
bool usable(PCX_BITMAP* b) {
  if (!b->pixels || !b->palette || b->line_width <= 0 || b->line_count <= 0) return false;
  if (b->bits_per_pixel == 4) return widen_4_to_8(b);
  return b->bits_per_pixel == 8;
}

}  // namespace

OS_WINDOW* jx_splash_window() { return g.shown ? g.window : nullptr; }
const PCX_BITMAP* jx_splash_bitmap() { return g.shown ? &g.picture : nullptr; }

int jx_splashon(const char* ini_file, const char* section, JX_DISPLAY_CONFIG* config) {
  if (g.shown) jx_splashoff();
  // Set after the jx_splashoff above, which clears it.
  g.config = config;
  char path[256];
  if (!jx_io_ini_read_string(section, "Bitmap", path, sizeof path, ini_file) || !path[0]) return 0;
  PCX_BITMAP pic{};
  if (!jx_bit_load(&pic, path, JX_BIT_LOAD_PALETTE)) return 0;
  if (!usable(&pic)) {
    jx_bit_free(&pic);
    return 0;
  }
  // Rows of the shown picture are whole multiples of 4 bytes.
  if (pic.line_width % 4) {
    JX_RECT r = {0, 0, int16_t((pic.line_width + 3) & ~3), pic.line_count};
    PCX_BITMAP wide{};
    // A width above 32764 rounds up to 32768, which turns negative in 16 bits and is refused here.
    if (r.w <= 0 || !jx_bit_alloc(&wide, &r, 8)) {
      jx_bit_free(&pic);
      return 0;
    }
    jx_bit_copy(&wide, &pic, nullptr, nullptr, JX_COPY_SOFTWARE);
    wide.palette = pic.palette;
    // Both pictures now hold the same palette; the extra count keeps it alive for wide when pic is
    // freed next.
    ++wide.palette->count;
    jx_bit_free(&pic);
    pic = wide;
  }
  OS_WINDOW_CLASS wc{};
  wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  wc.proc = jx_splash_window_proc;
  wc.class_name = kClass;
  if (!os_register_class(&wc)) {
    jx_bit_free(&pic);
    return 0;
  }
  const uint32_t style = WS_POPUP | WS_VISIBLE | WS_DLGFRAME;
  OS_RECT outer = {0, 0, pic.line_width, pic.line_count};
  os_adjust_window_rect(&outer, style, 0);
  int32_t sw = 0, sh = 0;
  os_get_screen_size(&sw, &sh);
  // Centring uses the outer size, frame included, while the client area keeps the size of the
  // picture.
  const int32_t ow = outer.right - outer.left, oh = outer.bottom - outer.top;
  // Created hidden, shown once its picture is in place.
  OS_WINDOW* w = os_create_window(kClass, "", style & ~WS_VISIBLE, (sw - ow) / 2, (sh - oh) / 2, ow, oh, nullptr);
  if (!w) {
    jx_bit_free(&pic);
    return 0;
  }
  g.window = w;
  g.picture = pic;
  // Set before the window is shown, because jx_splash_paint draws nothing while shown is 0.
  if (os_canvas_create(w, pic.line_width, pic.line_count)) g.shown = 1;
  char text[256];
  g.text = nullptr;
  if (jx_io_ini_read_string(section, "Text", text, sizeof text, ini_file) && text[0]) {
    size_t n = strlen(text) + 1;
    g.text = static_cast<char*>(jx_mem_malloc(int32_t(n)));
    if (g.text) {
      memcpy(g.text, text, n);
      name(g.text, "JX_DSP splashon text buffer");
      int x = 0, y = 0, r = 0, gr = 0, b = 0;
      jx_io_ini_read_int(section, "PosX", &x, ini_file);
      jx_io_ini_read_int(section, "PosY", &y, ini_file);
      jx_io_ini_read_int(section, "ColorR", &r, ini_file);
      jx_io_ini_read_int(section, "ColorG", &gr, ini_file);
      jx_io_ini_read_int(section, "ColorB", &b, ini_file);
      g.text_x = x;
      g.text_y = y;
      // Each component is cut to 8 bits, so 256 would become 0; 255, 255, 0 is stored as 0x00FFFF.
      g.color = uint32_t(r & 0xFF) | uint32_t(gr & 0xFF) << 8 | uint32_t(b & 0xFF) << 16;
    }
  }
  os_show_window(w, SW_SHOW);
  jx_splash_paint(w);
  g_dsp.box_owner = w;
  os_input_show_cursor(0);
  g.shown = 1;
  return 1;
}

void jx_splash_paint(OS_WINDOW* window) {
  if (g_dsp.fullscreen || !g.shown || window != g.window || !os_canvas_exists(window)) return;
  const PCX_BITMAP& p = g.picture;
  os_canvas_draw_indexed(window, 0, 0, p.pixels, p.line_width, p.line_count, p.line_width,
                         reinterpret_cast<const uint8_t(*)[3]>(p.palette->colors));
  if (g.text) {
    // Swaps red and blue for the canvas, which takes red in the high byte: 0x00FFFF becomes
    // 0xFFFF00.
    uint32_t rgb = (g.color & 0xFF) << 16 | (g.color & 0xFF00) | (g.color >> 16 & 0xFF);
    os_canvas_draw_text(window, g.text_x, g.text_y, g.text, rgb);
  }
  os_canvas_present(window);
}

OS_LRESULT jx_splash_window_proc(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam) {
  if (message == WM_PAINT) {
    if (!g_dsp.fullscreen) jx_splash_paint(window);
    return 0;
  }
  return os_def_window_proc(window, message, wparam, lparam);
}

void jx_splashoff() {
  // A repeated call skips this block, so nothing is released twice; the code after it is reached
  // on every call.
  if (g.shown) {
    os_canvas_release(g.window);
    os_destroy_window(g.window);
    g.window = nullptr;
    g_dsp.box_owner = g_dsp.window;
    if (g.text) jx_mem_free(g.text);
    g.text = nullptr;
    jx_bit_free(&g.picture);
    g.picture = PCX_BITMAP{};
    g.shown = 0;
  }
  if (g_dsp.window && os_is_window(g_dsp.window))
    os_show_window(g_dsp.window, g.config ? g.config->show_command
                                 : g_dsp.config ? g_dsp.config->show_command
                                                : SW_SHOW);
  g.config = nullptr;  // the caller's, kept no longer than the splash
  os_input_show_cursor(0);
  // Clears the splash from the fullscreen picture; shown is already 0, so a refresh asking for the
  // splash bitmap gets null.
  if (g_dsp.fullscreen && g_dsp.screen.pixels) {
    jx_bit_fill_rect(&g_dsp.screen, nullptr, 0);
    if (g_dsp_hooks.refresh) g_dsp_hooks.refresh();
  }
  if (!jx_profile_is_vk()) os_set_priority(OS_PRIORITY_HIGH);
}
