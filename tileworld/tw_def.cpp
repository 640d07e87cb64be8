// The definition file's lines: world settings, bitmaps, animated bitmaps,
// tiles, sprites, moving cells and animated objects.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/mem/jx_mem.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_level_local.h"
#include "tileworld/tw_pcx.h"

namespace {

// Turns lines of the definition file into entries of the global tables. A line's first character
// picks a reader from kLines; the reader takes its words through Line, checks them and fills the
// next free or the numbered entry. TW_LOADER carries the failed flag, the name maps, the sizes
// seen and the tile slots used from line to line. Order matters: a name or number must be defined
// before a line refers to it, and the tile buffer must exist before a '#' or '$' line.
// tw_def_finish comes last, because it needs the final world size and the complete paths.
constexpr int32_t kTokenSize = 100;  // tokens of at most 99 characters
constexpr int32_t kMaxDigits = 9;    // digits a number may have (int32 safe)
constexpr int32_t kSuperNameSize = 37;

// The tokens of one line: separated by blanks and commas, a name or number
// before '=' ending there too.
struct Line {
  TW_LOADER* ld;
  const char* p;
  // Overwritten by each call of next(), so a reader that needs a word later copies it first.
  char token[kTokenSize];

  // The next token (false when the line has none left); a longer one is fatal.
  bool next() {
    // After a failure no more words come, which ends the readers' loops. False therefore means
    // either the end of the line or a failure, and callers look at ld->failed to tell them apart
    // before they report a missing parameter.
    if (ld->failed) return false;
    if (tw_get_token(&p, token, kTokenSize, " ,=", " ,=", 0) >= kTokenSize) {
      tw_load_fail(ld, "A word of the definition file is too long (at most %i characters) : %s", kTokenSize - 1, token);
      return false;
    }
    return token[0] != 0;
  }
  // The next token as a name (at most `limit` characters), upper case.
  bool name(char* out, int32_t limit = TW_NAME_SIZE - 1) {
    // out must have room for limit + 1 bytes; the length is checked before the copy.
    if (!next()) return false;
    if (int32_t(strlen(token)) > limit) {
      tw_load_fail(ld, "A name of the definition file is too long (at most %i characters) : %s", limit, token);
      return false;
    }
    strcpy(out, token);
    // Only ASCII letters change. find_entry does the same to the names it looks up, so case does
    // not matter in the file.
    for (char* c = out; *c; c++)
      if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
    return true;
  }
};

// A decimal integer: leading blanks, an optional sign, digits up to the first
// other character (none: 0). More than kMaxDigits digits are fatal.
int32_t number(TW_LOADER* ld, const char* text) {
  while (*text == ' ') text++;
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') p++;
  while (*p == '0' && p[1] >= '0' && p[1] <= '9') p++;
  int64_t v = 0;
  // Leading zeros were skipped above and do not count towards the limit: "0000000000012" is 12.
  // The skip stops before the last digit, so "000" still reads as 0.
  for (int32_t digits = 0; *p >= '0' && *p <= '9'; p++) {
    if (++digits > kMaxDigits) {
      tw_load_fail(ld, "A number of the definition file is too long : %s", text);
      return 0;
    }
    v = v * 10 + (*p - '0');
  }
  return int32_t(negative ? -v : v);
}

// The next token as a number; false when missing.
bool next_number(Line& l, int32_t* out) {
  // A missing word leaves *out as it was. A word without digits is no error and reads as 0.
  if (!l.next()) return false;
  *out = number(l.ld, l.token);
  return !l.ld->failed;
}

bool room_for_bitmap(TW_LOADER* ld) {
  // The limit is one below the table size, so the loader leaves the last entry unused.
  if (bitmap_count < TW_BITMAPS - 1) return true;
  tw_load_fail(ld, "Too many bitmaps");
  return false;
}

// The same rule as room_for_bitmap, for the separate table of sprite bitmaps.
bool room_for_sprite_bitmap(TW_LOADER* ld) {
  if (sprite_bitmap_count < TW_SPRITE_BITMAPS - 1) return true;
  tw_load_fail(ld, "Too many Sprite Bitmaps!");
  return false;
}

// find_bitmap / find_sprite_bitmap over the names this load gave: the name
// upper-cased in place, -1 for "NULL", -10 for none.
int find_entry(TW_LOADER* ld, bool sprite, char* name) {
  // The two negative results differ for callers: tiles and sprites accept -1 as "no bitmap" and
  // refuse -10, while animation frames refuse both. Bitmaps and sprite bitmaps have separate maps,
  // so one name may stand in each.
  for (char* c = name; *c; c++)
    if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
  if (strcmp(name, "NULL") == 0) return -1;
  const auto& names = sprite ? ld->sprite_bitmaps : ld->bitmaps;
  const auto it = names.find(name);
  return it == names.end() ? -10 : it->second;
}

// emplace does not replace an existing name, which keeps its first index.
void add_entry(TW_LOADER* ld, bool sprite, const char* name, int32_t index) {
  (sprite ? ld->sprite_bitmaps : ld->bitmaps).emplace(name, int16_t(index));
}

// ---- '@': world settings ----

struct Setting {
  char key;
  int32_t TW_SETTINGS::*field;
  int32_t minimum, maximum;
  int layout;  // index into the loader's seen flags, -1 none
};
// The upper limit of 256 on 'd' and 'e' keeps 256 / size at 1 or more, and the minimum of 1 keeps
// size from being a zero divisor in the slot arithmetic. Columns and rows stay within int16, the
// type that holds a moving cell's position.
const Setting kSettings[] = {
    {'a', &TW_SETTINGS::columns, 1, 32767, -1},     {'b', &TW_SETTINGS::rows, 1, 32767, -1},
    {'c', &TW_SETTINGS::cell_size, 1, INT32_MAX, -1}, {'d', &TW_SETTINGS::floor_size, 1, 256, 0},
    {'e', &TW_SETTINGS::wall_width, 1, 256, 1},     {'f', &TW_SETTINGS::wall_height, 1, INT32_MAX, 2},
    {'g', &TW_SETTINGS::g, INT32_MIN, INT32_MAX, -1}, {'h', &TW_SETTINGS::h, INT32_MIN, INT32_MAX, -1},
    {'i', &TW_SETTINGS::perspective, INT32_MIN, INT32_MAX, -1},
};

// Reads FILE, hor, ver. Both numbers are required, even when a picture is already loaded and the
// file name goes unused.
void background_line(TW_LOADER* ld, const char* text) {
  Line l{ld, text, {}};
  char file[kTokenSize] = "";
  if (l.next()) strcpy(file, l.token);
  int32_t hor = 0, ver = 0;
  if (!next_number(l, &hor)) {
    if (!ld->failed) tw_load_fail(ld, "Parameter missing in Background (hor)");
    return;
  }
  if (!next_number(l, &ver)) {
    if (!ld->failed) tw_load_fail(ld, "Parameter missing in Background (ver)\n");
    return;
  }
  if (hor < 100) fatal_error("*Scale for background should be at least 100 -> %i", hor);
  if (ver < 100) fatal_error("Scale for background should be at least 100 -> %i", ver);
  tw_settings.background_hor = hor;
  tw_settings.background_ver = ver;
  // The first picture stays; a later line changes only the two percentages.
  if (tw_background.loaded) return;
  load_background(file);
  // load_background returns nothing, so its loaded flag is the only sign that it worked.
  if (!tw_background.loaded) ld->failed = true;
}

void setting_line(TW_LOADER* ld, const char* line) {
  // This key carries a file name and two numbers instead of one value, so it does not fit the
  // table. A key found in neither place is ignored.
  if (line[1] == 'j') return background_line(ld, line + 2);
  for (const Setting& s : kSettings) {
    if (s.key != line[1]) continue;
    const int32_t value = number(ld, line + 2);
    if (ld->failed) return;
    if (value < s.minimum || value > s.maximum) return tw_load_fail(ld, "Wrong value for '@%c' : %i", s.key, value);
    if (s.layout >= 0) {
      // The tile buffer is laid out with these sizes: they stay once it exists.
      if (tile_buffer && value != tw_settings.*s.field)
        return tw_load_fail(ld, "'@%c' cannot change after the first bitmap", s.key);
      // tw_def_tile_buffer waits until all three of these flags are raised.
      ld->seen[s.layout] = true;
    }
    tw_settings.*s.field = value;
    return;
  }
}

// ---- '#', '$', '^': bitmaps ----

// FILE[%N][#]: the file name and its options.
struct BitmapFile {
  // For example, "F.PCX%3#" gives path "F.PCX", option 3 and bottom 1.
  char path[kTokenSize];
  int32_t option = 0;
  uint8_t bottom = 0;
};

void split_options(TW_LOADER* ld, const char* token, BitmapFile* f) {
  strcpy(f->path, token);
  // The options are read from the same buffer as the path, so the path is cut at the first of them
  // only after the loop. number() stops at the first character that is not a digit, which lets '#'
  // follow '%N' directly.
  char* options = strpbrk(f->path, "%#");
  if (!options) return;
  for (const char* p = options; *p && !ld->failed; p++) {
    if (*p == '#') f->bottom = 1;
    if (*p == '%') f->option = number(ld, p + 1);
  }
  *options = 0;
}

// Serves three kinds: '^' gives a sprite bitmap its own pixel memory, while '#' (floor) and '$'
// (wall) copy the picture into a slot of the tile buffer. Names and table room are checked before
// the picture is read, so those refusals have no pixels to free.
void bitmap_line(TW_LOADER* ld, const char* line) {
  const char kind = line[0];
  Line l{ld, line + 1, {}};
  char name[TW_NAME_SIZE];
  BitmapFile file;
  if (!l.name(name) || !l.next()) {
    if (!ld->failed) tw_load_fail(ld, "Parameters missing in bitmap line : %s", line);
    return;
  }
  split_options(ld, l.token, &file);
  if (ld->failed) return;
  char lookup[TW_NAME_SIZE];
  strcpy(lookup, name);
  if (kind == '^') {
    if (find_entry(ld, true, lookup) >= 0) return tw_load_fail(ld, "Sprite Bitmap name already exist : %s", name);
    if (!room_for_sprite_bitmap(ld)) return;
  } else {
    // A slot's offset depends on the layout, so floors and walls cannot be placed before the
    // buffer exists.
    if (!tile_buffer) return tw_load_fail(ld, "ERROR FATAL!!!");
    if (find_entry(ld, false, lookup) >= 0) return tw_load_fail(ld, "Bitmap name already exist : %s", name);
    if (!room_for_bitmap(ld)) return;
  }
  // Pixels the picture cache keeps are read in place: a copy of them would
  // only be copied again and freed.
  Pcx_Picture picture{};
  // On a cache hit picture.pixels stays null and only the sizes are filled in. The later tests of
  // picture.pixels therefore free a picture loaded here and leave a cached one alone.
  const uint8_t* pixels = tw_cached_picture(file.path, 10, 10, &picture.rows, &picture.width);
  if (!pixels) {
    if (!load_pcx_file(file.path, 236, 10, 10, &picture)) {
      ld->failed = true;
      return;
    }
    pixels = picture.pixels;
  }
  if (kind == '^') {
    Sprite_Bitmap& s = sprite_bitmap_index[sprite_bitmap_count];
    s = Sprite_Bitmap{};
    s.pixels = static_cast<uint8_t*>(named_malloc(picture.rows * picture.width, "1 sprite bitmap index DATA in load level"));
    if (!s.pixels) {
      if (picture.pixels) checked_free(picture.pixels);
      return tw_load_fail(ld, "Not enough memory for Sprite Bitmap%s", name);
    }
    memcpy(s.pixels, pixels, size_t(picture.rows) * size_t(picture.width));
    strcpy(s.name, name);
    s.option = uint8_t(file.option);
    s.height = int16_t(picture.rows);
    s.width = int16_t(picture.width);
    // No animation drives this entry, and its pixels belong to it. Animated entries made from it
    // share the pixels with owns 0.
    s.driver = -1;
    s.owns = 1;
    // The count goes up last, so a line that fails earlier leaves its half-filled entry outside
    // the table.
    add_entry(ld, true, s.name, sprite_bitmap_count++);
    if (picture.pixels) checked_free(picture.pixels);
    return;
  }
  // Floors and walls fill their regions slot by slot, each counted on its own,
  // so a slot never passes the region laid out for the file's bitmaps.
  const TW_SETTINGS& w = tw_settings;
  const bool floor = kind == '#';
  const int32_t size = floor ? w.floor_size : w.wall_width, band_rows = floor ? w.floor_size : w.wall_height;
  const int32_t k = floor ? ld->floors_placed++ : ld->walls_placed++;
  // floors and walls are the counts the buffer was sized with; one bitmap more would write past
  // its region.
  if (k >= (floor ? ld->floors : ld->walls)) {
    if (picture.pixels) checked_free(picture.pixels);
    return tw_load_fail(ld, "ERROR FATAL!!!");
  }
  // The buffer is 256 pixels wide and filled in bands of slots. With size 64 a band has 4 slots,
  // so floor k = 5 lies in band 1, slot 1: 1 * 64 * 256 + 1 * 64 = 16448. Walls add floor_region,
  // since their bands follow those of the floors.
  const int32_t per_band = 256 / size;
  const int64_t offset =
      (floor ? 0 : ld->floor_region) + int64_t(k / per_band) * band_rows * 256 + (k % per_band) * size;
  Bitmap_Entry& b = bitmap_index[bitmap_count];
  b = Bitmap_Entry{};
  strcpy(b.name, name);
  b.offset = int32_t(offset);
  b.blend = uint8_t(file.option);
  b.bottom = file.bottom;
  b.floor = uint8_t(floor);
  b.transparent = uint8_t(copy_block_to_tile_buffer(picture.rows, picture.width, pixels, tile_buffer,
                                                    b.offset, size, band_rows));
  add_entry(ld, false, b.name, bitmap_count++);
  if (picture.pixels) checked_free(picture.pixels);
}

// ---- '>', '<', ']': animated bitmaps ----

void animated_line(TW_LOADER* ld, const char* line) {
  // Reads NAME and then pairs of frame name and delay. The animation gets an entry of its own in
  // the bitmap or sprite bitmap table, which tiles and sprites name like a still picture and whose
  // picture fields change as it plays.
  const bool sprite = line[0] == '<';
  const char* p = line + 1;
  while (*p == ' ') p++;
  // The mark is taken off before Line starts, or it would become part of the name.
  const uint8_t ping_pong = *p == '*';
  if (ping_pong) p++;
  Line l{ld, p, {}};
  char name[TW_NAME_SIZE];
  if (!l.name(name)) {
    if (!ld->failed) tw_load_fail(ld, "Parameters missing in animated bitmap line : %s", line);
    return;
  }
  char lookup[TW_NAME_SIZE];
  strcpy(lookup, name);
  if (sprite) {
    if (find_entry(ld, true, lookup) >= 0) fatal_error("Sprite Bitmap name already exist : %s", name);
    if (!room_for_sprite_bitmap(ld)) return;
  } else {
    if (find_entry(ld, false, lookup) >= 0) return tw_load_fail(ld, "Bitmap name already exist : %s", name);
    if (!room_for_bitmap(ld)) return;
  }
  if (animated_bitmap_count >= TW_ANIM_BITMAPS - 1) return tw_load_fail(ld, "Too many animated Bitmaps!");
  // Filled in place, but counted only at the end of the function; a refused line leaves the slot
  // for the next one.
  Anim_Bitmap& a = animated_bitmap_index[animated_bitmap_count];
  a = Anim_Bitmap{};
  while (l.next()) {
    if (a.frame_count >= TW_ANIM_FRAMES)
      return tw_load_fail(ld, "You cant have more than %i frames in animated bitmap : %s", TW_ANIM_FRAMES, name);
    const int entry = find_entry(ld, sprite, l.token);
    // "NULL" gives -1 and is refused too, as a frame must have a picture.
    if (entry < 0) return tw_load_fail(ld, sprite ? "Sprite Bitmap doesn't exist %s" : "Bitmap doesn't exist %s", l.token);
    int32_t delay = 0;
    if (!next_number(l, &delay)) {
      if (!ld->failed) tw_load_fail(ld, "Delay Parameter missing in animated bitmap %s", name);
      return;
    }
    a.frames[a.frame_count] = int16_t(entry);
    a.delays[a.frame_count] = int16_t(delay);
    a.frame_count++;
  }
  // The loop above ends the same way at the end of the line and on a failure, so the failure has
  // to be ruled out first.
  if (ld->failed) return;
  if (a.frame_count == 0) return tw_load_fail(ld, "An animated bitmap should have at least 1 frame! -> %s", name);
  a.repeat = -1;
  a.kind = sprite ? TW_DRIVES_SPRITE_BITMAP : TW_DRIVES_BITMAP;
  // The first frame is already showing, so its own delay runs first.
  a.countdown = a.delays[0];
  a.owner = -1;
  a.ping_pong = ping_pong;
  if (sprite) {
    Sprite_Bitmap& s = sprite_bitmap_index[sprite_bitmap_count];
    // Starts as a copy of the first frame, pixel pointer included. owns is cleared below because
    // the memory still belongs to that frame's entry and must be freed once.
    s = sprite_bitmap_index[a.frames[0]];
    strcpy(s.name, name);
    s.owns = 0;
    s.driver = int16_t(animated_bitmap_count);
    add_entry(ld, true, s.name, sprite_bitmap_count);
    a.target = int16_t(sprite_bitmap_count++);
  } else {
    Bitmap_Entry& b = bitmap_index[bitmap_count];
    // The copy shares the first frame's place in the tile buffer, so an animated bitmap uses no
    // slot and is not counted in floors_placed or walls_placed.
    b = bitmap_index[a.frames[0]];
    strcpy(b.name, name);
    add_entry(ld, false, b.name, bitmap_count);
    a.target = int16_t(bitmap_count++);
  }
  animated_bitmap_count++;
}

// ']' [*] NAME = PREFIX, COUNT, DELAY: COUNT sprite bitmaps NAMEnn from
// PREFIXnn.PCX, then the animated sprite bitmap NAME over them.
void super_animated_line(TW_LOADER* ld, const char* line) {
  // Works by writing ordinary lines and passing them to tw_def_line. "]W=P,2,5" becomes
  // "^W00=P00.PCX", "^W01=P01.PCX" and then "<W=W00,5,W01,5", so the checks of those readers apply
  // here as well.
  const char* p = line + 1;
  while (*p == ' ') p++;
  const bool ping_pong = *p == '*';
  if (ping_pong) p++;
  Line l{ld, p, {}};
  char name[TW_NAME_SIZE] = "", prefix[kTokenSize] = "", delay[kTokenSize] = "";
  int32_t count = 0;
  // Each step runs only if the one before it succeeded. The words are copied out between steps,
  // and the delay stays text because animated_line parses it.
  bool whole = l.name(name, kSuperNameSize) && l.next();
  if (whole) strcpy(prefix, l.token);
  whole = whole && next_number(l, &count) && l.next();
  if (whole) strcpy(delay, l.token);
  if (ld->failed) return;
  if (!whole) return tw_load_fail(ld, "Parameters missing in super animated bitmap %s", name);
  char generated[kTokenSize * 2 + 32];
  // A count of 0 or less makes no bitmaps; the animation line then has no frames and animated_line
  // refuses it.
  for (int32_t i = 0; i < count && !ld->failed; i++) {
    snprintf(generated, sizeof generated, "^%s%02d=%s%02d.PCX", name, int(i), prefix, int(i));
    tw_def_line(ld, generated);
  }
  // Frames past the 41st cannot be taken: the line is refused at the 41st.
  std::string frames = std::string("<") + (ping_pong ? "*" : "") + name + "=";
  for (int32_t i = 0; i < count && i <= TW_ANIM_FRAMES && !ld->failed; i++) {
    snprintf(generated, sizeof generated, "%s%s%02d,%s", i ? "," : "", name, int(i), delay);
    frames += generated;
  }
  if (!ld->failed) tw_def_line(ld, frames.c_str());
}

// ---- '%': tiles; '&': sprites ----

void tile_line(TW_LOADER* ld, const char* line) {
  Line l{ld, line + 1, {}};
  int32_t n = 0;
  // The result can be ignored: a missing number leaves n at 0, which the range check below
  // refuses.
  next_number(l, &n);
  if (ld->failed) return;
  if (n < 1 || n >= TW_TILES) return tw_load_fail(ld, "Wrong tile number : %i", n);
  Tile_Def& t = tiles[n];
  if (t.defined) return tw_load_fail(ld, "Tile number already defined : %i", n);
  // Up, down, left, near, right, far.
  int16_t bitmap[6];
  int16_t stretch[6] = {};
  for (int i = 0; i < 6; i++) {
    if (!l.next()) {
      if (!ld->failed) tw_load_fail(ld, "Very Few parameters in tile number %i", n);
      return;
    }
    size_t length = strlen(l.token);
    // The mark has to come off before the lookup, as it is no part of the bitmap's name.
    if (length && l.token[length - 1] == '!') {
      if (i < 2) return tw_load_fail(ld, "ERROR: You couldn't use the property '!' for floors - Tile %i", n);
      stretch[i] = 1;
      l.token[length - 1] = 0;
    }
    // -1, from "NULL", is stored and means that this face has no bitmap.
    const int found = find_entry(ld, false, l.token);
    if (found == -10) return tw_load_fail(ld, "Bitmap name don't exist : %s", l.token);
    bitmap[i] = int16_t(found);
  }
  // The bitmaps go in as up, down, far, near, left, right, but the stretch flags as left, near,
  // right, far, so the indices must follow the members of Tile_Def. Written only once all six
  // names are found, so a refused line leaves the tile undefined.
  t = Tile_Def{1, bitmap[0], bitmap[1], bitmap[5], bitmap[3], bitmap[2], bitmap[4],
               stretch[2], stretch[3], stretch[4], stretch[5]};
}

// A negative size -p is p percent of the bitmap's: size x p x 0.01 with the
// single-precision constant, truncated.
int16_t sprite_size(int32_t value, int32_t bitmap_size) {
  // The float constant lies slightly below 0.01, so exact results can drop by one: -50 of a bitmap
  // size of 64 gives 3200 * 0.01f = 31.9999993, which truncates to 31, not 32.
  if (value >= 0) return int16_t(value);
  const double scaled = double(int64_t(bitmap_size) * -int64_t(value)) * double(0.01f);
  return int16_t(int64_t(scaled));
}

void sprite_line(TW_LOADER* ld, const char* line) {
  Line l{ld, line + 1, {}};
  int32_t n = 0;
  next_number(l, &n);
  if (ld->failed) return;
  // Sprite 0 is valid, unlike tile 0. A line without a number reads as sprite 0 and is then
  // refused for its missing parameters.
  if (n < 0 || n >= TW_SPRITES - 1) return tw_load_fail(ld, "Wrong sprite number : %i", n);
  if (sprites[n].defined) return tw_load_fail(ld, "Sprite number already defined : %i", n);
  char bitmap_name[kTokenSize] = "";
  // In file order: height, width, blend and the eight words.
  int32_t values[11];
  bool whole = l.next();
  if (whole) strcpy(bitmap_name, l.token);
  for (int i = 0; whole && i < 11; i++) whole = next_number(l, &values[i]);
  if (ld->failed) return;
  if (!whole) return tw_load_fail(ld, "Very Few parameters in sprite number %i", n);
  const int bitmap = find_entry(ld, true, bitmap_name);
  if (bitmap == -10) return tw_load_fail(ld, "Sprite Bitmap name don't exist : %s", bitmap_name);
  // A sprite named "NULL" has no bitmap to take a percentage of, so its negative sizes become 0.
  const Sprite_Bitmap* b = bitmap >= 0 ? &sprite_bitmap_index[bitmap] : nullptr;
  Sprite_Def& s = sprites[n];
  s = Sprite_Def{};
  s.defined = 1;
  s.bitmap = int16_t(bitmap);
  s.height = sprite_size(values[0], b ? b->height : 0);
  s.width = sprite_size(values[1], b ? b->width : 0);
  s.blend = uint8_t(values[2]);
  for (int i = 0; i < 8; i++) s.words[i] = int16_t(values[3 + i]);
}

// ---- '*': moving cells; '+': animated objects ----

void moving_cell_line(TW_LOADER* ld, const char* line) {
  // Reads z, x, tile, up, down, mode and then groups of altitude, speed and delay until the line
  // ends. The position comes first because the messages name it.
  Line l{ld, line + 1, {}};
  int32_t z = 0, x = 0, tile = 0, up = 0, down = 0, mode = 0;
  next_number(l, &z);
  next_number(l, &x);
  if (ld->failed) return;
  if (mov_cell_count >= TW_MOVING_CELLS)
    return tw_load_fail(ld, "Too many moving cells (at most %i) -> z:%i x:%i", TW_MOVING_CELLS, z, x);
  // Checked here only against the int16 range, as the world size may still change on a later line;
  // tw_def_finish compares it with the rows and columns.
  if (z < 0 || z > 32767 || x < 0 || x > 32767)
    return tw_load_fail(ld, "A moving cell is outside the world -> z:%i x:%i", z, x);
  if (!(next_number(l, &tile) && next_number(l, &up) && next_number(l, &down) && next_number(l, &mode))) {
    if (!ld->failed) tw_load_fail(ld, "Parameters missing in moving cell -> z:%i x:%i", z, x);
    return;
  }
  if (tile < 0 || tile >= TW_TILES || !tiles[tile].defined)
    return tw_load_fail(ld, "A tile number used by an animated cell, is NOT defined! ->%i", tile);
  if (up < down) fatal_error("The down face altitude cant be higher than the up face in moving cell: %i %i", z, x);
  Moving_Cell& m = mov_cell_index[mov_cell_count];
  m = Moving_Cell{};
  int32_t altitude = 0, speed = 0, delay = 0;
  // The list may end only before an altitude. Running out inside a group is an error.
  while (next_number(l, &altitude)) {
    if (!next_number(l, &speed)) {
      if (!ld->failed) tw_load_fail(ld, "Speed parameter missing in moving cell -> %i x:%i", z, x);
      return;
    }
    if (!next_number(l, &delay)) {
      if (!ld->failed) tw_load_fail(ld, "Delay parameter missing in moving cell -> %i x:%i", z, x);
      return;
    }
    if (m.frame_count >= TW_PATH_FRAMES)
      return tw_load_fail(ld, "You cant have more than %i frames per moving cell", TW_PATH_FRAMES);
    m.altitude[m.frame_count] = int16_t(altitude);
    m.speed[m.frame_count] = int16_t(speed);
    m.delay[m.frame_count] = int16_t(delay);
    m.frame_count++;
  }
  if (ld->failed) return;
  if (m.frame_count < 2) return tw_load_fail(ld, "A moving cell should have at least 2 frames! -> %i x:%i", z, x);
  m.row = int16_t(z);
  m.column = int16_t(x);
  m.tile = int16_t(tile);
  m.up = int16_t(up);
  m.down = int16_t(down);
  m.mode = uint8_t(mode);
  // The cell has no altitude yet: the first tick only places it, and movement starts with the next
  // one.
  m.current = TW_NO_VALUE;
  m.wait = TW_NO_VALUE;
  mov_cell_count++;
}

void animated_object_line(TW_LOADER* ld, const char* line) {
  Line l{ld, line + 1, {}};
  int32_t sprite = 0;
  next_number(l, &sprite);
  if (ld->failed) return;
  if (sprite < 0 || sprite >= TW_SPRITES || !sprites[sprite].defined)
    return tw_load_fail(ld, "An Sprite number used by an animated objetc, is NOT defined! -> %i", sprite);
  if (ani_objects_count >= TW_ANIM_OBJECTS)
    return tw_load_fail(ld, "Too many animated objects (at most %i) -> %i", TW_ANIM_OBJECTS, sprite);
  Anim_Object& a = Ani_Objects_Index[ani_objects_count];
  a = Anim_Object{};
  // Indexed from the second value of a group, because a missing X is the normal end of the list.
  static const char* const kMissing[] = {"'Y' parameter missing in animated object -> %i",
                                         "'Z' parameter missing in animated object -> %i",
                                         "Speed parameter missing in animated object -> %i",
                                         "Delay parameter missing in animated object -> %i"};
  int32_t v[5];
  // Each way point is X, Y, Z, speed and delay. A single one is enough; its leg leads back to
  // itself and has length 0.
  while (next_number(l, &v[0])) {
    for (int i = 1; i < 5; i++)
      if (!next_number(l, &v[i])) {
        if (!ld->failed) tw_load_fail(ld, kMissing[i - 1], sprite);
        return;
      }
    if (a.frame_count >= TW_PATH_FRAMES)
      return tw_load_fail(ld, "You cant have more than %i frames per animated object", TW_PATH_FRAMES);
    const int f = a.frame_count++;
    a.x[f] = int16_t(v[0]);
    a.y[f] = int16_t(v[1]);
    a.z[f] = int16_t(v[2]);
    a.speed[f] = int16_t(v[3]);
    a.delay[f] = int16_t(v[4]);
  }
  if (ld->failed) return;
  if (a.frame_count == 0) return tw_load_fail(ld, "An animated objectl should have at least 1 frame! -> %i", sprite);
  // The sprite number for now. Once the level is loaded this field is used as an index into
  // objects.
  a.object = int16_t(sprite);
  ani_objects_count++;
}

// Each leg runs from way point i to the next (the last back to the first).
// A leg of length 0 or a speed of 0 or less takes no time and no velocity,
// so the object goes on to the next way point at once.
void make_legs(Anim_Object& a) {
  for (int i = 0; i < a.frame_count; i++) {
    // From (6, 0, 6) to (30, 0, 6) at speed 2 the length is 24, so the duration is 12 and vx is 2.
    // The way back at speed 4 takes 6 with vx -4. The modulo makes the last leg end at way point
    // 0.
    const int j = (i + 1) % a.frame_count;
    const double dx = a.x[j] - a.x[i], dy = a.y[j] - a.y[i], dz = a.z[j] - a.z[i];
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Both tests are needed: speed 0 would divide by zero here, and a duration of 0 would do so in
    // the velocities below.
    const double duration = length > 0 && a.speed[i] > 0 ? length / a.speed[i] : 0.0;
    a.duration[i] = duration;
    a.vx[i] = duration > 0 ? dx / duration : 0.0;
    a.vy[i] = duration > 0 ? dy / duration : 0.0;
    a.vz[i] = duration > 0 ? dz / duration : 0.0;
  }
  // The object starts at way point 0 without a wait and already on its first leg. Needs at least
  // one way point, which animated_object_line ensures.
  a.frame = 0;
  a.wait = 0;
  a.time_left = a.duration[0];
}

typedef void (*LineReader)(TW_LOADER*, const char*);
struct LineKind {
  char first;
  LineReader read;
};
const LineKind kLines[] = {
    {'@', setting_line},      {'#', bitmap_line},         {'$', bitmap_line},
    {'^', bitmap_line},       {'>', animated_line},       {'<', animated_line},
    {']', super_animated_line}, {'%', tile_line},         {'&', sprite_line},
    {'*', moving_cell_line},  {'+', animated_object_line},
};

}  // namespace

// A line that starts with another character, or an empty one, is ignored without a message.
void tw_def_line(TW_LOADER* ld, const char* line) {
  for (const LineKind& k : kLines)
    if (k.first == line[0]) return k.read(ld, line);
}

void tw_def_tile_buffer(TW_LOADER* ld) {
  // Returns quietly until all three sizes are known and again once the buffer exists, so repeated
  // calls do no harm. The floor and wall counts must be final before the call that allocates.
  if (tile_buffer || !(ld->seen[0] && ld->seen[1] && ld->seen[2])) return;
  const TW_SETTINGS& w = tw_settings;
  // Rounds up to whole bands: 5 floors of size 64, at 4 a band, need (5 - 1) / 4 + 1 = 2 bands, or
  // 64 * 2 * 256 = 32768 bytes. The sums are 64-bit because a large wall height would overflow
  // int32.
  const int64_t floor_region = int64_t(w.floor_size) * ((ld->floors - 1) / (256 / w.floor_size) + 1) * 256;
  const int64_t size = floor_region + int64_t(w.wall_height) * ((ld->walls - 1) / (256 / w.wall_width) + 1) * 256;
  if (!tw_tile_buffer_alloc(size, "tile buffer in load level"))
    return tw_load_fail(ld, "Sorry, Not enough memory for tiles");
  // Walls start here; bitmap_line adds it to their offsets.
  ld->floor_region = int32_t(floor_region);
}

void tw_def_finish(TW_LOADER* ld) {
  // Rows and columns are final only now, so positions accepted by moving_cell_line can still turn
  // out to lie outside the world.
  for (int32_t i = 0; i < mov_cell_count; i++) {
    const Moving_Cell& m = mov_cell_index[i];
    if (m.row >= tw_settings.rows || m.column >= tw_settings.columns)
      return tw_load_fail(ld, "A moving cell is outside the world -> z:%i x:%i", m.row, m.column);
  }
  for (int32_t i = 0; i < ani_objects_count; i++) make_legs(Ani_Objects_Index[i]);
}
