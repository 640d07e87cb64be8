// os_gl: an OpenGL 1.1 compatibility context on a window of this layer.
//
// The context is asked for with the colour bits the caller wants and, when the
// system refuses, made again with whatever it grants; the granted bits are
// reported. One context per process, used from the main thread only. Before a
// swap the window's menu overlay (os_menu) is drawn over the frame, leaving the
// OpenGL state as it found it.
#pragma once
#include <cstdint>

struct OS_WINDOW;
struct OS_GL_CONTEXT;

struct OS_GL_GRANTED {
  int red, green, blue, alpha, depth;
  int color_bits;  // red + green + blue
};
// Creates the context and makes it current. Null when none can be had.
OS_GL_CONTEXT* os_gl_create(OS_WINDOW* window, int color_bits, int depth_bits, OS_GL_GRANTED* granted);
void os_gl_destroy(OS_GL_CONTEXT* context);
int os_gl_make_current(OS_WINDOW* window, OS_GL_CONTEXT* context);  // 1/0
OS_GL_CONTEXT* os_gl_current();
// Draws the menu overlay, then shows the back buffer.
void os_gl_swap(OS_WINDOW* window);
void* os_gl_proc_address(const char* name);
// GL_RENDERER of the current context, "" when there is none.
const char* os_gl_renderer();
// 1 for a software renderer: the system's "Generic" one and Mesa's llvmpipe,
// softpipe and swrast.
int os_gl_renderer_is_software(const char* renderer);
