// WBO mesh files written from a description (counts, bounding boxes and
// spheres as given), and a sample cube with its texture maps.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"

namespace mk {

struct WboFace {
  uint16_t v[3];
  uint16_t t[3];
  uint8_t material;  // 0 none, k material k - 1
};

struct WboMesh {
  std::vector<std::array<float, 3>> vertices;
  std::vector<std::array<float, 2>> texture_vertices;
  std::vector<WboFace> faces;
  std::vector<std::array<float, 4>> spheres;  // collision spheres
  uint16_t colour_vertices = 0, occluders = 0;  // counts only
  float box[6] = {};
  float sphere[4] = {};
};

struct WboMaterial {
  uint8_t red = 255, green = 255, blue = 255, opacity = 255, properties = 0;
  float wire_size = 1;
  float amounts[4] = {1, 1, 1, 1};  // diffuse, opacity, bump, environment
  std::string names[4];             // "" writes the empty name (length 1)
  std::vector<Bytes> raw_names;     // when four are given, written instead of the names
};

struct Wbo {
  uint16_t version = 0x0105;
  std::vector<WboMesh> meshes;
  std::vector<WboMaterial> materials;
};

Bytes wbo_file(const Wbo& model);
// A name as the file stores it: its length counting the zero byte, the
// bytes, the zero byte.
Bytes wbo_name(const std::string& name);

// The sample: a cube from -1 to 1 (the file's axes) with one collision
// sphere and three materials: 1 a diffuse map maps\wood.tga and a bump map
// maps\bump.bmp; 2 red with an environment map env.tga; 3 plain green,
// two-sided. The top and bottom take material 1, the +x and -x sides 2,
// the +y side 3, the -y side none.
Wbo wbo_cube();
// The cube's maps as the loader looks for them beside the file (WOOD.PNG,
// BUMP.PNG, ENV.PNG: 8 x 8 RGB PNG files; BUMP's pixel (0, 0) is 200, 100, 0).
struct NamedFile {
  std::string name;
  Bytes bytes;
};
std::vector<NamedFile> wbo_cube_maps();

// A small M3D skinned-mesh file: one vertex (2 bones from 7), one texture
// coordinate (0.5, -1), one face (vertexes 0 1 2, coordinates 3 4 5,
// texture 9), one bone (parent 255), one vertex bone (1, 2, 3, weight 0.25,
// bone 4).
Bytes m3d_sample();

}  // namespace mk
