// lnd_frame: the values the landscape renderer computes once per frame and
// the object, model and mesh drawers read while it draws.
//
// lnd_render fills `view` and `planes` after its camera set-up, counts the
// triangles it and the drawers draw in `polygons`, and at the end of a frame
// copies `view` into `last` and sets `view` back to identity; the screen
// projection of the object module works between frames from `last`. Tests
// set the fields by hand. One record for the process, owned by this module;
// main thread only.
#pragma once
#include <cstdint>

struct lnd_frame_view {
  // Copies of the OpenGL modelview (camera rotation only) and projection
  // matrices in the engine's row layout with row 2 negated (gen_matrix_from_gl),
  // so a camera-relative point's depth ahead of the camera is a positive z.
  float rotation[16];
  float projection[16];  // P00 = projection[0], P11 = projection[5]
  float camera[3];       // camera position
  float half_width, half_height;  // viewport halves in pixels
};

struct lnd_frame {
  lnd_frame_view view;  // this frame's
  lnd_frame_view last;  // the last finished frame's
  // Clipping planes of gen_gl_create_frustum (far, left, bottom, right, top,
  // near) in world coordinates. They face outward: a point inside the view
  // has a negative distance to every one.
  float planes[6][4];
  int32_t polygons;     // triangles drawn this frame
};

lnd_frame* lnd_frame_get();
// Both views identity at the origin, no planes (all zero), no polygons.
void lnd_frame_reset();
// The end of a frame: view becomes last, view goes back to identity.
void lnd_frame_finish();
