// The VORNKEL2 sample set's PCX pictures, through the tile-world writers'
// PCX writer (a source of its own: their map records differ from mk_map's,
// so the two headers never meet; mk_vornkel2_levels.h declares this).
#include <functional>

#include "tools/mkdata/mk_tileworld.h"

namespace mk {

Bytes v2_pcx(int width, int height, const std::function<uint8_t(int x, int y)>& pixel) {
  return pcx_bytes(picture_fn(width, height, pixel));
}

}  // namespace mk
