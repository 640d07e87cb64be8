// Subspaces and portals: the space context, cutting polygons and subspaces
// by planes, the split by occluder planes and the portal count.
#include "engine3d/gen_spa.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_m3d_local.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mem.h"

namespace {

const char kFile[] = "gen_spa.c";
constexpr float kOnPlane = 0.0001f;  // distances below this count as 0
constexpr float kSame = 0.001f;      // points and plane coefficients this close are equal

gen_space* g_current = nullptr;

void release(void* block) {
  if (block) gen_mem_free(kFile, __LINE__, block);
}

bool current(const char* caller) {
  if (g_current && g_current->lists[0].index && g_current->lists[1].index) return true;
  gen_fatal_error("%s: there is no space context, use gen_spa_init first", caller);
  return false;
}

const float* point(const gen_space* s, uint16_t v) { return &s->vertices[3 * size_t(v)]; }

// A face whose indexes are all vertices of the context.
bool indexes_valid(const gen_space* s, const gen_spa_face* f) {
  if (f->count > 0 && !f->vertex) return false;
  for (int32_t i = 0; i < f->count; i++)
    if (f->vertex[i] >= s->vertex_count) return false;
  return true;
}

// Parallel planes, facing either way: normals within kSame.
bool parallel(const float* p, const float* q) {
  bool same = true, opposite = true;
  for (int i = 0; i < 3; i++) {
    same = same && fabsf(p[i] - q[i]) < kSame;
    opposite = opposite && fabsf(p[i] + q[i]) < kSame;
  }
  return same || opposite;
}

void face_plane(const gen_space* s, const gen_spa_face* f, float* plane) {
  gen_plane_from_points(point(s, f->vertex[0]), point(s, f->vertex[1]), point(s, f->vertex[2]), plane);
}

// A polygon made from indexes; false when memory runs out (reported).
bool make_face(gen_spa_face* out, const uint16_t* index, int32_t count, const char* name) {
  *out = gen_spa_face{};
  uint16_t* copy = gen_mem_array<uint16_t>(kFile, __LINE__, count, name);
  if (!copy) return false;
  memcpy(copy, index, size_t(count) * sizeof *copy);
  *out = gen_spa_face{count, copy};
  return true;
}

void free_faces(gen_spa_face* faces, int32_t count) {
  if (!faces) return;
  for (int32_t i = 0; i < count; i++) release(faces[i].vertex);
  release(faces);
}

// The point where the plane cuts the edge a-b: an existing vertex when one
// is that close, else a new one; -1 after a report.
int32_t cut_edge(gen_space* s, uint16_t a, uint16_t b, const float* plane) {
  // From the lower index, whichever way the face walks the edge: the two
  // faces of an edge then find the very same point, even far out in the
  // cube where floats are a thousandth apart.
  if (b < a) {
    const uint16_t t = a;
    a = b;
    b = t;
  }
  // Copies: a new vertex may move the array.
  const float pa[3] = {point(s, a)[0], point(s, a)[1], point(s, a)[2]};
  const float ab[3] = {point(s, b)[0] - pa[0], point(s, b)[1] - pa[1], point(s, b)[2] - pa[2]};
  const float denominator = gen_vector_dot(plane, ab);
  if (!(fabsf(denominator) >= kOnPlane)) {
    gen_fatal_error("error while trying to cut a line with a plane");
    return -1;
  }
  const float t = (-plane[3] - gen_vector_dot(plane, pa)) / denominator;
  const float p[3] = {pa[0] + t * ab[0], pa[1] + t * ab[1], pa[2] + t * ab[2]};
  for (int32_t v = 0; v < s->vertex_count; v++) {
    const float* q = point(s, uint16_t(v));
    if (fabsf(q[0] - p[0]) < kSame && fabsf(q[1] - p[1]) < kSame && fabsf(q[2] - p[2]) < kSame) return v;
  }
  const int32_t v = gen_spa_new_vertex();
  if (v < 0) return -1;
  memcpy(&s->vertices[3 * size_t(v)], p, sizeof p);
  return v;
}

// The two halves a division builds, released unless kept.
struct Halves {
  gen_subspace* half[2];
  bool keep = false;
  ~Halves() {
    if (keep) return;
    for (gen_subspace* h : half) gen_subspace_free(h);
  }
};

// The closing polygon: the chain of cut edges from (first, second) back to
// first. False when the edges do not make one closed chain.
bool close_chain(gen_space* s, int32_t edges, uint16_t first, uint16_t second, std::vector<uint16_t>& chain) {
  for (int32_t e = 0; e < edges; e++) s->edges[e].used = 0;
  s->edges[0].used = 1;
  chain.assign({first, second});
  for (;;) {
    const uint16_t last = chain.back();
    int32_t e = 0;
    while (e < edges && (s->edges[e].used || (s->edges[e].end[0] != last && s->edges[e].end[1] != last))) e++;
    if (e == edges) return false;
    s->edges[e].used = 1;
    const uint16_t next = s->edges[e].end[0] == last ? s->edges[e].end[1] : s->edges[e].end[0];
    if (next == first) break;
    if (int32_t(chain.size()) >= edges) return false;
    chain.push_back(next);
  }
  return int32_t(chain.size()) == edges;
}

}  // namespace

// ---- The context ----

void gen_spa_init(gen_space* space) {
  if (!space) return;
  memset(static_cast<void*>(space), 0, sizeof *space);
  g_current = space;
  for (gen_spa_list& list : space->lists) {
    list.index = gen_mem_array<uint16_t>(kFile, __LINE__, GEN_SPA_LIST_SIZE, "spaux");
    if (!list.index) gen_fatal_error("gen_spa_init: not enough memory for the scratch lists");
  }
}

void gen_spa_free(gen_space* space) {
  if (!space) return;
  for (int32_t i = 0; i < space->subspace_count; i++) gen_subspace_free(&space->subspaces[i]);
  release(space->subspaces);
  release(space->vertices);
  for (gen_spa_list& list : space->lists) release(list.index);
  memset(static_cast<void*>(space), 0, sizeof *space);
  if (g_current == space) g_current = nullptr;
}

gen_space* gen_spa_current() { return g_current; }

void gen_subspace_free(gen_subspace* subspace) {
  if (!subspace) return;
  free_faces(subspace->faces, subspace->face_count);
  free_faces(subspace->occluders, subspace->occluder_count);
  *subspace = gen_subspace{};
}

int32_t gen_spa_new_vertex() {
  if (!current("gen_spa_new_vertex")) return -1;
  gen_space* s = g_current;
  if (s->vertex_count >= GEN_SPA_MAX_VERTICES) {
    gen_fatal_error("gen_spa_new_vertex: too many vertices (%i), indexes are 16 bits", s->vertex_count);
    return -1;
  }
  if (s->vertex_count >= s->vertex_allocated) {
    const int32_t before = s->vertex_allocated;
    s->vertices = static_cast<float*>(gen_mem_structure_realloc(kFile, __LINE__, s->vertices, &s->vertex_allocated,
                                                                before + GEN_SPA_VERTEX_STEP, 3 * sizeof(float),
                                                                "total space vertices"));
    if (s->vertex_allocated == before) return -1;  // reported
  }
  float* v = &s->vertices[3 * size_t(s->vertex_count)];
  v[0] = v[1] = v[2] = 0.0f;
  return s->vertex_count++;
}

// ---- Cutting ----

uint8_t gen_subspace_divide_face(const gen_spa_face* face, gen_spa_list* front, gen_spa_list* back,
                                 const float plane[4], int32_t* edge) {
  if (!current("gen_subspace_divide_face") || !face || !front || !back || !plane) return 0;
  gen_space* s = g_current;
  front->count = back->count = 0;
  if (!indexes_valid(s, face)) {
    gen_fatal_error("gen_subspace_divide_face: a vertex of the face is out of range");
    return 0;
  }
  const int32_t n = face->count;
  // Each vertex's side: 0 front, 1 back, -1 on the plane.
  std::vector<int8_t> side(size_t(n > 0 ? n : 0));
  int32_t first = -1;
  for (int32_t i = 0; i < n; i++) {
    const float d = gen_plane_distance(point(s, face->vertex[i]), plane);
    side[size_t(i)] = fabsf(d) < kOnPlane ? -1 : d > 0.0f ? 0 : 1;
    if (first < 0 && side[size_t(i)] >= 0) first = i;
  }
  if (first < 0) return 1;  // wholly in the plane
  gen_spa_list* list[2] = {front, back};
  bool full = false;
  auto add = [&](int k, uint16_t v) {
    if (list[k]->count < GEN_SPA_LIST_SIZE) {
      list[k]->index[list[k]->count++] = v;
    } else if (!full) {
      gen_fatal_error("too many vertices for a subspace face: %i", list[k]->count + 1);
      full = true;
    }
  };
  int32_t ends = 0;
  bool table_full = false;
  // A point where the face crosses the plane ends the division's edge.
  auto edge_end = [&](uint16_t v) {
    if (!edge) return;
    if (*edge < 0 || *edge >= GEN_SPA_EDGES) {
      table_full = true;
      return;
    }
    if (ends >= 2) {
      gen_fatal_error("gen_subspace_divide_face: too many vertex for an edge %i", *edge);
      return;
    }
    s->edges[*edge].end[ends++] = v;
  };
  // From the first vertex with a side once round: vertices on the plane
  // before it are met at the end of the walk.
  int cur = side[size_t(first)];
  for (int32_t k = 0; k < n; k++) {
    const int32_t i = (first + k) % n, j = (i + 1) % n;
    const uint16_t v = face->vertex[i];
    const int next = side[size_t(j)];
    add(cur, v);
    if (next < 0 || next == cur) continue;
    if (side[size_t(i)] < 0) {
      // On the plane, where the face crosses: it belongs to both pieces.
      add(next, v);
      edge_end(v);
    } else {
      const int32_t p = cut_edge(s, v, face->vertex[j], plane);
      if (p < 0) return 0;
      add(0, uint16_t(p));
      add(1, uint16_t(p));
      edge_end(uint16_t(p));
    }
    cur = next;
  }
  if (table_full) {
    gen_fatal_error("gen_subspace_divide_face: more than %i faces cut in one division", GEN_SPA_EDGES);
    return 0;
  }
  if (edge && ends >= 2) {
    s->edges[*edge].used = 0;
    (*edge)++;
  }
  return 1;
}

uint8_t gen_subspace_divide(const gen_subspace* subspace, gen_subspace* front, gen_subspace* back,
                            const float plane[4]) {
  if (!front || !back) return 0;
  *front = *back = gen_subspace{};
  if (!current("gen_subspace_divide") || !subspace || !plane) return 0;
  gen_space* s = g_current;
  Halves halves{{front, back}};
  for (gen_subspace* h : halves.half) {
    h->faces = gen_mem_array<gen_spa_face>(kFile, __LINE__, int64_t(subspace->face_count) + 1, "subspace faces");
    if (!h->faces) return 0;
    if (subspace->occluder_count > 0) {
      h->occluders = gen_mem_array<gen_spa_face>(kFile, __LINE__, subspace->occluder_count, "subspace occluders");
      if (!h->occluders) return 0;
    }
  }
  gen_spa_list* lists = s->lists;
  memset(s->edges, 0, sizeof s->edges);
  int32_t edges = 0;
  for (int32_t f = 0; f < subspace->face_count; f++) {
    if (!gen_subspace_divide_face(&subspace->faces[f], &lists[0], &lists[1], plane, &edges)) return 0;
    if (lists[0].count == 0 && lists[1].count == 0) {
      gen_fatal_error("gen_subspace_divide: could a subspace face be empty???");
      return 0;
    }
    for (int k = 0; k < 2; k++) {
      const int32_t count = lists[k].count;
      if (count == 0) continue;
      if (count < 3) {
        gen_fatal_error("gen_subspace_divide: less than 3 vertices in a face (%i), in face %i subspace %i", count, f,
                        s->subspace_count);
        return 0;
      }
      gen_subspace* h = halves.half[k];
      if (!make_face(&h->faces[h->face_count], lists[k].index, count, "face vertices")) return 0;
      h->face_count++;
    }
  }
  // The polygon the plane cuts out closes both halves, once each way round.
  if (edges < 3) {
    gen_fatal_error("gen_subspace_divide: cant close the polygon, only %i edges were cut", edges);
    return 0;
  }
  int32_t closing[2] = {};
  std::vector<uint16_t> chain;
  const uint16_t a = s->edges[0].end[0], b = s->edges[0].end[1];
  for (int way = 0; way < 2; way++) {
    if (!close_chain(s, edges, way ? b : a, way ? a : b, chain)) {
      gen_fatal_error("gen_subspace_divide: cant close the polygon");
      return 0;
    }
    // The polygon lies in the plane by its making: only its facing tells
    // the halves apart (its own d, taken from points far out in the cube,
    // can be a thousandth off).
    float own[4];
    gen_plane_from_points(point(s, chain[0]), point(s, chain[1]), point(s, chain[2]), own);
    const int k = gen_vector_dot(own, plane) > 0.0f ? 0 : 1;
    gen_subspace* h = halves.half[k];
    if (closing[k] == 0) {
      if (!make_face(&h->faces[h->face_count], chain.data(), int32_t(chain.size()), "closing polygon")) return 0;
      h->face_count++;
    }
    closing[k]++;
  }
  if (closing[0] != 1 || closing[1] != 1) {
    gen_fatal_error("gen_subspace_divide: both extra faces cant be on the same plane nsub0 %i nsub1 %i", closing[0],
                    closing[1]);
    return 0;
  }
  // Occluders in the plane leave both lists empty: they are used up.
  for (int32_t o = 0; o < subspace->occluder_count; o++) {
    if (!gen_subspace_divide_face(&subspace->occluders[o], &lists[0], &lists[1], plane, nullptr)) return 0;
    for (int k = 0; k < 2; k++) {
      const int32_t count = lists[k].count;
      if (count == 0) continue;
      if (count < 3) {
        gen_fatal_error("gen_subspace_divide: less than 3 vertices in an occluder face (%i), in face %i occluder %i",
                        count, k, o);
        continue;
      }
      gen_subspace* h = halves.half[k];
      if (!make_face(&h->occluders[h->occluder_count], lists[k].index, count, "occluder vertices")) return 0;
      h->occluder_count++;
    }
  }
  halves.keep = true;
  return 1;
}

void gen_subspace_split(gen_subspace* subspace) {
  if (!subspace || subspace->occluder_count <= 0) return;
  if (!current("gen_subspace_split")) return;
  gen_space* s = g_current;
  // Depth first, front before back, without recursion.
  std::vector<gen_subspace> pending{*subspace};
  *subspace = gen_subspace{};
  while (!pending.empty()) {
    gen_subspace sub = pending.back();
    pending.pop_back();
    const gen_spa_face& occluder = sub.occluders[0];
    if (occluder.count < 3 || !indexes_valid(s, &occluder)) {
      gen_fatal_error("gen_subspace_split: an occluder has no plane");
      gen_subspace_free(&sub);
      continue;
    }
    float plane[4];
    face_plane(s, &occluder, plane);
    // The dividing occluder lies in its own plane and would be used up;
    // taken out beforehand, it is used up even when rounding puts its own
    // corners off the plane (far-out models), so every division leaves
    // each half fewer occluders and the split ends.
    release(occluder.vertex);
    sub.occluder_count--;
    memmove(sub.occluders, sub.occluders + 1, size_t(sub.occluder_count) * sizeof *sub.occluders);
    gen_subspace half[2];
    const uint8_t divided = gen_subspace_divide(&sub, &half[0], &half[1], plane);
    gen_subspace_free(&sub);
    if (!divided) continue;
    if (half[1].occluder_count > 0)
      pending.push_back(half[1]);
    else
      gen_subspace_free(&half[1]);
    if (half[0].occluder_count > 0) {
      pending.push_back(half[0]);
      continue;
    }
    int32_t count = s->subspace_count;
    gen_subspace* grown = static_cast<gen_subspace*>(
        gen_mem_structure_realloc(kFile, __LINE__, s->subspaces, &count, count + 1, sizeof(gen_subspace), "ttp"));
    if (count == s->subspace_count) {
      gen_subspace_free(&half[0]);  // reported
      continue;
    }
    s->subspaces = grown;
    s->subspaces[s->subspace_count++] = half[0];
  }
}

// ---- Portals ----

uint8_t gen_face_in_face(const gen_space* space, const gen_spa_face* a, const gen_spa_face* b) {
  if (!space || !a || !b || a->count < 3 || b->count < 3 || !a->vertex || !b->vertex) return 0;
  const gen_spa_face* faces[2] = {a, b};
  for (int f = 0; f < 2; f++)
    for (int i = 0; i < 3; i++)
      if (faces[f]->vertex[i] >= space->vertex_count) {
        gen_fatal_error("gen_face_in_face: wrong vertex number in face %i -> %i", f + 1, faces[f]->vertex[i]);
        return 0;
      }
  float pa[4], pb[4];
  face_plane(space, a, pa);
  face_plane(space, b, pb);
  // Where the planes lie follows from the shared vertices; their distances
  // from the origin, taken from points out in the cube, can be a hundredth
  // apart for one plane.
  if (!parallel(pa, pb)) return 0;
  int32_t common = 0;
  for (int32_t i = 0; i < a->count; i++)
    for (int32_t j = 0; j < b->count; j++)
      if (a->vertex[i] == b->vertex[j]) {
        common++;
        break;
      }
  gen_history("in common.... %i of %i\n", common, a->count);
  return common == a->count ? 1 : 0;
}

void gen_find_portals(gen_space* space) {
  if (!space) return;
  space->portal_count = 0;
  for (int32_t i = 0; i < space->subspace_count; i++)
    for (int32_t j = i + 1; j < space->subspace_count; j++) {
      const gen_subspace& si = space->subspaces[i];
      const gen_subspace& sj = space->subspaces[j];
      for (int32_t a = 0; a < si.face_count; a++)
        for (int32_t b = 0; b < sj.face_count; b++)
          space->portal_count += gen_face_in_face(space, &si.faces[a], &sj.faces[b]) +
                                 gen_face_in_face(space, &sj.faces[b], &si.faces[a]);
    }
}

// ---- Self-test ----

void gen_spa_self_test() {
  gen_space space;
  gen_spa_init(&space);
  gen_m3d_log log;
  // A triangle across the plane x = 2.
  const float corners[3][3] = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
  uint16_t triangle[3];
  for (int i = 0; i < 3; i++) {
    const int32_t v = gen_spa_new_vertex();
    if (v < 0) {
      gen_spa_free(&space);
      return;
    }
    memcpy(&space.vertices[3 * v], corners[i], sizeof corners[i]);
    triangle[i] = uint16_t(v);
  }
  const float plane[4] = {1, 0, 0, -2};
  const gen_spa_face face{3, triangle};
  gen_subspace_divide_face(&face, &space.lists[0], &space.lists[1], plane, nullptr);
  log.add("\nplane a %f b %f c %f d %f\n\n", double(plane[0]), double(plane[1]), double(plane[2]), double(plane[3]));
  for (int32_t v = 0; v < space.vertex_count; v++)
    log.add("vertex %i x %f y %f z %f\n", v, double(space.vertices[3 * v]), double(space.vertices[3 * v + 1]),
            double(space.vertices[3 * v + 2]));
  for (int k = 0; k < 2; k++) log.add("num vertices side %i -> %i\n", k, space.lists[k].count);
  log.flush();

  m3d_model model{};
  if (gen_wbo_load(&model, "test.wbo", 0)) {
    gen_subspace start{};
    if (gen_m3d_subspace_from_model(&model, &start, &space)) {
      gen_subspace_split(&start);
      gen_subspace_free(&start);
      gen_find_portals(&space);
      log.add("subspaces %i portals %i vertices %i\n", space.subspace_count, space.portal_count, space.vertex_count);
      for (int32_t i = 0; i < space.subspace_count; i++) {
        const gen_subspace& sub = space.subspaces[i];
        log.add("subspace %i: %i faces\n", i, sub.face_count);
        for (int32_t f = 0; f < sub.face_count; f++) {
          log.add("  face %i:", f);
          for (int32_t k = 0; k < sub.faces[f].count; k++) log.add(" %i", sub.faces[f].vertex[k]);
          log.add("\n");
        }
      }
    }
  }
  log.flush();
  gen_m3d_aux_free_model(&model);
  gen_spa_free(&space);
}
