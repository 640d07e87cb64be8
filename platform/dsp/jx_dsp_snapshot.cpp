// F9: the virtual screen (under OpenGL the frame buffer) into Snap%04d.pcx/.tga.
#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "os/os_file.h"
#include "platform/bit/jx_bit.h"
#include "platform/dsp/jx_dsp_local.h"
#include "platform/dsp/jx_dsp_splash.h"
#include "platform/msgbox/jx_msgbox.h"

namespace {

bool sgi_generic() {
  const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return vendor && renderer && strcmp(vendor, "SGI") == 0 && strstr(renderer, "Generic");
}

}  // namespace

int jx_dsp_snapshot() {
  if (g_dsp.opengl_active && sgi_generic()) {
    jx_dsp_message_box(
        "Sorry, it's not possible to take a snapshot under SGI's implementation of OpenGL.dll or OpenGL32.dll. "
        "I'm really sorry to have to say that you should replace it with Microsoft's OpenGL32.dll to take the "
        "pictures. Then you should put SGI's version back because it's much faster.",
        nullptr, 0);
    return 0;
  }
  const bool tga = g_dsp.opengl_active || g_dsp.virtual_depth > 8;
  char name[32];
  for (int n = 0; n < 10000; ++n) {
    snprintf(name, sizeof name, tga ? "Snap%04d.tga" : "Snap%04d.pcx", n);
    // The name is claimed empty first, so a snapshot never replaces a file
    // that appeared meanwhile; the writer then replaces the empty file.
    const int claimed = os_file_create_new(name);
    if (claimed == 0) continue;
    if (claimed < 0) return 0;
    int result = jx_bit_save(&g_dsp.screen, name, nullptr, 0);
    if (!result) os_remove(name);
    return result;
  }
  jx_dsp_message_box(
      "Sorry, there are already 10000 snapshots in this directory. Please delete a few of them if you want to take "
      "new ones.",
      nullptr, 0);
  return 0;
}
