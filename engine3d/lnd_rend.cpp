// The landscape frame: set-up, holes, skybox, background, sky and the end of
// the frame. The terrain and the objects are in lnd_rend_terrain.cpp and
// lnd_rend_objects.cpp.
#include "engine3d/lnd_rend.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/lnd_frame.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_rend_local.h"
#include "platform/base/jx_base.h"

namespace {

// Draws one landscape frame from the engine variables. lnd_render clears the shared frame record,
// refills it in steps, paints the backdrops and then calls the terrain, object and water passes,
// which reach the same record through lnd_rend_get_frame. The matrices hold the camera's turn but
// not its position, so scene points are given relative to the camera. Order matters: frame values
// come before the camera, the camera before the backdrops, and objects are collected before the
// terrain is walked. A backdrop that is a texture mix sets stop, and lnd_render then returns
// without end_frame.
lnd_rend_frame g_frame;
lnd_render_stats g_stats;

// Angles in radians to the degrees glRotatef takes, as the engine has always
// turned them (180 / 3.14).
constexpr float kDegrees = 180.0f * 0.3184713375796178f;
// A quarter turn in radians, cut to match the 3.14 above: 1.57 * kDegrees gives 90 degrees.
constexpr float kQuarter = 1.57f;

float var(int32_t number) { return float(gen_global_var_get(number)); }
// The conversion cuts any fraction toward zero, so 2.9 reads as 2.
int32_t var_int(int32_t number) { return int32_t(gen_global_var_get(number)); }
// A variable only the main build has; `otherwise` in the fourth game's.
float var_main(int32_t number, float otherwise) { return jx_profile_is_vk() ? otherwise : var(number); }

void fog_colour(float alpha) { glColor4f(var(LNDVAR_FOG_RED), var(LNDVAR_FOG_GREEN), var(LNDVAR_FOG_BLUE), alpha); }

// Depth state of the skybox, the background and the sky: behind everything
// without touching the depth buffer.
void depth_behind(bool cleared) {
  // On a cleared buffer no depth test is needed, and with the test off OpenGL writes no depth
  // either, so the cleared values stay for the terrain.
  if (cleared) {
    glDisable(GL_DEPTH_TEST);
  } else {
    // Without a clear, paint_holes has set the hole pixels to the far depth, so a backdrop passes
    // there, while elsewhere it must be no farther than the depth already stored.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The caller has to turn the mask on again when it is done, or the terrain drawn next would
    // leave no depth.
    glDepthMask(GL_FALSE);
  }
}

// Used only when the buffers are not cleared: fills the hole polygons with the fog colour and
// pushes their depth back to the far end. It overwrites both matrices, so it has to run before
// camera_setup.
void paint_holes() {
  glEnable(GL_DEPTH_TEST);
  // The old depth in a hole is whatever was drawn there before; GL_ALWAYS replaces it without
  // comparing.
  glDepthFunc(GL_ALWAYS);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_ALPHA_TEST);
  glMatrixMode(GL_PROJECTION);
  // With both matrices at identity the hole points are taken as screen positions from -1 to 1, and
  // z = 1 lands on the far depth under the default depth range.
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  fog_colour(1.0f);
  glShadeModel(GL_FLAT);
  for (int32_t h = 0; h < gen_hole_count(); h++) {
    const gen_hole* hole = gen_hole_get(h);
    if (!hole) continue;
    glBegin(GL_POLYGON);
    // The second bound keeps the loop inside the point arrays even if count is larger than they
    // are.
    for (int32_t i = 0; i < hole->count && i < GEN_HOLE_POINTS; i++) glVertex3f(hole->x[i], hole->y[i], 1.0f);
    glEnd();
  }
}

// Frame values of this frame (the engine variables, the viewport, the fade).
void read_frame_values(const lnd_map* map) {
  lnd_rend_frame& f = g_frame;
  f.map = map;
  f.cell_size = map->cell_size;
  // Kept in 1..50 so that the far distance is above zero, given the cell size lnd_render has
  // already checked.
  f.view = var_int(LNDVAR_VIEW_DISTANCE);
  if (f.view < 1) f.view = 1;
  if (f.view > 50) f.view = 50;
  f.far_distance = float(f.view) * f.cell_size;
  f.far2 = f.far_distance * f.far_distance;
  // The variable is a percentage of the far distance. With 20 cells of size 10 and a fog start of
  // 50, far2 is 40000, fog_start2 is 10000 and the factor is 1 / 30000; a point at squared
  // distance 25000 then fades to 0.5. Working on squares saves a square root per point.
  const float fog_start = var(LNDVAR_FOG_START) * f.far_distance * 0.01f;
  f.fog_start2 = fog_start * fog_start;
  // A fog starting at or beyond the far distance fades nothing.
  f.fade_factor = fog_start < f.far_distance ? 1.0f / (f.far2 - f.fog_start2) : 0.0f;
  // The detail range runs from 2 to 9 cells, also in squares: with cell size 10 it starts at 400
  // and the factor is 1 / 7700. The difference cannot be zero while the cell size is above zero.
  const float near_detail = 2.0f * f.cell_size, far_detail = 9.0f * f.cell_size;
  f.detail_start = near_detail * near_detail;
  f.detail_factor = 1.0f / (far_detail * far_detail - f.detail_start);
  f.camera[0] = var(LNDVAR_CAMERA_X);
  f.camera[1] = var(LNDVAR_CAMERA_Y);
  f.camera[2] = var(LNDVAR_CAMERA_Z);
  f.angle[0] = var(LNDVAR_CAMERA_ANGLE_X);
  f.angle[1] = var(LNDVAR_CAMERA_ANGLE_Y);
  f.angle[2] = var(LNDVAR_CAMERA_ANGLE_Z);
  f.minimum_z = var(LNDVAR_MINIMUM_Z);
  glGetIntegerv(GL_VIEWPORT, f.viewport);
  f.half_width = float(f.viewport[2]) * 0.5f;
  f.half_height = float(f.viewport[3]) * 0.5f;
  f.terrain_colour[0] = var(LNDVAR_TERRAIN_RED);
  f.terrain_colour[1] = var(LNDVAR_TERRAIN_GREEN);
  f.terrain_colour[2] = var(LNDVAR_TERRAIN_BLUE);
  f.object_colour[0] = var(LNDVAR_OBJECTS_RED);
  f.object_colour[1] = var(LNDVAR_OBJECTS_GREEN);
  f.object_colour[2] = var(LNDVAR_OBJECTS_BLUE);
  f.water_altitude = var(LNDVAR_WATER_ALTITUDE);
  // Height of the water as seen from the camera, since drawing leaves the camera at the origin.
  f.water_relative = f.water_altitude - f.camera[1];
  // The fourth game's build gets flat, opaque water through these fallbacks.
  f.wave_amplitude = var_main(LNDVAR_WATER_MOVEMENT_ALTITUDE, 0.0f);
  f.wave_phase = var_main(LNDVAR_WATER_MOVEMENT_VALUE, 0.0f);
  f.water_alpha = var_main(LNDVAR_WATER_ALPHA, 1.0f);
  f.clouds = var(LNDVAR_CLOUDS_SHADOWS);
  f.clouds_value = var(LNDVAR_CLOUDS_SHADOWS_VALUE);
  f.clouds_intensity = var_main(LNDVAR_CLOUDS_SHADOWS_INTENSITY, 0.0f);
}

// The water texture; a mix draws its first layer.
void read_water() {
  lnd_rend_frame& f = g_frame;
  // Set first, so that each early return below leaves the frame without water.
  f.water = false;
  const int32_t number = var_int(LNDVAR_WATER_TEXTURE_NUMBER);
  if (number == -1 || !lnd_rend_texture(number, &f.water_entry) || !f.water_entry.in_use) return;
  // A mix entry's gl_name is the handle its layers are looked up by. The first layer's entry then
  // overwrites water_entry, and a layer that is itself a mix is refused.
  if (f.water_entry.flags & GEN_TEX_MIX) {
    gen_tex_mix mix{};
    gen_tex_get_mix(f.water_entry.gl_name, &mix);
    if (!mix.in_use || mix.layer_count < 1 || !mix.layers ||
        !lnd_rend_texture(mix.layers[0].texture, &f.water_entry) || (f.water_entry.flags & GEN_TEX_MIX))
      return;
  }
  f.water = true;
}

// Builds the projection and the camera's turn, and copies both into the frame and into the
// lnd_frame record. It needs the angles, near and far distances and viewport from
// read_frame_values.
void camera_setup() {
  lnd_rend_frame& f = g_frame;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The aspect is fixed at 1.8 whatever the viewport's shape, and minimum_z is the near plane.
  gluPerspective(60.0, 1.8, double(f.minimum_z), double(f.far_distance));
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // OpenGL applies the last call to a vertex first, so a point is turned about y, then x, then z.
  // Changing the order of the calls changes the view.
  glRotatef(f.angle[2] * kDegrees, 0.0f, 0.0f, 1.0f);
  glRotatef(f.angle[0] * kDegrees, 1.0f, 0.0f, 0.0f);
  glRotatef(f.angle[1] * kDegrees, 0.0f, 1.0f, 0.0f);
  // Read back before glScalef below, because the copies must not contain the scale.
  glGetDoublev(GL_MODELVIEW_MATRIX, f.gl_modelview);
  glGetDoublev(GL_PROJECTION_MATRIX, f.gl_projection);
  gen_matrix_from_gl(f.rotation, f.gl_modelview);
  gen_matrix_from_gl(f.projection, f.gl_projection);
  lnd_frame* record = lnd_frame_get();
  gen_matrix_copy(record->view.rotation, f.rotation);
  gen_matrix_copy(record->view.projection, f.projection);
  for (int i = 0; i < 3; i++) record->view.camera[i] = f.camera[i];
  record->view.half_width = f.half_width;
  record->view.half_height = f.half_height;
  // The scale shapes the picture only: culling and screen positions use the
  // copies taken before it.
  glMatrixMode(GL_PROJECTION);
  glScalef(var(LNDVAR_SCALE_X), var(LNDVAR_SCALE_Y), var(LNDVAR_SCALE_Z));
  glMatrixMode(GL_MODELVIEW);
  gen_gl_create_frustum(record->planes, f.minimum_z, f.far_distance, f.gl_modelview, f.gl_projection, f.viewport,
                        f.camera[0], f.camera[1], f.camera[2]);
}

// Skybox corners around the camera and its six faces.
constexpr int kSkyboxFaces[6][4] = {{0, 1, 2, 3}, {1, 5, 6, 2}, {5, 4, 7, 6},
                                    {4, 0, 3, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}};

// A face is dropped when its four corners all lie beyond the same screen edge, or all behind the
// near distance. Corners beyond different edges keep it, since the face may still cross the
// screen.
bool skybox_face_hidden(const float corners[8][3], const int face[4]) {
  const lnd_rend_frame& f = g_frame;
  int behind = 0, left = 0, right = 0, below = 0, above = 0;
  for (int i = 0; i < 4; i++) {
    float q[3];
    gen_matrix_transform_point(corners[face[i]], q, f.rotation);
    // Such a corner has no usable screen position and is not divided by q[2]; it counts as outside
    // on each side instead. The negated test also catches a NaN.
    if (!(q[2] > f.minimum_z)) {
      behind++, left++, right++, below++, above++;
      continue;
    }
    // Row 2 of the rotation copy is negated, so q[2] is positive ahead of the camera, and the
    // visible range of x and y is -1 to 1.
    const float x = q[0] * f.projection[0] / q[2], y = q[1] * f.projection[5] / q[2];
    left += x < -1.0f;
    right += x > 1.0f;
    below += y < -1.0f;
    above += y > 1.0f;
  }
  return behind == 4 || left == 4 || right == 4 || below == 4 || above == 4;
}

void draw_skybox(bool cleared) {
  glDisable(GL_BLEND);
  depth_behind(cleared);
  // The box reaches 100 units to each side. With a height of 0.5 and a horizon of 0.2, height is
  // 50 and raise is 10, so the top lies at 60 and the bottom at -40.
  const float height = 100.0f * var(LNDVAR_SKYBOX_HEIGHT);
  const float raise = var(LNDVAR_SKYBOX_HORIZON) * height;
  float corners[8][3];
  for (int c = 0; c < 8; c++) {
    // Corners 0 to 3 go round the face at z = 100, and 4 to 7 repeat them at z = -100, which is
    // the numbering kSkyboxFaces relies on.
    const int k = c & 3;
    corners[c][0] = (k == 0 || k == 3) ? -100.0f : 100.0f;
    corners[c][1] = (k < 2 ? height : -height) + raise;
    corners[c][2] = c < 4 ? 100.0f : -100.0f;
  }
  float m[16];
  gen_matrix_rotation(m, 4, var(LNDVAR_SKYBOX_ANGLE_X), var(LNDVAR_SKYBOX_ANGLE_Y), var(LNDVAR_SKYBOX_ANGLE_Z));
  for (float* c : corners) {
    // Copied because c is also the output, and writing its first value would spoil the input for
    // the next.
    const float p[3] = {c[0], c[1], c[2]};
    gen_matrix_transform_point(p, c, m);
  }
  for (int face = 0; face < 6; face++) {
    const int* idx = kSkyboxFaces[face];
    if (skybox_face_hidden(corners, idx)) continue;
    int32_t number = -1;
    float a = 0.0f, b = 0.0f;
    gen_skybox_get(face, &number, &a, &b);
    gen_texture entry{};
    // A face without a usable texture shows the fog colour.
    if (number != -1 && lnd_rend_texture(number, &entry) && entry.in_use && !(entry.flags & GEN_TEX_MIX)) {
      // Texturing is switched for each face, as the one before may have left it off.
      lnd_rend_bind(entry.gl_name, 1);
      glEnable(GL_TEXTURE_2D);
      glColor4f(var(LNDVAR_SKYBOX_RED), var(LNDVAR_SKYBOX_GREEN), var(LNDVAR_SKYBOX_BLUE), 1.0f);
    } else {
      glDisable(GL_TEXTURE_2D);
      fog_colour(1.0f);
    }
    // a and b are how far the texture runs across and down the face; values above 1 repeat it if
    // the texture wraps.
    const float st[4][2] = {{0.0f, 0.0f}, {a, 0.0f}, {a, b}, {0.0f, b}};
    glBegin(GL_POLYGON);
    for (int i = 0; i < 4; i++) {
      glTexCoord2f(st[i][0], st[i][1]);
      glVertex3fv(corners[idx[i]]);
    }
    glEnd();
  }
  glDepthMask(GL_TRUE);
}

// Reads a sky or background texture; false when nothing is to be drawn,
// with g_frame.stop set after the mix report.
bool backdrop_texture(int32_t number, uint8_t switch_number, const char* what, gen_texture* entry) {
  // A number outside the table, a switch that is off or an unused entry skips the backdrop without
  // a report and lets the frame go on.
  if (!lnd_rend_texture(number, entry) || !gen_is_enabled(switch_number) || !entry->in_use) return false;
  if (entry->flags & GEN_TEX_MIX) {
    gen_fatal_error("You cant use a texture mix for the %s (yet)-> %s", what, entry->name ? entry->name : "");
    g_frame.stop = true;
    return false;
  }
  return true;
}

// Draws one upright rectangle ahead of the camera that follows its y angle, and scrolls the
// texture sideways to make up for the turn.
void draw_background(bool cleared) {
  const lnd_rend_frame& f = g_frame;
  gen_texture entry{};
  if (!backdrop_texture(var_int(LNDVAR_BACKGROUND_TEXTURE_NUMBER), 5, "background", &entry)) return;
  depth_behind(cleared);
  lnd_rend_bind(entry.gl_name, 0);
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  const float d = var(LNDVAR_BACKGROUND_DISTANCE);
  // At angle 0 this points along -z. With a distance of 100 the centre is then about (0, -100),
  // and the ends, 1.5 distances to each side, are about (-150, -100) and (150, -100).
  const float a = f.angle[1] - kQuarter;
  const float cx = d * cosf(a), cz = d * sinf(a);
  // 0.159236 is 1 / 6.28, turning radians into parts of a full turn. With 4 repetitions a quarter
  // turn moves u by 0.25 * 4 = 1, one whole picture.
  const float u0 = (var(LNDVAR_BACKGROUND_ANGLE) + a * 0.159236f) * var(LNDVAR_BACKGROUND_REPETITIONS);
  const float u1 = u0 + var(LNDVAR_BACKGROUND_FOV);
  const float h = var(LNDVAR_BACKGROUND_HEIGHT) * 0.5f, y0 = var(LNDVAR_BACKGROUND_HORIZON);
  const float lx = cx - d * cosf(a + kQuarter) * 1.5f, lz = cz - d * sinf(a + kQuarter) * 1.5f;
  const float rx = cx - d * cosf(a - kQuarter) * 1.5f, rz = cz - d * sinf(a - kQuarter) * 1.5f;
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glBegin(GL_POLYGON);
  glTexCoord2f(u0, 0.0f);
  glVertex3f(lx, y0 + h, lz);
  glTexCoord2f(u1, 0.0f);
  glVertex3f(rx, y0 + h, rz);
  glTexCoord2f(u1, 1.0f);
  glVertex3f(rx, y0 - h, rz);
  glTexCoord2f(u0, 1.0f);
  glVertex3f(lx, y0 - h, lz);
  glEnd();
  glDepthMask(GL_TRUE);
}

// Draws the sky as two sloping sheets that meet above the camera, one ahead and one behind. Each
// has a near part of even alpha and a far part that fades to nothing over the backdrop already
// drawn.
void draw_sky(bool cleared) {
  const lnd_rend_frame& f = g_frame;
  gen_texture entry{};
  if (!backdrop_texture(var_int(LNDVAR_SKY_TEXTURE_NUMBER), 1, "sky", &entry)) return;
  depth_behind(cleared);
  lnd_rend_bind(entry.gl_name, 0);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  const float D = var(LNDVAR_SKY_DEPTH), H = var(LNDVAR_SKY_ALTITUDE), P = var(LNDVAR_SKY_TEXTURE_PROPORTION);
  // With altitude 100, inclination 0.9 and fog start 60, e is -90: the sheet is at 100 overhead,
  // 46 where the fade starts and 10 at its far edge.
  const float fs = var(LNDVAR_SKY_FOG_START) * 0.01f, e = var(LNDVAR_SKY_INCLINATION) * -H;
  const float uo = var(LNDVAR_SKY_OFFSET_X) + entry.offset_x, vo = var(LNDVAR_SKY_OFFSET_Z) + entry.offset_y;
  const float alpha = var_main(LNDVAR_SKY_ALPHA, 1.0f);
  const float a = f.angle[1] - kQuarter, b = a + kQuarter;
  // S is the sideways half width in world units and T the same step in texture units; Dx, Dz and
  // Px, Pz below are the matching steps forward.
  const float Sx = D * cosf(b), Sz = D * sinf(b), Tx = P * cosf(b), Tz = P * sinf(b);
  for (int pass = 0; pass < 2; pass++) {
    // The second pass is the half behind the camera.
    const float sign = pass ? -1.0f : 1.0f;
    const float Dx = sign * D * cosf(a), Dz = sign * D * sinf(a), Px = sign * P * cosf(a), Pz = sign * P * sinf(a);
    if (alpha < 1.0f)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    const float near_st[4][2] = {{uo + fs * Px - Tx, vo + fs * Pz - Tz},
                                 {uo + fs * Px + Tx, vo + fs * Pz + Tz},
                                 {uo + Tx, vo + Tz},
                                 {uo - Tx, vo - Tz}};
    const float near_xyz[4][3] = {{fs * Dx - Sx, H + fs * e, fs * Dz - Sz},
                                  {fs * Dx + Sx, H + fs * e, fs * Dz + Sz},
                                  {Sx, H, Sz},
                                  {-Sx, H, -Sz}};
    glBegin(GL_POLYGON);
    for (int i = 0; i < 4; i++) {
      glColor4f(1.0f, 1.0f, 1.0f, alpha);
      glTexCoord2fv(near_st[i]);
      glVertex3fv(near_xyz[i]);
    }
    glEnd();
    // The far part needs blending even when the sky is opaque, because its outer edge has alpha 0.
    glEnable(GL_BLEND);
    glBegin(GL_POLYGON);
    glColor4f(1.0f, 1.0f, 1.0f, 0.0f);
    glTexCoord2f(uo + Px - Tx, vo + Pz - Tz);
    glVertex3f(Dx - Sx, H + e, Dz - Sz);
    glTexCoord2f(uo + Px + Tx, vo + Pz + Tz);
    glVertex3f(Dx + Sx, H + e, Dz + Sz);
    // Goes backwards over the near part's outer edge, which closes the polygon in order and makes
    // both parts share the same two points, leaving no seam.
    for (int i = 1; i >= 0; i--) {
      glColor4f(1.0f, 1.0f, 1.0f, alpha);
      glTexCoord2fv(near_st[i]);
      glVertex3fv(near_xyz[i]);
    }
    glEnd();
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

void end_frame() {
  glDisable(GL_DEPTH_TEST);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  lnd_frame_finish();
  int32_t* count = nullptr;
  lnd_pixel_info_table(&count);
  // Pixel requests last one frame: their results stay in the table, but the count starts again
  // from zero.
  if (count) *count = 0;
}

}  // namespace

lnd_rend_frame* lnd_rend_get_frame() { return &g_frame; }
lnd_render_stats* lnd_rend_stats() { return &g_stats; }
const lnd_render_stats* lnd_render_get_stats() { return &g_stats; }

bool lnd_rend_texture(int32_t number, gen_texture* out) {
  *out = gen_texture{};
  // Out has already been emptied, so a caller that ignores the result sees a blank entry. True
  // says only that the number is in range; in_use still has to be checked.
  if (number < 0 || number >= gen_tex_get_num_textures()) return false;
  gen_tex_get_info(__FILE__, __LINE__, number, out);
  return true;
}

void lnd_rend_bind(int32_t gl_name, uint8_t key) {
  gen_gl_bind_texture(GL_TEXTURE_2D, gl_name);
  gen_tex_set_filter(g_frame.bilinear ? 1 : 0, gl_name, key);
}

void lnd_render(const lnd_map* map) {
  lnd_rend_frame& f = g_frame;
  // Starting from an empty record keeps a stop, a map pointer or a water entry of the last frame
  // from leaking into this one.
  f = lnd_rend_frame{};
  g_stats = lnd_render_stats{};
  const bool vk = jx_profile_is_vk();
  f.lists = !vk;
  f.editor = gen_is_enabled(3);
  f.fade = gen_is_enabled(2);
  f.bilinear = !vk && var(LNDVAR_BILINEAR_INTERPOLATION) != 0.0f;
  f.detail_mode = vk ? 0 : var_int(LNDVAR_DETAIL_TEXTURES);
  if (f.detail_mode && gen_tex_seek("DT") < 0) gen_fatal_error("cant find detail texture DT");
  read_water();
  if (f.lists) {
    gen_gl_list_create(0);
    for (int32_t i = 0; i < 300; i++) gen_gl_list_create(i);
  }
  f.sort_objects = !vk && var(LNDVAR_SORT_OBJECTS_BY_TEXTURE) != 0.0f;
  f.sort_terrain = !vk && var(LNDVAR_SORT_TERRAIN_BY_TEXTURE) != 0.0f;
  // The visibility tests walk the sort buffer by cell distance, but sorting by texture puts
  // texture numbers in the same keys, so the two cannot be used together.
  if (var(LNDVAR_OBJECTS_VISIBILITY) != 0.0f) f.sort_objects = false;
  // The cell size is a divisor later on; the negated comparison refuses zero, negative and NaN,
  // and isfinite refuses infinity.
  if (!lnd_check_inited() || !map || !map->allocated || !map->altitude || !map->cell || !map->light ||
      !(map->cell_size > 0.0f) || !std::isfinite(map->cell_size))
    return;
  f.terrain_visibility = var(LNDVAR_TERRAIN_VISIBILITY) != 0.0f;
  f.object_visibility = var(LNDVAR_OBJECTS_VISIBILITY) != 0.0f;
  if (f.terrain_visibility || f.object_visibility)
    lnd_visibility_init();
  else
    lnd_rend_visibility_off();
  gen_mdl_set_main_light(var(LNDVAR_MAIN_LIGHT_ANGLE_X), var(LNDVAR_MAIN_LIGHT_ANGLE_Y));
  const bool cleared = var(LNDVAR_CLEAR_BUFFER) != 0.0f;
  if (!cleared) paint_holes();
  glShadeModel(GL_SMOOTH);
  read_frame_values(map);
  lnd_frame_get()->polygons = 0;
  const bool skybox = gen_is_enabled(6) && gen_skybox_defined();
  if (cleared) {
    glClearColor(var(LNDVAR_FOG_RED), var(LNDVAR_FOG_GREEN), var(LNDVAR_FOG_BLUE), 0.0f);
    // OpenGL clamps this to 1, the far end of the depth range.
    glClearDepth(500.0);
    // With a skybox the colour is not cleared, since its faces paint it.
    glClear(skybox ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  gen_gl_hint(GL_FOG_HINT, GL_NICEST);
  camera_setup();
  if (skybox) draw_skybox(cleared);
  if (var_int(LNDVAR_BACKGROUND_TEXTURE_NUMBER) != -1) draw_background(cleared);
  if (f.stop) return;
  if (var_int(LNDVAR_SKY_TEXTURE_NUMBER) != -1) draw_sky(cleared);
  if (f.stop) return;
  // The backdrops may leave texturing, blending or the depth test in another state, so the scene's
  // state is set afresh.
  glEnable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // lnd_rend_cell_of cuts toward zero, which would put -5 and 5 in the same cell. With cell size
  // 10, taking one off below zero gives -1 for -5 and -2 for -15.
  f.camera_cell_x = lnd_rend_cell_of(f.camera[0], f.cell_size) - (f.camera[0] < 0.0f ? 1 : 0);
  f.camera_cell_z = lnd_rend_cell_of(f.camera[2], f.cell_size) - (f.camera[2] < 0.0f ? 1 : 0);
  // Collecting fills and sorts the buffer that the visibility tests consume, so it has to come
  // before the terrain walk.
  lnd_rend_objects_collect();
  lnd_rend_terrain_walk();
  if (f.stop) return;
  lnd_rend_terrain_lists();
  if (f.editor) lnd_rend_editor_cursor();
  // Has to sit between terrain and objects: it records the depth without objects, and a later
  // change at a pixel then shows that an object was drawn there.
  lnd_rend_pixel_info_terrain();
  lnd_rend_objects_draw();
  lnd_rend_water_lists();
  end_frame();
}
