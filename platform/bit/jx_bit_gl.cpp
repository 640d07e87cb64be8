// The OpenGL copies (one textured quad a copy) and the frame buffer as TGA.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/bit/jx_bit_blit_local.h"
#include "platform/bit/jx_bit_convert.h"

namespace {

int32_t g_translucency = 0;
JX_BIT_TEXTURE_BIND g_texture_bind = nullptr;

void copy_gl(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* drect, const JX_RECT* srect, uint8_t flags,
             bool transparent) {
  if (!d || !s || !s->pixels) return;
  JX_BLIT_RECT dr, sr;
  if (!jx_bit_blit_rects(d, s, drect, srect, &dr, &sr)) return;
  if ((flags & JX_COPY_TRANSLUCENT) && g_translucency >= 100) return;
  // Integer halves of the destination: one of 0 would divide by zero.
  const int32_t half_w = d->line_width / 2, half_h = d->line_count / 2;
  if (half_w == 0 || half_h == 0) return;
  // The tile-world games' conversion to 32 bits always keys; ask for the key elsewhere.
  if (s->bits_per_pixel != 32)
    jx_bit_convert(s, jx_profile_get() == JX_PROFILE_TILEWORLD ? JX_BIT_TO_32 : JX_BIT_TO_32 | JX_BIT_KEY);
  const int32_t texture = g_texture_bind ? g_texture_bind(s) : 0;
  if (!texture) glBindTexture(GL_TEXTURE_2D, 0);
  glEnable(GL_TEXTURE_2D);

  float columns = 0.0f;  // source columns across the quad
  if (flags & JX_COPY_SCALE) {
    if (!jx_bit_blit_scale_rects(d, &dr, &sr)) return;
    columns = float(sr.w);
    if (flags & JX_COPY_KEEP_ASPECT) {
      // As the software copy: rows keep the vertical step, and the quad ends
      // where the source's columns do.
      const int64_t reach = int64_t(sr.w) * dr.h / sr.h;
      if (reach < dr.w) dr.w = int32_t(reach);
      if (dr.w <= 0) return;
      columns = float(dr.w) * float(sr.h) / float(dr.h);
    }
  } else if (flags & JX_COPY_DOUBLE) {
    jx_bit_blit_double_rects(d, &dr, &sr, flags);
    if (dr.w <= 0 || dr.h <= 0 || sr.w <= 0 || sr.h <= 0) return;
  } else if (!jx_bit_blit_plain_rects(d, s, &dr, &sr, flags)) {
    return;
  }
  const float lw = float(s->line_width), lc = float(s->line_count);
  if (!(flags & JX_COPY_SCALE)) columns = float(sr.w);
  const float s0 = float(sr.x) / lw, s1 = (float(sr.x) + columns) / lw;
  const float t0 = float(sr.y) / lc, t1 = float(sr.y + sr.h) / lc;
  const float x0 = float(dr.x) / float(half_w) - 1.0f, x1 = float(dr.x + dr.w) / float(half_w) - 1.0f;
  const float y0 = 1.0f - float(dr.y) / float(half_h), y1 = 1.0f - float(dr.y + dr.h) / float(half_h);

  if (transparent) {
    glAlphaFunc(GL_NOTEQUAL, 0.0f);
    glEnable(GL_ALPHA_TEST);
  } else {
    glDisable(GL_ALPHA_TEST);
  }
  bool blend = false;
  if (flags & JX_COPY_EVERY_OTHER_ROW) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 0.5f);
    blend = true;
  } else if ((flags & JX_COPY_TRANSLUCENT) && g_translucency >= 1) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, float(100 - g_translucency) * 0.01f);
    blend = true;
  } else {
    glColor3f(1.0f, 1.0f, 1.0f);
  }
  // Bottom-left, bottom-right, top-right, top-left.
  glBegin(GL_POLYGON);
  glTexCoord2f(s0, t1);
  glVertex3f(x0, y1, -1.0f);
  glTexCoord2f(s1, t1);
  glVertex3f(x1, y1, -1.0f);
  glTexCoord2f(s1, t0);
  glVertex3f(x1, y0, -1.0f);
  glTexCoord2f(s0, t0);
  glVertex3f(x0, y0, -1.0f);
  glEnd();
  if (blend) glDisable(GL_BLEND);
  if (transparent) glDisable(GL_ALPHA_TEST);
}

}  // namespace

void jx_bit_copy_gl(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  copy_gl(d, s, dr, sr, flags, false);
}

void jx_bit_copy_transp_gl(PCX_BITMAP* d, PCX_BITMAP* s, const JX_RECT* dr, const JX_RECT* sr, uint8_t flags) {
  copy_gl(d, s, dr, sr, flags, true);
}

void jx_bit_set_translucency(int32_t percent) { g_translucency = percent < 1 ? 0 : percent > 100 ? 100 : percent; }
int32_t jx_bit_get_translucency() { return g_translucency; }
void jx_bit_set_texture_bind(JX_BIT_TEXTURE_BIND hook) { g_texture_bind = hook; }

int jx_bit_save_frame_gl(const PCX_BITMAP* bitmap, int w, int h, FILE* file) {
  if (!bitmap || !file || w <= 0 || h <= 0) return 0;
  if (!glGetString(GL_VERSION)) return -1;  // no context: the bitmap is written instead
  // Rows of 3 x w bytes, bottom row first as the header says.
  const size_t row = size_t(w) * 3;
  std::vector<uint8_t> out(18 + row * size_t(h));
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 24, 0};
  std::copy(header, header + 18, out.begin());
  GLint read_buffer = GL_BACK;
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  // The front buffer holds the frame last shown, whatever the back buffer holds after a swap.
  glReadBuffer(GL_FRONT);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  for (int i = 0; i < h; i++) {
    uint8_t* p = out.data() + 18 + row * size_t(i);
    glReadPixels(bitmap->x, bitmap->y + i, w, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    for (int x = 0; x < w; x++, p += 3) std::swap(p[0], p[2]);
  }
  glReadBuffer(GLenum(read_buffer));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  return fwrite(out.data(), 1, out.size(), file) == out.size() ? 1 : 0;
}
