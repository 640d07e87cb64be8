// The font loader: the font file's properties, its glyph sources (pictures
// and animations), the space glyph, aliases, and the finished table.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "platform/bit/jx_bit_blit.h"
#include "platform/bit/jx_bit_fill.h"
#include "platform/flic/jx_flic.h"
#include "platform/font/jx_font_local.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/pal/jx_pal.h"

namespace {

enum { VALUE_SIZE = 256 };  // INI values up to 255 characters
constexpr const char* kProps = "Font Properties";

// Present (possibly empty) or missing; the value is cut to 255 characters.
bool read_text(const char* section, const char* key, char* out, const char* file) {
  // The section and key go to the INI reader together with the buffer size, so every `out` passed
  // here must hold VALUE_SIZE bytes. Success is judged by jx_io_ini_read_failed, not by the text,
  // because an empty value counts as present: an empty Palette is accepted further down, while a
  // missing one refuses the font.
  jx_io_ini_read_string(section, key, out, VALUE_SIZE, file);
  return !jx_io_ini_read_failed(1);
}

bool read_number(const char* section, const char* key, int* value, const char* file) {
  jx_io_ini_read_int(section, key, value, file);
  return !jx_io_ini_read_failed(1);
}

// Reads `key`, else `other` (NumLines / NbLines).
bool read_either(const char* section, const char* key, const char* other, int* value, const char* file) {
  return read_number(section, key, value, file) || read_number(section, other, value, file);
}

// A cell rectangle that fits the record's 16-bit fields with positive sides.
bool make_cell(int64_t x, int64_t y, int64_t w, int64_t h, JX_RECT* out) {
  // The sums are made in 64 bits, so a large row number times a cell height cannot wrap into a
  // valid looking rectangle. The far edges are checked as well as the corner: x 32760 with w 8
  // gives 32768 and is refused.
  if (w < 1 || h < 1 || x < 0 || y < 0 || x + w > INT16_MAX || y + h > INT16_MAX) return false;
  *out = JX_RECT{int16_t(x), int16_t(y), int16_t(w), int16_t(h)};
  return true;
}

bool inside(const JX_RECT& r, const PCX_BITMAP* b) {
  return r.w > 0 && r.h > 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= b->line_width && r.y + r.h <= b->line_count;
}

void set_char_detail(uint32_t code) {
  if (code < 256) jx_error_set_detail("%c", int(code & 0xFF));
  else jx_error_set_detail("%04x", unsigned(code));
}

void take(JX_PALETTE* p) {
  if (p) ++p->count;
}

// Room for one more entry while loading (grown by `step` entries, zeroed).
bool table_room(JX_FONT* f, int32_t step) {
  // Entries below g_font.loading are in use and those up to glyph_count are spare. With a step of
  // 10 the first glyph makes ten entries and the eleventh grows the table to twenty. On failure
  // the old table and its count stay as they were, so the glyphs loaded so far are kept.
  if (g_font.loading < f->glyph_count) return true;
  const int64_t want = int64_t(f->glyph_count) + (step > 0 ? step : 1);
  if (want * int64_t(sizeof(JX_FONT_GLYPH)) > INT32_MAX) return false;
  auto* t = static_cast<JX_FONT_GLYPH*>(jx_mem_realloc(f->glyphs, int32_t(want * sizeof(JX_FONT_GLYPH))));
  if (!t) return false;
  memset(t + f->glyph_count, 0, size_t(want - f->glyph_count) * sizeof(JX_FONT_GLYPH));
  f->glyphs = t;
  f->glyph_count = int32_t(want);
  return true;
}

// The entry a new glyph goes into: the next free one, or in the fourth game's
// table the one of its byte. Null when there is no room.
JX_FONT_GLYPH* new_entry(JX_FONT* f, uint32_t code, int32_t step) {
  // Here `loading` merely counts the entries given out, since the place comes from the code
  // itself. The other branch uses it as the index of the next free entry, and growing may move the
  // table, so a pointer into it must not be kept across another call.
  if (jx_profile_is_vk()) {
    if (code >= 256 || !f->glyphs || f->glyph_count != 256) return nullptr;
    ++g_font.loading;
    return &f->glyphs[code];
  }
  if (!table_room(f, step)) return nullptr;
  return &f->glyphs[g_font.loading++];
}

// State of one load, passed through its steps in the order source, space, aliases, finish. Steps
// do not stop the load when something is missing: they set `incomplete` and go on, and
// jx_font_load reports that once at the end.
struct Load {
  JX_FONT* font;
  const char* path;
  uint16_t flags;
  std::string dir;
  bool incomplete = false;
  // Sources and rows still to read: each needs at least ten bytes of the
  // file, so counts past what it could hold end there (and the load is
  // incomplete) instead of searching the file for keys that cannot be in it.
  int64_t budget = 0;
  // Sources and rows draw on the same budget. A file of 300 bytes allows 30 of them in all, so one
  // source with a huge row count can leave nothing for the sources after it.
  bool spend() {
    if (budget <= 0) {
      incomplete = true;
      return false;
    }
    --budget;
    return true;
  }

  std::string in_dir(const char* name) const { return dir + name; }
  uint8_t mode() const { return jx_font_decode_mode(font); }

  // Reads and decodes row k's characters into the shared buffer; -1 when missing.
  int32_t row(const char* section, int k, char* text) {
    // The decoded codes stay in g_font.codes until the next decode, so a row must be used before
    // another is read. A failed decode also gives -1, and the callers treat both cases as a
    // missing row. Row 1 is Line001 and row 1000 is Line1000, which still fits the key buffer.
    char key[16];
    snprintf(key, sizeof key, "Line%03d", k);
    if (!read_text(section, key, text, path)) return -1;
    return jx_font_decode(font, text);
  }

  int32_t rows(const char* section) {
    int n = 0;
    return read_either(section, "NumLines", "NbLines", &n, path) ? n : 0;
  }

  void picture(const char* section, int type, const std::string& file, int32_t lines);
  void animation(const char* section, int type, const std::string& file, int32_t lines);
  void source(int i);
  void space();
  void aliases();
  void finish();
};

// Cuts a still picture into rows of cells, one text row for each. Type 1 uses the font's cell
// size, and type 2 may replace either side with its own Width or Height. A row that cannot be read
// is skipped without moving the others, because each takes its place from its number: with cells 5
// high, row 3 starts at y 10 even if row 2 is missing.
void Load::picture(const char* section, int type, const std::string& file, int32_t lines) {
  int cw = font->cell_width, ch = font->cell_height;
  if (type == 2) {
    int v;
    if (read_number(section, "Width", &v, path)) cw = v;
    if (read_number(section, "Height", &v, path)) ch = v;
    if (cw < 1 || ch < 1) {
      incomplete = true;
      return;
    }
  }
  PCX_BITMAP sheet{};
  if (!jx_bit_load(&sheet, file.c_str(), (flags & JX_FONT_SOURCE_PALETTE) ? JX_BIT_LOAD_PALETTE : 0)) {
    incomplete = true;
    return;
  }
  // Cells are cut by the blitters, which take these depths.
  const int d = sheet.bits_per_pixel;
  if (d != 8 && d != 15 && d != 16 && d != 24 && d != 32) {
    incomplete = true;
    jx_bit_free(&sheet);
    return;
  }
  char text[VALUE_SIZE];
  for (int32_t k = 1; k <= lines && spend(); ++k) {
    const int32_t n = row(section, k, text);
    JX_RECT cell;
    if (n < 0 || !make_cell(0, int64_t(k - 1) * ch, cw, ch, &cell)) {
      incomplete = true;
      continue;
    }
    // This only reports a picture that is too small. The row is cut all the same, so the cells
    // that do fit are loaded and jx_font_add_line leaves out the others.
    jx_font_check_bitmap_size(font, &sheet, file.c_str(), path, &cell, text, n);
    if (jx_font_add_line(font, &sheet, &cell, g_font.codes, n, flags)) incomplete = true;
  }
  jx_bit_free(&sheet);
}

// Plays the animation from the start once for each text row and cuts that row's cells from each
// frame. Types 4 and 6 use the font's cell size from the top left corner. Types 5 and 7 take a
// rectangle from the file and share its height among the rows.
void Load::animation(const char* section, int type, const std::string& file, int32_t lines) {
  JX_FLIC flic;
  if (!jx_flic_open(&flic, file.c_str(), 1)) {
    incomplete = true;
    return;
  }
  const int32_t frames = flic.frame_count;
  int64_t cx = 0, cy = 0, cw = font->cell_width, chh = int64_t(font->cell_height) * lines;
  if (type == 5 || type == 7) {
    int x = 0, y = 0, w = 0, h = 0;
    read_number(section, "X", &x, path);
    read_number(section, "Y", &y, path);
    read_number(section, "Width", &w, path);
    read_number(section, "Height", &h, path);
    cx = x, cy = y, cw = w, chh = h;
    if (w == 0 && h == 0) {
      // The box starts inside out, with the smallest column and row set to the animation's size
      // and the largest to 0, so the first pixel found replaces them. In `box`, w and h hold the
      // last column and row, hence the + 1 when the size is made. Blank frames of 4x5 leave a
      // width of 0 - 4 + 1 = -3, which is refused below.
      JX_RECT box = {flic.width, flic.height, 0, 0};
      jx_flic_rewind(&flic);
      jx_flic_clear(&flic);
      for (int32_t i = 0; i < frames; ++i) {
        jx_flic_next_frame(&flic, 1);
        jx_font_flic_bounds(&flic, &box);
      }
      cx = box.x, cy = box.y, cw = int64_t(box.w) - box.x + 1, chh = int64_t(box.h) - box.y + 1;
    }
  }
  // Whole pixels only: a height of 7 over two rows gives cells 3 high and leaves the last pixel
  // row unused, and a height of 2 over three rows gives 0.
  const int64_t h = lines > 0 ? chh / lines : 0;
  PCX_BITMAP frame{};
  const JX_RECT whole = {0, 0, flic.width, flic.height};
  // An empty cut (all frames blank, a zero rectangle) or a row height of 0 gives no glyph.
  if (frames < 1 || cw < 1 || h < 1 || !jx_bit_alloc(&frame, &whole, 8)) {
    incomplete = true;
    jx_flic_close(&flic);
    return;
  }
  char text[VALUE_SIZE];
  for (int32_t k = 1; k <= lines && spend(); ++k) {
    const int32_t n = row(section, k, text);
    JX_RECT cell;
    if (n < 0 || !make_cell(cx, cy + (k - 1) * h, cw, h, &cell)) {
      incomplete = true;
      continue;
    }
    jx_font_check_bitmap_size(font, &frame, file.c_str(), path, &cell, text, n);
    // Flic frames are stored as changes to the frame before, so each row has to replay from a
    // cleared picture at the first frame.
    jx_flic_rewind(&flic);
    jx_flic_clear(&flic);
    for (int32_t i = 0; i < frames; ++i) {
      jx_flic_next_frame(&flic, 1);
      memcpy(frame.pixels, flic.frame, size_t(flic.frame_size));
      // Frames cut earlier keep the colours they were cut with.
      if (flic.palette_changed || !frame.palette) {
        // Glyph bitmaps already cut hold a counted reference to the old palette. A new one is
        // therefore allocated instead of changing the colours in place, and only this frame's hold
        // on the old one is given up.
        jx_pal_free(frame.palette);
        frame.palette = jx_pal_alloc(flic.palette);
        flic.palette_changed = 0;
      }
      if (jx_font_add_line(font, &frame, &cell, g_font.codes, n, flags)) incomplete = true;
    }
  }
  jx_bit_free(&frame);
  jx_flic_close(&flic);
}

void Load::source(int i) {
  char section[24], name[VALUE_SIZE];
  // Version 2 numbers its sections with six digits and version 1 with three, so source 1 is
  // File000001 or File001. A source that lacks a name, a type or rows, or has a type such as 3, is
  // skipped and the next one is still tried.
  snprintf(section, sizeof section, font->version == 2 ? "File%06d" : "File%03d", i);
  int type = 0;
  if (!read_text(section, "Name", name, path) || !read_number(section, "Type", &type, path)) {
    incomplete = true;
    return;
  }
  const std::string file = in_dir(name);
  const int32_t lines = rows(section);
  if (lines < 1) {
    incomplete = true;
    return;
  }
  if (type == 1 || type == 2) picture(section, type, file, lines);
  else if (type >= 4 && type <= 7) animation(section, type, file, lines);
  else incomplete = true;
}

// Adds a blank space glyph when no source has defined one. It relies on jx_font_find_char giving 0
// for a miss during loading, so it has to run before finish.
void Load::space() {
  if (jx_font_find_char(font, 32)) return;
  const int16_t cw = font->cell_width, ch = font->cell_height;
  auto* c = static_cast<JX_CHAR*>(jx_mem_calloc(1, sizeof(JX_CHAR)));
  auto** frames = static_cast<PCX_BITMAP**>(jx_mem_calloc(1, sizeof(PCX_BITMAP*)));
  auto* b = static_cast<PCX_BITMAP*>(jx_mem_calloc(1, sizeof(PCX_BITMAP)));
  const JX_RECT cell = {0, 0, cw, ch};
  JX_FONT_GLYPH* e = nullptr;
  // new_entry comes last in this chain because nothing after it can fail. The table then never
  // holds an entry whose glyph was freed by the branch below.
  if (!c || !frames || !b || !jx_bit_alloc(b, &cell, 8) || !(e = new_entry(font, 32, 1))) {
    if (b) jx_bit_free(b);
    jx_mem_free(b);
    jx_mem_free(frames);
    jx_mem_free(c);
    jx_error_set_detail("%s", path);
    jx_font_raise(JX_FONT_ERR_MEMORY);
    incomplete = true;
    return;
  }
  if (jx_font_verbose()) {
    jx_mem_name(c, "JX_CHAR Space Character");
    jx_mem_name(frames, "PCX_BITMAP ** Space Character");
    jx_mem_name(b, "PCX_BITMAP Space Character");
  }
  b->palette = font->palette;
  take(b->palette);
  // A blank cell has no pixels to measure, so its boxes are set by hand: a 4x5 cell gets a tight
  // box of 4x5 and column and row boxes of 2x5.
  b->tight_box = cell;
  b->column_box = b->row_box = JX_RECT{0, 0, int16_t(cw / 2), ch};
  frames[0] = b;
  c->frames = frames;
  c->frame_count = 1;
  *e = JX_FONT_GLYPH{32, 1, c};
}

// Pairs the characters of MapSrc and MapDst by position and gives each source the glyph of its
// target. The longer list is cut to the shorter, and a pair is passed over silently if its source
// already exists or its target does not. Both texts are decoded in the same mode as the rows, so
// their codes can be compared.
void Load::aliases() {
  char src[VALUE_SIZE], dst[VALUE_SIZE];
  if (!read_text("Character Properties", "MapSrc", src, path) ||
      !read_text("Character Properties", "MapDst", dst, path))
    return;
  uint32_t *a = nullptr, *b = nullptr;
  int32_t ca = 0, cb = 0;
  const int32_t na = jx_font_utf_8_to_unicode(&a, &ca, src, mode());
  const int32_t nb = jx_font_utf_8_to_unicode(&b, &cb, dst, mode());
  const int32_t n = na < nb ? na : nb;
  for (int32_t i = 0; i < n; ++i) {
    const int target = jx_font_find_char(font, b[i]);
    if (jx_font_find_char(font, a[i]) || !target) continue;
    // The glyph pointer is taken out before new_entry, which may move the table. An alias entry is
    // stored with `own` 0 because the glyph belongs to its target's entry. The step n - i makes
    // room for all the pairs left, so the table grows at most once in this loop.
    JX_CHAR* glyph = font->glyphs[target - 1].glyph;
    JX_FONT_GLYPH* e = new_entry(font, a[i], n - i);
    if (!e) {
      jx_error_set_detail("%s", path);
      jx_font_raise(JX_FONT_ERR_MEMORY);
      incomplete = true;
      break;
    }
    *e = JX_FONT_GLYPH{a[i], 0, glyph};
  }
  jx_mem_free(a);
  jx_mem_free(b);
}

int compare(const void* a, const void* b) {
  return jx_font_compare_char(static_cast<const JX_FONT_GLYPH*>(a), static_cast<const JX_FONT_GLYPH*>(b));
}

// Turns the loading table into the final one: spare entries are cut off and the rest sorted by
// code. Positions found earlier are no longer valid after the sort. The 256 entry table is left
// alone, because its order is the byte value. If the shrinking realloc fails, the larger block is
// kept and only the count is lowered.
void Load::finish() {
  JX_FONT* f = font;
  if (!jx_profile_is_vk()) {
    const int32_t used = g_font.loading;
    if (used == 0) {
      jx_mem_free(f->glyphs);
      f->glyphs = nullptr;
    } else if (used < f->glyph_count) {
      if (auto* t = static_cast<JX_FONT_GLYPH*>(jx_mem_realloc(f->glyphs, int32_t(used * sizeof(JX_FONT_GLYPH)))))
        f->glyphs = t;
    }
    f->glyph_count = used;
    if (used > 1) qsort(f->glyphs, size_t(used), sizeof(JX_FONT_GLYPH), compare);
  }
  g_font.loading = -1;
  // The space, else the first entry; an empty table has none.
  f->default_glyph = 0;
  // default_glyph counts from 1, so that 0 can mean none. The glyph is tested too, because the 256
  // entry table has the code 32 in place even when no glyph was stored there.
  for (int32_t i = 0; i < f->glyph_count && f->glyphs; ++i)
    if (f->glyphs[i].glyph && f->glyphs[i].code == 32) f->default_glyph = int16_t(i + 1);
  if (f->default_glyph == 0 && f->glyph_count > 0) f->default_glyph = 1;
}

}  // namespace

uint8_t jx_font_decode_mode(const JX_FONT* font) {
  return font && font->version == 2 && !jx_profile_is_vk() ? JX_DECODE_GROW | JX_DECODE_UTF8 : JX_DECODE_GROW;
}

// Returns 1 for a usable font, even when parts of it could not be loaded, and 0 when the font is
// refused. The record is cleared without freeing, so a font loaded into it before must be freed
// first. After a refusal it may already own a name, which jx_font_free gives back.
int jx_font_load(JX_FONT* font, const char* path, uint16_t flags) {
  if (!font) {
    jx_font_raise(JX_FONT_ERR_POINTER);
    return 0;
  }
  memset(font, 0, sizeof *font);
  if (!path || !jx_io_exists(path, JX_IO_EXISTS_ARCHIVE | JX_IO_EXISTS_DISK)) {
    jx_error_set_detail("%s", path ? path : "");
    jx_font_raise(JX_FONT_ERR_FILE);
    return 0;
  }
  Load l{font, path, flags, {}};
  const char* sep = nullptr;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') sep = p;
  // The separator is kept, so "fonts/tiny.fnt" gives "fonts/" and file names can simply be
  // appended. A path with no separator leaves the directory empty.
  if (sep) l.dir.assign(path, size_t(sep - path) + 1);
  // This object lives until the function ends, so each return below also ends the kept-open mode.
  JX_INI_KEPT_OPEN kept(path);

  char name[VALUE_SIZE], palette[VALUE_SIZE];
  const bool has_name = read_text(kProps, "Name", name, path);
  if (has_name) {
    const size_t n = strlen(name);
    font->name = static_cast<char*>(jx_mem_malloc(int32_t(n + 1)));
    if (!font->name) {
      jx_error_set_detail("%s", path);
      jx_font_raise(JX_FONT_ERR_MEMORY);
      return 0;
    }
    memcpy(font->name, name, n + 1);
    if (jx_font_verbose()) jx_mem_name(font->name, name);
  }
  int version = 1;
  if (!jx_profile_is_vk()) {
    // Version is optional, so it is read in quiet mode. A missing value, or any value except 2,
    // ends up as version 1.
    jx_io_ini_set_mode(path, JX_INI_QUIET_ON);
    read_number(kProps, "Version", &version, path);
    jx_io_ini_set_mode(path, JX_INI_QUIET_FLIP);
  }
  font->version = version == 2 && !jx_profile_is_vk() ? 2 : 1;
  int width = 0, height = 0, sources = 0;
  const bool has_width = read_number(kProps, "Width", &width, path);
  const bool has_height = read_number(kProps, "Height", &height, path);
  const bool has_count = read_either(kProps, "NumFiles", "NbFiles", &sources, path);
  const bool has_palette = read_text(kProps, "Palette", palette, path);
  if (!has_name || !has_width || !has_height || !has_count || !has_palette || width < 1 || height < 1 ||
      width > INT16_MAX || height > INT16_MAX) {
    jx_error_set_detail("%s", path);
    jx_font_raise(JX_FONT_ERR_FORMAT);
    return 0;
  }
  // An empty Palette value is allowed and leaves the font without a palette, but a named palette
  // that does not load refuses the font.
  if (palette[0]) {
    const std::string p = l.in_dir(palette);
    font->palette = jx_pal_load(p.c_str());
    if (!font->palette) {
      jx_error_set_detail("%s", p.c_str());
      jx_font_raise(JX_FONT_ERR_PALETTE);
      return 0;
    }
  }
  font->cell_width = int16_t(width);
  font->cell_height = int16_t(height);

  // A section or a row needs at least ten bytes of the file: counts beyond
  // what it could hold are cut there (and the load is incomplete).
  l.budget = jx_io_file_size(path) / 10;
  // From here until finish, g_font is in its loading state, which new_entry and jx_font_find_char
  // depend on. It is shared by the whole module, so two fonts cannot be loaded at the same time.
  g_font.loading = 0;
  if (jx_profile_is_vk()) {
    font->glyphs = static_cast<JX_FONT_GLYPH*>(jx_mem_calloc(256, sizeof(JX_FONT_GLYPH)));
    if (font->glyphs) {
      font->glyph_count = 256;
      for (uint32_t i = 0; i < 256; ++i) font->glyphs[i].code = i;
    }
  }
  // The order matters: sources go first so that a space they define wins over the blank one, the
  // space comes before the aliases so that an alias can point to it, and finish sorts only when no
  // more entries will be added.
  for (int i = 1; i <= sources && l.spend(); ++i) l.source(i);
  l.space();
  l.aliases();
  l.finish();
  if (l.incomplete) {
    jx_error_set_detail("%s", path);
    jx_font_raise(JX_FONT_ERR_INCOMPLETE);
  }
  return 1;
}

// Cuts `count` cells side by side, starting at `cell`, and adds each as a frame of its character.
// Returns 1 if any cell was lost and 0 otherwise; a repeated character is reported but does not
// count as lost. One bad cell does not stop the row.
int jx_font_add_line(JX_FONT* font, PCX_BITMAP* source, const JX_RECT* cell, const uint32_t* codes, int32_t count,
                     uint16_t flags) {
  if (!font || !source || !cell || (!codes && count > 0)) return 1;
  int failed = 0;
  int32_t x = cell->x;
  for (int32_t i = 0; i < count; ++i, x += cell->w) {
    const uint32_t code = codes[i];
    // An x past 16 bits is replaced by -1 so that `inside` refuses it. A plain cast would turn
    // 65536 into 0 and cut the first cell of the picture.
    const JX_RECT r = {int16_t(x > INT16_MAX ? -1 : x), cell->y, cell->w, cell->h};
    if (!inside(r, source)) {
      failed = 1;  // the cell lies outside its source
      continue;
    }
    const int found = jx_font_find_char(font, code);
    // Without JX_FONT_FRAMES the first definition wins. The loop still moves x on, so the
    // characters after a repeated one keep their own cells.
    if (found && !(flags & JX_FONT_FRAMES)) {
      set_char_detail(code);
      jx_font_raise(JX_FONT_ERR_TWICE);
      continue;
    }
    JX_CHAR* c = found ? font->glyphs[found - 1].glyph : nullptr;
    if (!c) {
      c = static_cast<JX_CHAR*>(jx_mem_calloc(1, sizeof(JX_CHAR)));
      JX_FONT_GLYPH* e = c ? new_entry(font, code, 10) : nullptr;
      if (!e) {
        jx_mem_free(c);
        set_char_detail(code);
        jx_font_raise(JX_FONT_ERR_MEMORY);
        failed = 1;
        continue;
      }
      *e = JX_FONT_GLYPH{code, 1, c};
      if (jx_font_verbose()) {
        char n[16];
        if (code < 256) snprintf(n, sizeof n, "%c", int(code));
        else snprintf(n, sizeof n, "%04x", unsigned(code));
        jx_mem_name(c, n);
      }
    }
    if (c->frame_count >= INT16_MAX) {
      failed = 1;
      continue;
    }
    auto** frames =
        static_cast<PCX_BITMAP**>(jx_mem_realloc(c->frames, int32_t((c->frame_count + 1) * sizeof(PCX_BITMAP*))));
    if (!frames) {
      set_char_detail(code);
      jx_font_raise(JX_FONT_ERR_FRAMES);
      failed = 1;
      continue;
    }
    // The grown list is stored at once because the old block may be gone, but frame_count rises
    // only when the bitmap is complete. A failure in between leaves a spare slot that no one
    // counts.
    c->frames = frames;
    auto* b = static_cast<PCX_BITMAP*>(jx_mem_calloc(1, sizeof(PCX_BITMAP)));
    const JX_RECT size = {0, 0, r.w, r.h};
    if (!b || !jx_bit_alloc(b, &size, uint8_t(source->bits_per_pixel))) {
      jx_mem_free(b);
      set_char_detail(code);
      jx_font_raise(JX_FONT_ERR_MEMORY);
      failed = 1;
      continue;
    }
    jx_bit_copy(b, source, nullptr, &r, JX_COPY_SOFTWARE | JX_COPY_TRANSLUCENT);
    // The palette is shared, not copied, and take counts the new user, so it outlives the source
    // bitmap that the caller frees.
    b->palette = (flags & JX_FONT_SOURCE_PALETTE) && source->palette ? source->palette : font->palette;
    take(b->palette);
    if (!(flags & JX_FONT_BOXES)) {
      b->tight_box = b->column_box = b->row_box = size;
    } else if (code == 32) {
      b->tight_box = JX_RECT{0, 0, font->cell_width, font->cell_height};
      b->column_box = b->row_box = JX_RECT{0, 0, int16_t(font->cell_width / 2), font->cell_height};
    } else {
      jx_bit_bounding_box(b, nullptr);
    }
    c->frames[c->frame_count++] = b;
  }
  return failed;
}

// Widens `box` to take in each pixel of the current frame that is not colour 0. The caller sets
// the starting values and calls this once per frame, so the result covers the whole animation.
// Here w and h are the last column and row, not sizes.
void jx_font_flic_bounds(const JX_FLIC* flic, JX_RECT* box) {
  if (!flic || !box || !flic->frame) return;
  for (int32_t y = 0; y < flic->height; ++y) {
    const uint8_t* row = flic->frame + int64_t(y) * flic->width;
    for (int32_t x = 0; x < flic->width; ++x) {
      if (!row[x]) continue;
      if (x < box->x) box->x = int16_t(x);
      if (y < box->y) box->y = int16_t(y);
      if (x > box->w) box->w = int16_t(x);
      if (y > box->h) box->h = int16_t(y);
    }
  }
}

int jx_font_check_bitmap_size(const JX_FONT* font, const PCX_BITMAP* bitmap, const char* bitmap_path,
                              const char* font_path, const JX_RECT* cell, const char* text, int32_t count) {
  if (!font || !bitmap || !cell) return 0;
  // Five characters of width 4 from x 0 need 20 columns, so a picture 16 wide fails. The starting
  // x and y count towards the need, while the message gives only the size of the characters.
  const int64_t need_w = int64_t(cell->x) + int64_t(count) * cell->w, need_h = int64_t(cell->y) + cell->h;
  if (bitmap->line_width >= need_w && bitmap->line_count >= need_h) return 1;
  jx_error_set_detail("Bitmap %s [%s] is %dx%d, and characters \"%s\" are %dx%d", font_path ? font_path : "",
                      bitmap_path ? bitmap_path : "", int(bitmap->line_width), int(bitmap->line_count),
                      text ? text : "", int(int64_t(count) * cell->w), int(cell->h));
  jx_font_raise(JX_FONT_ERR_SIZE);
  return 0;
}
