// The display's few OpenGL calls: the frame state after each OpenGL mode set.
#include <GL/gl.h>

#include "os/os_gl.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_modes_local.h"

void jx_dsp_gl_viewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!os_gl_current()) return;
  glViewport(x, y, width, height);
}

void jx_dsp_gl_frame_reset() {
  if (!os_gl_current()) return;
  glClearColor(0, 0, 0, 0);
  glClearDepth(500.0);
  glClearIndex(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  jx_dsp_gl_viewport(g_dsp.screen.x, g_dsp.screen.y, g_dsp.screen.line_width, g_dsp.screen.line_count);
}
