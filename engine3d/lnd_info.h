// lnd_info: the per-step routine, the terrain height query, the pixel-info
// table of the renderer, the sky, water and background setters, the height
// field as a picture and the altitude bands of generated landscapes.
//
// lnd_step moves the engine variables that have speeds and scrolls the
// textures. lnd_get_height gives the height of the terrain's surface at a
// world point of a map (the plane of the triangle the point lies in); a point
// off the map, or a map without arrays, is reported and gives 0. The
// pixel-info table (100 entries, owned here from lnd_init to lnd_end) holds
// the screen points whose depth, world point and object the renderer fills
// each frame. Altitude bands (up to 20 of up to 10 textures) give each cell a
// texture drawn from the program's generator (jx_rand) by its highest corner.
// Every report is an engine fatal error (gen_info). The fourth game's
// lnd_step moves only the sky offsets and the cloud shadows. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_bit.h"
#include "engine3d/lnd_map.h"

// Elapsed time in the game's step units (1.0 a 10 ms tick).
void lnd_step(float elapsed);

float lnd_get_height(const char* file, int32_t line, const lnd_map* map, float x, float z);
#define LND_GET_HEIGHT(map, x, z) lnd_get_height(__FILE__, __LINE__, (map), (x), (z))

// ---- Pixel info ----

struct lnd_pixel_info {
  int32_t x, y;     // window pixel
  float depth;      // depth-buffer value
  float world[3];   // the point unprojected into the world
  int32_t object;   // object drawn last over the point, -1 the terrain
};
enum { LND_PIXEL_INFO_SIZE = 100 };

void lnd_pixel_info_init();
void lnd_pixel_info_end();
int lnd_pixel_info_check();  // 1 inited; else "pixel info is not inited", 0
// A point at normalised screen position (-1..1 each); its index, -1 when full.
int32_t lnd_pixel_info_create(float sx, float sy);
void lnd_pixel_info_get(int32_t index, lnd_pixel_info* out);
// The renderer's view: the entries (null when not inited) and their count,
// which it sets back to 0 at the end of a frame.
lnd_pixel_info* lnd_pixel_info_table(int32_t** count);

// ---- Sky, water and background ----

void lnd_set_sky_texture(const char* name);
void lnd_set_water_texture(const char* name);
void lnd_set_background_texture(const char* name);
void lnd_set_texture_transparent_color(int16_t index);

// ---- Height field and altitude bands ----

// The caller's bitmap gets width x height 8-bit pixels: the heights times
// scale, clamped to 0..255 (its earlier pixels are not freed).
void lnd_heightfield_to_bitmap(const lnd_map* map, gen_bitmap* bitmap, int32_t width, int32_t height, float scale);

enum { LND_ALTITUDE_BANDS = 20, LND_ALTITUDE_TEXTURES = 10 };
struct lnd_altitude_band {
  float altitude;
  int32_t count;
  int32_t textures[LND_ALTITUDE_TEXTURES];
};
void lnd_altitude_textures_init();
void lnd_altitude_textures_add(float altitude, const char* name);
void lnd_altitude_textures_apply(lnd_map* map);
// The bands (a test's view); *count -1 before the first init.
const lnd_altitude_band* lnd_altitude_textures_get(int32_t* count);
