// Geometry: matrices, steering angles, polygons, vectors and planes.
#include "engine3d/gen_math.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine3d/gen_info.h"

namespace {

// A null pointer is a caller's bug: report it as an assertion and end.
bool check(bool ok, const char* expression, int line) {
  // The exit call can come back when a hook replaces it, so the false result matters: callers use
  // it to leave before they touch the null pointer.
  if (ok) return true;
  fprintf(stderr, "Assertion failed: %s, file gen_math.cpp, line %d\n", expression, line);
  gen_exit(3);
  return false;
}
// A macro, so that the text of the condition and the line where it is used reach the message.
#define GEN_CHECK(expr) check((expr), #expr, __LINE__)

using M3 = float[3][3];

// The rows of out are written while a and b are still being read, so out must be a separate array.
void mul3(const M3 a, const M3 b, M3 out) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// Gives (x, c y + s z, -s y + c z). By the right-hand rule rot_x and rot_z turn the opposite way
// to rot_y: a positive quarter turn takes +y to -z here, +z to +x in rot_y and +x to -y in rot_z.
void rot_x(float a, M3 m) {
  float c = cosf(a), s = sinf(a);
  const float r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
  memcpy(m, r, sizeof r);
}
void rot_y(float a, M3 m) {
  float c = cosf(a), s = sinf(a);
  const float r[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
  memcpy(m, r, sizeof r);
}
void rot_z(float a, M3 m) {
  float c = cosf(a), s = sinf(a);
  const float r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  memcpy(m, r, sizeof r);
}

// Angles far from the usual range (or not finite) are folded first so the
// whole-turn loops end; ordinary angles go through the loops untouched.
float fold_angle(float a) {
  // No number of turns brings an infinity or NaN back into range, so it counts as angle 0.
  if (!std::isfinite(a)) return 0.0f;
  // fmodf keeps the sign, so the result lies between -6.28 and 6.28. The divisor is the same
  // rounded turn that the loops of the callers use.
  if (fabsf(a) > 1000.0f) return fmodf(a, 6.28f);
  return a;
}

float dist2(const float* p, const float* q) {
  float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void gen_matrix_identity(float* m) {
  // Element (r, r) sits at 4r + r = 5r, so the multiples of 5 are the diagonal.
  for (int i = 0; i < 16; i++) m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

void gen_matrix_copy(float* out, const float* in) { memcpy(out, in, 16 * sizeof(float)); }

void gen_matrix_multiply(int32_t n, const float* a, const float* b, float* out) {
  for (int32_t i = 0; i < n; i++)
    for (int32_t j = 0; j < n; j++) {
      float sum = 0;
      for (int32_t k = 0; k < n; k++) sum += a[i * n + k] * b[k * n + j];
      out[i * n + j] = sum;
    }
}

void gen_matrix_transpose(float* m) {
  for (int r = 0; r < 4; r++)
    for (int c = r + 1; c < 4; c++) {
      float t = m[4 * r + c];
      m[4 * r + c] = m[4 * c + r];
      m[4 * c + r] = t;
    }
}

void gen_matrix_rotation(float* m, uint8_t order, float ax, float ay, float az) {
  // Set before the switch, so that a rejected order leaves these elements reset too.
  m[3] = m[7] = m[11] = 0.0f;
  m[12] = m[13] = m[14] = 0.0f;
  m[15] = 1.0f;
  // t holds the partial product because mul3 cannot write into one of its inputs.
  M3 x, y, z, t, r;
  rot_x(ax, x);
  rot_y(ay, y);
  rot_z(az, z);
  // The rightmost factor turns the point first.
  switch (order) {
    case 0: mul3(z, y, t); mul3(t, x, r); break;
    case 1: mul3(y, z, t); mul3(t, x, r); break;
    case 2: mul3(z, x, t); mul3(t, y, r); break;
    case 3: mul3(x, z, t); mul3(t, y, r); break;
    case 4: mul3(y, x, t); mul3(t, z, r); break;
    case 5: mul3(x, y, t); mul3(t, z, r); break;
    default:
      // r is still unset on this path, so the function has to return before the copy at the end.
      gen_fatal_error("invalid rotation order: %i", order);
      return;
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[4 * i + j] = r[i][j];
}

void gen_matrix_translate(float* m, float x, float y, float z) {
  // Replaces the old translation instead of adding to it. The result maps p to M3 (p + (x, y, z)),
  // a shift along the axes before the turn. Call it after gen_matrix_rotation, which clears these
  // elements.
  for (int r = 0; r < 3; r++) m[4 * r + 3] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z;
}

void gen_matrix_scale(float* m, float sx, float sy, float sz) {
  // Scales columns, not rows, so a point is scaled before M3 turns it, and the translation stays
  // as it was.
  for (int r = 0; r < 3; r++) {
    m[4 * r] *= sx;
    m[4 * r + 1] *= sy;
    m[4 * r + 2] *= sz;
  }
}

void gen_matrix_transform_point(const float* in, float* out, const float* m) {
  // The copies let in and out be the same array.
  float x = in[0], y = in[1], z = in[2];
  for (int r = 0; r < 3; r++) out[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
}

void gen_matrix_from_gl(float* out, const double* gl) {
  // OpenGL stores columns one after another, so element (r, c) is read from 4c + r.
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) out[4 * r + c] = float(gl[4 * c + r]);
  for (int c = 0; c < 4; c++) out[8 + c] = -out[8 + c];
}

// Replaces m with m x rot, so the new turn acts on a point before everything m already did. The
// translation of m is unchanged because b has none. The product goes through out, as
// gen_matrix_multiply cannot work in place.
static void rotate_by(float* m, const M3 rot) {
  float b[16];
  gen_matrix_identity(b);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) b[4 * i + j] = rot[i][j];
  float out[16];
  gen_matrix_multiply(4, m, b, out);
  memcpy(m, out, sizeof out);
}

void gen_matrix_rotate_x(float* m, float angle) {
  M3 r;
  rot_x(angle, r);
  rotate_by(m, r);
}

void gen_matrix_rotate_y(float* m, float angle) {
  M3 r;
  rot_y(angle, r);
  rotate_by(m, r);
}

float gen_approach_value(float* value, float target, float step) {
  // The sign of step is ignored; the direction comes from the target alone. A step that would pass
  // the target lands exactly on it, and a value already there steps away and is clamped back.
  float s = fabsf(step);
  if (*value < target) {
    *value += s;
    if (*value > target) *value = target;
  } else {
    *value -= s;
    if (*value < target) *value = target;
  }
  return *value;
}

float gen_approach_angle(float* angle, float target, float step) {
  float d = *angle - target;
  // Written as a negated test so that NaN, which fails every comparison, is folded too. The 2000
  // limit keeps the loops to about 320 passes. The 1e6 limits matter because large floats are too
  // coarse: near 2e8 they are 16 apart, so taking off 6.28 changes nothing and the loop would not
  // end.
  if (!(fabsf(d) <= 2000.0f && fabsf(*angle) <= 1e6f && fabsf(target) <= 1e6f)) {
    *angle = fold_angle(*angle);
    target = fold_angle(target);
  }
  while (*angle - target > 3.14f) *angle = *angle + -6.28f;
  while (*angle - target < -3.14f) *angle = *angle + 6.28f;
  // The angle is now within half a turn of the target, so a plain approach goes the short way
  // round: 6.0 towards 0 becomes -0.28, and a step of 0.1 gives -0.18.
  return gen_approach_value(angle, target, step);
}

float gen_get_angle(float x1, float z1, float x2, float z2) {
  float dx = x2 - x1, dz = z2 - z1;
  // Avoids the division by zero; two equal points also end here and give 1.57075.
  if (dx == 0.0f) return dz < 0.0f ? -1.57075f : 1.57075f;
  float a = float(atan(double(dz / dx)));
  // atan covers just the half plane with dx > 0, so the other half is reached by adding pi.
  // Results run from about -pi/2 to 3 pi/2: direction (-1, -1) gives 0.785 + 3.142 = 3.927, not
  // -2.356.
  if (dx < 0.0f) a = float(double(a) + 3.14159265);
  return a;
}

float gen_angle_difference(float a, float b) {
  float d = fabsf(a - b);
  // The negated test also catches NaN. A difference that is not finite counts as 0, and a large
  // one is cut below one turn so the loop stays short.
  if (!(d <= 2000.0f)) d = std::isfinite(d) ? fmodf(d, 6.28f) : 0.0f;
  while (d > 3.14f) d = d + -6.28f;
  return fabsf(d);
}

float gen_frac(float x) {
  // truncf rounds towards zero, so a negative x leaves a negative rest: -2.25 gives -0.25, then
  // 0.75 after adding 1. Whole numbers skip the addition, or -3 would give 1.
  float f = x - truncf(x);
  if (x < 0.0f && f != 0.0f) f += 1.0f;
  return f;
}

uint8_t gen_point_in_2d_polygon(float x, float z, const gen_polygon* polygon) {
  int32_t n = polygon->count;
  // Keeps the loop inside the fixed points array; a count of 0 passes and yields 0 crossings.
  if (n < 0 || n > GEN_POLYGON_MAX_POINTS) return 0;
  // Even-odd rule: count the edges that lie beyond the point in +z at its x. An odd number means
  // inside.
  int crossings = 0;
  for (int32_t i = 0; i < n; i++) {
    const float* a = polygon->points[i];
    const float* b = polygon->points[(i + 1) % n];
    float xi = a[0], zi = a[2], xj = b[0], zj = b[2];
    // The strict comparisons leave out edges with xi == xj, so the division below has a nonzero
    // divisor.
    if ((xi < x && x < xj) || (xj < x && x < xi)) {
      float zc = zi + (zj - zi) / (xj - xi) * (x - xi);
      if (zc > z) crossings++;
    }
  }
  return uint8_t(crossings & 1);
}

void gen_rectangle_polygon(gen_polygon* polygon, float width, float depth, float angle) {
  const float w = width / 2, d = depth / 2;
  const float corners[4][2] = {{w, d}, {w, -d}, {-w, -d}, {-w, d}};
  polygon->count = 4;
  // Each corner becomes a radius and an angle, the angle is turned, and the result goes back to x
  // and z, so the rectangle turns about the origin. The y values are not written.
  for (int k = 0; k < 4; k++) {
    float x = corners[k][0], z = corners[k][1];
    float r = sqrtf(x * x + z * z);
    float t = gen_get_angle(0, 0, x, z) + angle;
    polygon->points[k][0] = cosf(t) * r;
    polygon->points[k][2] = sinf(t) * r;
  }
}

float gen_vector_dot(const float* v1, const float* v2) {
  // The || stops at the first null pointer, so one call reports at most once.
  if (!GEN_CHECK(v1 != NULL) || !GEN_CHECK(v2 != NULL)) return 0.0f;
  return v1[0] * v2[0] + v1[1] * v2[1] + v1[2] * v2[2];
}

void gen_vector_cross(const float* v1, const float* v2, float* result) {
  if (!GEN_CHECK(v1 != NULL) || !GEN_CHECK(v2 != NULL) || !GEN_CHECK(result != NULL)) return;
  // All three components are computed before any is stored, so result may be v1 or v2.
  float x = v1[1] * v2[2] - v1[2] * v2[1];
  float y = v1[2] * v2[0] - v1[0] * v2[2];
  float z = v1[0] * v2[1] - v1[1] * v2[0];
  result[0] = x;
  result[1] = y;
  result[2] = z;
}

void gen_vector_normalize(float* vector) {
  if (!GEN_CHECK(vector != NULL)) return;
  float dist = sqrtf(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2]);
  if (dist == 0.0f) {
    // Collinear or coincident points of a mesh face: keep a zero normal.
    gen_history("gen_vector_normalize: zero length vector, the normal is left at 0\n");
    vector[0] = vector[1] = vector[2] = 0.0f;
    return;
  }
  vector[0] /= dist;
  vector[1] /= dist;
  vector[2] /= dist;
}

void gen_normal_from_points(const float* v0, const float* v1, const float* v2, float* normal) {
  if (!GEN_CHECK(v0 != NULL) || !GEN_CHECK(v1 != NULL) || !GEN_CHECK(v2 != NULL) || !GEN_CHECK(normal != NULL))
    return;
  // The edges run v1 to v0 and v0 to v2, which fixes the side the normal points to: (0,0,0),
  // (10,0,0), (0,0,10) gives +y. Swapping v1 and v2 flips it.
  const float a[3] = {v0[0] - v1[0], v0[1] - v1[1], v0[2] - v1[2]};
  const float b[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
  gen_vector_cross(a, b, normal);
  gen_vector_normalize(normal);
}

void gen_plane_from_points(const float* p1, const float* p2, const float* p3, float* plane) {
  if (!GEN_CHECK(plane != NULL)) return;
  gen_normal_from_points(p1, p2, p3, plane);
  // The call above has already reported a null p1; this keeps it from being read if the exit hook
  // returned.
  if (!p1) return;
  // Chosen so that p1 itself gives distance 0. A plane at height 5 with normal +y gets -5, and a
  // point at height 7 then measures 2.
  plane[3] = -(plane[0] * p1[0] + plane[1] * p1[1] + plane[2] * p1[2]);
}

float gen_plane_distance(const float* point, const float* plane) {
  if (!GEN_CHECK(point != NULL) || !GEN_CHECK(plane != NULL)) return 0.0f;
  // A signed distance, positive on the side the normal points to; it is in length units as long as
  // the normal has unit length.
  return plane[0] * point[0] + plane[1] * point[1] + plane[2] * point[2] + plane[3];
}

void gen_segment_from_points(const float* p1, const float* p2, gen_segment* v) {
  if (!GEN_CHECK(p1 != NULL) || !GEN_CHECK(p2 != NULL) || !GEN_CHECK(v != NULL)) return;
  const float d[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  memcpy(v->origin, p1, sizeof v->origin);
  v->length = sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Checked before the division; origin and length are already valid for this case.
  if (v->length == 0.0f) {
    gen_history("gen_segment_from_points: the two points are the same, the segment has no direction\n");
    v->direction[0] = v->direction[1] = v->direction[2] = 0.0f;
    return;
  }
  for (int i = 0; i < 3; i++) v->direction[i] = d[i] / v->length;
}

uint8_t gen_point_in_3d_polygon(const float* p, const gen_polygon3d* polygon, uint8_t projection) {
  if (polygon->count < 3 || !polygon->points) {
    gen_fatal_error("gen_point_in_3d_polygon: a polygon cant have less than 3 vertices");
    return 0;
  }
  // Crossing coordinate, then the coordinate interpolated along the edge.
  int cross = projection == 2 ? 1 : 0;
  int value = projection == 1 ? 1 : 2;
  int count = 0;
  for (int i = 0; i < polygon->count; i++) {
    const float* a = polygon->points + 3 * i;
    const float* b = polygon->points + 3 * ((i + 1) % polygon->count);
    float ai = a[cross], bi = b[cross], pc = p[cross];
    // Also skips edges whose ends share the crossing coordinate, so bi - ai is not zero below.
    if (!((ai < pc && pc < bi) || (ai > pc && pc > bi))) continue;
    if (projection > 2) {
      gen_fatal_error("gen_point_in_3d_polygon: wrong order");
      continue;
    }
    float c = a[value] + (b[value] - a[value]) * (pc - ai) / (bi - ai);
    // The 0.001 margin counts an edge that passes through the point or just short of it.
    if (c > p[value] || fabsf(c - p[value]) < 0.001f) count++;
  }
  return uint8_t(count & 1);
}

uint8_t gen_dominant_axis(const float* n) {
  if (!GEN_CHECK(n != NULL)) return 0;
  float x = fabsf(n[0]), y = fabsf(n[1]), z = fabsf(n[2]);
  // The numbers match the projections of gen_point_in_3d_polygon: the axis with the largest
  // component is dropped, so the face does not collapse to a line. A tie of x and y above z gives
  // 2.
  if (y > x) return y > z ? 0 : 1;
  return x > z ? 2 : 1;
}

uint8_t gen_plane_dominant_axis(const float* plane) {
  if (!GEN_CHECK(plane != NULL)) return 0;
  return gen_dominant_axis(plane);
}

float gen_point_segment_distance2(const float* p, const float* a0, const float* b0) {
  float a[3] = {a0[0], a0[1], a0[2]}, b[3] = {b0[0], b0[1], b0[2]};
  // Halves the segment eight times, keeping the half whose end is nearer to p. The closest point
  // stays within the remaining 1/256 of the length, so the result is a close approximation that is
  // not below the true distance, rounding aside.
  for (int step = 0; step < 8; step++) {
    float m[3];
    for (int i = 0; i < 3; i++) m[i] = a[i] + (b[i] - a[i]) * 0.5f;
    if (dist2(p, b) > dist2(p, a))
      memcpy(b, m, sizeof m);
    else
      memcpy(a, m, sizeof m);
  }
  float da = dist2(p, a), db = dist2(p, b);
  return da < db ? da : db;
}

float gen_point_segment_distance(const float* p, const float* a, const float* b) {
  return sqrtf(gen_point_segment_distance2(p, a, b));
}
