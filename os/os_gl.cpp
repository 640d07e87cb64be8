#include "os/os_gl.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <cstring>

#include "os/os_menu.h"
#include "os/os_window_local.h"

struct OS_GL_CONTEXT {
  SDL_GLContext sdl;
  OS_WINDOW* window;
};

namespace {
OS_GL_CONTEXT* g_current = nullptr;

void ask(int color_bits, int depth_bits) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  const int c = color_bits <= 16 ? 5 : 8;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, c);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, color_bits <= 16 ? 6 : 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, c);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth_bits);
}
}  // namespace

OS_GL_CONTEXT* os_gl_create(OS_WINDOW* window, int color_bits, int depth_bits, OS_GL_GRANTED* granted) {
  SDL_Window* win = window ? os_window_sdl_handle(window) : nullptr;
  if (!win) return nullptr;
  ask(color_bits, depth_bits);
  SDL_GLContext c = SDL_GL_CreateContext(win);
  if (!c) {
    // Take what the system grants: no size asked for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    c = SDL_GL_CreateContext(win);
  }
  if (!c) return nullptr;
  OS_GL_CONTEXT* ctx = new OS_GL_CONTEXT{c, window};
  g_current = ctx;
  if (granted) {
    OS_GL_GRANTED gr{};
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &gr.red);
    SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &gr.green);
    SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &gr.blue);
    SDL_GL_GetAttribute(SDL_GL_ALPHA_SIZE, &gr.alpha);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &gr.depth);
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
