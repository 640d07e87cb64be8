// Resize lists: layout rectangles and points registered by address, rescaled
// from their design values whenever the virtual screen changes size.
#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/dsp/jx_dsp_local.h"
#include "platform/error/jx_error.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {

// The entry points at the caller's rectangle and does not own it. That rectangle has to outlive
// its registration, since every resize writes through the pointer.
struct JX_RESIZE_RECT {
  JX_RECT* rect;
  JX_RECT design;
};

struct JX_RESIZE_POINT {
  Point_float* point;
  Point_float design;
};

// Scale factors of the current virtual screen against the design size; false
// when there is nothing to scale by yet.
bool factors(double* fx, double* fy) {
  const JX_DISPLAY_CONFIG* c = g_dsp.config;
  const PCX_BITMAP& s = g_dsp.screen;
  // The zero checks also protect callers that divide by the screen size or by the factors.
  if (!c || s.line_width == 0 || s.line_count == 0 || c->design_width <= 0 || c->design_height <= 0) return false;
  *fx = double(s.line_width) / double(c->design_width);
  *fy = double(s.line_count) / double(c->design_height);
  return true;
}

// Truncation toward zero, kept inside the field.
int16_t to16(double v) {
  v = std::trunc(v);
  // Clamped before the cast, because converting an out-of-range double to int16_t is undefined.
  // 40000.0 becomes 32767, and -49.5 has already become -49.
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return int16_t(v);
}

// Works from the design values, not the current ones, so truncation does not build up. A design
// width of 101 becomes 50 at half size and is 101 again at full size.
void rescale(JX_RESIZE_RECT* e, double fx, double fy) {
  e->rect->x = to16(fx * e->design.x);
  e->rect->w = to16(fx * e->design.w);
  e->rect->y = to16(fy * e->design.y);
  e->rect->h = to16(fy * e->design.h);
}

// Points keep their fractions; nothing is truncated or clamped here.
void rescale(JX_RESIZE_POINT* e, double fx, double fy) {
  e->point->x = float(fx * e->design.x);
  e->point->y = float(fy * e->design.y);
}

// Matches by address, not by contents, in a linear walk; the first entry for that address wins.
JX_RESIZE_RECT* find_rect(JX_RECT* rect) {
  if (!g_dsp.rects) return nullptr;
  for (JX_LIST_NODE* n = g_dsp.rects->first; n; n = n->next) {
    JX_RESIZE_RECT* e = static_cast<JX_RESIZE_RECT*>(n->data);
    if (e && e->rect == rect) return e;
  }
  return nullptr;
}

JX_RESIZE_POINT* find_point(Point_float* point) {
  if (!g_dsp.points) return nullptr;
  for (JX_LIST_NODE* n = g_dsp.points->first; n; n = n->next) {
    JX_RESIZE_POINT* e = static_cast<JX_RESIZE_POINT*>(n->data);
    if (e && e->point == point) return e;
  }
  return nullptr;
}

int debug_on() { return g_dsp.start && g_dsp.start->debug; }

// The warning boxes format into the error module's detail buffer.
void warn(const char* format, const char* file, int32_t line, const char* caption) {
  char* buf = jx_error_detail_buffer();
  snprintf(buf, JX_ERROR_DETAIL_SIZE, format, file ? file : "", int(line));
  jx_dsp_message_box(buf, caption, 0);
}

// Takes the rectangle's present values as its design values, then scales the caller's rectangle at
// once if the screen size is known. With no screen yet it stays as given until a later resize.
int add_rect(JX_RECT* rect, const char* file, int32_t line) {
  if (!rect || !g_dsp.rects) return 0;
  JX_RESIZE_RECT* e = static_cast<JX_RESIZE_RECT*>(jx_mem_malloc(sizeof(JX_RESIZE_RECT)));
  if (!e) return 0;
  if (debug_on()) {
    if (file)
      jx_mem_name_located(e, "jx_dsp_rect_add", file, line);
    else
      jx_mem_name(e, "jx_dsp_rect_add");
  }
  e->rect = rect;
  e->design = *rect;
  double fx, fy;
  if (factors(&fx, &fy)) rescale(e, fx, fy);
  // The count before and after the add is what tells whether the entry went in.
  const int32_t before = jx_list_count(g_dsp.rects);
  jx_list_add(g_dsp.rects, e);
  if (jx_list_count(g_dsp.rects) == before) {  // no node could be had
    jx_mem_free(e);
    return 0;
  }
  return 1;
}

int add_point(Point_float* point, const char* file, int32_t line) {
  if (!point || !g_dsp.points) return 0;
  JX_RESIZE_POINT* e = static_cast<JX_RESIZE_POINT*>(jx_mem_malloc(sizeof(JX_RESIZE_POINT)));
  if (!e) return 0;
  if (debug_on()) {
    if (file)
      jx_mem_name_located(e, "jx_dsp_point_float_add", file, line);
    else
      jx_mem_name(e, "jx_dsp_point_float_add");
  }
  e->point = point;
  e->design = *point;
  double fx, fy;
  if (factors(&fx, &fy)) rescale(e, fx, fy);
  const int32_t before = jx_list_count(g_dsp.points);
  jx_list_add(g_dsp.points, e);
  // An unchanged count means no list holds the entry, so it is freed here.
  if (jx_list_count(g_dsp.points) == before) {
    jx_mem_free(e);
    return 0;
  }
  return 1;
}

// Frees the entries but neither the list itself nor the callers' rectangles and points, which keep
// their last scaled values.
void free_entries(JX_LIST* list) {
  if (!list) return;
  while (list->first) jx_mem_free(jx_list_pop_first(list));
}

}  // namespace

// Starts by dropping existing lists, so earlier registrations are lost. Either both lists exist
// afterwards or neither does.
int jx_dsp_resize_lists_create() {
  jx_dsp_resize_lists_free();
  if (!jx_list_create(&g_dsp.rects)) return 0;
  if (!jx_list_create(&g_dsp.points)) {
    jx_list_destroy(g_dsp.rects);
    g_dsp.rects = nullptr;
    return 0;
  }
  return 1;
}

// Entries go before their list, which is the only way to reach them. Clearing the pointers makes
// later adds return 0 and lets this run again without harm.
void jx_dsp_resize_lists_free() {
  if (g_dsp.rects) {
    free_entries(g_dsp.rects);
    jx_list_destroy(g_dsp.rects);
    g_dsp.rects = nullptr;
  }
  if (g_dsp.points) {
    free_entries(g_dsp.points);
    jx_list_destroy(g_dsp.points);
    g_dsp.points = nullptr;
  }
}

int jx_dsp_rect_add(JX_RECT* rect) { return add_rect(rect, nullptr, 0); }

int jx_dsp_rect_add_fl(const char* file, int32_t line, JX_RECT* rect) {
  // Duplicates are looked for only with debug on. Otherwise a second add of the same address makes
  // a second entry.
  if (debug_on() && find_rect(rect)) {
    warn("Warning: Rectangle already added to the resize list. file %s, line %d", file, line, "in jx_dsp_rect_add ()");
    return 0;
  }
  return add_rect(rect, file, line);
}

int jx_dsp_rect_remove(JX_RECT* rect) {
  JX_RESIZE_RECT* e = find_rect(rect);
  if (!e) return 0;
  // Unlinked before it is freed, so the list never holds a dangling entry.
  jx_list_remove(g_dsp.rects, e);
  jx_mem_free(e);
  return 1;
}

int jx_dsp_rect_remove_fl(const char*, int32_t, JX_RECT* rect) { return jx_dsp_rect_remove(rect); }

// Call after changing a registered rectangle. Bit 0 of flags says the new values are design
// values, to be scaled now; without it they are screen values, and the design is worked back from
// them. With design width 640 on a 1280 screen, x = 100 becomes 200 with the bit set; without it x
// stays 100 and the design x is 50.
int jx_dsp_rect_modify(JX_RECT* rect, int32_t flags) {
  JX_RESIZE_RECT* e = find_rect(rect);
  if (!e) return 0;
  e->design = *rect;
  double fx, fy;
  // With no scale known, the new values stand as the design whatever the flag says.
  if (!factors(&fx, &fy)) return 1;
  if (flags & 1) {
    rescale(e, fx, fy);
  } else {
    const JX_DISPLAY_CONFIG* c = g_dsp.config;
    const PCX_BITMAP& s = g_dsp.screen;
    // Multiplying before dividing keeps whole results exact ahead of the truncation. An odd value
    // still loses its half: x = 101 on a doubled screen stores 50, and the next resize gives 100.
    e->design.x = to16(double(rect->x) * c->design_width / s.line_width);
    e->design.w = to16(double(rect->w) * c->design_width / s.line_width);
    e->design.y = to16(double(rect->y) * c->design_height / s.line_count);
    e->design.h = to16(double(rect->h) * c->design_height / s.line_count);
  }
  return 1;
}

int jx_dsp_rect_modify_fl(const char* file, int32_t line, JX_RECT* rect, int32_t flags) {
  // Checked with debug on or off, unlike the duplicate check when adding.
  if (!find_rect(rect)) {
    warn("Warning: Rectangle not in the resize list. file %s, line %d", file, line, "in jx_dsp_rect_modify ()");
    return 0;
  }
  return jx_dsp_rect_modify(rect, flags);
}

// Meant to run once g_dsp.screen holds the new size, as the factors are read from it here.
void jx_dsp_rect_resize_all() {
  double fx, fy;
  if (!g_dsp.rects || !factors(&fx, &fy)) return;
  for (JX_LIST_NODE* n = g_dsp.rects->first; n; n = n->next)
    if (n->data) rescale(static_cast<JX_RESIZE_RECT*>(n->data), fx, fy);
}

// The list itself stays, so rectangles can be added again straight away.
void jx_dsp_rect_remove_all() { free_entries(g_dsp.rects); }

int jx_dsp_point_float_add(Point_float* point) { return add_point(point, nullptr, 0); }

int jx_dsp_point_float_add_fl(const char* file, int32_t line, Point_float* point) {
  if (debug_on() && find_point(point)) {
    warn("Warning: Point_float already added to the resize list. file %s, line %d", file, line,
         "in jx_dsp_point_float_add ()");
    return 0;
  }
  return add_point(point, file, line);
}

int jx_dsp_point_float_remove(Point_float* point) {
  JX_RESIZE_POINT* e = find_point(point);
  if (!e) return 0;
  jx_list_remove(g_dsp.points, e);
  jx_mem_free(e);
  return 1;
}

int jx_dsp_point_float_remove_fl(const char*, int32_t, Point_float* point) { return jx_dsp_point_float_remove(point); }

// Same flag rule as for rectangles, but in floats: on a doubled screen, x = 25 without bit 0
// stores a design x of 12.5, where a rectangle would store 12.
int jx_dsp_point_float_modify(Point_float* point, int32_t flags) {
  JX_RESIZE_POINT* e = find_point(point);
  if (!e) return 0;
  e->design = *point;
  double fx, fy;
  if (!factors(&fx, &fy)) return 1;
  if (flags & 1) {
    rescale(e, fx, fy);
  } else {
    // The factors cannot be zero here, since factors() refuses a zero screen size.
    e->design.x = float(point->x / fx);
    e->design.y = float(point->y / fy);
  }
  return 1;
}

int jx_dsp_point_float_modify_fl(const char* file, int32_t line, Point_float* point, int32_t flags) {
  if (!find_point(point)) {
    warn("Warning: Point_float not in the resize list. file %s, line %d", file, line,
         "in jx_dsp_point_float_modify ()");
    return 0;
  }
  return jx_dsp_point_float_modify(point, flags);
}

// Separate from the rectangle pass, so a change of screen size needs both calls.
void jx_dsp_point_float_resize_all() {
  double fx, fy;
  if (!g_dsp.points || !factors(&fx, &fy)) return;
  for (JX_LIST_NODE* n = g_dsp.points->first; n; n = n->next)
    if (n->data) rescale(static_cast<JX_RESIZE_POINT*>(n->data), fx, fy);
}

void jx_dsp_point_float_remove_all() { free_entries(g_dsp.points); }
