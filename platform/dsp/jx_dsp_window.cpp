// The display window: start-up, the [Display] settings, window geometry,
// activation, the periodic timer and the shutdown.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_sys.h"
#include "os/os_timer.h"
#include "os/os_window.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/error/jx_error.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/screen/jx_screen.h"
#include "platform/str/jx_str.h"

// The one record that the functions here read and write. state_reset() refills it at each
// start-up, so a field that has to outlive a start-up must be carried across there by hand.
JX_DSP_STATE g_dsp{};

namespace {

// kIniValueMax is also the size ini_value() tells the reader to use, whatever buffer it was given,
// so every buffer handed to it needs at least 256 bytes.
enum { kModeTableStep = 100, kScaleLineStart = 3000, kIniValueMax = 256 };

// Expects lo <= hi. It runs while the value is still a long, so the narrowing cast that follows
// cannot wrap: 70000 for a 16-bit field becomes 32767, not 4464.
long clamp_long(long v, long lo, long hi) { return std::min(std::max(v, lo), hi); }

// Blocks get names only in a debug configuration. g_dsp.config must therefore be set before the
// first allocation, or the block stays unnamed.
void name_block(void* p, const char* name) {
  if (p && g_dsp.config && g_dsp.config->debug) jx_mem_name(p, name);
}

// The state a fresh start-up begins from (the test hook survives it).
void state_reset() {
  // The splash comes up before the window and keeps owning the boxes until it goes.
  const int32_t force = g_dsp.force_hardware_gl;
  // Saved before the assignment below, which wipes the whole record.
  auto* const owner = g_dsp.box_owner;
  g_dsp = JX_DSP_STATE{};
  g_dsp.force_hardware_gl = force;
  g_dsp.box_owner = owner;
  g_dsp.error_module = -1;
  g_dsp.virtual_depth = 8;
  g_dsp.bytes_per_pixel = 1;
  // -1 stands for "no mode". A zero left by the reset would be a valid index and select the first
  // table entry.
  g_dsp.windowed_mode = g_dsp.current_mode = g_dsp.fullscreen_mode = g_dsp.desktop_mode = -1;
}

// Returns null while the index is -1, past the filled part of the table, or the table is gone, so
// callers test the pointer instead of the index. The result points into g_dsp.modes and dies with
// that table.
const JX_VIDEO_MODE* current_mode() {
  if (g_dsp.current_mode < 0 || g_dsp.current_mode >= g_dsp.mode_count || !g_dsp.modes) return nullptr;
  return &g_dsp.modes[g_dsp.current_mode];
}

// The module's index with the error module; registered once per registry.
int register_module() {
  // Looking the name up first lets a second start-up in the same process reuse the index instead
  // of registering twice.
  for (int i = 0; i < jx_error_module_count(); ++i) {
    const char* name = jx_error_module_name(i);
    if (name && strcmp(name, "JX_DSP") == 0) return i;
  }
  static const char* const kErrors[] = {nullptr};
  return jx_error_register("JX_DSP", kErrors);
}

// Needs the start record, so it yields 0 between jx_dsp_window_init() and jx_dsp_start() and again
// after jx_dsp_deinit(). The rectangle read from the INI is therefore not refitted to the design
// ratio.
int keep_aspect() { return g_dsp.config && g_dsp.start && g_dsp.start->keep_aspect; }

// The menu is remembered only when there is one, so a second call does not replace the remembered
// menu with null.
void take_menu_off() {
  if (!g_dsp.window) return;
  OS_MENU* m = os_get_menu(g_dsp.window);
  if (m) g_dsp.remembered_menu = m;
  os_set_menu(g_dsp.window, nullptr);
}

void remove_caption() {
  if (g_dsp.window) os_set_window_style(g_dsp.window, os_get_window_style(g_dsp.window) & ~WS_CAPTION);
}

// The INI value of [section] key, or null when it is missing.
const char* ini_value(const char* section, const char* key, char* buf) {
  // The result is `buf` itself, so it holds only until the next call with the same buffer;
  // jx_dsp_ini_read() parses each value before it fetches the next.
  const char* ini = jx_io_get_ini_path();
  buf[0] = 0;
  if (!ini) return nullptr;
  jx_io_ini_set_mode(ini, JX_INI_QUIET_ON);
  jx_io_ini_read_string(section, key, buf, kIniValueMax, ini);
  // The failure flag belongs to the read just above and is fetched before the mode call that
  // follows.
  const int failed = jx_io_ini_read_failed(1);
  jx_io_ini_set_mode(ini, JX_INI_QUIET_FLIP);
  return failed ? nullptr : buf;
}

// `n` decimal numbers joined by `sep` ("%ld,%ld" with ','), each saturated to
// a long, as sscanf leaves undefined; false when one is missing.
bool parse_longs(const char* text, char sep, long* v, int n) {
  // With 'x', "1024x768x16" gives 1024, 768 and 16. Text after the last number is ignored, and
  // null text counts as malformed. On false, the first entries of v may already be overwritten.
  const char* p = text;
  if (!p) return false;
  for (int i = 0; i < n; ++i) {
    // At the end of the text *p is the terminator, which differs from the separator, so the
    // function returns before the advanced pointer is read.
    if (i > 0 && *p++ != sep) return false;
    const char* end = p;
    v[i] = jx_str_parse_long(p, &end);
    // An end pointer that did not move means there were no digits at this place, as in "10,,5".
    if (end == p) return false;
    p = end;
  }
  return true;
}

// Four numbers "x,y,w,h": positions into int32, sizes into int16 (the virtual
// screen's fields), so no value read from the file can overflow its field.
bool parse_rect(const char* text, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  // The outputs stay untouched on failure, so callers can chain a second parse of a default with
  // || into the same variables. Negative sizes become 0; 4294967616 becomes 32767.
  long v[4];
  if (!parse_longs(text, ',', v, 4)) return false;
  *x = int32_t(clamp_long(v[0], INT16_MIN, INT16_MAX));
  *y = int32_t(clamp_long(v[1], INT16_MIN, INT16_MAX));
  *w = int32_t(clamp_long(v[2], 0, INT16_MAX));
  *h = int32_t(clamp_long(v[3], 0, INT16_MAX));
  return true;
}

// Converts the (palette-indexed) virtual screen to a deeper depth through the
// screen colour tables; its contents are the game's to redraw.
int convert_screen(PCX_BITMAP* b, int32_t depth) {
  // Returns 1 when the depth already matches. On 0 the bitmap is unchanged, and the caller has to
  // go on with its old depth.
  if (!b || b->bits_per_pixel == depth) return 1;
  // The row size of a single pixel serves as bytes per pixel; 0 is taken as a depth that cannot be
  // converted to.
  const int32_t bytes = jx_bit_row_bytes(1, depth);
  if (bytes == 0 || b->bits_per_pixel != 8) return 0;
  const int32_t n = int32_t(b->line_width) * b->line_count;
  // A bitmap without pixels still asks for one byte. 320x240 at 16 bits asks for 76800 * 2 =
  // 153600.
  uint8_t* p = static_cast<uint8_t*>(jx_mem_calloc(std::max(1, n * bytes), 1));
  if (!p) return 0;
  for (int32_t i = 0; i < n && b->pixels; ++i) {
    const uint8_t index = b->pixels[i];
    if (depth == 16) {
      const uint16_t v = jx_dsp_colors16()[index];
      memcpy(p + i * 2, &v, 2);
    } else {
      // Three colour bytes are written per pixel. At 32 bits the fourth keeps the 0 from the
      // zeroed allocation.
      const JX_PALETTE* pal = jx_dsp_screen_palette();
      p[i * bytes + 0] = pal->colors[index][0];
      p[i * bytes + 1] = pal->colors[index][1];
      p[i * bytes + 2] = pal->colors[index][2];
    }
  }
  name_block(p, "JX_DSP virtual buffer.");
  // The old pixels are the source of the loop above, so they go only now. Pointer and depth must
  // change together, since readers compute offsets from bits_per_pixel.
  jx_mem_free(b->pixels);
  b->pixels = p;
  b->bits_per_pixel = uint16_t(depth);
  return 1;
}

}  // namespace

// --- Buffers ---------------------------------------------------------------

int jx_dsp_buffers_init() {
  // Needs g_dsp.config and the depth defaults from state_reset(). A return of 0 can leave earlier
  // blocks allocated; jx_dsp_window_init() frees them on its failure path.
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  g_dsp.mode_count = 0;
  g_dsp.windowed_mode = g_dsp.current_mode = g_dsp.fullscreen_mode = g_dsp.desktop_mode = -1;
  g_dsp.modes = static_cast<JX_VIDEO_MODE*>(jx_mem_calloc(kModeTableStep, sizeof(JX_VIDEO_MODE)));
  if (!g_dsp.modes) return 0;
  name_block(g_dsp.modes, "JX_DSP video modes.");
  g_dsp.mode_capacity = kModeTableStep;

  JX_PALETTE* pal = jx_dsp_screen_palette();
  memset(pal->colors, 0, sizeof pal->colors);
  // The palette was just zeroed, so all its colours are black until one is loaded.
  g_dsp.current_palette = pal;

  PCX_BITMAP& s = g_dsp.screen;
  // Cleared before the size check, so an early return leaves null pixels and jx_dsp_buffers_free()
  // finds nothing to free there.
  s = PCX_BITMAP{};
  if (c->design_width <= 0 || c->design_height <= 0) return 0;
  // The row stride equals the visible width: rows carry no padding, and line_width * line_count is
  // the pixel count used elsewhere.
  s.width = s.line_width = c->design_width;
  s.height = s.line_count = c->design_height;
  s.bits_per_pixel = uint16_t(g_dsp.virtual_depth);
  s.pixels = static_cast<uint8_t*>(jx_mem_calloc(g_dsp.bytes_per_pixel * s.width * s.height, 1));
  if (!s.pixels) return 0;
  name_block(s.pixels, "JX_DSP virtual buffer.");

  g_dsp.scale_line = static_cast<uint8_t*>(jx_mem_calloc(kScaleLineStart, 1));
  if (!g_dsp.scale_line) return 0;
  name_block(g_dsp.scale_line, "JX_DSP scale line buffer.");
  g_dsp.scale_line_size = kScaleLineStart;
  // Both callbacks are cleared here and set later, the resize one by jx_dsp_start() and the
  // language one at the end of a successful jx_dsp_window_init().
  g_dsp.resize_callback = nullptr;
  g_dsp.language_callback = nullptr;
  return 1;
}

// The mode table is not freed here; both callers in this file free it right afterwards.
void jx_dsp_buffers_free() {
  if (g_dsp.screen.pixels) {
    jx_mem_free(g_dsp.screen.pixels);  // the record is ours: only the pixels go
    g_dsp.screen.pixels = nullptr;
  }
  jx_mem_free(g_dsp.scale_line);
  g_dsp.scale_line = nullptr;
  g_dsp.scale_line_size = 0;
  jx_dsp_resize_lists_free();
}

// --- Settings --------------------------------------------------------------

void jx_dsp_ini_read() {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  char buf[kIniValueMax];

  long whd[3];
  // A missing or malformed value leaves the wanted size and depth as state_reset() set them.
  if (parse_longs(ini_value("Display", "Resolution", buf), 'x', whd, 3)) {
    g_dsp.wanted_width = int32_t(clamp_long(whd[0], INT32_MIN, INT32_MAX));
    g_dsp.wanted_height = int32_t(clamp_long(whd[1], INT32_MIN, INT32_MAX));
    g_dsp.wanted_depth = int16_t(clamp_long(whd[2], INT16_MIN, INT16_MAX));
  }

  // The default: a window around a client area of the design size, centred
  // in each direction whose configured position is negative.
  OS_RECT outer{0, 0, c->design_width, c->design_height};
  // The rectangle grows by frame, caption and menu. It serves only to centre the window; the
  // default string below keeps the client size, because jx_dsp_window_set_rect() adds the frame
  // itself.
  os_adjust_window_rect(&outer, WS_OVERLAPPEDWINDOW, 1);
  int32_t sw, sh;
  os_get_screen_size(&sw, &sh);
  // With a 328x286 outer window on a 1024x768 screen: (1024 - 328) >> 1 = 348 and (768 - 286) >> 1
  // = 241.
  const long dx = c->window_x < 0 ? (sw - (outer.right - outer.left)) >> 1 : c->window_x;
  const long dy = c->window_y < 0 ? (sh - (outer.bottom - outer.top)) >> 1 : c->window_y;
  char def[96];
  snprintf(def, sizeof def, "%ld,%ld,%ld,%ld", dx, dy, long(c->design_width), long(c->design_height));

  int32_t x, y, rw, rh;
  const char* pos = ini_value("Display", "WindowPosition", buf);
  // jx_dsp_window_set_rect() branches on this flag. It must be 0 here so that window_rect gets the
  // windowed geometry even if the Fullscreen key, read next, is set.
  g_dsp.fullscreen = 0;
  // A malformed value counts as missing.
  if (parse_rect(pos, &x, &y, &rw, &rh) || parse_rect(def, &x, &y, &rw, &rh))
    jx_dsp_window_set_rect(x, y, rw, rh, &g_dsp.window_rect);

  const char* full = ini_value("Display", "Fullscreen", buf);
  g_dsp.fullscreen = full ? int32_t(clamp_long(strtol(full, nullptr, 10), INT32_MIN, INT32_MAX)) : c->default_fullscreen;

  // Unlike the window position, this rectangle is stored without a frame and without fitting it to
  // the work area: "348,241,320,240" becomes 348,241 to 668,481.
  const char* fpos = ini_value("Display", "FullPosition", buf);
  if (parse_rect(fpos, &x, &y, &rw, &rh) || parse_rect(def, &x, &y, &rw, &rh))
    g_dsp.full_rect = OS_RECT{x, y, x + rw, y + rh};
}

// Writes 1 whatever the current state is, so it has to run after jx_dsp_ini_read(), which would
// otherwise read this 1 back. jx_dsp_ini_write() later replaces it with the real state.
void jx_dsp_ini_set_fullscreen() {
  const char* ini = jx_io_get_ini_path();
  if (ini) jx_io_ini_write_int("Display", "Fullscreen", 1, ini);
}

void jx_dsp_ini_write() {
  const char* ini = jx_io_get_ini_path();
  if (!ini) return;
  char buf[96];
  jx_io_ini_batch_begin(ini);
  jx_io_ini_write_int("Display", "Fullscreen", g_dsp.fullscreen, ini);
  // Without a valid current mode the Resolution key in the file is left as it was.
  if (const JX_VIDEO_MODE* m = current_mode()) {
    snprintf(buf, sizeof buf, "%dx%dx%d", int(m->width), int(m->height), int(m->depth));
    jx_io_ini_write_string("Display", "Resolution", buf, ini);
  }
  // The corner is that of the outer window but the size is that of the client area. This is the
  // pairing jx_dsp_ini_read() expects, so the frame is not added again at each start.
  snprintf(buf, sizeof buf, "%d,%d,%d,%d", int(g_dsp.window_rect.left), int(g_dsp.window_rect.top),
           int(g_dsp.client_rect.right - g_dsp.client_rect.left), int(g_dsp.client_rect.bottom - g_dsp.client_rect.top));
  jx_io_ini_write_string("Display", "WindowPosition", buf, ini);
  const OS_RECT& f = g_dsp.full_rect;
  snprintf(buf, sizeof buf, "%d,%d,%d,%d", int(f.left), int(f.top), int(f.right - f.left), int(f.bottom - f.top));
  jx_io_ini_write_string("Display", "FullPosition", buf, ini);
  if (g_dsp.opengl_active) {
    const char* renderer = g_dsp_hooks.gl_renderer();
    if (renderer) jx_io_ini_write_string("System", "Renderer", renderer, ini);
  }
  jx_io_ini_batch_commit(ini);
}

// --- Window ----------------------------------------------------------------

void jx_dsp_read_rects() {
  // Without a window the rectangles keep their values, such as the window_rect computed from the
  // INI.
  if (!g_dsp.window) return;
  os_get_window_rect(g_dsp.window, &g_dsp.window_rect);
  os_get_client_rect(g_dsp.window, &g_dsp.client_rect);
  int32_t x = 0, y = 0;
  os_client_to_screen(g_dsp.window, &x, &y);
  // The client rectangle is relative to its own corner, so the screen version is that corner's
  // screen position plus the client's right and bottom.
  g_dsp.client_screen_rect = OS_RECT{x, y, x + g_dsp.client_rect.right, y + g_dsp.client_rect.bottom};
}

// jx_dsp_ini_read() must have filled window_rect, which is used here as the outer rectangle.
int jx_dsp_window_create() {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  OS_WINDOW_CLASS cls{};
  cls.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  cls.proc = c->window_proc;
  cls.icon_name = c->icon_name;
  cls.menu_name = c->menu_name;
  cls.class_name = c->class_name;
  if (!os_register_class(&cls)) return 0;
  const OS_RECT& r = g_dsp.window_rect;
  OS_WINDOW* w = os_create_window(c->class_name, c->title, WS_OVERLAPPEDWINDOW, r.left, r.top, r.right - r.left,
                                  r.bottom - r.top, nullptr);
  if (!w) return 0;
  // Set before jx_dsp_read_rects(), which returns at once while g_dsp.window is null.
  g_dsp.window = w;
  os_bring_window_to_top(w);
  jx_dsp_read_rects();
  c->window = w;
  // An owner carried over by state_reset() keeps the boxes; otherwise the new window takes them.
  if (!g_dsp.box_owner) g_dsp.box_owner = w;
  return 1;
}

OS_WINDOW* jx_dsp_window() { return g_dsp.window; }

namespace {

bool g_other_instance = false;

}  // namespace

// Lets a caller whose jx_dsp_window_init() returned 0 tell a second instance from a failed
// start-up.
int jx_dsp_other_instance() { return g_other_instance ? 1 : 0; }

int jx_dsp_window_init(JX_DISPLAY_CONFIG* config) {
  g_other_instance = false;
  if (!config || !config->class_name) return 0;
  // Another instance: bring its window to the front and let the caller end.
  if (OS_WINDOW* other = os_find_window(config->class_name, nullptr)) {
    os_bring_window_to_top(other);
    // A minimized window has to be restored; one that is merely behind others only needs the
    // foreground.
    if (os_is_iconic(other))
      os_show_window(other, SW_RESTORE);
    else
      os_set_foreground_window(other);
    g_other_instance = true;
    return 0;
  }
  // Catches a second instance when no window of the class was found; there is nothing to bring to
  // the front then.
  if (os_instance_claim(config->class_name) == 0) {
    g_other_instance = true;
    return 0;
  }

  jx_dsp_video_install();
  // Comes before the assignments below because it clears every field they set. The early returns
  // above skip it, so a refused start leaves a running display's state alone.
  state_reset();
  g_dsp.config = config;
  g_dsp.resolutions = config->resolutions;
  jx_dsp_set_debug(config->debug);
  g_dsp.error_module = register_module();

  bool ok = jx_dsp_buffers_init();
  if (ok) {
    jx_dsp_ini_read();
    jx_dsp_ini_set_fullscreen();
    ok = jx_dsp_window_create();
  }
  // The second call is a single retry: || reaches it only when the first returned 0.
  if (ok) ok = g_dsp_hooks.directdraw_init() || g_dsp_hooks.directdraw_init();
  if (ok) ok = jx_dsp_resize_lists_create();
  // A window that was already created is not destroyed here; it remains reachable through
  // config->window.
  if (!ok) {
    jx_dsp_buffers_free();
    jx_mem_free(g_dsp.modes);
    g_dsp.modes = nullptr;
    g_dsp.mode_capacity = g_dsp.mode_count = 0;
    return 0;
  }
  jx_dsp_box_env_install();
  g_dsp.language_callback = config->language_callback;
  g_dsp_hooks.menu_load();
  os_set_priority(OS_PRIORITY_HIGH);
  return 1;
}

int jx_dsp_start(JX_DISPLAY_START* start) {
  if (!start || !g_dsp.config) return 0;
  g_dsp.start = start;
  g_dsp.resize_callback = start->resize_callback;
  // From now on jx_dsp_window_set_rect() may resize the virtual screen; before this it only
  // computes the window rectangle.
  g_dsp.started = 1;

  switch (start->virtual_depth) {
    case 8:
    case 16:
    case 24:
    case 32:
      g_dsp.virtual_depth = start->virtual_depth;
      g_dsp.bytes_per_pixel = start->virtual_depth / 8;
      g_dsp_hooks.select_copy_routines(start->virtual_depth);
      break;
    // Any other depth, 15 for instance, falls back to 8 bits with one byte per pixel.
    default:
      g_dsp.virtual_depth = 8;
      g_dsp.bytes_per_pixel = 1;
      break;
  }
  // The virtual screen was made at 8 bits; every deeper depth needs its
  // pixels in that depth, or the blitters would run past them.
  if (g_dsp.screen.bits_per_pixel != g_dsp.virtual_depth &&
      !convert_screen(&g_dsp.screen, g_dsp.virtual_depth)) {
    g_dsp.virtual_depth = 8;
    g_dsp.bytes_per_pixel = 1;
  }
  // Called after the fallback above, so it gets the depth that the pixels really have.
  jx_dsp_set_virtual_depth(g_dsp.virtual_depth);

  // Both copies are optional. They are filled by steps further down, so clearing them any later
  // would wipe the values.
  if (start->mode_copy) memset(start->mode_copy, 0, sizeof *start->mode_copy);
  if (start->screen_copy) memset(start->screen_copy, 0, sizeof *start->screen_copy);

  // A display mode shallower than the virtual screen is swapped for one of the same size at the
  // virtual depth, 1024x768x8 for 1024x768x16 say. If none is found the mode stays.
  if (const JX_VIDEO_MODE* m = current_mode(); m && m->depth < g_dsp.virtual_depth) {
    const int idx = g_dsp_hooks.mode_find(m->width, m->height, int16_t(g_dsp.virtual_depth));
    if (idx >= 0 && idx < g_dsp.mode_count) g_dsp.current_mode = int16_t(idx);
  }

  // A failure does not end the function: the steps below still run, and the result is returned at
  // the end.
  const int result = g_dsp_hooks.mode_set();
  g_dsp_hooks.input_acquire(1);
  g_dsp_hooks.menu_load();

  if (result && g_dsp.fullscreen && !g_dsp.opengl_active) {
    // Warm-up: a few presents so the first real frames do not stutter.
    PCX_BITMAP copy = g_dsp.screen;
    const JX_VIDEO_MODE* m = current_mode();
    int iterations = 1100;
    if (m && m->width > 320) {
      const int b = std::max(1, m->depth / 8);
      // Only the copy's row count changes; it shares the pixels with the virtual screen. 320x240
      // at 16 bits gives 160 * 120 / 320 = 60 rows. The check above avoids dividing by zero.
      if (copy.line_width > 0)
        copy.line_count = int16_t((copy.line_width / b) * (copy.line_count / b) / copy.line_width);
      iterations = 220;
    }
    const uint32_t t0 = os_tick_count();
    for (int i = 0; i < iterations; ++i) {
      // Ends the warm-up after 5000 ticks on slow machines, however many passes are left.
      if (os_ticks_since(os_tick_count(), t0) > 5000) break;
      if (g_dsp.fullscreen) g_dsp_hooks.present();
      for (int k = 0; k < 3; ++k) g_dsp_hooks.draw_bitmap(&copy);
      g_dsp_hooks.present();
    }
  }

  if (g_dsp.fullscreen) {
    // Remembers the mode under the state it was used in, so fullscreen and windowed each keep
    // their own.
    g_dsp.fullscreen_mode = g_dsp.current_mode;
    remove_caption();
    take_menu_off();
  } else {
    g_dsp.windowed_mode = g_dsp.current_mode;
  }
  g_dsp_hooks.mode_menu_check(g_dsp.current_mode);
  return result;
}

void jx_dsp_shutdown() {
  // A display that never became ready neither writes settings nor blanks its screen, but its
  // resources are still released below.
  if (g_dsp.ready) {
    // The display's keys and the language reach the settings INI in one write.
    const char* ini = jx_io_get_ini_path();
    jx_io_ini_batch_begin(ini);
    // Has to precede the mode restore below, which overwrites current_mode and fullscreen; saved
    // later, the file would get the desktop's mode and Fullscreen=0.
    jx_dsp_ini_write();
    g_dsp_hooks.language_write();
    jx_io_ini_batch_commit(ini);
    PCX_BITMAP& s = g_dsp.screen;
    if (s.pixels) {
      const int32_t n = int32_t(s.line_width) * s.line_count;
      for (int32_t i = 0; i < n; ++i) {
        // Every pixel is set to colour 0 in the format of its depth. At 32 bits only three bytes
        // are written, so the fourth keeps its value.
        switch (s.bits_per_pixel) {
          case 16: memcpy(s.pixels + i * 2, &jx_dsp_colors16()[0], 2); break;
          case 24:
          case 32: memcpy(s.pixels + i * (s.bits_per_pixel / 8), g_dsp.current_palette->colors[0], 3); break;
          default: s.pixels[i] = 0; break;
        }
      }
    }
    g_dsp_hooks.refresh();
  }
  const JX_VIDEO_MODE* desk =
      (g_dsp.desktop_mode >= 0 && g_dsp.desktop_mode < g_dsp.mode_count) ? &g_dsp.modes[g_dsp.desktop_mode] : nullptr;
  // Either dimension is enough: a 640x200 desktop is restored, a 512x384 one is not. Nothing
  // happens if the desktop mode is already current.
  if (desk && g_dsp.current_mode != g_dsp.desktop_mode && (desk->width >= 640 || desk->height >= 480)) {
    // mode_set takes no arguments; the target mode and the windowed state reach it through g_dsp.
    g_dsp.current_mode = g_dsp.desktop_mode;
    g_dsp.fullscreen = 0;
    if (!g_dsp_hooks.mode_set()) jx_dsp_message_box("Error restoring video mode!", nullptr, 0);
  }
  g_dsp_hooks.directdraw_release();
  g_dsp.ready = g_dsp.surfaces_ready = 0;
  if (g_dsp.config) jx_dsp_store_flag(g_dsp.config->display_ready, 0);
  jx_dsp_buffers_free();
  // Freed last because `desk` and current_mode() point into this table during the restore.
  jx_mem_free(g_dsp.modes);
  g_dsp.modes = nullptr;
  g_dsp.mode_capacity = g_dsp.mode_count = 0;
}

int jx_dsp_deinit() {
  // Cleared first, so that a geometry call made during the shutdown no longer resizes the virtual
  // screen.
  g_dsp.started = 0;
  jx_dsp_shutdown();
  g_dsp.ready = g_dsp.surfaces_ready = 0;
  // Copied out because the pointer to the caller's record is dropped on the next line.
  if (g_dsp.start) g_dsp.kept_debug = g_dsp.start->debug;
  g_dsp.start = nullptr;
  jx_bit_copy_set_display_up(0);  // copies route to software again
  if (g_dsp.box_owner == g_dsp.window) g_dsp.box_owner = nullptr;  // the window goes next
  return 1;
}

// Keeps the display's own flag and the game's flag in step; setting only one would let them
// disagree.
void jx_dsp_write_active(int active) {
  g_dsp.active = active;
  if (g_dsp.config) jx_dsp_store_flag(g_dsp.config->active, active);
}

// Only posts the request: the window is still there on return and closes when the message is
// handled.
int jx_dsp_quit() {
  jx_dsp_write_active(0);
  if (g_dsp.window) os_post_message(g_dsp.window, WM_CLOSE, 0, 0);
  return 1;
}

// Only the exact value 1 activates. Any other value, 2 included, counts as inactive and lowers the
// priority to normal.
void jx_dsp_set_active(int active) {
  jx_dsp_write_active(active == 1 ? 1 : 0);
  os_set_priority(active == 1 ? OS_PRIORITY_HIGH : OS_PRIORITY_NORMAL);
}

// The conditional covers the whole || expression, so the forced flag alone gives 1 even without
// OpenGL running.
int jx_dsp_gl_hardware() { return (g_dsp.opengl_active && g_dsp.hardware_gl) || g_dsp.force_hardware_gl ? 1 : 0; }

void jx_dsp_force_hardware_gl(int on) {
  g_dsp.force_hardware_gl = on ? 1 : 0;
  jx_dsp_box_env_install();
}

// --- Timer -------------------------------------------------------------------

uint32_t jx_dsp_timer_start(JX_DSP_TIMER_CALLBACK callback, uint32_t period_ms) {
  g_dsp.timer_period = os_timer_min_period();
  const uint32_t id = os_timer_start(period_ms, callback, nullptr);
  // jx_dsp_fatal() returns, so the caller still receives the 0 and must not treat it as a running
  // timer.
  if (id == 0) jx_dsp_fatal("Timer Init failed. You should restart Windows and try again");
  return id;
}

void jx_dsp_timer_stop(uint32_t* id) {
  // The id is zeroed after the stop, which makes a second call with the same variable do nothing.
  if (!id) return;
  if (*id) os_timer_stop(*id);
  *id = 0;
}

// --- Geometry ----------------------------------------------------------------

void jx_dsp_window_set_rect(int32_t x, int32_t y, int32_t w, int32_t h, OS_RECT* out) {
  // Takes an outer position and a client size. With `out` the window is not moved, but the virtual
  // screen can still be resized and the window style changed.
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  if (!c) return;
  PCX_BITMAP& s = g_dsp.screen;
  // The side that differs more from the virtual screen leads, width on a tie. From 320x240, a
  // request for 640x100 differs by 320 and 140, so h = 640 * 240 / 320 = 480. The 64-bit product
  // cannot overflow.
  if (keep_aspect() && c->design_width > 0 && c->design_height > 0) {
    if (std::abs(w - s.line_width) >= std::abs(h - s.line_count))
      h = int32_t(int64_t(w) * c->design_height / c->design_width);
    else
      w = int32_t(int64_t(h) * c->design_width / c->design_height);
  }
  OS_RECT r{};
  const JX_VIDEO_MODE* mode = current_mode();
  // Fullscreen ignores x and y: the window covers the mode and the picture is centred. 320x240 in
  // 1024x768 gets x = 704 >> 1 = 352 and y = 528 >> 1 = 264.
  if (g_dsp.fullscreen && mode) {
    r = OS_RECT{0, 0, mode->width, mode->height};
    s.x = int16_t((mode->width - s.line_width) >> 1);
    s.y = int16_t((mode->height - s.line_count) >> 1);
    // screen_resize takes differences, not sizes. They are cut so that the picture does not exceed
    // the mode: asking for 1600 from 320 in a 1024 mode gives 704, not 1280.
    int32_t dw = w - s.line_width, dh = h - s.line_count;
    if (s.line_width + dw > mode->width) dw = mode->width - s.line_width;
    if (s.line_count + dh > mode->height) dh = mode->height - s.line_count;
    if (g_dsp.started && (dw || dh)) g_dsp_hooks.screen_resize(dw, dh, 0);
    if (g_dsp.window) {
      const uint32_t style = os_get_window_style(g_dsp.window);
      const uint32_t sizing = WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
      if (style & sizing) os_set_window_style(g_dsp.window, (style & ~sizing) | WS_BORDER);
      // The start record's flag also counts, since OpenGL may be requested but not active yet.
      if (g_dsp.opengl_active || (g_dsp.start && g_dsp.start->opengl)) {
        remove_caption();
        take_menu_off();
      }
    }
  } else {
    // The virtual screen follows this size, not the work-area cut further down, so it can end up
    // larger than the client area.
    const int32_t cw = std::max(w, int32_t(c->min_width)), ch = std::max(h, int32_t(c->min_height));
    if (g_dsp.started && (cw != s.line_width || ch != s.line_count))
      g_dsp_hooks.screen_resize(cw - s.line_width, ch - s.line_count, 0);
    // Before the window exists, the style and the menu it will be created with are assumed;
    // afterwards the real ones are asked for.
    uint32_t style = WS_OVERLAPPEDWINDOW;
    int has_menu = 1;
    if (g_dsp.window) {
      style = os_get_window_style(g_dsp.window) | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
      os_set_window_style(g_dsp.window, style);
      has_menu = os_get_menu(g_dsp.window) != nullptr;
    }
    // Adding the frame pushes left and top below zero. For 640x480 with a menu the result, moved
    // back to 0,0, is 648x526; at 10,20 it ends at 658,546.
    r = OS_RECT{0, 0, cw, ch};
    os_adjust_window_rect(&r, style, has_menu);
    if (r.left < 0) r.right -= r.left, r.left = 0;
    if (r.top < 0) r.bottom -= r.top, r.top = 0;
    r.left += x, r.right += x, r.top += y, r.bottom += y;

    OS_RECT wa;
    os_get_work_area(&wa);
    // The far edge moves first because it needs the old near edge; this keeps the size.
    auto move_x = [&](int32_t to) { r.right += to - r.left, r.left = to; };
    auto move_y = [&](int32_t to) { r.bottom += to - r.top, r.top = to; };
    if (r.left < wa.left) move_x(wa.left);
    if (r.top < wa.top) move_y(wa.top);
    if (r.left > wa.right) move_x(0);
    if (r.top > wa.bottom) move_y(0);
    // The size is cut after the moves. Only a corner beyond the work area moved the window, so one
    // that starts inside may still reach past the right or bottom edge.
    if (r.right - r.left > wa.right - wa.left) r.right = r.left + (wa.right - wa.left);
    if (r.bottom - r.top > wa.bottom - wa.top) r.bottom = r.top + (wa.bottom - wa.top);
  }
  if (out) {
    *out = r;
    return;
  }
  if (!g_dsp.window) return;
  os_set_window_pos(g_dsp.window, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
  if (g_dsp.fullscreen && g_dsp.ready) g_dsp_hooks.present();
  // Brings the rectangles and the virtual screen in line with the new size. When the call came
  // from jx_dsp_on_size() itself, the guard makes it return at once.
  jx_dsp_on_size();
}

void jx_dsp_on_size() {
  JX_DISPLAY_CONFIG* c = g_dsp.config;
  // Nothing to do before the surfaces exist or while minimized, when the client size says nothing
  // about the picture. The guard blocks re-entry through jx_dsp_window_set_rect().
  if (!c || !g_dsp.window || g_dsp.on_size_guard || g_dsp.minimized || !g_dsp.surfaces_ready) return;
  const JX_VIDEO_MODE* mode = current_mode();
  if (g_dsp.fullscreen) {
    if (mode) os_set_window_pos(g_dsp.window, 0, 0, mode->width, mode->height, SWP_NOACTIVATE | SWP_NOZORDER);
    g_dsp_hooks.refresh();
    return;
  }
  jx_dsp_read_rects();
  int32_t cw = g_dsp.client_rect.right - g_dsp.client_rect.left;
  int32_t ch = g_dsp.client_rect.bottom - g_dsp.client_rect.top;
  if (cw >= c->min_width && ch >= c->min_height) {
    if (keep_aspect()) {
      g_dsp.on_size_guard = 1;
      // Integer rounding can keep the ratio from ever matching: a width of 1001 gives a height of
      // 750, which is not exactly 4:3. The guard keeps that from starting another refit.
      if (double(c->design_width) / double(c->design_height) != double(cw) / double(ch)) {
        jx_dsp_window_set_rect(g_dsp.window_rect.left, g_dsp.window_rect.top, cw, ch, nullptr);
        jx_dsp_read_rects();
        cw = g_dsp.client_rect.right - g_dsp.client_rect.left;
        ch = g_dsp.client_rect.bottom - g_dsp.client_rect.top;
      }
      g_dsp.on_size_guard = 0;
    }
    PCX_BITMAP& s = g_dsp.screen;
    // Catches what the refit did not settle: a free ratio, or a window cut to the work area after
    // the virtual screen had been sized.
    if (cw != s.line_width || ch != s.line_count) g_dsp_hooks.screen_resize(cw - s.line_width, ch - s.line_count, 0);
    g_dsp_hooks.present();
  } else {
    // Guarded like the aspect re-fit: a work area below the minimum size cuts
    // the window again, and an unguarded re-fit would recurse without end.
    g_dsp.on_size_guard = 1;
    // Only the side that is too small grows, 400x100 to 400x240 for instance; with the ratio kept,
    // the call may then adjust it further.
    jx_dsp_window_set_rect(g_dsp.window_rect.left, g_dsp.window_rect.top, std::max(cw, int32_t(c->min_width)),
                           std::max(ch, int32_t(c->min_height)), nullptr);
    jx_dsp_read_rects();
    g_dsp.on_size_guard = 0;
    g_dsp_hooks.present();
  }
}
