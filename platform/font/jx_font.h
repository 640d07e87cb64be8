// jx_font: bitmap fonts cut out of pictures and FLI/FLC animations, and the
// text drawn with them.
//
// A font file (INI form) names its glyph sources: pictures whose rows hold
// the characters side by side in cells, or animations whose frames give the
// frames of animated glyphs. Version 1 files list their characters as 8-bit
// text, Version 2 files as UTF-8, so glyphs are addressed by code point. The
// caller owns the JX_FONT record; jx_font_load fills it (the module allocates
// the name copy, the glyph table, every JX_CHAR and its frames, and holds one
// palette reference per frame and one for the font) and jx_font_free empties
// it. After loading every code point finds a glyph: its own, an alias, or the
// default glyph (the space, which the loader adds when the rows lack one).
//
// Font files are untrusted: counts, cells and sources are checked before use;
// a cell outside its source, a source that cannot be read and a row that is
// missing are skipped and the load is marked incomplete (error 5). Errors go
// through the error module under "Font" and are shown only with the verbose
// switch (or the force switch); calls return 0 or null either way.
//
// Text: strings are decoded to code points (8-bit, or UTF-8 for Version 2
// fonts) into one growable buffer of the module, measured and drawn into a
// bitmap with jx_bit_copy_transp, at the glyphs' size or scaled to fit a
// rectangle, in fixed cells or proportional. Under the fourth game's profile
// fonts are Version 1 only (no UTF-8, "File%03d" sections) and the glyph table
// has 256 entries indexed by the character byte.
//
// Main thread only; one font loads at a time, and nothing is drawn from
// inside a load. A pointer into the decode buffer lives until the next decode,
// measure, print or load.
#pragma once
#include <cstdint>

#include "platform/error/jx_error.h"
#include "platform/types/jx_types.h"

struct JX_FLIC;

// One glyph: its frames in order (one for a still glyph).
struct JX_CHAR {
  int16_t frame_count;
  PCX_BITMAP** frames;
};

// One entry of the glyph table; an alias shares another entry's glyph.
struct JX_FONT_GLYPH {
  uint32_t code;
  int32_t own;  // 1 when this entry owns its glyph
  JX_CHAR* glyph;
};

struct JX_FONT {
  int32_t version;  // 1 or 2
  char* name;
  int16_t cell_width;  // 0: not loaded
  int16_t cell_height;
  int16_t default_glyph;  // table position + 1 of the glyph of unknown code points, 0 none
  JX_FONT_GLYPH* glyphs;  // sorted by code point once loaded
  int32_t glyph_count;    // entries (while loading: the capacity)
  JX_PALETTE* palette;    // the font palette (one reference), or null
};

// jx_font_load flags.
enum : uint16_t {
  JX_FONT_SOURCE_PALETTE = 1,  // frames keep the palette of the picture they were cut from
  JX_FONT_BOXES = 2,           // bounding boxes from the pixels (proportional text needs them)
  JX_FONT_FRAMES = 4,          // a character defined again gets one more frame
};

// Text flags of jx_font_draw_char and jx_font_printf.
enum : int32_t {
  JX_TEXT_CENTER = 0x02,        // with FIT, PROPORTIONAL and ASPECT: centre narrower text
  JX_TEXT_FIT = 0x04,           // scale to the rectangle's height (and width without ASPECT)
  JX_TEXT_PROPORTIONAL = 0x08,  // glyphs as wide as their column box plus 1; else fixed cells
  JX_TEXT_ALTERNATE = 0x20,     // every other row in software, half transparent under OpenGL
  JX_TEXT_ASPECT = 0x40,        // with FIT: keep the glyphs' aspect ratio
  JX_TEXT_TRANSLUCENT = 0x100,  // the translucency set under OpenGL
};

// Error rows of "Font".
enum {
  JX_FONT_ERR_POINTER = 0,
  JX_FONT_ERR_FILE = 1,
  JX_FONT_ERR_FORMAT = 2,
  JX_FONT_ERR_MEMORY = 3,
  JX_FONT_ERR_PALETTE = 4,
  JX_FONT_ERR_INCOMPLETE = 5,
  JX_FONT_ERR_TWICE = 6,
  JX_FONT_ERR_FRAMES = 7,
  JX_FONT_ERR_SIZE = 8,
  JX_FONT_ERR_UTF8 = 9,
  JX_FONT_ERR_TEXT_SIZE = 10,
};

// The module keeps the record (first word the verbose switch). 0 when
// already registered, else 1.
int jx_font_init(JX_MODULE_INIT* init);
// Frees the decode and text buffers; call after the fonts are freed.
void jx_font_deinit();

// 1 loaded (perhaps incomplete, error 5), 0 failed. The record is cleared
// first: free a font held in it before. A failed load may leave the name
// copy in the record; jx_font_free releases it.
int jx_font_load(JX_FONT* font, const char* path, uint16_t flags);
void jx_font_free(JX_FONT* font);

// Table position + 1 of the glyph of `code`; a miss gives the default glyph
// (0 while a font loads); 0 for a null font.
int jx_font_find_char(const JX_FONT* font, uint32_t code);
JX_CHAR* jx_font_get_char(const JX_FONT* font, uint32_t code);
// Frame `frame` (1-based; 0 or less the first; past the count it wraps) of
// the glyph of `code`; null for a null or unloaded font or no glyph.
PCX_BITMAP* jx_font_get_frame(const JX_FONT* font, uint32_t code, int16_t frame);
int jx_font_get_frame_count(const JX_FONT* font, uint32_t code);

// The loader's steps. jx_font_add_line cuts one row of `count` code points
// from `source`, cell by cell from `cell`; 1 when a character could not be
// added (no memory, or its cell lies outside the source), else 0.
int jx_font_add_line(JX_FONT* font, PCX_BITMAP* source, const JX_RECT* cell, const uint32_t* codes, int32_t count,
                     uint16_t flags);
int jx_font_compare_char(const JX_FONT_GLYPH* a, const JX_FONT_GLYPH* b);  // code of a minus code of b
void jx_font_char_free(JX_CHAR* glyph);
// Widens {min x, min y, max x, max y} over the nonzero pixels of the current frame.
void jx_font_flic_bounds(const JX_FLIC* flic, JX_RECT* box);
// 0 with error 8 when the row's cells reach outside the picture, else 1.
int jx_font_check_bitmap_size(const JX_FONT* font, const PCX_BITMAP* bitmap, const char* bitmap_path,
                              const char* font_path, const JX_RECT* cell, const char* text, int32_t count);

// Decodes `text` into *array (capacity *capacity, ended by a 0 entry);
// returns the code points decoded. Mode bit 1 (2): UTF-8, else one code point
// a byte; bit 0 (1): the array may grow (through the memory manager), else
// what does not fit is dropped. 0 for a null text, array or capacity.
enum : uint8_t { JX_DECODE_GROW = 1, JX_DECODE_UTF8 = 2 };
int jx_font_utf_8_to_unicode(uint32_t** array, int32_t* capacity, const char* text, uint8_t mode);

// out = {0, 0, width, cell height}; only JX_TEXT_PROPORTIONAL matters. 1/0.
int jx_font_measure(const JX_FONT* font, const char* text, JX_RECT* out, int32_t flags);
// Draws frame `frame` of the glyph of `code` into `rect`; the width drawn, 0 for nothing.
int jx_font_draw_char(const JX_FONT* font, uint32_t code, int16_t frame, PCX_BITMAP* destination,
                      const JX_RECT* rect, int32_t flags);
// Formats (at most 255 characters; longer is cut, error 10) and draws inside
// `rect` (null: the destination's width by one cell at 0, 0). Returns the
// distance from the rectangle's left edge (after centring) to the pen after
// the last glyph; 0 when nothing was drawn.
int jx_font_printf(const JX_FONT* font, PCX_BITMAP* destination, const JX_RECT* rect, int32_t flags,
                   const char* format, ...) __attribute__((format(printf, 5, 6)));

enum { JX_FONT_TEXT_SIZE = 256 };
