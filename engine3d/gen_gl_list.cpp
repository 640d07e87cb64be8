// Polygon lists and the screen-drawing operations of the render device.
#include <GL/gl.h>

#include <cstdio>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_tex.h"
#include "platform/base/jx_base.h"

namespace {

// The first count of the capacity polygons are in use. Creating the list again sets count to 0 but
// keeps the array, so refilling reuses its room. The created mark is needed because growing the
// table to reach list 3 also brings in entries 0 to 2.
struct List {
  uint8_t created;
  int32_t count;
  int32_t capacity;
  gen_gl_polygon* polygons;
};

List* g_lists = nullptr;
int32_t g_list_count = 0;
int32_t g_current = -1;  // list of the last gen_gl_add_triangle

// Tells only that the number has an entry, not that the list was created; -1, the value of
// g_current without a current list, fails here.
bool in_table(int32_t list) { return list >= 0 && list < g_list_count; }

// The vertex the next list call fills; null (reported) without a current
// polygon, null (silently) when the polygon already has its three vertices.
gen_gl_vertex* next_vertex(const char* caller) {
  // Creating the current list again leaves g_current on it with count 0; without the second test
  // the index below would be -1.
  if (!in_table(g_current) || g_lists[g_current].count == 0) {
    gen_fatal_error("%s: no active list", caller);
    return nullptr;
  }
  gen_gl_polygon& p = g_lists[g_current].polygons[g_lists[g_current].count - 1];
  // The polygon's count is the index of the vertex being filled. It moves on only in
  // gen_glVertex3f, so colour and texture coordinates set before that call land in the same
  // vertex.
  return p.count < 3 ? &p.vertices[p.count] : nullptr;
}

}  // namespace

void gen_gl_list_create(int32_t list) {
  if (jx_profile_is_vk()) return;
  if (list < 0) {
    gen_fatal_error("gen_gl_list_create: imposible list number %i", list);
    return;
  }
  // The table is indexed by list number, so it grows to list + 1 entries. The count is passed by
  // address, and finding it still too small afterwards is how a failed growth is noticed.
  if (list >= g_list_count) {
    g_lists = static_cast<List*>(gen_mem_structure_realloc(__FILE__, __LINE__, g_lists, &g_list_count, list + 1,
                                                           int32_t(sizeof(List)), "gen_gl_list"));
    if (list >= g_list_count) return;  // could not grow (reported)
  }
  g_lists[list].created = 1;
  g_lists[list].count = 0;
}

// The returned pointer holds only until the array grows: the 11th triangle asks for 20 entries,
// which may move the first ten.
gen_gl_polygon* gen_gl_add_triangle(int32_t list, uint8_t tag) {
  if (jx_profile_is_vk()) return nullptr;
  if (!in_table(list)) {
    gen_fatal_error("gen_gl_add_triangle: list out of range %i", list);
    g_current = -1;
    return nullptr;
  }
  List& l = g_lists[list];
  if (l.count >= l.capacity) {
    l.polygons = static_cast<gen_gl_polygon*>(gen_mem_structure_realloc(
        __FILE__, __LINE__, l.polygons, &l.capacity, l.capacity + 10, int32_t(sizeof(gen_gl_polygon)),
        "gen_gl_list_polygons"));
    if (l.count >= l.capacity) {
      // With no current list, the vertex calls that follow are reported instead of writing into an
      // earlier triangle.
      g_current = -1;
      return nullptr;
    }
  }
  // The slot may still hold a triangle from before the list was last created, so it is reset; its
  // vertex count must start afresh.
  gen_gl_polygon* p = &l.polygons[l.count++];
  *p = gen_gl_polygon{};
  p->tag = tag;
  g_current = list;
  return p;
}

// Unlike glColor4f, the colour is not carried over to later vertices: it belongs to the one that
// the next gen_glVertex3f completes.
void gen_glColor4f(float red, float green, float blue, float alpha) {
  if (gen_gl_vertex* v = next_vertex("gen_glColor4f")) {
    v->red = red;
    v->green = green;
    v->blue = blue;
    v->alpha = alpha;
  }
}

void gen_glTexCoord2f(float s, float t) {
  if (gen_gl_vertex* v = next_vertex("gen_glTexCoord2f")) {
    v->s = s;
    v->t = t;
  }
}

// Must come last for each vertex, since it closes the vertex and moves on to the next.
void gen_glVertex3f(float x, float y, float z) {
  if (gen_gl_vertex* v = next_vertex("gen_glVertex3f")) {
    v->x = x;
    v->y = y;
    v->z = z;
    g_lists[g_current].polygons[g_lists[g_current].count - 1].count++;
  }
}

// Drawing leaves the list as it is, so it can be processed again, with another tag for instance.
// Tag 0 takes every finished triangle.
void gen_gl_list_process(int32_t list, uint8_t tag) {
  if (!in_table(list)) {
    gen_fatal_error("gen_gl_list_process: list out of range %i", list);
    return;
  }
  const List& l = g_lists[list];
  glBegin(GL_TRIANGLES);
  for (int32_t i = 0; i < l.count; i++) {
    const gen_gl_polygon& p = l.polygons[i];
    // An unfinished triangle would shift every later one.
    if ((tag != 0 && p.tag != tag) || p.count != 3) continue;
    for (const gen_gl_vertex& v : p.vertices) {
      glColor4f(v.red, v.green, v.blue, v.alpha);
      glTexCoord2f(v.s, v.t);
      glVertex3f(v.x, v.y, v.z);
    }
  }
  glEnd();
}

// Unfinished triangles are counted too, although processing skips them.
int32_t gen_gl_list_num_polygons(int32_t list) {
  if (!in_table(list)) {
    gen_fatal_error("gen_gl_list_num_polygons: out of range %i", list);
    return 0;
  }
  return g_lists[list].count;
}

int32_t gen_gl_list_capacity(int32_t list) { return in_table(list) ? g_lists[list].capacity : 0; }

void gen_gl_lists_process_all() {
  for (int32_t i = 0; i < g_list_count; i++)
    if (g_lists[i].created) gen_gl_list_process(i, 0);
}

// The polygon arrays go before the table that holds their pointers. The reset lets lists be
// created anew afterwards.
void gen_gl_lists_free() {
  for (int32_t i = 0; i < g_list_count; i++)
    if (g_lists[i].created && g_lists[i].capacity && g_lists[i].polygons) GEN_FREE(g_lists[i].polygons);
  if (g_lists) GEN_FREE(g_lists);
  g_lists = nullptr;
  g_list_count = 0;
  g_current = -1;
}

// ---- Screen drawing ----

void gen_gl_draw_bitmap(const gen_bitmap* bitmap, const gen_gl_bitmap_rect* rect) {
  if (!bitmap || !rect) return;
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  const GLint w = vp[2], h = vp[3];
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, w - 1, 0, h - 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  // Both edges are inclusive: left 10 and right 29 give 20 columns, while left 10 and right 9 give
  // 0 and are refused.
  const int32_t xsize = rect->right - rect->left + 1, ysize = rect->bottom - rect->top + 1;
  if (xsize <= 0 || ysize <= 0) {
    gen_fatal_error("gen_gl_draw_bitmap: wrong rectangle coordinates, xsize=%i ysize=%i", xsize, ysize);
    return;
  }
  if (bitmap->width < 1 || bitmap->height < 1) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // glDrawPixels builds rows upwards, so the negative vertical zoom puts the first row on top. A
  // 10 x 5 bitmap in a 20 x 10 rectangle gets zooms of 2 and -2.
  glPixelZoom(float(xsize) / float(bitmap->width), -(float(ysize) / float(bitmap->height)));
  // The rectangle counts rows from the top, OpenGL from the bottom: in a window 240 high, top 0
  // becomes 239.
  glRasterPos2i(rect->left, h - 1 - rect->top);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_FLAT);
  glColor3f(1.0f, 1.0f, 1.0f);
  glAlphaFunc(GL_NOTEQUAL, 0.0f);
  glEnable(GL_ALPHA_TEST);
  if (bitmap->depth == 32 && bitmap->data)
    glDrawPixels(bitmap->width, bitmap->height, GL_RGBA, GL_UNSIGNED_BYTE, bitmap->data);
  else
    gen_fatal_error("gen_gl_draw_bitmap: only 32 bits format supported");
  glDisable(GL_ALPHA_TEST);
}

void gen_gl_draw_texture(const char* name, const gen_gl_texture_rect* rect) {
  if (!rect) return;
  // The caller's text stays as it is.
  char upper[256];
  snprintf(upper, sizeof upper, "%s", name ? name : "");
  gen_string_upper(upper);
  const int32_t n = gen_tex_seek(upper);
  if (n < 0) {
    gen_fatal_error("gen_gl_draw_texture: cant find texture %s", upper);
    return;
  }
  gen_texture e;
  gen_tex_get_info(__FILE__, __LINE__, n, &e);
  if (e.flags & GEN_TEX_MIX) {
    gen_fatal_error("gen_gl_draw_texture: you cant use a texture mix (yet)-> %s", upper);
    return;
  }
  gen_gl_bind_texture(GL_TEXTURE_2D, e.gl_name);
  glColor3f(1.0f, 1.0f, 1.0f);
  glEnable(GL_TEXTURE_2D);
  // The corners go through the matrices in force; with identity matrices, a rectangle from -1 to 1
  // fills the viewport.
  glBegin(GL_POLYGON);
  glTexCoord2f(0, 0);
  glVertex3f(float(rect->x0), float(rect->y0), 1.0f);
  glTexCoord2f(1, 0);
  glVertex3f(float(rect->x1), float(rect->y0), 1.0f);
  glTexCoord2f(1, 1);
  glVertex3f(float(rect->x1), float(rect->y1), 1.0f);
  glTexCoord2f(0, 1);
  glVertex3f(float(rect->x0), float(rect->y1), 1.0f);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void gen_tex_draw(const gen_texture* entry, const float points[4][2]) {
  if (!entry || !points) return;
  if (!entry->in_use) gen_fatal_error("gen_tex_draw: texture is not in use!");
  gen_gl_hint(GL_FOG_HINT, GL_FASTEST);
  glEnable(GL_TEXTURE_2D);
  gen_gl_bind_texture_direct(entry->gl_name);
  if (entry->alpha != 0) {
    glAlphaFunc(GL_NOTEQUAL, 0.0f);
    glEnable(GL_ALPHA_TEST);
  }
  glDisable(GL_BLEND);
  glColor3f(1.0f, 1.0f, 1.0f);
  // Texture corners pair with points by index, so the caller must list the points around the
  // outline in this same order.
  static const float kCoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  glBegin(GL_POLYGON);
  for (int i = 0; i < 4; i++) {
    glTexCoord2f(kCoords[i][0], kCoords[i][1]);
    glVertex3f(points[i][0], points[i][1], -1.0f);
  }
  glEnd();
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_BLEND);
  gen_gl_hint(GL_FOG_HINT, GL_NICEST);
}

void gen_gl_random_colour_test() {
  // The fixed start gives the same colours at each call. Nothing is drawn; only the current index
  // and colour change.
  uint32_t state = 1;  // its own sequence: the game's generator is left alone
  for (int32_t i = 0; i < 2560; i++) {
    glIndexi(i % 8);
    glColor4f(float(jx_rand_step(&state) % 100) * 0.01f, 0.0f, 0.0f, 0.1f);
  }
}
