#include "tools/mkdata/mk_mdl.h"

#include <algorithm>
#include <cstring>

namespace mk {

namespace {

void put_vertex(Bytes& b, const MdlVertex& v) {
  put8(b, v.x);
  put8(b, v.y);
  put8(b, v.z);
  put8(b, v.normal);
}

// The box of every vertex of the frame (and of its sub-frames).
void bounds(const MdlFrame& f, MdlVertex* lo, MdlVertex* hi) {
  auto take = [&](const MdlVertex& v) {
    lo->x = std::min(lo->x, v.x);
    lo->y = std::min(lo->y, v.y);
    lo->z = std::min(lo->z, v.z);
    hi->x = std::max(hi->x, v.x);
    hi->y = std::max(hi->y, v.y);
    hi->z = std::max(hi->z, v.z);
  };
  for (const MdlVertex& v : f.vertices) take(v);
  for (const MdlFrame& s : f.group)
    for (const MdlVertex& v : s.vertices) take(v);
}

void put_single(Bytes& b, const MdlFrame& f, bool old_layout) {
  MdlVertex lo{255, 255, 255, 0}, hi{0, 0, 0, 0};
  bounds(f, &lo, &hi);
  put_vertex(b, lo);
  put_vertex(b, hi);
  if (!old_layout) put_fixed(b, f.name, 16);
  for (const MdlVertex& v : f.vertices) put_vertex(b, v);
}

}  // namespace

Bytes mdl_file(const Mdl& m) {
  Bytes b;
  for (char c : {'I', 'D', 'P', 'O'}) put8(b, uint8_t(c));
  put32(b, uint32_t(m.old_layout ? 3 : m.version));
  for (float v : m.scale) put_f32(b, v);
  for (float v : m.translate) put_f32(b, v);
  put_f32(b, m.radius);
  for (int i = 0; i < 3; i++) put_f32(b, 0.0f);  // eye position
  put32(b, uint32_t(m.skins.size()));
  put32(b, uint32_t(m.skin_width));
  put32(b, uint32_t(m.skin_height));
  put32(b, uint32_t(m.texcoords.size()));
  put32(b, uint32_t(m.triangles.size()));
  put32(b, uint32_t(m.frames.size()));
  if (!m.old_layout) put32(b, 0);  // sync type
  put32(b, 0);                     // flags
  if (!m.old_layout) put32(b, 0);  // size
  for (const std::vector<uint8_t>& skin : m.skins) {
    put32(b, 0);  // one picture
    b.insert(b.end(), skin.begin(), skin.end());
  }
  for (const MdlTexcoord& t : m.texcoords) {
    put32(b, uint32_t(m.old_layout && t.on_seam == 32 ? 1 : t.on_seam));
    put32(b, uint32_t(t.s));
    put32(b, uint32_t(t.t));
  }
  for (const MdlTriangle& t : m.triangles) {
    put32(b, uint32_t(t.faces_front));
    for (int32_t v : t.v) put32(b, uint32_t(v));
  }
  for (const MdlFrame& f : m.frames) {
    if (f.group.empty() || m.old_layout) {
      put32(b, 0);
      put_single(b, f, m.old_layout);
      continue;
    }
    put32(b, 1);
    put32(b, uint32_t(f.group.size()));
    MdlVertex lo{255, 255, 255, 0}, hi{0, 0, 0, 0};
    bounds(f, &lo, &hi);
    put_vertex(b, lo);
    put_vertex(b, hi);
    for (size_t i = 0; i < f.group.size(); i++) put_f32(b, i < f.intervals.size() ? f.intervals[i] : 0.1f);
    for (const MdlFrame& s : f.group) put_single(b, s, false);
  }
  return b;
}

void mdl_box_mesh(Mdl& m, const std::vector<uint8_t>& colours, uint8_t fill) {
  // A texture coordinate falls on a texel's corner: each box's colour fills
  // the four texels around its point, or rounding picks a neighbour's.
  const int side = colours.size() > 64 ? 32 : 16, blocks = side / 2;
  m.skin_width = side;
  m.skin_height = side;
  std::vector<uint8_t> skin(size_t(side * side), fill);
  for (size_t b = 0; b < colours.size() && b < size_t(blocks * blocks); b++)
    for (int t = 0; t < 4; t++)
      skin[size_t((int(b) / blocks * 2 + t / 2) * side + int(b) % blocks * 2 + t % 2)] = colours[b];
  m.skins.push_back(skin);
  static const int kFaces[6][4] = {{0, 1, 3, 2}, {1, 5, 7, 3}, {5, 4, 6, 7}, {4, 0, 2, 6}, {2, 3, 7, 6}, {0, 4, 5, 1}};
  for (size_t b = 0; b < colours.size(); b++) {
    const int base = int(b) * 8;
    for (int c = 0; c < 8; c++) m.texcoords.push_back({0, int(b) % blocks * 2 + 1, int(b) / blocks * 2 + 1});
    for (const auto& f : kFaces) {
      m.triangles.push_back({1, {base + f[0], base + f[1], base + f[2]}});
      m.triangles.push_back({1, {base + f[0], base + f[2], base + f[3]}});
    }
  }
}

void mdl_box_frame_separate(std::vector<MdlVertex>& vertices) {
  struct Box {
    int lo[3], hi[3];
    bool flipped[3];
  };
  auto get = [](const MdlVertex& v, int a) { return int(a == 0 ? v.x : a == 1 ? v.y : v.z); };
  std::vector<Box> boxes(vertices.size() / 8);
  for (size_t k = 0; k < boxes.size(); k++)
    for (int a = 0; a < 3; a++) {
      const int p = get(vertices[8 * k], a), q = get(vertices[8 * k + 7], a);
      boxes[k].lo[a] = std::min(p, q);
      boxes[k].hi[a] = std::max(p, q);
      boxes[k].flipped[a] = p > q;
    }
  auto volume = [](const Box& b) {
    return int64_t(b.hi[0] - b.lo[0]) * (b.hi[1] - b.lo[1]) * (b.hi[2] - b.lo[2]);
  };
  // Faces across axis a of two boxes meet over an area when the boxes
  // overlap on both other axes.
  auto across = [](const Box& p, const Box& q, int a) {
    for (int o = 0; o < 3; o++)
      if (o != a && std::min(p.hi[o], q.hi[o]) - std::max(p.lo[o], q.lo[o]) <= 0) return false;
    return true;
  };
  auto move = [](int& v, int by) {
    const int n = std::clamp(v + by, 0, 255);
    const bool moved = n != v;
    v = n;
    return moved;
  };
  // A change can bring a face onto a third box's plane: passes until none moves.
  for (int pass = 0; pass < 256; pass++) {
    bool changed = false;
    for (size_t i = 0; i < boxes.size(); i++)
      for (size_t j = i + 1; j < boxes.size(); j++)
        for (int a = 0; a < 3; a++) {
          if (!across(boxes[i], boxes[j], a)) continue;
          const bool i_small = volume(boxes[i]) < volume(boxes[j]);
          Box& s = i_small ? boxes[i] : boxes[j];
          Box& l = i_small ? boxes[j] : boxes[i];
          // The smaller box's face steps out: into the other box where they
          // touch, past its face where both are flush. Boxes only grow, so
          // the passes end.
          if (s.lo[a] == l.lo[a] || s.lo[a] == l.hi[a]) changed |= move(s.lo[a], -1);
          if (s.hi[a] == l.lo[a] || s.hi[a] == l.hi[a]) changed |= move(s.hi[a], 1);
        }
    if (!changed) break;
  }
  for (size_t k = 0; k < boxes.size(); k++)
    for (int c = 0; c < 8; c++) {
      MdlVertex& v = vertices[8 * k + size_t(c)];
      uint8_t* coord[3] = {&v.x, &v.y, &v.z};
      for (int a = 0; a < 3; a++) {
        const bool high = ((c >> a) & 1) != boxes[k].flipped[a];
        *coord[a] = uint8_t(high ? boxes[k].hi[a] : boxes[k].lo[a]);
      }
    }
}

Mdl mdl_sample(bool with_group) {
  Mdl m;
  m.scale[0] = m.scale[1] = m.scale[2] = 2.0f / 191.0f;  // packed 32..223 to -1..1
  m.translate[0] = m.translate[1] = m.translate[2] = -1.0f - 32.0f * 2.0f / 191.0f;
  m.radius = 1.7320508f;
  std::vector<uint8_t> skin(64);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) skin[size_t(y * 8 + x)] = uint8_t(x < 4 ? (y < 4 ? 1 : 2) : (y < 4 ? 3 : 5));
  m.skins.push_back(skin);

  // Faces as corner indexes (bit 0 x, bit 1 y, bit 2 z), wound so that each
  // triangle's (v1 - v0) x (v2 - v0) points into the cube (front faces turn
  // clockwise as seen from outside).
  static const int kFaces[6][4] = {{0, 1, 3, 2}, {1, 5, 7, 3}, {5, 4, 6, 7}, {4, 0, 2, 6}, {2, 3, 7, 6}, {0, 4, 5, 1}};
  static const int kCornerST[4][2] = {{0, 8}, {0, 0}, {8, 0}, {8, 8}};
  std::vector<int> corner_of;
  for (int f = 0; f < 6; f++) {
    for (int k = 0; k < 4; k++) {
      corner_of.push_back(kFaces[f][k]);
      // The +x face lies on the seam: its back-facing triangles take the skin's right half.
      m.texcoords.push_back({f == 1 ? 32 : 0, kCornerST[k][0] / (f == 1 ? 2 : 1), kCornerST[k][1]});
    }
    const int v = 4 * f;
    m.triangles.push_back({f == 1 ? 0 : 1, {v, v + 1, v + 2}});
    m.triangles.push_back({f == 1 ? 0 : 1, {v, v + 2, v + 3}});
  }
  auto frame = [&](const std::string& name, int rise) {
    MdlFrame f;
    f.name = name;
    for (int c : corner_of) {
      const uint8_t y = (c & 2) ? uint8_t(223 + 4 * rise) : 32;
      f.vertices.push_back({uint8_t((c & 1) ? 223 : 32), y, uint8_t((c & 4) ? 223 : 32), 0});
    }
    return f;
  };
  for (int i = 1; i <= 10; i++) m.frames.push_back(frame("stand" + std::to_string(i), 0));
  for (int i = 1; i <= 6; i++) m.frames.push_back(frame("walk" + std::to_string(i), i));
  if (with_group) {
    MdlFrame g;
    g.group = {frame("jump1", 2), frame("jump2", 4)};
    g.intervals = {0.1f, 0.2f};
    m.frames.push_back(g);
  }
  return m;
}

std::vector<uint8_t> mdl_sample_palette() {
  std::vector<uint8_t> p(768);
  for (int i = 0; i < 256; i++) p[size_t(3 * i)] = p[size_t(3 * i + 1)] = p[size_t(3 * i + 2)] = uint8_t(i);
  const uint8_t first[6][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {255, 255, 0}};
  for (int i = 0; i < 6; i++) std::memcpy(&p[size_t(3 * i)], first[i], 3);
  return p;
}

}  // namespace mk
