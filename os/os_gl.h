// os_gl: an OpenGL 1.1 compatibility context on a window of this layer.
//
// The context is asked for with the colour, depth and stencil bits the caller
// wants; when the system refuses, the depth falls to 24, then 16 bits, and
// last whatever the system grants is taken. The granted bits are reported.
// One context per process, used from the main thread only. Before a swap the
// window's menu overlay (os_menu) is drawn over the frame, leaving the OpenGL
// state as it found it.
//
// Texture names of the context come from one dense allocator: the lowest free
// name from 1, bound at once so it exists (glGenTextures promises no reuse,
// while the engine indexes tables by name). Everything that makes textures on
// the context takes its names here. The allocator starts empty with every
// context.
#pragma once
#include <cstdint>

struct OS_WINDOW;
struct OS_GL_CONTEXT;

struct OS_GL_GRANTED {
  int red, green, blue, alpha, depth, stencil;
  int color_bits;  // red + green + blue
};
// Creates the context and makes it current. Colour bits 32 ask for 8 bits of
// red, green, blue and alpha; 16 for 5-6-5. Null when none can be had.
OS_GL_CONTEXT* os_gl_create(OS_WINDOW* window, int color_bits, int depth_bits, int stencil_bits,
                            OS_GL_GRANTED* granted);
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

// A new texture name, bound to GL_TEXTURE_2D; 0 without a context.
uint32_t os_gl_texture_new();
// Deletes a name this allocator gave out and frees it for reuse; 0 for a
// name it does not hold.
int os_gl_texture_delete(uint32_t name);
int os_gl_texture_count();  // names held
