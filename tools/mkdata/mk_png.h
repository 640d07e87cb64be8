// PNG files of 8-bit RGB or palette pictures, the image data in stored
// (uncompressed) deflate blocks.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

// rgb: width x height x 3 bytes, rows top first.
Bytes png_rgb(int width, int height, const std::vector<uint8_t>& rgb);
// indexes: width x height palette indexes; palette: up to 256 RGB triples.
Bytes png_indexed(int width, int height, const std::vector<uint8_t>& indexes, const std::vector<uint8_t>& palette);

}  // namespace mk
