// gen_spa: cuts space into convex subspaces along the planes of a WBO
// mesh's faces, and counts the portals (faces shared by two subspaces).
//
// A space context owns its vertex array, the final subspaces of a split,
// two scratch index lists and the edge table of one division; gen_spa_init
// makes a context current, and every cut adds its vertices to the current
// one. A subspace owns its faces and occluders, each of them its array of
// 16-bit indexes into the context's vertices (so a context holds at most
// 65535 vertices). Faces are convex polygons whose plane
// (gen_plane_from_points of their first three vertices) faces into their
// subspace; the starting subspace is a cube 20000 units wide with the
// model's first-mesh faces as occluders. Everything is a tracked engine
// allocation (gen_mem), released by gen_subspace_free and gen_spa_free.
// Every report is an engine fatal error (gen_info) and a refused division
// leaves both halves empty; listings go to history.txt. No game calls it;
// the fourth game's build does not have it. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_m3d.h"

enum {
  GEN_SPA_LIST_SIZE = 1000,    // indexes in a scratch list (and in one face)
  GEN_SPA_EDGES = 1000,        // cut edges of one division
  GEN_SPA_MAX_VERTICES = 65535,
  GEN_SPA_VERTEX_STEP = 100,   // growth of the vertex array
};
constexpr float GEN_SPA_CUBE = 10000.0f;  // half the starting cube's side

// A face or an occluder: a polygon of vertex indexes.
struct gen_spa_face {
  int32_t count;
  uint16_t* vertex;  // owned, count entries
};

struct gen_subspace {
  int32_t face_count;
  gen_spa_face* faces;  // owned
  int32_t occluder_count;
  gen_spa_face* occluders;  // owned
};

// A scratch list: the piece of a polygon on one side of a plane.
struct gen_spa_list {
  int32_t count;
  uint16_t* index;  // GEN_SPA_LIST_SIZE entries
};

// The two points where a division's plane crossed one face.
struct gen_spa_edge {
  uint16_t used;
  uint16_t end[2];
};

struct gen_space {
  int32_t vertex_count;
  int32_t vertex_allocated;
  float* vertices;  // 3 floats a vertex
  int32_t subspace_count;
  gen_subspace* subspaces;  // the final subspaces of the splits
  int32_t portal_count;
  gen_spa_list lists[2];  // front, back
  gen_spa_edge edges[GEN_SPA_EDGES];
};

// Zeroes a fresh (or freed) context, makes it current and gives it its
// scratch lists (reported when they cannot be made).
void gen_spa_init(gen_space* space);
// Releases everything the context and its subspaces hold; a current context
// stops being current.
void gen_spa_free(gen_space* space);
void gen_subspace_free(gen_subspace* subspace);
gen_space* gen_spa_current();  // null when none
// One more vertex (at the origin) in the current context; -1 when there is
// no context, the context is full or memory runs out (reported).
int32_t gen_spa_new_vertex();

// The starting subspace of a model: the cube's six faces and one triangular
// occluder per face of the model's first mesh, their vertices copied into
// the context. 1 when made; 0 after a report, with out left empty.
uint8_t gen_m3d_subspace_from_model(const m3d_model* model, gen_subspace* out, gen_space* space);

// Cuts one polygon of the current context by a plane: front gets the piece
// on the positive side, back the other (both empty for a polygon in the
// plane). With an edge counter, the points where the face crosses the plane
// (cut points, or its own vertices on the plane) go into the context's edge
// table entry *edge, which is counted when the face was cut. 1 when done; 0
// after a report (a bad index, an edge that cannot be cut, a full context or
// edge table).
uint8_t gen_subspace_divide_face(const gen_spa_face* face, gen_spa_list* front, gen_spa_list* back,
                                 const float plane[4], int32_t* edge);
// Cuts a subspace in two and closes each half with the polygon the plane
// makes; occluders in the plane are used up. The input is not changed.
// 1 when done; 0 after a report, with both halves empty.
uint8_t gen_subspace_divide(const gen_subspace* subspace, gen_subspace* front, gen_subspace* back,
                            const float plane[4]);
// Divides by the plane of the first occluder until no occluders are left:
// front pieces join the current context's subspaces, back pieces without
// occluders are dropped. The subspace's arrays are released (a subspace
// without occluders is left as it is).
void gen_subspace_split(gen_subspace* subspace);
// 1 when every vertex of a is a vertex of b and their planes are parallel,
// facing either way (a face shared by two subspaces faces into each).
uint8_t gen_face_in_face(const gen_space* space, const gen_spa_face* a, const gen_spa_face* b);
// Counts into portal_count the faces of one subspace lying in a face of
// another, for every pair of subspaces both ways.
void gen_find_portals(gen_space* space);

// Cuts a triangle by a plane, then builds, splits and lists the subspaces of
// "test.wbo", everything logged in history.txt.
void gen_spa_self_test();
