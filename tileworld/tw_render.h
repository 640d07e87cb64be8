// tw_render: the tile world's 8-bit software renderer: the viewport and its
// projection, the world drawn cell by cell from a camera, the four integer
// rasterisers (floors, walls, sloped faces, sprites), the editor font and the
// 3D text drawn with the level's sprites.
//
// Everything is drawn into the screen the game hands the engine
// (tw_view.screen, rows max_x + 1 bytes apart, at least (max_x + 1) x
// (max_y + 1) bytes) and nothing outside columns 0..max_x and rows 0..max_y
// is written. A point (x, y, z) seen from the camera (X, Y, Z) has depth
// d = Z - z and lands on column c_x + P_x (x - X) / d and row
// c_y - P_y (y - Y) / d; depths below 5 are not drawn. The arithmetic is
// integer fixed point (16.16) with floating point once per cell, row or
// column, so a frame is the same byte for byte on every machine.
//
// Textures: floors and walls are read from the tile buffer (rows 256 bytes
// apart), sprites from their sprite bitmap (0 transparent). Colour maps,
// blend tables and edge smoothing come from the transparency tables: a blend
// table that was not loaded draws unblended, shading without the shading
// table (5) draws unshaded, edge smoothing without table 2 unsmoothed.
//
// The engine owns the polygon buffer, the row length table, the glyph tables
// and the editor font. Allocation failures are fatal (fatal_error, then
// tw_exit); when the exit hook returns the call leaves things as they were.
// Main thread only.
#pragma once
#include <cstdint>

// ---- Engine start and viewport ----

// The polygon buffer: a vertex count and up to four vertices (screen x and
// y, texture u and v in 8.8 fixed point, in pixels of the bitmap).
struct TW_VERTEX {
  int32_t x, y, u, v;
};
struct TW_POLYGON {
  uint8_t count;
  TW_VERTEX vertex[4];
};
extern TW_POLYGON* cua;
// Depth row i (0 = the camera's row .. 30): columns drawn on each side.
enum { TW_ROW_TABLE = 31 };
extern uint8_t* row_lenght_table;

// The polygon's row tables bound the viewport: a higher highest row is
// taken as TW_MAX_ROW.
enum { TW_MAX_ROW = 800 };

// Clears both shadings and the view shift, sets the shade start to 8 rows and
// the step to 1.0, builds the 3D text's glyph sprite table, and makes the
// polygon buffer and the row length table for the current viewport and cell
// size (so after set_viewport and Load_Level). Fatal "Not enough memory!".
void init_3d_engine();
// Frees the polygon buffer and the row length table when present.
void close_3d_engine();
// Row first: the highest row and column of the screen (clamped to
// 0..TW_MAX_ROW and 0..32767); sets the projection and resizes the background
// to (rows + 1) x vertical scale / 100 by (columns + 1) x horizontal scale / 100.
void set_viewport(int32_t highest_row, int32_t highest_column);
// Fills the row length table for the current viewport and cell size.
void fill_row_lenght_table(uint8_t* table);

// ---- The world ----

// Draws the world seen from (x, y, z), looking toward decreasing z, over what
// the screen holds (the background first, then this). Cells outside the
// world are skipped; only the order of the objects in each cell list changes.
// A non-zero overlay marks the screen's centre column and the horizon row.
void render_world(double x, double y, double z, uint8_t overlay);

// ---- Rasterisers ----
// Textures lie in the tile buffer (others draw nothing); `map` is applied
// only while cell shading is on and it is not the default map.

// A face level across x, as horizontal spans from the first row to the last:
// its left and right edges at both rows, depth x 256 and v (16.16) at both.
void draw_floor_face(int32_t left_first, int32_t left_last, int32_t right_first, int32_t right_last,
                     int32_t first_row, int32_t last_row, int32_t depth_first, int32_t depth_last, int32_t v_first,
                     int32_t v_last, const uint8_t* texture, uint8_t perspective, const uint8_t* map);
// A wall as vertical columns from the first column to the last: top and bottom
// rows, depth, u (16.16) and the projected height of one wall bitmap at both.
void draw_wall_face(int32_t top_first, int32_t top_last, int32_t bottom_first, int32_t bottom_last,
                    int32_t first_column, int32_t last_column, double depth_first, double depth_last, int32_t u_first,
                    int32_t u_last, int32_t height_first, int32_t height_last, const uint8_t* texture,
                    uint8_t perspective, uint8_t transparent, uint8_t blend, uint8_t bottom_anchored,
                    const uint8_t* map, uint8_t stretch);
// The edge scanner of draw_polygon: enters edge a-b into the row tables.
void scan_polygon_edge(const TW_VERTEX& a, const TW_VERTEX& b);
// A textured polygon of 3 or 4 vertices; texels wrap at 256.
void draw_polygon(const TW_POLYGON* polygon, const uint8_t* texture, const uint8_t* map);
// Object n as a billboard seen from (x, y, z): clip columns left..right and
// clip heights top and bottom relative to the camera's y (999 and -999: no
// clip). `map` is applied while object shading is on. Object 0 draws nothing.
void draw_object_sprite(int32_t object, double x, double y, double z, double clip_left, double clip_right,
                        double clip_top, double clip_bottom, const uint8_t* map);

// ---- Editor font and lines ----

enum { TW_FONT_GLYPHS = 224, TW_FONT_FILE_BYTES = TW_FONT_GLYPHS * 7 };
// Reads the 224 glyphs of 7 rows (through the archive first); a shorter file
// leaves the rest blank. Fatal: "Cant open the file : " + path.
void load_editor_font(const char* path);
void free_editor_font();
// The glyph of a character (unsigned byte), 0 for the characters it lacks.
int32_t editor_font_glyph(uint8_t character);
// One 5 x 7 glyph with its top-left at x, y in `color`; nothing for a blank
// or a glyph that does not fit whole. Text: characters 6 pixels apart.
void draw_font_char(char character, int32_t x, int32_t y, uint8_t color);
void draw_font_text(const char* text, int32_t x, int32_t y, uint8_t color);
void draw_vertical_line(int32_t column, uint8_t color);
void draw_horizontal_line(int32_t row, int32_t x0, int32_t x1, uint8_t color);

// ---- 3D text ----

// Character (unsigned byte) to sprite: 200..265, 236 for every other code.
extern int16_t glyph_sprite_table[256];
void init_text_sprites();
// Sprite `sprite` with its top-left at column P_x x / 100 and row P_y y / 100
// and width x P_x / 100 by height x P_y / 100 pixels, through object 999.
// An undefined sprite is fatal ("Sprite is NOT defined!!! -> N").
void draw_screen_sprite(int32_t sprite, double x, double y, int32_t color_block, int32_t shade, uint8_t blend,
                        double height, double width, uint8_t mirror_x, uint8_t mirror_y);
void draw_text_char(char character, double x, double y, int32_t color_block, int32_t shade, uint8_t blend,
                    double height, double width, uint8_t mirror_x, uint8_t mirror_y);
// Each character at x, x + step, x + 2 step ... (blanks take their place).
void draw_text(const char* text, double x, double y, int32_t color_block, int32_t shade, uint8_t blend,
               double height, double width, uint8_t mirror_x, uint8_t mirror_y, double step);
