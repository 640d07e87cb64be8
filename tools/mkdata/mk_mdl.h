// MDL model files (version 6, or the older layout without sync type, size
// and frame names), written from a description; bounding boxes are computed
// from the vertices.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

struct MdlVertex {
  uint8_t x, y, z, normal;
};

struct MdlFrame {
  std::string name;  // at most 16 bytes are kept
  std::vector<MdlVertex> vertices;
  std::vector<MdlFrame> group;  // not empty: a frame group of these sub-frames
  std::vector<float> intervals;
};

struct MdlTexcoord {
  int32_t on_seam;  // 32 on a seam (written as 1 in the older layout)
  int32_t s, t;
};

struct MdlTriangle {
  int32_t faces_front;
  int32_t v[3];
};

struct Mdl {
  bool old_layout = false;
  int32_t version = 6;  // the older layout writes its own
  float scale[3] = {1, 1, 1}, translate[3] = {0, 0, 0};
  float radius = 1;
  int32_t skin_width = 8, skin_height = 8;
  std::vector<std::vector<uint8_t>> skins;  // skin_width x skin_height palette indexes each
  std::vector<MdlTexcoord> texcoords;
  std::vector<MdlTriangle> triangles;
  std::vector<MdlFrame> frames;
};

Bytes mdl_file(const Mdl& model);

// The mesh of a model made of boxes: box b's eight corners are vertices
// 8b .. 8b + 7 (corner c at x1 when c & 1, y1 when c & 2, z1 when c & 4),
// its colour a block of 2 x 2 texels of one skin (16 x 16, 32 x 32 past 64
// boxes, 256 at most) whose other texels are `fill`, its texture
// coordinates the block's centre. The frames are the caller's.
void mdl_box_mesh(Mdl& model, const std::vector<uint8_t>& colours, uint8_t fill);

// Moves the boxes of one frame of such a mesh (packed vertices, eight a box)
// a grid step apart wherever two faces would share a plane over an area
// (the smaller box grows a step there): coplanar faces of two colours
// flicker in a pattern close up.
void mdl_box_frame_separate(std::vector<MdlVertex>& vertices);

// The sample: a cube of 24 vertices (4 a face, so each face has its own
// texture coordinates) from -1 to 1 on an 8 x 8 skin whose halves differ;
// the +x face's vertices lie on the seam and its triangles face back.
// Frames stand1..stand10 (the cube) and walk1..walk6 (its top rising);
// with_group adds a frame group of two sub-frames after them.
Mdl mdl_sample(bool with_group = false);
// The sample's palette: 256 RGB triples (index 0 black, 1 red, 2 green,
// 3 blue, 4 white, 5 yellow, the rest a grey ramp).
std::vector<uint8_t> mdl_sample_palette();

}  // namespace mk
