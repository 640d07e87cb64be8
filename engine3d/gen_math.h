// gen_math: the engine's geometry over caller-owned values.
//
// Matrices are 16 floats in rows of four (element (r, c) at 4r + c); a point
// transforms as M3 p + t with the translation in elements 3, 7 and 11: the
// transpose of OpenGL's layout (gen_matrix_from_gl converts). Points and
// vectors are 3 floats (x, y, z), y the altitude; planes are 4 floats
// (a, b, c, d). Angles are radians. Nothing is allocated and no state
// survives a call. Bad arguments are engine fatal errors (gen_info); a null
// pointer given to the vector and plane functions is a programming error that
// ends the program (exit hook) and yields zeros if the hook returns; a
// degenerate face or segment (zero length) is logged and gives zeros.
#pragma once
#include <cstdint>

enum { GEN_POLYGON_MAX_POINTS = 100 };

// Ground polygon in the x-z plane (y unused).
struct gen_polygon {
  int32_t count;
  float points[GEN_POLYGON_MAX_POINTS][3];
};

// Polygon in space: count points of 3 floats each.
struct gen_polygon3d {
  uint16_t count;
  const float* points;
};

struct gen_segment {
  float origin[3];
  float direction[3];  // unit length
  float length;
};

void gen_matrix_identity(float* m);
void gen_matrix_copy(float* out, const float* in);
// out = a x b for n x n row-major matrices; out must not be a or b.
void gen_matrix_multiply(int32_t n, const float* a, const float* b, float* out);
void gen_matrix_transpose(float* m);
// Rotation orders 0..5 (0: about x, then y, then z; see gen_math.cpp); the
// translation is cleared. An order above 5 is reported and keeps the 3 x 3 block.
void gen_matrix_rotation(float* m, uint8_t order, float ax, float ay, float az);
void gen_matrix_translate(float* m, float x, float y, float z);  // t = M3 (x, y, z)
void gen_matrix_scale(float* m, float sx, float sy, float sz);
void gen_matrix_transform_point(const float* in, float* out, const float* m);
void gen_matrix_from_gl(float* out, const double* gl);  // row 2 negated
void gen_matrix_rotate_x(float* m, float angle);
void gen_matrix_rotate_y(float* m, float angle);

float gen_approach_value(float* value, float target, float step);
float gen_approach_angle(float* angle, float target, float step);
float gen_get_angle(float x1, float z1, float x2, float z2);
float gen_angle_difference(float a, float b);
float gen_frac(float x);

uint8_t gen_point_in_2d_polygon(float x, float z, const gen_polygon* polygon);
void gen_rectangle_polygon(gen_polygon* polygon, float width, float depth, float angle);

float gen_vector_dot(const float* v1, const float* v2);
void gen_vector_cross(const float* v1, const float* v2, float* result);
void gen_vector_normalize(float* vector);
void gen_normal_from_points(const float* v0, const float* v1, const float* v2, float* normal);
void gen_plane_from_points(const float* p1, const float* p2, const float* p3, float* plane);
float gen_plane_distance(const float* point, const float* plane);
void gen_segment_from_points(const float* p1, const float* p2, gen_segment* segment);
// Projection 0: x-z plane, 1: x-y, 2: y-z.
uint8_t gen_point_in_3d_polygon(const float* point, const gen_polygon3d* polygon, uint8_t projection);
uint8_t gen_dominant_axis(const float* normal);
uint8_t gen_plane_dominant_axis(const float* plane);
float gen_point_segment_distance2(const float* point, const float* a, const float* b);
float gen_point_segment_distance(const float* point, const float* a, const float* b);
