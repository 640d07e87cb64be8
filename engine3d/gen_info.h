// gen_info: the engine's reporting services, its variables, its text parsing
// and a few small process-wide tables.
//
// Reports: every engine error goes through gen_fatal_error, which writes a
// framed entry to error.txt in the working folder (the first error of a run
// rewrites the file, later ones append), asks the main window to close through
// the close-request hook and returns; callers carry on and return their own
// failure value. gen_history appends informational text to history.txt. The
// few places that end the process at once go through the exit hook, which
// tests and fuzzers replace (the default exits with the code given).
//
// Variables: a table of numbered, named 64-bit values with a kind and bounds;
// a refused store reports and keeps the old value; a bad read gives
// GEN_VAR_ERROR_VALUE. Text: the line reader and tokenizer of the engine's text
// files and the decimal number readers (C locale, no exponents, no hex).
// Tables: engine switches, screen holes, skybox faces, phrase pairs,
// caller-owned bit lists.
// Main thread only.
#pragma once
#include <cstdint>

#include "platform/io/jx_io.h"

#if defined(__GNUC__)
#define GEN_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define GEN_PRINTF(f, a)
#endif

// ---- Engine information and reports ----

struct gen_information {
  uint8_t hardware_opengl;  // stored, not read by the engine
  int32_t texture_memory;   // texture memory of the card in MB
  int32_t reserved;         // 0; absent in the fourth game's build (never read)
};

void gen_information_set(const gen_information* info);
void gen_information_get(gen_information* out);  // an all-zero record before any set

// Writes one framed entry to error.txt and requests the close; returns.
void gen_fatal_error(const char* format, ...) GEN_PRINTF(1, 2);
// The same error reported count times in a row, as that many calls would,
// with its text formatted once (a value's every bad character is reported).
void gen_fatal_error_repeated(int32_t count, const char* format, ...) GEN_PRINTF(2, 3);
uint8_t gen_error_happened();
// Errors reported since the program started (never reset): a caller tells
// whether a step of its own reported one.
uint32_t gen_error_count();
// Main build: deletes error.txt when no error happened in this run; fourth
// game's build: empties it instead. Later errors then append.
void gen_error_file_delete();
// A formatted box captioned "Message" with one OK button; returns the button.
int gen_message(const char* format, ...) GEN_PRINTF(1, 2);
// Appends the formatted text to history.txt as it stands (no line end added).
void gen_history(const char* format, ...) GEN_PRINTF(1, 2);

// The close request of a fatal error (the display's quit: posts WM_CLOSE to
// the main window). Null: nothing is requested.
typedef void (*GEN_CLOSE_REQUEST)();
void gen_set_close_request(GEN_CLOSE_REQUEST hook);
// Ends the process at once with a non-zero code. Null restores the default
// (exit). A replaced hook may return; the caller then carries on safely.
typedef void (*GEN_EXIT_HOOK)(int code);
void gen_set_exit_hook(GEN_EXIT_HOOK hook);
// Takes each fatal error's text (with its "Error: " prefix) in place of
// error.txt; the close request still follows. Null: error.txt again. For
// harnesses that run broken levels, whose errors come by the thousand.
typedef void (*GEN_ERROR_SINK)(const char* text);
void gen_set_error_sink(GEN_ERROR_SINK sink);
// A sink that drops the text; with it in place an error's text is not even
// formatted (a harness's broken level reports thousands an input).
void gen_error_drop(const char* text);
void gen_exit(int code);
// Forgets the run's report state (first error rewrites error.txt again, no
// error happened, no information record). For tests and a fresh start.
void gen_info_reset();

// ---- Engine variables ----

enum { GEN_VAR_BOUNDED_REAL = 0, GEN_VAR_BOUNDED_INTEGER = 1, GEN_VAR_FREE_REAL = 2 };
constexpr double GEN_VAR_ERROR_VALUE = -999999.0;

struct gen_global_var {
  uint8_t defined;
  uint8_t kind;
  const char* name;  // not copied: definitions use constant names
  double value, minimum, maximum;
};

void gen_global_var_init(int32_t count);  // 1..2000 entries, all undefined
void gen_global_var_end();
int32_t gen_global_var_count();  // -1 while no table exists
// 1 on error (reported), 0 when fine.
int gen_global_var_check(int32_t number, int must_be_defined);
void gen_global_var_define(int32_t number, const char* name, uint8_t kind, double value, double minimum,
                           double maximum);
void gen_global_var_set(int32_t number, double value);
double gen_global_var_get(int32_t number);
void gen_global_var_add(int32_t number, double delta);
int32_t gen_global_var_seek(const char* name);  // exact name; -1 when none
const gen_global_var* gen_global_var_entry(int32_t number);  // null when out of range

// The engine's own variables, defined by lnd_init.
enum {
  LNDVAR_MAP_HEIGHT, LNDVAR_MAP_WIDTH, LNDVAR_CELL_SIZE, LNDVAR_VIEW_DISTANCE,
  LNDVAR_CAMERA_X, LNDVAR_CAMERA_Y, LNDVAR_CAMERA_Z,
  LNDVAR_CAMERA_ANGLE_X, LNDVAR_CAMERA_ANGLE_Y, LNDVAR_CAMERA_ANGLE_Z,
  LNDVAR_MINIMUM_Z, LNDVAR_HEIGHTFIELD_MULTIPLY_VALUE, LNDVAR_FOG_START,
  LNDVAR_EDITOR_CELL_X, LNDVAR_EDITOR_CELL_Z, LNDVAR_EDITOR_CURSOR_DIST,
  LNDVAR_CAMERA_OLD_X, LNDVAR_CAMERA_OLD_Z, LNDVAR_MEMORY_ZONE, LNDVAR_SKY_TEXTURE_NUMBER,
  LNDVAR_FOG_RED, LNDVAR_FOG_GREEN, LNDVAR_FOG_BLUE,
  LNDVAR_EDITOR_CURSOR_X, LNDVAR_EDITOR_CURSOR_Y, LNDVAR_EDITOR_CURSOR_Z, LNDVAR_EDITOR_CURSOR_COLOR,
  LNDVAR_EDITOR_MODE, LNDVAR_EDITOR_SELECTED_OBJECT, LNDVAR_EDITOR_SPEED,
  LNDVAR_SKY_OFFSET_X, LNDVAR_SKY_OFFSET_Z, LNDVAR_SKY_SPEED_X, LNDVAR_SKY_SPEED_Z,
  LNDVAR_SKY_TEXTURE_PROPORTION, LNDVAR_SKY_DEPTH, LNDVAR_SKY_ALTITUDE, LNDVAR_SKY_FOG_START,
  LNDVAR_SKY_INCLINATION,
  LNDVAR_EDITOR_CM_NUMBER, LNDVAR_EDITOR_CM_RAND, LNDVAR_EDITOR_CM_RAND2, LNDVAR_EDITOR_CM_RADIOUS,
  LNDVAR_EDITOR_CM_POINTS, LNDVAR_EDITOR_CM_MEDIAN,
  LNDVAR_HEIGHTFIELD_BITMAP_WIDTH, LNDVAR_HEIGHTFIELD_BITMAP_HEIGHT,
  LNDVAR_CLOUDS_SHADOWS, LNDVAR_CLOUDS_SHADOWS_SPEED, LNDVAR_CLOUDS_SHADOWS_VALUE,
  LNDVAR_TERRAIN_RED, LNDVAR_TERRAIN_GREEN, LNDVAR_TERRAIN_BLUE,
  LNDVAR_OBJECTS_RED, LNDVAR_OBJECTS_GREEN, LNDVAR_OBJECTS_BLUE,
  LNDVAR_TERRAIN_VISIBILITY, LNDVAR_OBJECTS_VISIBILITY, LNDVAR_SHOW_COLLISION,
  LNDVAR_MAIN_LIGHT_ANGLE_X, LNDVAR_MAIN_LIGHT_ANGLE_Y,
  LNDVAR_MAIN_LIGHT_INTENSITY_OVER_TERRAIN, LNDVAR_MAIN_LIGHT_MINIMUM_TERRAIN_LIGHT,
  LNDVAR_BACKGROUND_TEXTURE_NUMBER, LNDVAR_BACKGROUND_HEIGHT, LNDVAR_BACKGROUND_HORIZON,
  LNDVAR_BACKGROUND_DISTANCE, LNDVAR_BACKGROUND_FOV, LNDVAR_BACKGROUND_ANGLE,
  LNDVAR_BACKGROUND_REPETITIONS,
  LNDVAR_WATER_TEXTURE_NUMBER, LNDVAR_WATER_ALTITUDE,
  LNDVAR_SCALE_X, LNDVAR_SCALE_Y, LNDVAR_SCALE_Z, LNDVAR_CLEAR_BUFFER,
  LNDVAR_SKYBOX_HORIZON, LNDVAR_SKYBOX_HEIGHT, LNDVAR_SKYBOX_RED, LNDVAR_SKYBOX_GREEN,
  LNDVAR_SKYBOX_BLUE, LNDVAR_SKYBOX_ANGLE_X, LNDVAR_SKYBOX_ANGLE_Y, LNDVAR_SKYBOX_ANGLE_Z,
  // 84..97: the main build only.
  LNDVAR_BILINEAR_INTERPOLATION, LNDVAR_DETAIL_TEXTURES,
  LNDVAR_SORT_OBJECTS_BY_TEXTURE, LNDVAR_SORT_TERRAIN_BY_TEXTURE, LNDVAR_SKY_ALPHA,
  LNDVAR_SKYBOX_SPEED_ANGLE_X, LNDVAR_SKYBOX_SPEED_ANGLE_Y, LNDVAR_SKYBOX_SPEED_ANGLE_Z,
  LNDVAR_WATER_MOVEMENT, LNDVAR_WATER_MOVEMENT_ALTITUDE, LNDVAR_WATER_MOVEMENT_SPEED,
  LNDVAR_WATER_MOVEMENT_VALUE, LNDVAR_WATER_ALPHA, LNDVAR_CLOUDS_SHADOWS_INTENSITY,
  LNDVAR_COUNT_MAIN,
  LNDVAR_COUNT_VK = LNDVAR_BILINEAR_INTERPOLATION,
  LNDVAR_TABLE_SIZE = 100,  // entries lnd_init makes
};

struct gen_global_var_def {
  const char* name;
  uint8_t kind;
  double value, minimum, maximum;
};
// The definitions of this build's engine variables (98, or 84 in the fourth
// game's build with its own maxima); *count gets the number of rows.
const gen_global_var_def* gen_global_var_engine_table(int32_t* count);
// Defines every row of that table in number order.
void gen_global_var_define_engine();

// ---- Text parsing ----

enum { GEN_LINE_SIZE = 10000, GEN_KEY_VALUE_SIZE = 100 };

void gen_string_upper(char* text);  // in place, ASCII
int gen_string_equal(const char* a, const char* b);
int32_t gen_string_find(const char* text, const char* pattern);  // -1 none or empty pattern
int32_t gen_string_find_last(const char* text, char c);
int gen_is_power_of_two(int32_t value);  // 2..32768
int32_t gen_byte_sum(const uint8_t* bytes, int32_t count);
void gen_check_number(const char* text, const char* key);
// Reads one CR-terminated line into buffer (GEN_LINE_SIZE bytes), dropping
// control bytes; returns its length, -1 at the end of the file. A longer line
// reports and ends the program (exit hook; -1 if the hook returns).
int32_t gen_read_line(JX_FILE* file, char* buffer);
// The same lines, results and report from a file's bytes held in memory
// (size of them, a NUL after them), from *pos on, which moves past the line.
int32_t gen_read_line_held(const char* bytes, int32_t size, int32_t* pos, char* buffer);
// Skips the skip set, copies up to the stop set (at most out_size - 1 bytes;
// the rest is cut) and leaves *cursor on the stop character.
void gen_get_token(const char** cursor, char* out, int32_t out_size, const char* skip, const char* stop,
                   int upper);
int gen_get_key_int(const char* text, const char* key, int32_t* out);  // 0, or -1 key absent
int gen_get_key_float(const char* text, const char* key, float* out);
// Decimal readers of the leading number: optional sign, digits, one point
// (reals only); no exponent, hex, inf or nan; C locale. 0 when none; integers
// saturate.
int32_t gen_parse_int(const char* text);
double gen_parse_float(const char* text);
void gen_swap_short(int16_t* a, int16_t* b);
void gen_swap_short2(int16_t* a, int16_t* b);
void gen_swap_int(int32_t* a, int32_t* b);
void gen_swap_int2(int32_t* a, int32_t* b);
void gen_swap_float(float* a, float* b);
float gen_float_value(float value);

// ---- Engine switches ----

// 100 on/off switches, all off until the first call of any of these (which
// clears them). A number outside 0..99 is reported ("wrong value for
// gen_enable: %i"); enable and disable then change nothing and
// gen_is_enabled gives 0.
enum { GEN_SWITCHES = 100 };
void gen_enable(int32_t number);
void gen_disable(int32_t number);
uint8_t gen_is_enabled(int32_t number);

// ---- Holes ----

enum { GEN_HOLE_POINTS = 100 };
struct gen_hole {
  int32_t count;
  float x[GEN_HOLE_POINTS];
  float y[GEN_HOLE_POINTS];
};
int32_t gen_hole_create();  // new hole's number; -1 when it could not be made
void gen_hole_add_coordinate(int32_t hole, float x, float y);
void gen_hole_free_all();
int32_t gen_hole_count();
const gen_hole* gen_hole_get(int32_t hole);  // null when out of range

// ---- Skybox faces ----

// Looks a texture name up (the texture manager's gen_tex_seek); -1 none.
typedef int32_t (*GEN_TEX_SEEK)(const char* name);
void gen_skybox_set_texture_seek(GEN_TEX_SEEK seek);
// The texture manager tells of every change to its names or entries in use:
// the faces keep what their last lookup gave until then.
void gen_skybox_texture_names_changed();
void gen_skybox_texture(int32_t face, const char* name, float s, float t);
int gen_skybox_defined();
// Face 0..5: texture number and repeats; 0 for a face out of range.
int gen_skybox_get(int32_t face, int32_t* texture, float* s, float* t);
void gen_skybox_reset();  // the start state: texture 0, repeats 0

// ---- Phrases ----

int32_t gen_phrase_add(const char* phrase, const char* translation);  // -1 when no room
const char* gen_phrase_search(const char* phrase);  // "" when none (reported)
void gen_phrase_free_all();

// ---- Bit lists (records owned by the caller) ----

struct gen_bit_list {
  uint8_t created;
  int32_t highest;
  int32_t words;
  uint32_t* data;
  int32_t last_found;
  int32_t growth;
};
void gen_bit_list_create(gen_bit_list* list, int32_t growth);
int gen_bit_list_get(gen_bit_list* list, int32_t element);
void gen_bit_list_set(gen_bit_list* list, int32_t element, uint8_t value);
int32_t gen_bit_list_find_empty(gen_bit_list* list, int32_t first, int32_t last);
int32_t gen_bit_list_find_empty_from_last(gen_bit_list* list, int32_t first, int32_t last);
void gen_bit_list_free(gen_bit_list* list);

// Height offset of one corner (0..3) of a water cell: -2 x amplitude .. 0.
float gen_water_wave(int32_t corner, int32_t x, int32_t z, float amplitude, float phase);
