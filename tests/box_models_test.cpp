// The box-built models of the landscape games' sample sets as the renderer
// meets them up close: read back from the set's MDL files, no two boxes of a
// frame put faces in one plane over an area (they flicker in a pattern when
// near), no box is cut off at the edge of the packed grid, and every box's
// texture point lies amid texels of one colour (on a texel's corner,
// rounding picks any of the four).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_vk.h"
#include "tools/mkdata/mk_vornkel2.h"

namespace {

struct Reader {
  const mk::Bytes& b;
  size_t at = 0;
  bool ok = true;
  uint32_t u32() {
    if (at + 4 > b.size()) return ok = false, 0;
    const uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    at += 4;
    return v;
  }
  void skip(size_t n) {
    if (at + n > b.size()) ok = false;
    at = std::min(at + n, b.size());
  }
};

struct Box {
  int lo[3], hi[3];
};

struct Model {
  int skin_width = 0, skin_height = 0;
  std::vector<uint8_t> skin;
  std::vector<std::pair<int, int>> texcoords;
  std::vector<std::pair<std::string, std::vector<Box>>> frames;
};

// Version 6, one skin, single frames; eight vertices a box.
bool read_model(const mk::Bytes& bytes, Model* m) {
  Reader r{bytes};
  if (bytes.size() < 84 || std::string(bytes.begin(), bytes.begin() + 4) != "IDPO") return false;
  r.skip(8 + 4 * 10);
  const uint32_t skins = r.u32();
  m->skin_width = int(r.u32());
  m->skin_height = int(r.u32());
  const uint32_t vertices = r.u32(), triangles = r.u32(), frames = r.u32();
  r.skip(12);
  if (skins != 1 || vertices % 8 || m->skin_width > 256 || m->skin_height > 256) return false;
  r.u32();
  const size_t pixels = size_t(m->skin_width) * size_t(m->skin_height);
  if (r.at + pixels > bytes.size()) return false;
  m->skin.assign(bytes.begin() + long(r.at), bytes.begin() + long(r.at + pixels));
  r.skip(pixels);
  for (uint32_t i = 0; i < vertices && r.ok; i++) {
    r.u32();
    const int s = int(r.u32()), t = int(r.u32());
    m->texcoords.push_back({s, t});
  }
  r.skip(16 * size_t(triangles));
  for (uint32_t f = 0; f < frames && r.ok; f++) {
    if (r.u32() != 0) return false;
    r.skip(8);
    if (r.at + 16 + 4 * size_t(vertices) > bytes.size()) return false;
    std::string name(reinterpret_cast<const char*>(&bytes[r.at]), 16);
    name.resize(name.find('\0') == std::string::npos ? 16 : name.find('\0'));
    r.skip(16);
    std::vector<Box> boxes;
    for (uint32_t v = 0; v < vertices; v += 8) {
      const uint8_t* first = &bytes[r.at + 4 * v];
      const uint8_t* last = first + 4 * 7;
      Box b{};
      for (int a = 0; a < 3; a++) b.lo[a] = std::min(first[a], last[a]), b.hi[a] = std::max(first[a], last[a]);
      boxes.push_back(b);
    }
    r.skip(4 * size_t(vertices));
    m->frames.push_back({name, boxes});
  }
  return r.ok;
}

// The faults of one model, one line each.
std::vector<std::string> faults(const Model& m) {
  std::vector<std::string> out;
  for (const auto& [name, boxes] : m.frames)
    for (size_t i = 0; i < boxes.size(); i++) {
      for (int a = 0; a < 3; a++)
        if (boxes[i].lo[a] == 0 || boxes[i].hi[a] == 255)
          out.push_back(name + ": box " + std::to_string(i) + " reaches the grid's edge");
      for (size_t j = i + 1; j < boxes.size(); j++)
        for (int a = 0; a < 3; a++) {
          const Box &p = boxes[i], &q = boxes[j];
          bool area = true;
          for (int o = 0; o < 3; o++)
            if (o != a) area = area && std::min(p.hi[o], q.hi[o]) > std::max(p.lo[o], q.lo[o]);
          const bool shared = p.lo[a] == q.lo[a] || p.lo[a] == q.hi[a] || p.hi[a] == q.lo[a] || p.hi[a] == q.hi[a];
          if (area && shared)
            out.push_back(name + ": boxes " + std::to_string(i) + " and " + std::to_string(j) + " share a plane across " +
                          "xyz"[a]);
        }
    }
  for (size_t v = 0; v < m.texcoords.size(); v += 8) {
    const auto [s, t] = m.texcoords[v];
    if (s < 1 || t < 1 || s >= m.skin_width || t >= m.skin_height) {
      out.push_back("box " + std::to_string(v / 8) + ": its texture point lies on the skin's border");
      continue;
    }
    const auto texel = [&](int x, int y) { return m.skin[size_t(y * m.skin_width + x)]; };
    if (texel(s - 1, t - 1) != texel(s, t) || texel(s - 1, t) != texel(s, t) || texel(s, t - 1) != texel(s, t))
      out.push_back("box " + std::to_string(v / 8) + ": texels of two colours meet at its texture point");
  }
  return out;
}

TEST(BoxModels, EveryModelOfTheLandscapeSetsReadsCleanlyUpClose) {
  for (auto make : {mk::vk_set, mk::vornkel2_set}) {
    int models = 0;
    for (const mk::SetFile& f : make()) {
      if (f.path.size() < 4 || f.path.compare(f.path.size() - 4, 4, ".MDL") != 0) continue;
      Model m;
      ASSERT_TRUE(read_model(f.bytes, &m)) << f.path;
      ++models;
      for (const std::string& fault : faults(m)) ADD_FAILURE() << f.path << " " << fault;
    }
    EXPECT_GT(models, 0);
  }
}

}  // namespace
