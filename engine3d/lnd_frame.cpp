// The renderer's per-frame values.
#include "engine3d/lnd_frame.h"

#include "engine3d/gen_math.h"

namespace {

lnd_frame g_frame;

void identity_view(lnd_frame_view* v) {
  *v = lnd_frame_view{};
  gen_matrix_identity(v->rotation);
  gen_matrix_identity(v->projection);
}

// Before lnd_render's first frame the matrices are identity, as lnd_init sets them.
const bool g_ready = (lnd_frame_reset(), true);

}  // namespace

lnd_frame* lnd_frame_get() {
  (void)g_ready;
  return &g_frame;
}

void lnd_frame_reset() {
  g_frame = lnd_frame{};
  identity_view(&g_frame.view);
  identity_view(&g_frame.last);
}

void lnd_frame_finish() {
  g_frame.last = g_frame.view;
  identity_view(&g_frame.view);
}
