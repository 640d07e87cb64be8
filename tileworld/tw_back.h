// tw_back: the background picture behind the world, the transparency tables
// and the smoothing pass over the screen.
//
// Transparency tables: up to 20 tables of 65536 bytes from one file (a count
// byte, then the tables), numbered from 1; T_k[a * 256 + b] blends colour a
// (drawn) over b (on screen). Table 2 serves the smoothing, table 5 is the
// shading table: 16 blocks of 16 colour maps of 256 bytes (block g, shade s at
// g * 4096 + s * 256); its block 0, shade 15 is the default (identity) map.
// A file naming more than 20 tables or shorter than its count is refused.
//
// Background: the picture as the PCX loader gives it, and a copy resized to a
// multiple of the screen by nearest pixels, from which a screen-sized window
// scrolled by the camera is copied into the engine's screen (tw_view.screen).
// Failures are fatal (fatal_error, then tw_exit); when the exit hook returns
// nothing is loaded. The engine owns the tables and both pictures.
#pragma once
#include <cstdint>

#include "tileworld/tw_pcx.h"

extern uint8_t transparency_count;
extern uint8_t* transparency_tables[20];
extern const uint8_t* default_color_map;  // table 5 + 3840; null with fewer than 5 tables

// Table k (1..count), null when the file had no such table.
const uint8_t* transparency_table(int32_t k);
void load_transparency_tables(const char* path);
void free_transparency_tables();

struct TW_BACKGROUND {
  uint8_t loaded;
  Pcx_Picture picture;
  uint8_t* resized;  // rows x width
  int32_t rows, width;
  uint8_t present;
  uint8_t changed;   // raised by every resize, cleared by the game
  int32_t want_rows, want_width;  // the size the last resize asked for
};
extern TW_BACKGROUND tw_background;

// Loads the picture unless one is loaded (no resize: the next one does it).
void load_background(const char* path);
// Records the size; with a picture, remakes the copy at that size.
void resize_background(int32_t rows, int32_t width);
// Copies a screen-sized window of the copy at the camera position (world
// units) into the screen, kept inside the copy.
void draw_background(double horizontal, double vertical);
void free_resized_background();
void free_background();

// Blends each pixel of the rectangle with its right neighbour (horizontal
// passes) and the one below (vertical passes) through table 2; the rectangle
// is kept inside the screen, and nothing happens without table 2.
void antialias_screen(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t horizontal_passes,
                      int32_t vertical_passes);
