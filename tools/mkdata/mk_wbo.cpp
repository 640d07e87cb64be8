/*
 * Serialises a Wbo description into mesh file bytes and supplies fixed samples: a textured cube,
 * its three maps and a tiny M3D file. wbo_file takes its list counts from the vectors but copies
 * boxes, spheres, colour vertex and occluder counts as given, so a caller can describe a file
 * whose parts disagree. wbo_cube fills such a description; wbo_cube_maps supplies pictures for the
 * names its materials use.
 */
#include "tools/mkdata/mk_wbo.h"

#include <cstring>

#include "tools/mkdata/mk_png.h"

namespace mk {

Bytes wbo_name(const std::string& name) {
  Bytes b;
  // The length goes out as one byte and includes the terminator, so a name may have at most 254
  // characters; an empty one becomes the bytes 1, 0.
  put8(b, unsigned(name.size() + 1));
  for (char c : name) put8(b, uint8_t(c));
  put8(b, 0);
  return b;
}

Bytes wbo_file(const Wbo& w) {
  Bytes b;
  put16(b, w.version);
  put8(b, unsigned(w.meshes.size()));
  put8(b, unsigned(w.materials.size()));
  for (const WboMesh& m : w.meshes) {
    put16(b, unsigned(m.vertices.size()));
    put16(b, unsigned(m.texture_vertices.size()));
    put16(b, m.colour_vertices);
    put16(b, unsigned(m.faces.size()));
    put16(b, unsigned(m.spheres.size()));
    put16(b, m.occluders);
    for (float v : m.box) put_f32(b, v);
    for (float v : m.sphere) put_f32(b, v);
    put32(b, 0);  // reserved
    for (const auto& v : m.vertices)
      for (float f : v) put_f32(b, f);
    for (const auto& t : m.texture_vertices)
      for (float f : t) put_f32(b, f);
    for (const WboFace& f : m.faces) {
      for (uint16_t v : f.v) put16(b, v);
      for (uint16_t t : f.t) put16(b, t);
      put8(b, f.material);
    }
    for (const auto& s : m.spheres)
      for (float f : s) put_f32(b, f);
  }
  for (const WboMaterial& m : w.materials) {
    put8(b, m.red);
    put8(b, m.green);
    put8(b, m.blue);
    put8(b, m.opacity);
    put8(b, m.properties);
    put_f32(b, m.wire_size);
    for (int i = 0; i < 4; i++) {
      put_f32(b, m.amounts[i]);
      // Raw names replace the built ones only when there are exactly four; they go out untouched,
      // so their length byte may be wrong on purpose.
      const Bytes name = m.raw_names.size() == 4 ? m.raw_names[size_t(i)] : wbo_name(m.names[i]);
      b.insert(b.end(), name.begin(), name.end());
    }
  }
  return b;
}

Wbo wbo_cube() {
  WboMesh m;
  // Bits 0, 1 and 2 of c pick the sign of x, y and z: corner 5 is (1, -1, 1).
  for (int c = 0; c < 8; c++)
    m.vertices.push_back({(c & 1) ? 1.0f : -1.0f, (c & 2) ? 1.0f : -1.0f, (c & 4) ? 1.0f : -1.0f});
  m.texture_vertices = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Quads turning counter-clockwise as seen from outside (the loader
  // reverses every face), grouped by material.
  struct Quad {
    int c[4];
    uint8_t material;
  };
  static const Quad kQuads[6] = {{{4, 5, 7, 6}, 1}, {{0, 2, 3, 1}, 1}, {{1, 3, 7, 5}, 2},
                                 {{0, 4, 6, 2}, 2}, {{2, 6, 7, 3}, 3}, {{0, 1, 5, 4}, 0}};
  for (const Quad& q : kQuads) {
    const auto c = [&](int k) { return uint16_t(q.c[k]); };
    // Both triangles start at corner 0 and share the diagonal to corner 2, which keeps the quad's
    // turning direction. Six quads give 12 faces.
    m.faces.push_back({{c(0), c(1), c(2)}, {0, 1, 2}, q.material});
    m.faces.push_back({{c(0), c(2), c(3)}, {0, 2, 3}, q.material});
  }
  m.spheres = {{0.0f, 0.0f, 0.5f, 1.0f}};
  const float box[6] = {-1, -1, -1, 1, 1, 1};
  std::memcpy(m.box, box, sizeof box);
  // The square root of 3, the distance from the centre to a corner; the centre stays at the zero
  // default.
  m.sphere[3] = 1.7320508f;

  Wbo w;
  w.meshes.push_back(m);
  WboMaterial wood;
  wood.names[0] = "maps\\wood.tga";
  wood.names[2] = "maps\\bump.bmp";
  WboMaterial shiny;
  shiny.green = shiny.blue = 0;
  shiny.names[3] = "env.tga";
  shiny.amounts[3] = 0.5f;
  WboMaterial plain;
  plain.red = plain.blue = 0;
  plain.properties = 1;
  w.materials = {wood, shiny, plain};
  return w;
}

std::vector<NamedFile> wbo_cube_maps() {
  auto picture = [](auto colour) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) {
        const std::array<uint8_t, 3> c = colour(x, y);
        rgb.insert(rgb.end(), c.begin(), c.end());
      }
    return png_rgb(8, 8, rgb);
  };
  return {
      {"WOOD.PNG", picture([](int x, int y) {
         // Bit 1 of x ^ y makes a checkerboard of 2 x 2 pixel squares: (2, 0) is light, (0, 0) and
         // (2, 2) are dark.
         return ((x ^ y) & 2) ? std::array<uint8_t, 3>{160, 96, 32} : std::array<uint8_t, 3>{96, 48, 16};
       })},
      {"BUMP.PNG", picture([](int x, int y) {
         return x == 0 && y == 0 ? std::array<uint8_t, 3>{200, 100, 0} : std::array<uint8_t, 3>{uint8_t(x * 32), 128, uint8_t(y * 32)};
       })},
      {"ENV.PNG", picture([](int x, int y) { return std::array<uint8_t, 3>{uint8_t(x * 36), uint8_t(y * 36), 255}; })},
  };
}

Bytes m3d_sample() {
  Bytes b;
  put16(b, 0x1234);
  for (unsigned count : {1u, 1u, 1u}) put16(b, count);  // vertexes, coordinates, faces
  put8(b, 1);                                           // bones
  put16(b, 1);                                          // vertex bones
  put8(b, 2);
  put16(b, 7);
  put_f32(b, 0.5f);
  put_f32(b, -1.0f);
  // Six different indices make a swapped field visible to a reader's test; they are not limited to
  // the single vertex and coordinate counted above.
  for (unsigned v : {0u, 1u, 2u, 3u, 4u, 5u}) put16(b, v);
  put8(b, 9);
  put8(b, 255);
  for (float f : {1.0f, 2.0f, 3.0f, 0.25f}) put_f32(b, f);
  put8(b, 4);
  return b;
}

}  // namespace mk
