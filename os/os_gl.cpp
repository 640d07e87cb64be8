/*
 * Gives a window an OpenGL context and hands out the texture names used on it. Creation walks a
 * list of pixel formats, from the one asked for down to whatever the system grants, remaking the
 * window for each try. The result is kept in g_current, which the swap, the renderer query and the
 * texture functions test before they touch OpenGL. Creating or destroying a context empties the
 * name table, so names from an earlier context mean nothing afterwards.
 */
#include "os/os_gl.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>
#include <vector>

#include "os/os_menu.h"
#include "os/os_test.h"
#include "os/os_window_local.h"

struct OS_GL_CONTEXT {
  SDL_GLContext sdl;
  OS_WINDOW* window;
};

namespace {
OS_GL_CONTEXT* g_current = nullptr;
bool g_refuse = false;

// Texture names: taken[n] for each name n given out (taken[0] unused); the
// lowest free name is at or above `lowest`.
std::vector<bool> g_taken;
// Names from 1 to g_lowest - 1 are all taken, so a search for a free one can start here;
// allocation and deletion both keep this true.
size_t g_lowest = 1;

void names_reset() {
  g_taken.clear();
  g_lowest = 1;
}

// Sets the attributes of the next SDL window; depth -1 asks for no sizes.
void ask(int color_bits, int depth_bits, int stencil_bits) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The -1 try ends here with SDL's default version and sizes, asking only for the compatibility
  // profile and double buffering.
  if (depth_bits < 0) return;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  const bool deep = color_bits > 16;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, deep ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, deep ? 8 : 6);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, deep ? 8 : 5);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, color_bits >= 32 ? 8 : 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, stencil_bits);
}

// One try: the window made again with the asked format, then the context.
SDL_GLContext attempt(OS_WINDOW* window, int color_bits, int depth_bits, int stencil_bits) {
  ask(color_bits, depth_bits, stencil_bits);
  // SDL reads the attributes when it makes a window, so they are set before the window is remade;
  // an existing window would keep its old pixel format.
  if (!os_window_remake_sdl(window)) return nullptr;
  SDL_Window* win = os_window_sdl_handle(window);
  return win ? SDL_GL_CreateContext(win) : nullptr;
}
}  // namespace

OS_GL_CONTEXT* os_gl_create(OS_WINDOW* window, int color_bits, int depth_bits, int stencil_bits,
                            OS_GL_GRANTED* granted) {
  if (!window || !os_window_sdl_handle(window) || g_refuse) return nullptr;
  // The depth asked for, then 24 and 16 bits below it, then what is granted.
  int depths[4], n = 0;
  depths[n++] = depth_bits;
  // Asking for 32 tries 32, 24, 16, -1 and fills the array; asking for 16 tries just 16, -1.
  for (int d : {24, 16})
    if (d < depth_bits) depths[n++] = d;
  depths[n++] = -1;
  SDL_GLContext c = nullptr;
  for (int i = 0; i < n && !c; ++i) c = attempt(window, color_bits, depths[i], stencil_bits);
  SDL_GL_ResetAttributes();  // later windows are made as before
  if (!c) return nullptr;
  OS_GL_CONTEXT* ctx = new OS_GL_CONTEXT{c, window};
  g_current = ctx;
  names_reset();
  if (granted) {
    OS_GL_GRANTED gr{};
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &gr.red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &gr.green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &gr.blue);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &gr.alpha);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &gr.depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &gr.stencil);
    // Alpha is left out, so 8-8-8-8 reports 24.
    gr.color_bits = gr.red + gr.green + gr.blue;
    *granted = gr;
  }
  return ctx;
}

void os_gl_destroy(OS_GL_CONTEXT* ctx) {
  if (!ctx) return;
  if (g_current == ctx) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    g_current = nullptr;
  }
  names_reset();
  SDL_GL_DeleteContext(ctx->sdl);
  delete ctx;
}

int os_gl_make_current(OS_WINDOW* window, OS_GL_CONTEXT* ctx) {
  SDL_Window* win = window ? os_window_sdl_handle(window) : nullptr;
  if (!win || !ctx) return 0;
  if (SDL_GL_MakeCurrent(win, ctx->sdl) != 0) return 0;
  g_current = ctx;
  return 1;
}

OS_GL_CONTEXT* os_gl_current() { return g_current; }

void os_gl_swap(OS_WINDOW* window) {
  SDL_Window* win = window ? os_window_sdl_handle(window) : nullptr;
  if (!win || !g_current) return;
  os_menu_draw_gl(window);
  SDL_GL_SwapWindow(win);
}

void* os_gl_proc_address(const char* name) { return name ? SDL_GL_GetProcAddress(name) : nullptr; }

const char* os_gl_renderer() {
  if (!g_current) return "";
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return r ? r : "";
}

int os_gl_renderer_is_software(const char* r) {
  if (!r) return 0;
  for (const char* s : {"Generic", "llvmpipe", "softpipe", "swrast"})
    if (strstr(r, s)) return 1;
  return 0;
}

uint32_t os_gl_texture_new() {
  if (!g_current) return 0;
  // With names 1 to 5 held and then 4 and 2 deleted, the search starts at 2 and returns it; the
  // next one starts at 3, skips it and returns 4.
  size_t n = g_lowest;
  while (n < g_taken.size() && g_taken[n]) ++n;
  if (n >= g_taken.size()) g_taken.resize(n + 1, false);
  g_taken[n] = true;
  g_lowest = n + 1;
  // Binding is what creates the texture object for the name; it also replaces the caller's
  // previous 2D binding.
  glBindTexture(GL_TEXTURE_2D, GLuint(n));
  return uint32_t(n);
}

int os_gl_texture_delete(uint32_t name) {
  if (!g_current || name == 0 || name >= g_taken.size() || !g_taken[name]) return 0;
  const GLuint n = name;
  glDeleteTextures(1, &n);
  g_taken[name] = false;
  // Lowered here but never raised, since a smaller free name may already be waiting.
  if (name < g_lowest) g_lowest = name;
  return 1;
}

int os_gl_texture_count() {
  int n = 0;
  for (bool t : g_taken) n += t ? 1 : 0;
  return n;
}

void os_gl_test_refuse(int on) { g_refuse = on != 0; }
