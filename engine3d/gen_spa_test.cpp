// Subspaces and portals: cutting polygons by planes, the starting subspace
// of a WBO model, divisions, splits by occluder planes and portal counts,
// each against what the cuts give by hand.
#include "engine3d/gen_spa.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine3d/gen_math.h"
#include "engine3d/gen_test_fixture.h"
#include "platform/base/jx_base.h"
#include "tools/mkdata/mk_wbo.h"

namespace {

using Point = std::array<float, 3>;
using Triangle = std::array<Point, 3>;

class Subspaces : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    blocks_ = gen_mem_live_count();
    gen_spa_init(&space_);
  }
  void TearDown() override {
    gen_spa_free(&space_);
    gen_m3d_aux_free_model(&model_);
    EXPECT_EQ(gen_mem_live_count(), blocks_);  // nothing left behind
    GenTest::TearDown();
  }
  uint16_t vertex(float x, float y, float z) {
    const int32_t v = gen_spa_new_vertex();
    EXPECT_GE(v, 0);
    space_.vertices[3 * v] = x;
    space_.vertices[3 * v + 1] = y;
    space_.vertices[3 * v + 2] = z;
    return uint16_t(v);
  }
  Point at(uint16_t v) const { return {space_.vertices[3 * v], space_.vertices[3 * v + 1], space_.vertices[3 * v + 2]}; }
  static std::vector<uint16_t> list(const gen_spa_list& l) { return {l.index, l.index + l.count}; }
  static std::vector<uint16_t> indexes(const gen_spa_face& f) { return {f.vertex, f.vertex + f.count}; }
  // Loads a one-mesh model of the triangles (in the engine's axes; the file
  // keeps (x, -z, y) and the other winding).
  void load_model(const std::vector<Triangle>& triangles) {
    mk::Wbo w;
    mk::WboMesh m;
    m.texture_vertices.push_back({0, 0});
    for (const Triangle& t : triangles) {
      const uint16_t base = uint16_t(m.vertices.size());
      for (const Point& p : t) m.vertices.push_back({p[0], -p[2], p[1]});
      m.faces.push_back(mk::WboFace{{uint16_t(base + 2), uint16_t(base + 1), base}, {0, 0, 0}, 0});
    }
    w.meshes.push_back(m);
    ASSERT_TRUE(mk::write_file("M.WBO", mk::wbo_file(w)));
    ASSERT_EQ(gen_wbo_load(&model_, "M.WBO", 0), 1);
  }
  // Every face of a final subspace faces into it: its plane is positive at
  // the mean of the subspace's vertices.
  void expect_faces_inward(const gen_subspace& sub) {
    float centre[3] = {};
    int n = 0;
    for (int32_t f = 0; f < sub.face_count; f++)
      for (int32_t k = 0; k < sub.faces[f].count; k++, n++)
        for (int c = 0; c < 3; c++) centre[c] += space_.vertices[3 * sub.faces[f].vertex[k] + c];
    for (float& c : centre) c /= float(n);
    for (int32_t f = 0; f < sub.face_count; f++) {
      const uint16_t* v = sub.faces[f].vertex;
      float plane[4];
      gen_plane_from_points(&space_.vertices[3 * v[0]], &space_.vertices[3 * v[1]], &space_.vertices[3 * v[2]], plane);
      EXPECT_GT(gen_plane_distance(centre, plane), 0.0f) << "face " << f;
    }
  }
  gen_space space_{};
  m3d_model model_{};
  int32_t blocks_ = 0;
};

// The square cut by x = 5: two quadrilaterals sharing the new vertices
// (5, 0, 0) and (5, 0, 10), recorded as one cut edge. A vertex already that
// close is used again.
TEST_F(Subspaces, SquareCutByAPlane) {
  const gen_spa_face square{4, nullptr};
  uint16_t v[4] = {vertex(0, 0, 0), vertex(10, 0, 0), vertex(10, 0, 10), vertex(0, 0, 10)};
  const gen_spa_face face{square.count, v};
  const float plane[4] = {1, 0, 0, -5};
  int32_t edges = 0;
  ASSERT_EQ(gen_subspace_divide_face(&face, &space_.lists[0], &space_.lists[1], plane, &edges), 1);
  EXPECT_EQ(list(space_.lists[0]), (std::vector<uint16_t>{4, 1, 2, 5}));
  EXPECT_EQ(list(space_.lists[1]), (std::vector<uint16_t>{0, 4, 5, 3}));
  EXPECT_EQ(at(4), (Point{5, 0, 0}));
  EXPECT_EQ(at(5), (Point{5, 0, 10}));
  EXPECT_EQ(edges, 1);
  EXPECT_EQ(space_.edges[0].end[0], 4);
  EXPECT_EQ(space_.edges[0].end[1], 5);

  // Within 0.001 on each axis of an existing vertex: no new one.
  const float shifted[4] = {1, 0, 0, -5.0004f};
  ASSERT_EQ(gen_subspace_divide_face(&face, &space_.lists[0], &space_.lists[1], shifted, nullptr), 1);
  EXPECT_EQ(space_.vertex_count, 6);
  EXPECT_EQ(list(space_.lists[0]), (std::vector<uint16_t>{4, 1, 2, 5}));
  EXPECT_EQ(errors(), "");
}

// A triangle with one vertex on the plane and the others on both sides:
// two triangles, both with the vertex on the plane and the one cut point,
// which are the two ends of the cut edge.
TEST_F(Subspaces, VertexOnThePlane) {
  uint16_t v[3] = {vertex(0, 0, 0), vertex(5, 0, 10), vertex(-5, 0, 10)};
  const gen_spa_face face{3, v};
  const float plane[4] = {1, 0, 0, 0};
  int32_t edges = 0;
  ASSERT_EQ(gen_subspace_divide_face(&face, &space_.lists[0], &space_.lists[1], plane, &edges), 1);
  EXPECT_EQ(list(space_.lists[0]), (std::vector<uint16_t>{1, 3, 0}));
  EXPECT_EQ(list(space_.lists[1]), (std::vector<uint16_t>{3, 2, 0}));
  EXPECT_EQ(at(3), (Point{0, 0, 10}));
  EXPECT_EQ(edges, 1);
  EXPECT_EQ(space_.edges[0].end[0], 3);
  EXPECT_EQ(space_.edges[0].end[1], 0);
  EXPECT_EQ(errors(), "");
}

// A polygon in the plane gives nothing on either side; as a subspace's face
// it refuses the division.
TEST_F(Subspaces, PolygonInThePlane) {
  uint16_t v[3] = {vertex(1, 0, 0), vertex(1, 5, 0), vertex(1, 0, 5)};
  gen_spa_face face{3, v};
  const float plane[4] = {1, 0, 0, -1};
  int32_t edges = 0;
  ASSERT_EQ(gen_subspace_divide_face(&face, &space_.lists[0], &space_.lists[1], plane, &edges), 1);
  EXPECT_EQ(space_.lists[0].count, 0);
  EXPECT_EQ(space_.lists[1].count, 0);
  EXPECT_EQ(edges, 0);
  const gen_subspace sub{1, &face, 0, nullptr};
  gen_subspace front{}, back{};
  EXPECT_EQ(gen_subspace_divide(&sub, &front, &back, plane), 0);
  EXPECT_TRUE(has_error("gen_subspace_divide: could a subspace face be empty???"));
  EXPECT_EQ(front.face_count + back.face_count, 0);
  EXPECT_EQ(front.faces, nullptr);
}

// A zigzag crosses the plane four times: the third and fourth points are
// reported and not written into the edge.
TEST_F(Subspaces, ThirdEndOfAnEdgeIsNotWritten) {
  uint16_t v[4] = {vertex(-1, 0, 0), vertex(1, 0, 0), vertex(-1, 0, 1), vertex(1, 0, 1)};
  const gen_spa_face face{4, v};
  const float plane[4] = {1, 0, 0, 0};
  int32_t edges = 0;
  ASSERT_EQ(gen_subspace_divide_face(&face, &space_.lists[0], &space_.lists[1], plane, &edges), 1);
  EXPECT_EQ(error_count(), 2);
  EXPECT_TRUE(has_error("gen_subspace_divide_face: too many vertex for an edge 0"));
  EXPECT_EQ(edges, 1);
  EXPECT_EQ(at(space_.edges[0].end[0]), (Point{0, 0, 0}));
  EXPECT_EQ(at(space_.edges[0].end[1]), (Point{0, 0, 0.5f}));
}

// The cube's corners K L M N P Q R S, its six inward faces, and one
// triangular occluder per model face with vertices of its own.
TEST_F(Subspaces, StartingSubspaceOfAModel) {
  load_model({Triangle{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, Triangle{{{1, 0, 0}, {0, 0, 1}, {1, 2, 1}}}});
  jx_test::write_file("history.txt", "");
  gen_subspace start{};
  ASSERT_EQ(gen_m3d_subspace_from_model(&model_, &start, &space_), 1);
  const float c = GEN_SPA_CUBE;
  const Point corners[8] = {{-c, -c, -c}, {c, -c, -c}, {c, -c, c}, {-c, -c, c},
                            {-c, c, -c},  {c, c, -c},  {c, c, c},  {-c, c, c}};
  ASSERT_EQ(space_.vertex_count, 8 + 6);
  for (uint16_t i = 0; i < 8; i++) EXPECT_EQ(at(i), corners[i]);
  const std::vector<std::vector<uint16_t>> faces = {{0, 1, 2, 3}, {2, 1, 5, 6}, {1, 0, 4, 5},
                                                    {0, 3, 7, 4}, {3, 2, 6, 7}, {7, 6, 5, 4}};
  ASSERT_EQ(start.face_count, 6);
  for (int f = 0; f < 6; f++) EXPECT_EQ(indexes(start.faces[f]), faces[size_t(f)]);
  expect_faces_inward(start);
  ASSERT_EQ(start.occluder_count, 2);
  EXPECT_EQ(indexes(start.occluders[0]), (std::vector<uint16_t>{8, 9, 10}));
  EXPECT_EQ(indexes(start.occluders[1]), (std::vector<uint16_t>{11, 12, 13}));
  EXPECT_EQ(at(9), (Point{1, 0, 0}));
  EXPECT_EQ(at(11), (Point{1, 0, 0}));  // copied, not merged
  EXPECT_EQ(at(13), (Point{1, 2, 1}));
  EXPECT_EQ(jx_test::read_file("history.txt"),
            "adding faces to subspace....\nfinished adding space vertices...\nfinished allocating face vertices...\n"
            "adding occluders to subspace....\nadding faces 0 (total 2)\nadding faces 1 (total 2)\n");
  gen_subspace_free(&start);
}

// One occluder in y = 0 facing up splits the cube once along it. The four
// side faces are cut at (+-c, 0, +-c) (vertices 11 to 14, each made once);
// the front half keeps the upper pieces, the top and the closing square
// 11 12 14 13; the back half is dropped. The occluder lies in the plane and
// is used up.
TEST_F(Subspaces, SingleOccluderSplitsOnce) {
  load_model({Triangle{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}});
  gen_subspace start{};
  ASSERT_EQ(gen_m3d_subspace_from_model(&model_, &start, &space_), 1);
  gen_subspace_split(&start);
  EXPECT_EQ(start.face_count, 0);  // its arrays went to the division
  ASSERT_EQ(space_.subspace_count, 1);
  const gen_subspace& sub = space_.subspaces[0];
  EXPECT_EQ(sub.occluder_count, 0);
  const float c = GEN_SPA_CUBE;
  EXPECT_EQ(space_.vertex_count, 15);
  EXPECT_EQ(at(11), (Point{c, 0, -c}));
  EXPECT_EQ(at(12), (Point{c, 0, c}));
  EXPECT_EQ(at(13), (Point{-c, 0, -c}));
  EXPECT_EQ(at(14), (Point{-c, 0, c}));
  const std::vector<std::vector<uint16_t>> faces = {{11, 5, 6, 12}, {13, 4, 5, 11}, {14, 7, 4, 13},
                                                    {12, 6, 7, 14}, {7, 6, 5, 4},   {11, 12, 14, 13}};
  ASSERT_EQ(sub.face_count, 6);
  for (int f = 0; f < 6; f++) EXPECT_EQ(indexes(sub.faces[f]), faces[size_t(f)]) << f;
  expect_faces_inward(sub);
  gen_find_portals(&space_);
  EXPECT_EQ(space_.portal_count, 0);
  EXPECT_EQ(errors(), "");
}

// Two occluders facing +x, at x = 0 and x = -50. The first cut keeps x > 0
// (subspace 0, closed by the square C at x = 0); the back half holds the
// second occluder and is cut at x = -50, whose front half (subspace 1)
// holds C the other way round, whole. C lies in both: one portal, counted
// from each side. The side faces' pieces share only their cut vertices.
TEST_F(Subspaces, PortalsOfTwoParallelOccluders) {
  load_model({Triangle{{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, Triangle{{{-50, 0, 0}, {-50, 0, 1}, {-50, 1, 0}}}});
  gen_subspace start{};
  ASSERT_EQ(gen_m3d_subspace_from_model(&model_, &start, &space_), 1);
  gen_subspace_split(&start);
  ASSERT_EQ(space_.subspace_count, 2);
  const gen_subspace& right = space_.subspaces[0];
  const gen_subspace& middle = space_.subspaces[1];
  ASSERT_EQ(right.face_count, 6);
  ASSERT_EQ(middle.face_count, 6);
  expect_faces_inward(right);
  expect_faces_inward(middle);
  for (int32_t v = 0; v < middle.faces[0].count; v++) EXPECT_GT(at(middle.faces[0].vertex[v])[0], -50.01f);
  // The closing square of the first cut, and the same square in the middle piece.
  const gen_spa_face& c = right.faces[5];
  int32_t shared = -1;
  for (int32_t f = 0; f < middle.face_count; f++)
    if (gen_face_in_face(&space_, &middle.faces[f], &c)) shared = f;
  ASSERT_GE(shared, 0);
  EXPECT_EQ(middle.faces[shared].count, 4);
  for (int32_t k = 0; k < 4; k++) EXPECT_EQ(at(middle.faces[shared].vertex[k])[0], 0.0f);
  gen_find_portals(&space_);
  EXPECT_EQ(space_.portal_count, 2);
  EXPECT_EQ(errors(), "");
}

// A slanted occluder far out: rounding puts its own corners off the plane
// through them, yet the division by that plane uses it up, so one split
// leaves one subspace and ends.
TEST_F(Subspaces, FarOutOccluderIsUsedUpByItsOwnDivision) {
  load_model({Triangle{{{9000.3f, 1.7f, -2.1f}, {-3.3f, 8999.1f, 5.7f}, {2.9f, -7.9f, 8998.7f}}}});
  gen_subspace start{};
  ASSERT_EQ(gen_m3d_subspace_from_model(&model_, &start, &space_), 1);
  gen_subspace_split(&start);
  EXPECT_EQ(errors(), "");
  ASSERT_EQ(space_.subspace_count, 1);
  EXPECT_EQ(space_.subspaces[0].occluder_count, 0);
}

TEST_F(Subspaces, DivisionRefusals) {
  // One cut face leaves no polygon to close.
  uint16_t v[4] = {vertex(0, 0, 0), vertex(10, 0, 0), vertex(10, 0, 10), vertex(0, 0, 10)};
  gen_spa_face square{4, v};
  const float plane[4] = {1, 0, 0, -5};
  gen_subspace front{}, back{};
  const gen_subspace one{1, &square, 0, nullptr};
  EXPECT_EQ(gen_subspace_divide(&one, &front, &back, plane), 0);
  EXPECT_TRUE(has_error("gen_subspace_divide: cant close the polygon, only 1 edges were cut"));
  EXPECT_EQ(front.faces, nullptr);

  // The edge table holds 1000 cut faces; a division cutting more is refused.
  std::vector<gen_spa_face> many(GEN_SPA_EDGES + 1, square);
  const gen_subspace crowd{int32_t(many.size()), many.data(), 0, nullptr};
  EXPECT_EQ(gen_subspace_divide(&crowd, &front, &back, plane), 0);
  EXPECT_TRUE(has_error("gen_subspace_divide_face: more than 1000 faces cut in one division"));
  EXPECT_EQ(back.faces, nullptr);

  // Indexes past the context's vertices.
  uint16_t bad[3] = {0, 1, 99};
  const gen_spa_face wrong{3, bad};
  EXPECT_EQ(gen_subspace_divide_face(&wrong, &space_.lists[0], &space_.lists[1], plane, nullptr), 0);
  EXPECT_EQ(gen_face_in_face(&space_, &square, &wrong), 0);
  EXPECT_TRUE(has_error("gen_face_in_face: wrong vertex number in face 2 -> 99"));
}

// Indexes are 16 bits: the 65536th vertex is refused.
TEST_F(Subspaces, VertexCountIsBounded) {
  ASSERT_EQ(gen_spa_new_vertex(), 0);
  // Grown here in one step, not by a hundred at a time.
  space_.vertices = static_cast<float*>(gen_mem_structure_realloc(__FILE__, __LINE__, space_.vertices,
                                                                   &space_.vertex_allocated, GEN_SPA_MAX_VERTICES,
                                                                   3 * sizeof(float), "total space vertices"));
  space_.vertex_count = GEN_SPA_MAX_VERTICES - 1;
  EXPECT_EQ(gen_spa_new_vertex(), GEN_SPA_MAX_VERTICES - 1);
  EXPECT_EQ(gen_spa_new_vertex(), -1);
  EXPECT_TRUE(has_error("gen_spa_new_vertex: too many vertices (65535), indexes are 16 bits"));
  gen_spa_free(&space_);
  EXPECT_EQ(gen_spa_new_vertex(), -1);  // no context now
  EXPECT_TRUE(has_error("gen_spa_new_vertex: there is no space context, use gen_spa_init first"));
}

// The self-test cuts its triangle (3 and 4 vertices on the two sides) and
// lists the split of test.wbo.
TEST_F(Subspaces, SelfTestListsItsWork) {
  load_model({Triangle{{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, Triangle{{{-50, 0, 0}, {-50, 0, 1}, {-50, 1, 0}}}});
  ASSERT_TRUE(mk::write_file("test.wbo", jx_test::read_bytes("M.WBO")));
  jx_test::write_file("history.txt", "");
  gen_spa_self_test();
  const std::string history = jx_test::read_file("history.txt");
  for (const char* line : {"plane a 1.000000 b 0.000000 c 0.000000 d -2.000000\n",
                           "vertex 4 x 2.000000 y 8.000000 z 0.000000\n", "num vertices side 0 -> 3\n",
                           "num vertices side 1 -> 4\n", "subspaces 2 portals 2 vertices", "subspace 1: 6 faces\n"})
    EXPECT_NE(history.find(line), std::string::npos) << line;
  EXPECT_EQ(errors(), "");
}

// Three occluders at random slants: every split ends in subspaces whose
// faces face into them, and every face two subspaces share is a portal
// both ways. Points far out in the cube are a thousandth apart as floats:
// an edge is cut the same from both its faces, and closing polygons and
// portals are told by their facing, not by the last digits of their planes.
TEST_F(Subspaces, SlantedOccludersSplitCleanly) {
  uint32_t state = 11;
  auto r = [&]() { return float(jx_rand_step(&state) % 2000) / 10.0f - 100.0f; };
  auto triangle = [&]() { return Triangle{{{r(), r(), r()}, {r(), r(), r()}, {r(), r(), r()}}}; };
  int shared = 0;
  for (int i = 0; i < 40; i++) {
    gen_m3d_aux_free_model(&model_);
    gen_spa_free(&space_);
    gen_spa_init(&space_);
    load_model({triangle(), triangle(), triangle()});
    gen_subspace start{};
    ASSERT_EQ(gen_m3d_subspace_from_model(&model_, &start, &space_), 1);
    gen_subspace_split(&start);
    ASSERT_EQ(errors(), "") << "model " << i;
    ASSERT_GE(space_.subspace_count, 1);
    int expected = 0;
    for (int32_t a = 0; a < space_.subspace_count; a++) {
      expect_faces_inward(space_.subspaces[a]);
      for (int32_t b = a + 1; b < space_.subspace_count; b++)
        for (int32_t fa = 0; fa < space_.subspaces[a].face_count; fa++)
          for (int32_t fb = 0; fb < space_.subspaces[b].face_count; fb++) {
            std::vector<uint16_t> x = indexes(space_.subspaces[a].faces[fa]), y = indexes(space_.subspaces[b].faces[fb]);
            std::sort(x.begin(), x.end());
            std::sort(y.begin(), y.end());
            expected += x == y ? 2 : 0;
          }
    }
    gen_find_portals(&space_);
    EXPECT_EQ(space_.portal_count, expected) << "model " << i;
    shared += expected;
  }
  EXPECT_GT(shared, 20);
}

}  // namespace
