// Geometry math: rotation orders, steering angles, polygons, planes.
#include <cmath>
#include <limits>

#include "engine3d/gen_math.h"
#include "engine3d/gen_test_fixture.h"

using GenMath = GenTest;

namespace {

void transform(const float* m, float x, float y, float z, float* out) {
  const float p[3] = {x, y, z};
  gen_matrix_transform_point(p, out, m);
}

void expect_point(const float* p, float x, float y, float z) {
  // Sine and cosine of a float quarter turn are not exactly 1 and 0, so the comparison needs a
  // small margin.
  EXPECT_NEAR(p[0], x, 1e-5f);
  EXPECT_NEAR(p[1], y, 1e-5f);
  EXPECT_NEAR(p[2], z, 1e-5f);
}

}  // namespace

TEST_F(GenMath, RotationOrders) {
  float m[16];
  gen_matrix_rotation(m, 0, 0, 0, 0);
  float id[16];
  gen_matrix_identity(id);
  // Exact equality holds, as cosf(0) is 1, sinf(0) is 0, and a negative zero compares equal to
  // zero.
  for (int i = 0; i < 16; i++) EXPECT_EQ(m[i], id[i]);

  float p[3];
  // With two zero angles just the x turn remains: (0, 1, 0) goes to (0, c, -s). 1.5708 misses pi/2
  // by about 4e-6, which stays inside the margin.
  gen_matrix_rotation(m, 5, 1.5708f, 0, 0);
  transform(m, 0, 1, 0, p);
  expect_point(p, 0, 0, -1);

  // A quarter turn about two axes: each order gives its own image of (1, 2, 3).
  // M3 = the factors of the order's table row, applied right to left:
  // X(a) p = (x, c y + s z, -s y + c z) and so on, with c = 0, s = 1.
  struct Case {
    int order;
    float expected[3];
  } cases[] = {
      // ax = ay = pi/2, az = 0. X: (x, z, -y). Y: (z, y, -x). Z: (y, -x, z).
      {0, {-2, 3, -1}},  // Z Y X: X->(1,3,-2), Y->(-2,3,-1), Z id
      {1, {-2, 3, -1}},  // Y Z X: X->(1,3,-2), Z id, Y->(-2,3,-1)
      {2, {3, -1, -2}},  // Z X Y: Y->(3,2,-1), X->(3,-1,-2)
      {3, {3, -1, -2}},  // X Z Y
      {4, {3, -1, -2}},  // Y X Z: Z id, X->(1,3,-2), Y->(-2,3,-1)?  (checked below)
      {5, {-2, 3, -1}},  // X Y Z
  };
  // Orders 4 and 5 with az = 0 reduce to Y X and X Y.
  cases[4] = {4, {-2, 3, -1}};
  // With az = 0, orders 0, 1 and 4 turn x before y, and orders 2, 3 and 5 turn y before x. The
  // table therefore separates just these two groups; the place of z is tested after the loop.
  cases[5] = {5, {3, -1, -2}};
  for (const Case& c : cases) {
    // Puts the order number into the failure message, since all cases share the same checks.
    SCOPED_TRACE(c.order);
    gen_matrix_rotation(m, uint8_t(c.order), float(M_PI / 2), float(M_PI / 2), 0);
    transform(m, 1, 2, 3, p);
    expect_point(p, c.expected[0], c.expected[1], c.expected[2]);
  }
  // z turned first in orders 4 and 5, last in 0 and 2.
  gen_matrix_rotation(m, 0, float(M_PI / 2), 0, float(M_PI / 2));  // Z X: X->(1,3,-2), Z->(3,-1,-2)
  transform(m, 1, 2, 3, p);
  expect_point(p, 3, -1, -2);
  gen_matrix_rotation(m, 4, float(M_PI / 2), 0, float(M_PI / 2));  // X Z: Z->(2,-1,3), X->(2,3,1)
  transform(m, 1, 2, 3, p);
  expect_point(p, 2, 3, 1);
  EXPECT_EQ(error_count(), 0);
}

TEST_F(GenMath, InvalidOrderKeepsTheBlockAndClearsTheTranslation) {
  float m[16];
  // Fills the 3 x 3 block and the translation with nonzero values, so that both keeping and
  // clearing can be seen.
  gen_matrix_rotation(m, 2, 0.3f, 0.4f, 0.5f);
  gen_matrix_translate(m, 1, 2, 3);
  float before[16];
  gen_matrix_copy(before, m);
  // 6 is the first value past the table of orders.
  gen_matrix_rotation(m, 6, 1, 1, 1);
  EXPECT_EQ(errors(), entry("invalid rotation order: 6"));
  // These are the nine elements of the 3 x 3 block at 4r + c; the skipped 3 and 7 belong to the
  // translation.
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(m[i], before[i]);
  EXPECT_EQ(m[3], 0.0f);
  EXPECT_EQ(m[7], 0.0f);
  EXPECT_EQ(m[11], 0.0f);
  EXPECT_EQ(m[15], 1.0f);
}

TEST_F(GenMath, TranslateScaleMultiplyAndGl) {
  float m[16], p[3];
  gen_matrix_rotation(m, 0, 0, float(M_PI / 2), 0);  // Y: (z, y, -x)
  gen_matrix_translate(m, 1, 0, 0);                  // translates before rotating
  transform(m, 0, 0, 0, p);
  // The origin lands on the turned offset: Y takes (1, 0, 0) to (0, 0, -1). An offset applied
  // after the turn would have left it at (1, 0, 0).
  expect_point(p, 0, 0, -1);
  gen_matrix_identity(m);
  gen_matrix_scale(m, 2, 3, 4);
  transform(m, 1, 1, 1, p);
  expect_point(p, 2, 3, 4);

  float a[16], b[16], out[16];
  for (int i = 0; i < 16; i++) a[i] = float(i), b[i] = float(i % 3);
  gen_matrix_multiply(4, a, b, out);
  // Row 1 of a is 4, 5, 6, 7 and column 2 of b is 2, 0, 1, 2, so the sum is 8 + 0 + 6 + 14 = 28,
  // exact in float.
  EXPECT_EQ(out[4 * 1 + 2], 4 * b[2] + 5 * b[6] + 6 * b[10] + 7 * b[14]);
  gen_matrix_transpose(a);
  EXPECT_EQ(a[1], 4.0f);
  EXPECT_EQ(a[4], 1.0f);

  double gl[16];
  // Each value names its own index, so a result shows which source element it came from.
  for (int i = 0; i < 16; i++) gl[i] = i + 0.5;
  gen_matrix_from_gl(m, gl);
  EXPECT_EQ(m[4 * 0 + 1], 4.5f);   // (r 0, c 1) = gl[4]
  EXPECT_EQ(m[4 * 1 + 3], 13.5f);  // (r 1, c 3) = gl[13]
  EXPECT_EQ(m[4 * 2 + 0], -2.5f);  // row 2 negated
  EXPECT_EQ(m[4 * 3 + 3], 15.5f);

  gen_matrix_identity(m);
  // Starting from the identity, the product is the bare turn, so the expected points follow the
  // same X and Y formulas as in the rotation test.
  gen_matrix_rotate_x(m, float(M_PI / 2));
  transform(m, 1, 2, 3, p);
  expect_point(p, 1, 3, -2);
  gen_matrix_identity(m);
  gen_matrix_rotate_y(m, float(M_PI / 2));
  transform(m, 1, 2, 3, p);
  expect_point(p, 3, 2, -1);
}

TEST_F(GenMath, ApproachAndAngles) {
  float v = 5;
  // A negative step still moves towards the target. The third call starts on the target and has to
  // stay there.
  EXPECT_EQ(gen_approach_value(&v, 3, -1), 4.0f);
  EXPECT_EQ(gen_approach_value(&v, 3, -1), 3.0f);
  EXPECT_EQ(gen_approach_value(&v, 3, -1), 3.0f);
  v = 0;
  // The step of 2 is larger than the gap of 0.5, so the value stops at the target.
  EXPECT_EQ(gen_approach_value(&v, 0.5f, 2), 0.5f);

  float a = 6.0f;
  // Repeats the float arithmetic of gen_approach_angle, so that the check below can ask for exact
  // equality.
  float turned = 6.0f + -6.28f;  // -0.28 to float precision
  EXPECT_NEAR(turned, -0.28f, 1e-6f);
  EXPECT_EQ(gen_approach_angle(&a, 0, 0.1f), turned + 0.1f);
  EXPECT_NEAR(a, -0.18f, 1e-6f);

  EXPECT_EQ(gen_get_angle(0, 0, 0, -5), -1.57075f);
  EXPECT_EQ(gen_get_angle(0, 0, 0, 5), 1.57075f);
  // dz / dx is a zero here, so the whole result is the pi added for dx < 0.
  EXPECT_EQ(gen_get_angle(0, 0, -1, 0), float(3.14159265));
  EXPECT_FLOAT_EQ(gen_get_angle(0, 0, 1, 1), float(M_PI / 4));
  EXPECT_NEAR(gen_angle_difference(6.0f, 0), 0.28f, 1e-6f);
  EXPECT_EQ(gen_angle_difference(1, 2), 1.0f);

  EXPECT_FLOAT_EQ(gen_frac(2.25f), 0.25f);
  EXPECT_FLOAT_EQ(gen_frac(-2.25f), 0.75f);
  // A negative whole number has no fraction, so nothing is added and the result is 0, not 1.
  EXPECT_EQ(gen_frac(-3.0f), 0.0f);
}

TEST_F(GenMath, HugeAndNonFiniteAnglesEnd) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (float angle : {1e30f, -1e30f, 2e8f, inf, -inf, nan, 1e7f}) {
    // 2e8 - 16 is the float just below 2e8. Paired with the angle 2e8 the difference is a mere 16,
    // so the limit on the difference does not catch it and the limit on the size of the angle has
    // to.
    for (float target : {0.0f, 2e8f - 16, inf, nan}) {
      float a = angle;
      gen_approach_angle(&a, target, 0.1f);  // returns at all
      // Of the targets, just 0 passes this test. For the others the check is that the call
      // returns.
      if (std::isfinite(target) && std::fabs(target) < 10) {
        EXPECT_TRUE(std::isfinite(a)) << angle;
        // Half a turn is 3.14 and the step moves closer to the target, so 3.25 leaves a little
        // room.
        EXPECT_LE(std::fabs(a - target), 3.25f) << angle;
      }
      float d = gen_angle_difference(angle, target);
      EXPECT_TRUE(std::isfinite(d));
      EXPECT_LE(d, 3.14f);
    }
  }
}

TEST_F(GenMath, GroundPolygons) {
  gen_polygon square{};
  square.count = 4;
  const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  for (int i = 0; i < 4; i++) square.points[i][0] = corners[i][0], square.points[i][2] = corners[i][1];
  // At x = 5 the edge at z = 10 lies beyond the point and the edge at z = 0 does not: one
  // crossing, inside. From z = 15 neither lies beyond.
  EXPECT_EQ(gen_point_in_2d_polygon(5, 5, &square), 1);
  EXPECT_EQ(gen_point_in_2d_polygon(5, 15, &square), 0);
  // A point on the left side counts as outside, because no edge has x = 0 strictly between its
  // ends.
  EXPECT_EQ(gen_point_in_2d_polygon(0, 5, &square), 0);
  EXPECT_EQ(gen_point_in_2d_polygon(-1, 5, &square), 0);

  gen_polygon r{};
  gen_rectangle_polygon(&r, 2, 4, 0);
  EXPECT_EQ(r.count, 4);
  const float expected[4][2] = {{1, 2}, {1, -2}, {-1, -2}, {-1, 2}};
  for (int k = 0; k < 4; k++) {
    EXPECT_NEAR(r.points[k][0], expected[k][0], 1e-5f);
    EXPECT_NEAR(r.points[k][2], expected[k][1], 1e-3f);  // 1.57075 is not pi/2
  }
  // A square of side 2 turned by 45 degrees has its corners on the axes at 1.414. (0.9, 0.9) was
  // inside before the turn, but now 0.9 + 0.9 = 1.8 exceeds 1.414.
  gen_rectangle_polygon(&r, 2, 2, float(M_PI / 4));
  EXPECT_EQ(gen_point_in_2d_polygon(0.5f, 0.5f, &r), 1);
  EXPECT_EQ(gen_point_in_2d_polygon(1.3f, 0, &r), 1);  // the corner now reaches sqrt(2)
  EXPECT_EQ(gen_point_in_2d_polygon(0.9f, 0.9f, &r), 0);
}

TEST_F(GenMath, SpacePolygonsAndPlanes) {
  const float tri[9] = {0, 0, 0, 10, 0, 0, 0, 0, 10};  // a floor triangle
  gen_polygon3d poly{3, tri};
  float n[3];
  gen_normal_from_points(tri, tri + 3, tri + 6, n);
  expect_point(n, 0, 1, 0);  // (v0 - v1) x (v2 - v0)
  EXPECT_EQ(gen_dominant_axis(n), 0);
  // The slanted side is x + z = 10, so 2 + 2 is inside and 8 + 8 is outside.
  const float inside[3] = {2, 0, 2}, outside[3] = {8, 0, 8};
  EXPECT_EQ(gen_point_in_3d_polygon(inside, &poly, 0), 1);
  EXPECT_EQ(gen_point_in_3d_polygon(outside, &poly, 0), 0);
  // Each triangle is flat in one coordinate and is tested with the projection that drops that
  // coordinate.
  const float wall[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};  // in x-y
  gen_polygon3d wall_poly{3, wall};
  const float on_wall[3] = {2, 2, 0};
  EXPECT_EQ(gen_point_in_3d_polygon(on_wall, &wall_poly, 1), 1);
  const float side[9] = {0, 0, 0, 0, 10, 0, 0, 0, 10};  // in y-z
  gen_polygon3d side_poly{3, side};
  const float on_side[3] = {0, 2, 2};
  EXPECT_EQ(gen_point_in_3d_polygon(on_side, &side_poly, 2), 1);
  EXPECT_EQ(error_count(), 0);
  // The projection is examined only at an edge the point crosses. x = 2 lies within the triangle,
  // so the report is reached.
  gen_point_in_3d_polygon(inside, &poly, 3);
  EXPECT_TRUE(has_error("gen_point_in_3d_polygon: wrong order"));
  gen_polygon3d two{2, tri};
  EXPECT_EQ(gen_point_in_3d_polygon(inside, &two, 0), 0);
  EXPECT_TRUE(has_error("gen_point_in_3d_polygon: a polygon cant have less than 3 vertices"));

  // The size decides, not the sign: -5 makes z the largest component.
  const float x_face[3] = {5, 1, 2}, z_face[3] = {1, 2, -5};
  EXPECT_EQ(gen_dominant_axis(x_face), 2);
  EXPECT_EQ(gen_dominant_axis(z_face), 1);

  float plane[4];
  const float p1[3] = {0, 5, 0}, p2[3] = {1, 5, 0}, p3[3] = {0, 5, 1};
  gen_plane_from_points(p1, p2, p3, plane);
  const float above[3] = {3, 7, 3};
  // The plane lies at y = 5 and the point at y = 7. fabs leaves the side of the normal out of this
  // check.
  EXPECT_NEAR(std::fabs(gen_plane_distance(above, plane)), 2.0f, 1e-5f);
  EXPECT_EQ(gen_plane_dominant_axis(plane), 0);

  const float c[3] = {1, 2, 3}, d[3] = {4, -5, 6};
  float x[3];
  gen_vector_cross(c, d, x);
  // The expected vector works out to (27, 6, -13).
  expect_point(x, 2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4);
  EXPECT_EQ(gen_vector_dot(c, d), 4 - 10 + 18.0f);

  gen_segment s;
  gen_segment_from_points(p1, p2, &s);
  EXPECT_EQ(s.length, 1.0f);
  expect_point(s.direction, 1, 0, 0);

  const float q[3] = {0, 1, 0}, a[3] = {-1, 0, 0}, b[3] = {1, 0, 0};
  // q is equally far from both ends, so the first halving moves an end to the middle, the true
  // closest point, and later steps keep it.
  EXPECT_NEAR(gen_point_segment_distance2(q, a, b), 1.0f, 1e-4f);
  EXPECT_NEAR(gen_point_segment_distance(q, a, b), 1.0f, 1e-4f);
}

TEST_F(GenMath, DegenerateFacesGiveZerosAndNoExit) {
  // All three are multiples of (1, 2, 3), so they lie on one line and the cross product is exactly
  // zero.
  const float same[3] = {1, 2, 3}, line[3] = {2, 4, 6}, far[3] = {3, 6, 9};
  // Filled with 9 so that the zeros must have been written by the call.
  float n[3] = {9, 9, 9};
  gen_normal_from_points(same, line, far, n);
  expect_point(n, 0, 0, 0);
  float plane[4];
  gen_plane_from_points(same, same, same, plane);
  expect_point(plane, 0, 0, 0);
  EXPECT_EQ(plane[3], 0.0f);
  gen_segment s;
  gen_segment_from_points(same, same, &s);
  EXPECT_EQ(s.length, 0.0f);
  expect_point(s.direction, 0, 0, 0);
  // Degenerate shapes count as data, not as a caller's bug: they go to the history log, with
  // neither an exit nor an error.
  EXPECT_TRUE(exits().empty());
  EXPECT_EQ(error_count(), 0);
  EXPECT_NE(jx_test::read_file("history.txt").find("gen_segment_from_points"), std::string::npos);
}

TEST_F(GenMath, NullPointersEndThroughTheExitHook) {
  float v[3] = {1, 0, 0};
  EXPECT_EQ(gen_vector_dot(nullptr, v), 0.0f);
  gen_vector_normalize(nullptr);
  gen_plane_from_points(v, v, v, nullptr);
  // One exit per call, since each call stops at its first failed check. ASSERT ends the test here
  // if the number is wrong, before the codes are looked at.
  ASSERT_EQ(exits().size(), 3u);
  for (int code : exits()) EXPECT_NE(code, 0);
}
