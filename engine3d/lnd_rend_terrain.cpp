// The terrain walk of a landscape frame: cells from the camera's cell
// outwards, culled by the view circle, by their centre behind the camera and
// by their corners off one side of the screen; two lit, textured triangles a
// cell (texture mixes, detail textures, distance fade) and water triangles
// where the terrain dips below the water. Opaque triangles wait in the
// polygon lists, one per OpenGL texture name, and are drawn after the walk.
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "engine3d/lnd_frame.h"
#include "engine3d/lnd_rend_local.h"

namespace {

// Texture coordinates of corners 0..3 for each rotation (0.999, not 1.0).
constexpr float kCoords[4][4][2] = {
    {{0.0f, 0.0f}, {0.0f, 0.999f}, {0.999f, 0.999f}, {0.999f, 0.0f}},
    {{0.999f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.999f}, {0.999f, 0.999f}},
    {{0.999f, 0.999f}, {0.999f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.999f}},
    {{0.0f, 0.999f}, {0.999f, 0.999f}, {0.999f, 0.0f}, {0.0f, 0.0f}},
};

// The two triangles of a cell, three corner digits each: split along 0-2
// (two orders), then along 1-3 (two orders).
constexpr char kOrders[4][7] = {"012023", "023012", "013312", "312013"};

// Marks both screen coordinates of a corner that was not projected. order_test compares the value
// like any other position, so such a corner counts as far to the left of and below the view.
constexpr int32_t kBehind = -99999;
// Terrain, water and detail triangles may share one texture name and so one list; the tag lets a
// later pass ask for its own kind.
constexpr uint8_t kTagTerrain = 1, kTagTerrainDetail = 2, kTagWater = 3, kTagWaterDetail = 4;

// p is moved to the camera but not turned with it; sx, sy and d2 come from the rotated point.
// colour already holds the light, the cloud shade and the terrain colour.
struct Corner {
  float p[3];       // camera-relative
  float colour[3];
  float d2;         // squared distance from the camera
  int32_t sx, sy;   // screen pixels; kBehind when behind the camera
};

// Corner 0 lies at (x, z), corner 1 at z + 1, corner 2 at x + 1 and z + 1, corner 3 at x + 1.
// rotation is 0 to 3 and turns the texture, not the ground.
struct Cell {
  int32_t x, z;
  int rotation;
  Corner c[4];
};

lnd_rend_frame& frame() { return *lnd_rend_get_frame(); }

// A point's depth ahead of the camera.
float depth_of(const float p[3]) {
  float q[3];
  gen_matrix_transform_point(p, q, frame().rotation);
  return q[2];
}

// The order test on four corners by their screen positions.
bool order_test(const Corner& j, const Corner& k, const Corner& l, const Corner& m) {
  // j and l are the ends of the diagonal, k and m the corners beside it. True means the triangle
  // holding m goes first. Screen y grows upwards, so with k at 20 and m at 10, k is the higher one
  // and m's triangle leads.
  auto between = [&](int32_t x) { return (x > j.sx && x < l.sx) || (x < j.sx && x > l.sx); };
  if (between(k.sx) || between(m.sx)) return k.sy >= m.sy;
  // With neither side corner strictly between the diagonal's ends, horizontal distances decide.
  // For j at 0, k at -10 and l at 5 with l higher than j, jk is 10 and lk is 15, so the result is
  // true. The 64-bit differences cannot overflow on 32-bit coordinates.
  const int64_t jk = std::llabs(int64_t(j.sx) - k.sx), lk = std::llabs(int64_t(l.sx) - k.sx);
  return l.sy > j.sy ? lk >= jk : jk >= lk;
}

// Draws the triangle now or puts it in the list of its texture.
void emit(const gen_gl_vertex v[3], int32_t list, uint8_t tag, bool now) {
  // The immediate path draws with whatever texture is bound, so the caller must bind it first.
  // Colour and texture coordinates precede glVertex3f because OpenGL attaches their current values
  // to the vertex.
  if (now) {
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < 3; i++) {
      glColor4f(v[i].red, v[i].green, v[i].blue, v[i].alpha);
      glTexCoord2f(v[i].s, v[i].t);
      glVertex3f(v[i].x, v[i].y, v[i].z);
    }
    glEnd();
  } else if (gen_gl_polygon* p = gen_gl_add_triangle(list, tag)) {
    for (int i = 0; i < 3; i++) p->vertices[i] = v[i];
    p->count = 3;
  }
  lnd_frame_get()->polygons++;
}

// Detail texture over a triangle, fading out between two and nine cells.
void detail_triangle(const gen_gl_vertex base[3], const float d2[3], const int corner[3], int32_t detail, const Cell& cell,
                     uint8_t tag, float factor) {
  const lnd_rend_frame& f = frame();
  float alpha[3];
  int faded = 0;
  for (int i = 0; i < 3; i++) {
    // The fade is linear in the squared distance, not in the distance. One corner still above zero
    // keeps the triangle, and values below zero are raised to zero further down.
    alpha[i] = d2[i] > f.detail_start ? 1.0f - (d2[i] - f.detail_start) * f.detail_factor : 1.0f;
    faded += !(alpha[i] > 0.0f);
  }
  if (faded == 3) return;
  gen_texture tex{};
  // A mix is refused because its gl_name is a mix number, as layers_of uses it, and not an OpenGL
  // texture to draw with.
  if (!lnd_rend_texture(detail, &tex) || !tex.in_use || (tex.flags & GEN_TEX_MIX)) return;
  const float isx = 1.0f / tex.scale_x, isy = 1.0f / tex.scale_y;
  // A texture of scale 4 spreads over four cells: cell 6 starts at 6 / 4 = 1.5 and ends just short
  // of 1.75. Rotation row 0 is used below, so the detail does not turn with the cell.
  const float bu = float(cell.x) / tex.scale_x, bv = float(cell.z) / tex.scale_y;
  gen_gl_vertex v[3];
  for (int i = 0; i < 3; i++) {
    v[i] = base[i];
    v[i].alpha = (alpha[i] < 0.0f ? 0.0f : alpha[i]) * factor;
    v[i].s = (kCoords[0][corner[i]][0] + tex.offset_x) * isx + bu;
    v[i].t = (kCoords[0][corner[i]][1] + tex.offset_y) * isy + bv;
  }
  emit(v, tex.gl_name, tag, false);
}

void water_triangle(const Cell& cell, const int corner[3]) {
  const lnd_rend_frame& f = frame();
  // walk_cell tests the whole cell, this tests the one triangle, so a cell may get water on one
  // half. A corner exactly at the water level does not count as below it.
  if (!(cell.c[corner[0]].p[1] < f.water_relative || cell.c[corner[1]].p[1] < f.water_relative ||
        cell.c[corner[2]].p[1] < f.water_relative))
    return;
  const gen_texture& tex = f.water_entry;
  const float isx = 1.0f / tex.scale_x, isy = 1.0f / tex.scale_y;
  const float bu = float(cell.x) / tex.scale_x, bv = float(cell.z) / tex.scale_y;
  // Brightest near 0.025 of the fog start's square; a fog start of 0 leaves the floor.
  const float peak = 0.025f * f.fog_start2;
  gen_gl_vertex v[3];
  float d2[3];
  for (int i = 0; i < 3; i++) {
    const Corner& c = cell.c[corner[i]];
    // For a fog start of 100 the peak is 250: a squared distance of 250 gives 1, 125 gives 0.5,
    // and 0 or 500 gives 0, which the floor lifts to 0.3. The negated comparison also sends a NaN
    // to the floor.
    float b = peak > 0.0f ? 1.0f - std::fabs(c.d2 - peak) / peak : 0.3f;
    if (!(b >= 0.3f)) b = 0.3f;
    const float wave =
        f.wave_amplitude != 0.0f ? gen_water_wave(corner[i], cell.x, cell.z, f.wave_amplitude, f.wave_phase) : 0.0f;
    v[i] = gen_gl_vertex{b,
                         b,
                         b,
                         lnd_rend_fade(f, c.d2) * f.water_alpha,
                         (kCoords[cell.rotation][corner[i]][0] + tex.offset_x) * isx + bu,
                         (kCoords[cell.rotation][corner[i]][1] + tex.offset_y) * isy + bv,
                         c.p[0],
                         f.water_relative + wave,
                         c.p[2]};
    d2[i] = c.d2;
  }
  if (!f.lists) {  // the fourth game's build: at once, blended
    lnd_rend_bind(tex.gl_name, 0);
    glEnable(GL_BLEND);
    emit(v, tex.gl_name, kTagWater, true);
    glDisable(GL_BLEND);
  } else {
    emit(v, tex.gl_name, kTagWater, false);
  }
  lnd_rend_stats()->water_triangles++;
  // The detail reuses the water vertices, waves included, so it lies exactly on the surface. Its
  // alpha is computed anew and does not carry the water's own.
  if (f.detail_mode && tex.detail != -1)
    detail_triangle(v, d2, corner, tex.detail, cell, kTagWaterDetail, 0.5f);
}

// Texture coordinates of a layer at one corner.
void layer_coords(const gen_texture& tex, float mix_ox, float mix_oy, const Cell& cell, int corner, float* u,
                  float* v) {
  float isx = 1.0f, isy = 1.0f, bu = 0.0f, bv = 0.0f;
  const float sx = tex.scale_x, sy = tex.scale_y;
  // At scale 1 the cell's position would add a whole number, which changes nothing in a repeating
  // texture, so the shift stays 0.
  if (!(sx == 1.0f && sy == sx)) {
    isx = 1.0f / sx;
    isy = 1.0f / sy;
    const float x = float(cell.x), z = float(cell.z);
    // The shift turns with the corners, so that a texture spread over several cells runs on across
    // their borders. With scale 4 both ways, cell (1, 2) gets (0.25, 0.5) unrotated, (0.25, 0.25)
    // for rotation 1 and (0.5, 0.25) for rotation 2.
    switch (cell.rotation) {
      case 0: bu = x / sx, bv = z / sy; break;
      case 1: bu = (sy - z - 1.0f) / sy, bv = x / sx; break;
      case 2: bu = (sx - x - 1.0f) / sx, bv = (sy - z - 1.0f) / sy; break;
      default: bu = z / sy, bv = (sx - x - 1.0f) / sx; break;
    }
  }
  *u = (kCoords[cell.rotation][corner][0] + tex.offset_x + mix_ox) * isx + bu;
  *v = (kCoords[cell.rotation][corner][1] + tex.offset_y + mix_oy) * isy + bv;
}

// One texture to draw on a triangle. The alpha is that of the chosen triangle, and mix_ox and
// mix_oy are the mix's own offsets, added to the texture's.
struct Layer {
  gen_texture tex;
  float alpha;
  float mix_ox, mix_oy;
};

// The layers of the cell's texture for triangle selector k; false after the
// report of a mix inside a mix (the frame ends).
bool layers_of(const gen_texture& entry, int k, Layer* out, int32_t* count, int32_t room) {
  *count = 0;
  if (!(entry.flags & GEN_TEX_MIX)) {
    out[0] = Layer{entry, 1.0f, 0.0f, 0.0f};
    *count = 1;
    return true;
  }
  gen_tex_mix mix{};
  gen_tex_get_mix(entry.gl_name, &mix);
  // An unused or empty mix is no failure: the count stays 0, no layer is drawn and the walk goes
  // on.
  if (!mix.in_use || !mix.layers) return true;
  for (int32_t i = 0; i < mix.layer_count && *count < room; i++) {
    const gen_tex_mix_layer& l = mix.layers[i];
    Layer layer{};
    // A layer whose texture cannot be found is left out and the others still draw. Layers beyond
    // the room given are dropped by the loop condition.
    if (!lnd_rend_texture(l.texture, &layer.tex) || !layer.tex.in_use) continue;
    if (layer.tex.flags & GEN_TEX_MIX) {
      gen_fatal_error("You cant use a mix texture as part of another mix texture (yet) -> %s is in another mix texture",
                      layer.tex.name ? layer.tex.name : "");
      return false;
    }
    layer.alpha = k == 0 ? l.alpha1 + l.wave1 : l.alpha2 + l.wave2;
    layer.mix_ox = entry.offset_x;
    layer.mix_oy = entry.offset_y;
    out[(*count)++] = layer;
  }
  return true;
}

// Tests run from cheap to dear: facing, then visibility, then colours, fade and layers. Setting
// f.stop here makes walk_cell and the walk return as well.
void terrain_triangle(const Cell& cell, const int corner[3], int k, const gen_texture& entry) {
  lnd_rend_frame& f = frame();
  const Corner& a = cell.c[corner[0]];
  const Corner& b = cell.c[corner[1]];
  const Corner& c = cell.c[corner[2]];
  float cross[3];
  gen_vector_cross(a.p, b.p, cross);
  // The camera is the origin, so the sign of this product tells which side of the triangle it is
  // on. This needs one winding for the triangles in kOrders. Ground 10 below with corners (0, -10,
  // 0), (0, -10, 10) and (10, -10, 10) gives -1000 and is kept.
  if (gen_vector_dot(cross, c.p) > 0.0f) return;  // facing away
  // The call both tests the triangle and records it as cover, which is why nearer triangles have
  // to come first. It runs for object visibility too, since objects are tested against the same
  // table.
  if ((f.terrain_visibility || f.object_visibility) &&
      !lnd_visibility_add_triangle(a.sx, a.sy, b.sx, b.sy, c.sx, c.sy))
    return;
  // A copy, because the cell's two triangles share corners and the highlight below would otherwise
  // multiply a shared corner twice.
  float colour[3][3];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) colour[i][j] = cell.c[corner[i]].colour[j];
  const bool outline = f.editor && gen_global_var_get(LNDVAR_EDITOR_MODE) == 0.0 &&
                       cell.x == int32_t(gen_global_var_get(LNDVAR_EDITOR_CELL_X)) &&
                       cell.z == int32_t(gen_global_var_get(LNDVAR_EDITOR_CELL_Z));
  if (outline) {
    const float highlight = float(gen_global_var_get(LNDVAR_EDITOR_CURSOR_COLOR));
    for (auto& rgb : colour)
      for (float& v : rgb) v *= highlight;
  }
  float alpha[3] = {1.0f, 1.0f, 1.0f}, d2[3];
  bool blended = false;
  for (int i = 0; i < 3; i++) {
    d2[i] = cell.c[corner[i]].d2;
    if (f.fade) alpha[i] = lnd_rend_fade(f, d2[i]);
    blended = blended || alpha[i] < 1.0f;
  }
  if (blended) glEnable(GL_BLEND);
  Layer layers[16];
  int32_t count = 0;
  if (!layers_of(entry, k, layers, &count, 16)) {
    f.stop = true;
    return;
  }
  gen_gl_vertex v[3];
  for (int32_t n = 0; n < count; n++) {
    const Layer& l = layers[n];
    if (!(l.alpha > 0.0f)) continue;
    // Blending is switched per layer only when the fade has not already enabled it; otherwise the
    // switch-off after one layer would leave the next one opaque.
    const bool layer_blend = l.alpha != 1.0f && !blended;
    if (layer_blend) glEnable(GL_BLEND);
    // A faded triangle is drawn at once even when terrain is sorted, because
    // lnd_rend_terrain_lists draws the terrain lists with blending off.
    const bool now = !f.sort_terrain || blended;
    if (now) lnd_rend_bind(l.tex.gl_name, 1);
    for (int i = 0; i < 3; i++) {
      const float* p = cell.c[corner[i]].p;
      v[i] = gen_gl_vertex{colour[i][0], colour[i][1], colour[i][2], alpha[i] * l.alpha, 0.0f, 0.0f, p[0], p[1], p[2]};
      layer_coords(l.tex, l.mix_ox, l.mix_oy, cell, corner[i], &v[i].s, &v[i].t);
    }
    emit(v, l.tex.gl_name, kTagTerrain, now);
    if (layer_blend) glDisable(GL_BLEND);
  }
  lnd_rend_stats()->terrain_triangles++;
  if (f.detail_mode && entry.detail != -1) {
    // The vertices are rebuilt because v holds the last layer's values, or nothing if no layer was
    // drawn. Alpha and texture coordinates are placeholders that detail_triangle replaces.
    for (int i = 0; i < 3; i++) {
      const float* p = cell.c[corner[i]].p;
      v[i] = gen_gl_vertex{colour[i][0], colour[i][1], colour[i][2], 1.0f, 0.0f, 0.0f, p[0], p[1], p[2]};
    }
    detail_triangle(v, d2, corner, entry.detail, cell, kTagTerrainDetail, 0.7f);
  }
  if (blended) glDisable(GL_BLEND);
  if (outline) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < 3; i++) {
      glVertex3fv(cell.c[corner[i]].p);
      glVertex3fv(cell.c[corner[(i + 1) % 3]].p);
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
  }
}

// Position, light, screen point and distance of the four corners; the number
// of corners off each side (left, right, below, above, behind, beyond).
void make_corners(const lnd_map* map, Cell* cell, int32_t base, int out[6]) {
  const lnd_rend_frame& f = frame();
  const int32_t row = map->width + 1;
  // The height grid has one more point per row than there are cells. On a map 30 wide, cell (2, 1)
  // has base 33 and corners 33, 64, 65 and 34.
  const int32_t index[4] = {base, base + row, base + row + 1, base + 1};
  const float x0 = float(cell->x) * f.cell_size - f.camera[0], z0 = float(cell->z) * f.cell_size - f.camera[2];
  const float xs[4] = {x0, x0, x0 + f.cell_size, x0 + f.cell_size};
  const float zs[4] = {z0, z0 + f.cell_size, z0 + f.cell_size, z0};
  for (int i = 0; i < 6; i++) out[i] = 0;
  for (int i = 0; i < 4; i++) {
    Corner& c = cell->c[i];
    c.p[0] = xs[i];
    c.p[1] = map->altitude[index[i]] - f.camera[1];
    c.p[2] = zs[i];
    const lnd_light& light = map->light[index[i]];
    c.colour[0] = light.red;
    c.colour[1] = light.green;
    c.colour[2] = light.blue;
    if (f.clouds != 0.0f) {
      // The phase depends on the grid point, not on the cell, so neighbouring cells shade a shared
      // corner alike and no seam shows. The shade stays within 1 plus or minus twice the
      // intensity.
      const float n = float(index[i] % 57);
      const float shade = 1.0f + f.clouds_intensity * (sinf(f.clouds_value * 10.0f + n) + sinf(f.clouds_value * 3.0f + n));
      for (float& v : c.colour) v *= shade;
    }
    for (int j = 0; j < 3; j++) c.colour[j] *= f.terrain_colour[j];
    float q[3];
    gen_matrix_transform_point(c.p, q, f.rotation);
    c.d2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    // Dividing by a depth at or below zero would mirror or blow up the point, so a corner that is
    // too near counts as behind and is left out of the four side counts.
    if (q[2] > f.minimum_z) {
      const float nx = q[0] * f.projection[0] / q[2], ny = q[1] * f.projection[5] / q[2];
      c.sx = lnd_rend_screen_int((nx + 1.0f) * f.half_width);
      c.sy = lnd_rend_screen_int((ny + 1.0f) * f.half_height);
      out[0] += nx < -1.0f;
      out[1] += nx > 1.0f;
      out[2] += ny < -1.0f;
      out[3] += ny > 1.0f;
    } else {
      c.sx = c.sy = kBehind;
      out[4]++;
    }
    out[5] += c.d2 > f.far2;
  }
}

// One cell of the walk.
void walk_cell(const lnd_map* map, int32_t cx, int32_t cz) {
  lnd_rend_frame& f = frame();
  const uint8_t* bytes = map->cell + (size_t(cz) * size_t(map->width) + size_t(cx)) * LND_CELL_SIZE;
  const uint8_t flags = bytes[0];
  // The texture number is stored low byte first and is signed: bytes 255 and 255 give -1, a cell
  // without terrain.
  const int16_t texture = int16_t(uint16_t(bytes[1] | (bytes[2] << 8)));
  gen_texture entry{};
  bool terrain = texture != -1 && lnd_rend_texture(texture, &entry) && entry.in_use;
  const int32_t base = cx + cz * (map->width + 1), row = map->width + 1;
  const float alt[4] = {map->altitude[base], map->altitude[base + row], map->altitude[base + row + 1],
                        map->altitude[base + 1]};
  const float centre_x = float(cx) * f.cell_size - f.camera[0] + f.cell_size * 0.5f;
  const float centre_z = float(cz) * f.cell_size - f.camera[2] + f.cell_size * 0.5f;
  const float centre[3] = {centre_x, (alt[0] + alt[1] + alt[2] + alt[3]) * 0.25f - f.camera[1], centre_z};
  // The margin of four cells keeps a cell whose centre is behind the camera while a corner may
  // still be in view. With cells of 10 the limit is -40.
  const float behind = -4.0f * f.cell_size;
  if (depth_of(centre) < behind) terrain = false;
  // Every cell makes its own water test, terrain or not.
  bool water = false;
  if (f.water && (alt[0] < f.water_altitude || alt[1] < f.water_altitude || alt[2] < f.water_altitude ||
                  alt[3] < f.water_altitude)) {
    const float surface[3] = {centre_x, f.water_relative, centre_z};
    water = !(depth_of(surface) < behind);
  }
  if (!terrain && !water) return;
  Cell cell{};
  cell.x = cx;
  cell.z = cz;
  cell.rotation = flags & 3;
  int off[6];
  make_corners(map, &cell, base, off);
  // Terrain is dropped only when four corners fail on the same side; a cell with corners off
  // different sides may still cross the view. Water is kept, since these corners carry the
  // ground's height and not the water's.
  if (off[0] == 4 || off[1] == 4 || off[2] == 4 || off[3] == 4 || off[4] == 4 || off[5] == 4) terrain = false;
  if (!terrain && !water) return;
  lnd_rend_stats()->cells++;
  const bool split = (flags & LND_CELL_TYPE) != 0;
  const bool second = split ? order_test(cell.c[1], cell.c[0], cell.c[3], cell.c[2])
                            : order_test(cell.c[0], cell.c[1], cell.c[2], cell.c[3]);
  const char* text = kOrders[(split ? 2 : 0) + (second ? 1 : 0)];
  // The selector names the triangle itself, not its turn in the drawing order, so mix alphas do
  // not swap as the camera moves. Triangle 0-1-2 gets 0 whether drawn first (0 ^ 0) or second (1 ^
  // 1); the cell flag swaps the two.
  int selector = second ? 1 : 0;
  if (flags & LND_CELL_FLAG) selector ^= 1;
  for (int t = 0; t < 2; t++) {
    const int corner[3] = {text[3 * t] - '0', text[3 * t + 1] - '0', text[3 * t + 2] - '0'};
    if (water) water_triangle(cell, corner);
    if (terrain) terrain_triangle(cell, corner, selector ^ t, entry);
    if (f.stop) return;
  }
}

}  // namespace

void lnd_rend_terrain_walk() {
  lnd_rend_frame& f = frame();
  const lnd_map* map = f.map;
  int32_t count = 0;
  const lnd_terrain_entry* walk = lnd_terrain_sort(&count);
  if (!walk) return;  // no walk order: no terrain
  const int32_t side = 2 * f.view + 1;
  const int32_t take = side * side < count ? side * side : count;
  lnd_render_stats* stats = lnd_rend_stats();
  for (int32_t n = 0; n < take; n++) {
    const lnd_terrain_entry& e = walk[n];
    stats->walk_entries++;
    // This comes before the entry's own terrain enters the visibility table, and before the skips
    // below, so entries outside the circle or the map also move the object test on.
    if (!f.sort_objects) lnd_rend_objects_test_upto(e.distance);
    // The distance is squared, in cells. For a view of 3 an entry at 16 gives 4 - 1 = 3, which is
    // not below 3, and is skipped; one at 13 gives about 2.6 and stays.
    if (!(float(f.view) > sqrtf(e.distance) - 1.0f)) {
      stats->circle_skips++;
      continue;
    }
    // The camera may stand off the map, so the sum can be negative or beyond the edge; 64 bits
    // keep it from overflowing before the bounds check.
    const int64_t cx = int64_t(f.camera_cell_x) + e.x, cz = int64_t(f.camera_cell_z) + e.z;
    if (cx < 0 || cz < 0 || cx >= map->width || cz >= map->height) continue;
    walk_cell(map, int32_t(cx), int32_t(cz));
    if (f.stop) return;
  }
}

void lnd_rend_terrain_lists() {
  const lnd_rend_frame& f = frame();
  if (!f.lists) return;
  if (f.sort_terrain) {
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    // The list number is the OpenGL texture name, so one bind serves all terrain triangles of that
    // texture. Empty lists are passed over without a bind.
    for (int32_t list = 0; list < 300; list++) {
      if (!gen_gl_list_num_polygons(list)) continue;
      lnd_rend_bind(list, 1);
      gen_gl_list_process(list, kTagTerrain);
    }
  }
  if (f.detail_mode) {
    // Mode 1 weighs the detail by the vertex alpha from detail_triangle. The detail pass follows
    // the terrain lists because it blends with the colours they leave.
    if (f.detail_mode == 1)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
      glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
    glEnable(GL_BLEND);
    for (int32_t list = 0; list < 300; list++) {
      if (!gen_gl_list_num_polygons(list)) continue;
      lnd_rend_bind(list, 1);
      gen_gl_list_process(list, kTagTerrainDetail);
    }
    glDisable(GL_BLEND);
    // The usual blend function is put back because terrain_triangle and lnd_rend_water_lists
    // enable blending without setting one.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
}

// Water blends with what is already in the colour buffer, so the terrain beneath it must be drawn
// before this call. The surface goes first and its detail over it.
void lnd_rend_water_lists() {
  const lnd_rend_frame& f = frame();
  if (!f.water || !f.lists) return;
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glShadeModel(GL_SMOOTH);
  const int32_t name = f.water_entry.gl_name;
  if (name >= 0 && name < 300 && gen_gl_list_num_polygons(name)) {
    lnd_rend_bind(name, 0);
    gen_gl_list_process(name, kTagWater);
  }
  gen_texture detail{};
  if (f.water_entry.detail != -1 && lnd_rend_texture(f.water_entry.detail, &detail) && detail.in_use &&
      detail.gl_name >= 0 && detail.gl_name < 300) {
    if (f.detail_mode == 1)
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    else
      glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
    // The list may also hold terrain triangles of the same texture; the tag passed below selects
    // the water detail.
    if (gen_gl_list_num_polygons(detail.gl_name)) {
      lnd_rend_bind(detail.gl_name, 0);
      gen_gl_list_process(detail.gl_name, kTagWaterDetail);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glDisable(GL_BLEND);
}
