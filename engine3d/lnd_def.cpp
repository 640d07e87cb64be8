// The definition-file reader: the file stack, the line handling, the
// argument readers, and the instructions for textures, models, holes, the
// skybox and renames (the object-type ones are in lnd_def_type).
#include <cmath>
#include <cstring>
#include <new>

#include "engine3d/gen_bit.h"
#include "engine3d/gen_gl.h"
#include "engine3d/gen_m3d.h"
#include "engine3d/gen_mdl.h"
#include "engine3d/gen_mem.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_def_local.h"
#include "engine3d/lnd_info.h"
#include "os/os_file.h"
#include "platform/base/jx_base.h"

namespace {

// Source name handed with __LINE__ to the memory calls here and to gen_tex_get_info.
const char kFile[] = "lnd_load.c";

// One open definition file. A filled slot owns the stream, the path copy and the held bytes, and
// close_file gives up all three together.
struct DefFile {
  JX_FILE* file;
  char* path;  // upper-cased copy
  // A plain file's bytes, read whole when it opens (a NUL after them), its
  // lines then cut in memory; null: lines read from the stream.
  char* bytes;
  // Length of bytes and the offset of the next line in it; both stay 0 when lines come from the
  // stream.
  int32_t size, pos;
};
// Larger files, and those of unknown size, are read a line at a time.
constexpr long kHeldMax = 1 << 20;
// A stack: the top, at g_open - 1, is the file being read. A LOAD line pushes a file, whose lines
// are then handled before the rest of the file that named it.
DefFile g_files[LND_DEF_MAX_FILES];
int32_t g_open = 0;

// A pair owns both strings, made by lnd_def_copy_text and released in lnd_texture_renames_free.
struct Rename {
  char* old_name;
  char* new_name;
};
Rename g_renames[LND_DEF_MAX_RENAMES];
// Entries below this count have both strings set; def_texture_rename drops a pair when either copy
// failed.
int32_t g_rename_count = 0;

// Index fields use -1 for "none yet", which the lnd_def_need_ functions test. The hole maxima
// start at 1 because def_hole_x_y divides by half of them. Fields not set here are zero, so the
// map file names start empty.
lnd_def_state start_state() {
  lnd_def_state s{};
  s.texture = s.texture_mix = s.object_type = s.hole = -1;
  s.hole_max_x = s.hole_max_y = 1.0f;
  for (float& scale : s.collision_scale) scale = 1.0f;
  s.detail_texture = -1;
  return s;
}
lnd_def_state g_state = start_state();

// Leaves g_open alone: the caller lowers it. Clearing the slot drops the pointers just released,
// so none of them can be used or released again.
void close_file(DefFile& f) {
  jx_io_fclose(f.file);
  lnd_def_release(f.path);
  delete[] f.bytes;
  f = DefFile{};
}

void close_files() {
  while (g_open > 0) close_file(g_files[--g_open]);
}

// Reads a plain file's bytes whole (the stream is then at its end); null,
// the stream at its start, for an archive member, a file of unknown or large
// size, or a short read. Outside the engine's memory accounting: the game's
// memory figures stay those of its own blocks.
char* hold_bytes(JX_FILE* file, int32_t* size) {
  if (file->entry != 0) return nullptr;
  const long length = jx_io_size(file);
  if (length <= 0 || length > kHeldMax) return nullptr;
  // One byte more than the file, for the closing NUL. With nothrow a failed allocation gives null,
  // and the caller falls back to reading the stream.
  char* bytes = new (std::nothrow) char[size_t(length) + 1];
  if (!bytes) return nullptr;
  if (jx_io_fread(bytes, 1, size_t(length), file) != size_t(length)) {
    delete[] bytes;
    // A short read has moved the stream; without the rewind the line-by-line fallback would miss
    // the start of the file.
    jx_io_fseek(file, 0, 0);
    return nullptr;
  }
  bytes[length] = 0;
  *size = int32_t(length);
  return bytes;
}

// Takes the file by reference because the held form advances f.pos. Both forms write the line to
// text, and lnd_load_def takes a negative result as the end of the file.
int32_t read_line(DefFile& f, char* text) {
  return f.bytes ? gen_read_line_held(f.bytes, f.size, &f.pos, text) : gen_read_line(f.file, text);
}

bool vk() { return jx_profile_is_vk(); }

// Skip and stop sets of the argument readers, by lnd_def_reader.
struct ReaderSets {
  const char* skip;
  const char* stop;
};
// Indexed directly by lnd_def_reader, so the rows must keep the order of that enum. The sets work
// in pairs: the name reader stops at '=', and the value reader that follows has '=' in its skip
// set, so it passes the sign before taking its text.
const ReaderSets kReaders[] = {
    {" ", " ="},   // name
    {" =", " "},   // value
    {" ", " "},    // word
    {" ", ""},     // rest
    {" ", " ,"},   // name-comma
    {" =", " ,"},  // value-comma
    {" ,", " ,"},  // item
    {" ,", " "},   // last item
    {" ,", " ="},  // number-eq
    {" =,", " ,"},  // band item
};

// The test for the closing NUL must come first: strchr also finds the NUL that ends the set, so
// without it the cursor would run past the end of the line.
void skip_chars(lnd_def_line* line, const char* set) {
  while (*line->cursor && strchr(set, *line->cursor)) line->cursor++;
}

}  // namespace

// ---- Arguments and numbers ----

void lnd_def_read(lnd_def_line* line, lnd_def_reader reader, char* out) {
  // The cursor moves on with each read, so the order of the calls in a handler is the syntax of
  // its line. The out buffer must hold LND_DEF_BUFFER bytes.
  const ReaderSets& r = kReaders[reader];
  gen_get_token(&line->cursor, out, LND_DEF_BUFFER, r.skip, r.stop, 1);
}

// Looks ahead without moving the cursor. Only spaces count as nothing left: a lone trailing comma
// still gives true, so loops built on this must deal with separators themselves.
bool lnd_def_more(const lnd_def_line* line) {
  for (const char* p = line->cursor; *p; p++)
    if (*p != ' ') return true;
  return false;
}

// Cuts toward zero and clamps, so -2.9 gives -2 and 3000000000 gives INT32_MAX. The range is
// tested before the cast because converting a double that does not fit is undefined. The negated
// comparison also catches NaN, which gives INT32_MIN.
int32_t lnd_def_whole(const char* text) {
  const double v = std::trunc(gen_parse_float(text));
  if (!(v > double(INT32_MIN))) return INT32_MIN;
  if (!(v < double(INT32_MAX))) return INT32_MAX;
  return int32_t(v);
}

int32_t lnd_def_integer(const char* text) { return gen_parse_int(text); }
float lnd_def_real(const char* text) { return float(gen_parse_float(text)); }

// Checks characters, not the form of the number, and does not stop the caller, which goes on to
// parse the text. "1a2b" counts 2 bad characters, "1e5" counts 1 for the 'e', and an empty text
// counts none.
void lnd_def_check_number(const char* text, const char* keyword) {
  int32_t bad = 0;  // each is reported
  for (const char* p = text; *p; p++) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '-' || c == '+')) bad++;
  }
  gen_fatal_error_repeated(bad, "%s can only contain numbers, not this -> %s", keyword, text);
}

// ---- State ----

char* lnd_def_copy_text(const char* text, const char* name) {
  const size_t n = strlen(text) + 1;
  // The allocator takes a 32-bit size, so a longer text gives null, as a failed allocation does.
  // Callers must test for null, and they own the copy until lnd_def_release.
  char* p = n < INT32_MAX ? static_cast<char*>(gen_mem_malloc(kFile, __LINE__, int32_t(n), name)) : nullptr;
  if (p) memcpy(p, text, n);
  return p;
}

// Null is accepted, so a half-made rename pair or an empty file slot can be released without a
// test at the call.
void lnd_def_release(void* block) {
  if (block) gen_mem_free(kFile, __LINE__, block);
}

// Both accessors give the same object. reset_state assigns to it in place, so the pointer stays
// good across loads while the values behind it change.
lnd_def_state* lnd_def_state_edit() { return &g_state; }
const lnd_def_state* lnd_def_get_state() { return &g_state; }

uint8_t lnd_def_zone() {
  // Read again at each call, so a change of the variable reaches the next load. The range is
  // tested before narrowing: 12.7 gives 12, while -1, 300 and NaN give zone 0.
  const double zone = gen_global_var_get(LNDVAR_MEMORY_ZONE);
  return zone >= 0.0 && zone <= 255.0 ? uint8_t(zone) : 0;
}

// Reports a missing object type but still returns -1, so the caller has to cope with that index.
// The two functions below work the same way.
int32_t lnd_def_need_object_type(const char* keyword) {
  if (g_state.object_type == -1)
    gen_fatal_error("you havent created any object type before initializing %s", keyword);
  return g_state.object_type;
}

int32_t lnd_def_need_texture(const char* keyword) {
  if (g_state.texture == -1) gen_fatal_error("you havent created any texture before initializing %s", keyword);
  return g_state.texture;
}

int32_t lnd_def_need_texture_mix(const char* keyword) {
  if (g_state.texture_mix == -1) gen_fatal_error("you have to create a texture mix to use %s", keyword);
  return g_state.texture_mix;
}

// ---- Renames ----

const char* lnd_texture_rename_seek(char* name) {
  if (!name) return name;
  // Works in place: the caller's own buffer is upper-cased even when no rename matches.
  gen_string_upper(name);
  // The first match wins, so a second rename of the same old name has no effect. The result is
  // then the table's own string, good until lnd_texture_renames_free; without a match it is the
  // name passed in.
  for (int32_t i = 0; i < g_rename_count; i++) {
    gen_string_upper(g_renames[i].old_name);
    if (gen_string_equal(g_renames[i].old_name, name)) return g_renames[i].new_name;
  }
  return name;
}

// Runs at the start of each lnd_load_def and from lnd_def_end. In between the pairs stay, so
// lnd_texture_rename_seek can still use them after the definition files are closed.
void lnd_texture_renames_free() {
  for (int32_t i = 0; i < g_rename_count; i++) {
    lnd_def_release(g_renames[i].old_name);
    lnd_def_release(g_renames[i].new_name);
    g_renames[i] = Rename{};
  }
  g_rename_count = 0;
}

int32_t lnd_texture_rename_count() { return g_rename_count; }

// Can be called with nothing open and no renames, as both loops then do not run. The parsed state
// in g_state is left as it is.
void lnd_def_end() {
  close_files();
  lnd_texture_renames_free();
}

// ---- Files and lines ----

namespace {
constexpr const char* kEngineLogs[] = {"error.txt", "history.txt"};
}  // namespace

void lnd_def_open(const char* path) {
  lnd_check_inited();
  if (!path) path = "";
  // Tested before anything is opened, so a refusal has nothing to undo and the files already on
  // the stack go on being read.
  if (g_open >= LND_DEF_MAX_FILES) {
    gen_fatal_error("too many def files open at the same time %i", g_open);
    return;
  }
  // Each bad line of a log would append more lines to it while it is read.
  for (const char* log : kEngineLogs)
    if (os_file_same(path, log)) {
      gen_fatal_error("the file %s is the engine log %s, you cant load it as a def file", path, log);
      return;
    }
  JX_FILE* file = jx_io_fopen(path, "rb");
  if (!file) {
    gen_fatal_error("cant open file %s", path);
    return;
  }
  // Until the slot is filled nothing else owns the stream, so a failed copy has to close it here.
  char* copy = lnd_def_copy_text(path, "def_filenames");
  if (!copy) {
    jx_io_fclose(file);
    return;
  }
  // Done after the open, which used the path as written. The upper-cased copy is what def_load
  // compares new names with.
  gen_string_upper(copy);
  int32_t size = 0;
  // Null is no error here: read_line then takes the lines from the stream.
  char* bytes = hold_bytes(file, &size);
  // Ownership of the stream, the copy and the bytes passes to the slot. The new top is read from
  // the next pass of the loop in lnd_load_def.
  g_files[g_open++] = DefFile{file, copy, bytes, size, 0};
}

namespace {

// Takes the whole rest of the line as the value, not one token. The value buffer is scratch space
// of LND_DEF_BUFFER bytes, needed because the line itself is const here.
void assign_variable(int32_t var, const char* cursor, char* value) {
  const char* name = gen_global_var_entry(var)->name;
  while (*cursor == ' ') cursor++;
  if (!*cursor) gen_fatal_error("you have to asign a value to the engine var %s", name);
  snprintf(value, LND_DEF_BUFFER, "%s", cursor);
  gen_string_upper(value);
  int32_t bad = 0;  // each is reported
  for (const char* p = value; *p; p++) {
    const char c = *p;
    // Narrower than lnd_def_check_number: a '+' counts as bad here.
    if (!((c >= '0' && c <= '9') || c == '.' || c == ' ' || c == '-')) bad++;
  }
  gen_fatal_error_repeated(bad, "the engine var %s can only be set with numbers and not with this -> %s", name, value);
  gen_global_var_set(var, gen_parse_float(value));
}

void instruction(lnd_def_line* line, const char* token) {
  // The shorter profile uses the first rows of the same table. A keyword past its end is still
  // found, but is passed over in silence instead of being reported as unknown.
  const int32_t rows = vk() ? LND_DEF_KEYWORDS_VK : LND_DEF_KEYWORDS;
  const int32_t slot = lnd_def_keyword_slot(token);
  if (slot >= 0) {
    const char* keyword = lnd_def_keyword(slot);
    // An empty token (a blank line) matches an empty slot: nothing to do.
    if (slot < rows && *keyword) {
      // Several rows share one handler, such as def_texture_field, which tells them apart by this
      // name; it must be set before the call. Handlers also use it in their messages.
      line->keyword = keyword;
      lnd_def_rows()[slot].handler(line);
    }
    return;
  }
  // Tested after the keyword search and on the first token alone, so it covers a whole-line
  // comment, not one that follows an instruction.
  if (strncmp(token, "//", 2) == 0) return;  // a comment
  gen_fatal_error("unknown instruction -> %s", token);
}

// Sorts a line by its first token: a token followed by '=' is refused, an engine variable is
// assigned, and the rest goes to instruction. The token buffer must hold LND_DEF_BUFFER bytes.
void handle_line(const char* text, char* token, lnd_def_line* line) {
  const char* cursor = text;
  gen_get_token(&cursor, token, LND_DEF_BUFFER, " ", " =", 1);
  if (*cursor == '=') {
    if (gen_global_var_seek(token) >= 0) gen_fatal_error("the engine var name %s is a reserved word", token);
    gen_fatal_error("you cant create your own global vars with this version of the engine -> %s", token);
    return;
  }
  // Variables are sought before keywords, so a variable with the same name as an instruction would
  // hide it.
  const int32_t var = gen_global_var_seek(token);
  if (var >= 0) {
    assign_variable(var, cursor, line->arg[0]);
    return;
  }
  // The handler goes on reading from just after the keyword.
  line->cursor = cursor;
  instruction(line, token);
}

// Puts back what one definition file starts from.
void reset_state() {
  // Saved before the reset because the collision scales and the detail texture carry over from one
  // definition file to the next.
  const lnd_def_state engine_wide = g_state;
  g_state = start_state();
  memcpy(g_state.collision_scale, engine_wide.collision_scale, sizeof g_state.collision_scale);
  g_state.detail_texture = engine_wide.detail_texture;
  lnd_texture_renames_free();  // the pairs of a map never loaded
  // The settings from here on live outside g_state, so assigning start_state does not touch them.
  // Without these calls, colours, altitude textures, sky, background and skybox of the previous
  // load would remain for a file that does not set them.
  gen_mdl_set_transparent_color(-1);
  lnd_set_texture_transparent_color(-1);
  lnd_altitude_textures_init();
  gen_global_var_set(LNDVAR_SKY_TEXTURE_NUMBER, -1.0);
  gen_global_var_set(LNDVAR_BACKGROUND_TEXTURE_NUMBER, -1.0);
  for (int32_t face = 0; face < 6; face++) gen_skybox_texture(face, nullptr, 1.0f, 1.0f);
  gen_gl_set_reduce_textures_if_less_than(-1);
  gen_gl_set_textures_reduce_factor(2);
}

// Layout of the one work block, in units of LND_DEF_BUFFER: the line at 0, the first token at 1,
// the three arguments at 2 to 4, 5 in all.
constexpr int32_t kLine = 0, kToken = 1, kArg0 = 2, kBuffers = kArg0 + 3;

}  // namespace

// Resets the state, opens the first file and handles lines until the stack is empty. A LOAD line
// pushes a file during handle_line, so the next pass reads from that file; when it ends it is
// popped and reading goes on after the LOAD line. If the first file cannot be opened the loop does
// not run, and the state stays at its start values. The results are left in g_state and the rename
// table.
void lnd_load_def(const char* path) {
  lnd_check_inited();
  reset_state();
  char* buffers = static_cast<char*>(
      gen_mem_malloc(kFile, __LINE__, kBuffers * LND_DEF_BUFFER, "lnd_aux_buffer in lnd_load_def"));
  if (!buffers) {
    gen_fatal_error("not enough memory for lnd_aux_buffer in lnd_load_def");
    return;
  }
  char* text = buffers + kLine * LND_DEF_BUFFER;
  char* token = buffers + kToken * LND_DEF_BUFFER;
  lnd_def_line line{};
  for (int i = 0; i < 3; i++) line.arg[i] = buffers + (kArg0 + i) * LND_DEF_BUFFER;

  // Empties the stack first, so that files still open from before are not read as part of this
  // load.
  close_files();
  lnd_def_open(path);
  while (g_open > 0) {
    // Taken anew on each pass, since the line handled last may have pushed another file.
    DefFile& top = g_files[g_open - 1];
    if (read_line(top, text) < 0) {
      close_file(top);
      g_open--;
      continue;
    }
    handle_line(text, token, &line);
  }
  // The argument pointers in line point into this block, so handlers must copy what they keep, as
  // map_filename and def_texture_rename do.
  lnd_def_release(buffers);
}

// ---- Instructions ----

namespace {

void def_load(lnd_def_line* line) {
  char* file = line->arg[0];
  lnd_def_read(line, LND_READ_WORD, file);
  // Compares with the files still open, which stops a file from loading itself, directly or
  // through another, until the stack is full. A file that has ended is off the stack: A may load B
  // twice in a row, but B may not load A.
  for (int32_t i = 0; i < g_open; i++)
    if (gen_string_equal(g_files[i].path, file)) {
      gen_fatal_error("The file %s is already in memory, you cant load it again in %s", file,
                      g_files[g_open - 1].path);
      return;
    }
  lnd_def_open(file);
}

void def_texture(lnd_def_line* line) {
  char *name = line->arg[0], *file = line->arg[1], *alpha = line->arg[2];
  lnd_def_read(line, LND_READ_NAME, name);
  lnd_def_read(line, LND_READ_VALUE, file);
  // The third buffer serves twice: it first holds the word that may be ALPHA_MAP, then the file
  // name of the alpha map. The comparison is therefore kept in has_alpha before the second read.
  lnd_def_read(line, LND_READ_NAME, alpha);
  const bool has_alpha = gen_string_equal(alpha, "ALPHA_MAP");
  if (has_alpha) lnd_def_read(line, LND_READ_VALUE, alpha);
  const int32_t texture = gen_tex_load(name, file, has_alpha ? alpha : nullptr, lnd_def_zone());
  // Set even when the load was refused, so that the TEXTURE_ lines that follow do not change the
  // texture loaded before.
  g_state.texture = texture;
  if (vk() || texture < 0) return;  // a refused load was reported
  gen_texture entry{};
  gen_tex_get_info(kFile, __LINE__, texture, &entry);
  // Takes the detail texture in force now; a later DETAIL_TEXTURE line does not reach back to this
  // entry.
  entry.detail = g_state.detail_texture;
  gen_tex_set_info(texture, &entry);
}

void def_animated_texture(lnd_def_line* line) {
  char *name = line->arg[0], *frame = line->arg[1], *delay = line->arg[2];
  lnd_def_read(line, LND_READ_NAME, name);
  // Passes the '=' so that the loop test sees either the first frame or the end of the line.
  skip_chars(line, " =");
  const int32_t animation = gen_tex_create_animation(name, lnd_def_zone());
  gen_tex_animation record{};
  if (animation >= 0) gen_tex_get_animation(animation, &record);
  // The animation's own texture entry becomes the current texture, so the TEXTURE_ field lines
  // work on it too.
  g_state.texture = animation >= 0 ? record.texture : -1;
  // Reads pairs of frame name and delay: "A, 0.1, B, 0.2" adds two frames. The pairs are read even
  // if the animation was refused, but then not added.
  while (*line->cursor) {
    lnd_def_read(line, LND_READ_ITEM, frame);
    lnd_def_read(line, LND_READ_ITEM, delay);
    if (animation >= 0) gen_tex_add_frame_to_animation(animation, frame, lnd_def_real(delay));
    // Without this, a space or comma at the end of the line would start another pass with an empty
    // frame name.
    skip_chars(line, " ,");
  }
  if (animation < 0) return;
  // Fetched again because the first record was taken before any frame was added.
  gen_tex_get_animation(animation, &record);
  if (record.frame_count < 1) gen_fatal_error("The animated texture %s must have at least 1 frame", name);
}

void def_sky_texture(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_WORD, line->arg[0]);
  lnd_set_sky_texture(line->arg[0]);
}

void def_water_texture(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_WORD, line->arg[0]);
  lnd_set_water_texture(line->arg[0]);
}

void def_background_texture(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_WORD, line->arg[0]);
  lnd_set_background_texture(line->arg[0]);
}

void def_mdl(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_NAME, line->arg[0]);
  lnd_def_read(line, LND_READ_VALUE, line->arg[1]);
  gen_mdl_load(line->arg[0], line->arg[1], lnd_def_zone());
}

void def_wbo(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_NAME, line->arg[0]);
  lnd_def_read(line, LND_READ_VALUE, line->arg[1]);
  gen_m3d_var_load(line->arg[0], line->arg[1], lnd_def_zone());
}

void def_mdl_replace_skin(lnd_def_line* line) {
  char *model = line->arg[0], *skin = line->arg[1], *file = line->arg[2];
  lnd_def_read(line, LND_READ_NAME_COMMA, model);
  lnd_def_read(line, LND_READ_NUMBER_EQ, skin);
  lnd_def_read(line, LND_READ_VALUE, file);
  gen_bitmap bitmap{};
  // Loads with the transparent colour in force at this line, so the instruction that sets the
  // colour has to come before this one.
  gen_bit_load_file(&bitmap, file, gen_mdl_get_transparent_color());
  gen_mdl_replace_skin(model, lnd_def_integer(skin), &bitmap);
  gen_bit_free(&bitmap);
}

void def_mdl_properties(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_NAME, line->arg[0]);
  lnd_def_read(line, LND_READ_VALUE, line->arg[1]);
  lnd_def_check_number(line->arg[1], line->keyword);
  gen_mdl_properties(line->arg[0], lnd_def_integer(line->arg[1]));
}

void def_mdl_load_palette(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_WORD, line->arg[0]);
  gen_mdl_load_palette(line->arg[0]);
}

void def_mdl_palette_transparent_color(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_WORD, line->arg[0]);
  lnd_def_check_number(line->arg[0], line->keyword);
  // Narrowed to 16 bits; -1, the value reset_state starts from, comes through unchanged.
  gen_mdl_set_transparent_color(int16_t(lnd_def_integer(line->arg[0])));
}

void def_texture_palette_transparent_color(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_WORD, line->arg[0]);
  lnd_def_check_number(line->arg[0], line->keyword);
  lnd_set_texture_transparent_color(int16_t(lnd_def_integer(line->arg[0])));
}

void def_cm_altitude_texture(lnd_def_line* line) {
  char *altitude = line->arg[0], *name = line->arg[1];
  lnd_def_read(line, LND_READ_NAME, altitude);
  lnd_def_check_number(altitude, line->keyword);
  // One altitude can be followed by several textures, each added with that same altitude. The
  // altitude keeps its own buffer because it is parsed again on every pass.
  while (lnd_def_more(line)) {
    lnd_def_read(line, LND_READ_BAND_ITEM, name);
    if (!*name) break;  // only separators were left
    lnd_altitude_textures_add(lnd_def_real(altitude), name);
  }
}

void map_filename(lnd_def_line* line, char* field, const char* what) {
  lnd_def_read(line, LND_READ_WORD, line->arg[0]);
  // LND_DEF_MAP_NAME includes the closing NUL, so the longest name has one character less. A
  // longer name is refused whole, not cut, and the field keeps its former value.
  if (strlen(line->arg[0]) > LND_DEF_MAP_NAME - 1) {
    gen_fatal_error("%s is too long : %s", what, line->arg[0]);
    return;
  }
  snprintf(field, LND_DEF_MAP_NAME, "%s", line->arg[0]);
}

void def_obj_map_filename(lnd_def_line* line) {
  map_filename(line, g_state.obj_map_filename, "obj_map_filename");
}

void def_heightfield_map_filename(lnd_def_line* line) {
  map_filename(line, g_state.heightfield_map_filename, "altitude_map_filename");
}

void def_texture_rename(lnd_def_line* line) {
  char *old_name = line->arg[0], *new_name = line->arg[1];
  lnd_def_read(line, LND_READ_NAME, old_name);
  if (*line->cursor != '=') gen_fatal_error("You have to define the new name for the texture rename");
  lnd_def_read(line, LND_READ_VALUE, new_name);
  // Tested before the copies are made, so a full table leaves nothing to release.
  if (g_rename_count >= LND_DEF_MAX_RENAMES) {
    gen_fatal_error("too many texture renames!");
    return;
  }
  Rename pair{lnd_def_copy_text(old_name, "lnd_texture_rename"), lnd_def_copy_text(new_name, "lnd_texture_rename")};
  // The table takes complete pairs only; if one copy failed the other is released here.
  if (!pair.old_name || !pair.new_name) {
    lnd_def_release(pair.old_name);
    lnd_def_release(pair.new_name);
    return;
  }
  g_renames[g_rename_count++] = pair;
}

// The new hole is the target of the HOLE_X_Y lines after it. The maxima are not reset, so they
// carry over from one hole to the next.
void def_create_hole(lnd_def_line*) { g_state.hole = gen_hole_create(); }

void def_hole_x_y(lnd_def_line* line) {
  char *x = line->arg[0], *y = line->arg[1];
  lnd_def_read(line, LND_READ_VALUE_COMMA, x);
  lnd_def_check_number(x, line->keyword);
  lnd_def_read(line, LND_READ_LAST_ITEM, y);
  lnd_def_check_number(y, line->keyword);
  if (g_state.hole == -1) {
    gen_fatal_error("you have to create a hole before sending coordinates");
    return;
  }
  // 0..max x maps to -1..1, 0..max y to 1..-1.
  const float half_x = g_state.hole_max_x / 2, half_y = g_state.hole_max_y / 2;
  // With maxima 640 and 480 the halves are 320 and 240, so the point 160, 120 gives (160 - 320) /
  // 320 = -0.5 and (240 - 120) / 240 = 0.5. The point is converted at once, so the maxima must be
  // set before the coordinates.
  gen_hole_add_coordinate(g_state.hole, (lnd_def_real(x) - half_x) / half_x, (half_y - lnd_def_real(y)) / half_y);
}

// The hole coordinates are divided by the maxima: 0 is refused.
void hole_max(lnd_def_line* line, float* field) {
  lnd_def_read(line, LND_READ_VALUE_COMMA, line->arg[0]);
  lnd_def_check_number(line->arg[0], line->keyword);
  const float value = lnd_def_real(line->arg[0]);
  // Infinity and NaN are refused too, as they would spread into the coordinates. The field then
  // keeps its former value, which is never 0.
  if (value == 0.0f || !std::isfinite(value)) {
    gen_fatal_error("%s cant be 0 -> %s", line->keyword, line->arg[0]);
    return;
  }
  *field = value;
}

void def_hole_max_x(lnd_def_line* line) { hole_max(line, &g_state.hole_max_x); }
void def_hole_max_y(lnd_def_line* line) { hole_max(line, &g_state.hole_max_y); }

void def_skybox_texture(lnd_def_line* line) {
  char *face = line->arg[0], *texture = line->arg[1], *value = line->arg[2];
  lnd_def_read(line, LND_READ_NAME, face);
  lnd_def_check_number(face, line->keyword);
  lnd_def_read(line, LND_READ_VALUE_COMMA, texture);
  // Both scales are optional and default to 1. They are read in order, so the second can be given
  // only after the first.
  float s = 1.0f, t = 1.0f;
  if (lnd_def_more(line)) {
    lnd_def_read(line, LND_READ_ITEM, value);
    lnd_def_check_number(value, line->keyword);
    s = lnd_def_real(value);
    if (lnd_def_more(line)) {
      lnd_def_read(line, LND_READ_LAST_ITEM, value);
      lnd_def_check_number(value, line->keyword);
      t = lnd_def_real(value);
    }
  }
  gen_skybox_texture(lnd_def_integer(face), texture, s, t);
}

// Creates the mix that becomes the current mix; its entry the current texture.
int32_t create_mix(const char* name) {
  const int32_t mix = gen_tex_create_mix(name, lnd_def_zone());
  gen_tex_mix record{};
  if (mix >= 0) gen_tex_get_mix(mix, &record);
  // A refused mix sets both current indexes to -1, so later lines report a missing mix or texture
  // instead of changing the one before.
  g_state.texture_mix = mix;
  g_state.texture = mix >= 0 ? record.texture : -1;
  return mix;
}

void def_texture_mix(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_NAME, line->arg[0]);
  create_mix(line->arg[0]);
}

void def_texture_mix_add_texture(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_NAME, line->arg[0]);
  // The added texture becomes the last layer, the one def_texture_mix_value writes to.
  gen_tex_mix_add_texture(lnd_def_need_texture_mix(line->keyword), line->arg[0]);
}

// Ties a keyword to a float of the layer through a member pointer, so one handler serves all six
// instructions. The texts must match those in kRows.
struct MixField {
  const char* keyword;
  float gen_tex_mix_layer::*field;
};
const MixField kMixFields[] = {
    {"TEXTURE_MIX_ALPHA1", &gen_tex_mix_layer::alpha1},
    {"TEXTURE_MIX_ALPHA2", &gen_tex_mix_layer::alpha2},
    {"TEXTURE_MIX_ALPHA1_SPEED", &gen_tex_mix_layer::speed1},
    {"TEXTURE_MIX_ALPHA2_SPEED", &gen_tex_mix_layer::speed2},
    {"TEXTURE_MIX_ALPHA1_CHANGE", &gen_tex_mix_layer::change1},
    {"TEXTURE_MIX_ALPHA2_CHANGE", &gen_tex_mix_layer::change2},
};

void def_texture_mix_value(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_NAME, line->arg[0]);
  const int32_t mix = lnd_def_need_texture_mix(line->keyword);
  gen_tex_mix record{};
  gen_tex_get_mix(mix, &record);
  if (!record.in_use) return;  // refused by the texture manager
  // Values go to the layer added last, at layer_count - 1; with no layer that index would be -1.
  if (record.layer_count < 1) {
    gen_fatal_error("You have to add a texture to the texture mix before using %s", line->keyword);
    return;
  }
  for (const MixField& f : kMixFields)
    if (gen_string_equal(f.keyword, line->keyword)) record.layers[record.layer_count - 1].*f.field = lnd_def_real(line->arg[0]);
  // The record is a local copy, so the change takes effect only when it is written back.
  gen_tex_set_mix(mix, &record);
}

int32_t mix_layers(int32_t mix) {
  gen_tex_mix record{};
  // For a negative index the record stays zeroed, which gives 0 layers.
  if (mix >= 0) gen_tex_get_mix(mix, &record);
  return record.layer_count;
}

// A mix of one or two layers with preset alphas: the type (0, 1 or 2) before
// the first texture, then the textures. Only the layers the mix has are
// written; a line without a type leaves the mix as made.
void def_texture_mix_quick(lnd_def_line* line) {
  char *name = line->arg[0], *type_text = line->arg[1], *texture = line->arg[2];
  lnd_def_read(line, LND_READ_NAME, name);
  skip_chars(line, " =");
  const int32_t mix = create_mix(name);
  bool typed = false;
  int32_t type = 0;
  while (lnd_def_more(line)) {
    // Asked again on each pass because adding a texture changes it. With 0 layers the type is read
    // before the texture: "1, A, B" reads 1 and A on the first pass and B on the second.
    const int32_t layers = mix_layers(mix);
    if (layers == 0) {
      lnd_def_read(line, LND_READ_ITEM, type_text);
      lnd_def_check_number(type_text,
                           "the first parameter of a quick texture mix should be a number (which indicates its type)");
      type = lnd_def_integer(type_text);
      typed = true;
    }
    lnd_def_read(line, LND_READ_ITEM, texture);
    // A third texture ends the instruction before any preset is written; the two layers already
    // added stay in the mix.
    if (layers >= 2) {
      gen_fatal_error("A quick texture mix cant have more than 2 textures on it -> %s", name);
      return;
    }
    if (mix >= 0) gen_tex_mix_add_texture(mix, texture);
    skip_chars(line, " ,");
  }
  if (mix < 0 || !typed) return;
  gen_tex_mix record{};
  gen_tex_get_mix(mix, &record);
  // Null stands for a layer the mix does not have, so the cases below skip it.
  gen_tex_mix_layer* first = record.layer_count >= 1 ? &record.layers[0] : nullptr;
  gen_tex_mix_layer* second = record.layer_count >= 2 ? &record.layers[1] : nullptr;
  // Type 0 clears alpha2 of the first layer and alpha1 of the second, type 1 sets both alphas of
  // the second to 0.5, and type 2 takes its second layer from 0.5 to 0. Alphas not named in a case
  // keep the values they had when the layer was added.
  switch (type) {
    case 0:
      if (first) first->alpha2 = 0.0f;
      if (second) second->alpha1 = 0.0f;
      break;
    case 1:
      if (second) second->alpha1 = second->alpha2 = 0.5f;
      break;
    case 2:
      if (second) {
        second->alpha1 = 0.5f;
        second->alpha2 = 0.0f;
      }
      break;
    default:
      gen_fatal_error("quick texture type is wrong for texture %s -> %i", name, type);
      break;
  }
  gen_tex_set_mix(mix, &record);
}

// Same scheme as MixField, for the floats of a texture entry.
struct TextureField {
  const char* keyword;
  float gen_texture::*field;
};
const TextureField kTextureFields[] = {
    {"TEXTURE_OFFSET_X", &gen_texture::offset_x}, {"TEXTURE_OFFSET_Y", &gen_texture::offset_y},
    {"TEXTURE_SPEED_X", &gen_texture::speed_x},   {"TEXTURE_SPEED_Y", &gen_texture::speed_y},
    {"TEXTURE_SCALE_X", &gen_texture::scale_x},   {"TEXTURE_SCALE_Y", &gen_texture::scale_y},
};

void def_texture_field(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_VALUE, line->arg[0]);
  lnd_def_check_number(line->arg[0], line->keyword);
  // The current texture may be a plain one, an animation or a mix, since all three kinds of
  // instruction set it.
  const int32_t texture = lnd_def_need_texture(line->keyword);
  gen_texture entry{};
  gen_tex_get_info(kFile, __LINE__, texture, &entry);
  if (!entry.in_use) return;  // refused by the texture manager
  for (const TextureField& f : kTextureFields)
    if (gen_string_equal(f.keyword, line->keyword)) entry.*f.field = lnd_def_real(line->arg[0]);
  gen_tex_set_info(texture, &entry);
}

// Names the detail texture of the textures loaded after this line.
void def_detail_texture(lnd_def_line* line) {
  char* name = line->arg[0];
  lnd_def_read(line, LND_READ_VALUE, name);
  // Called for its report alone: the line has to follow a texture, but that texture is not
  // changed.
  lnd_def_need_texture(line->keyword);
  if (gen_string_equal(name, "NULL")) {
    g_state.detail_texture = -1;
    return;
  }
  g_state.detail_texture = gen_tex_seek(name);
  if (g_state.detail_texture < 0) {
    gen_fatal_error("Cant find the texture %s to use as a detail texture", name);
    // Brings any negative result of the search to -1, the one value that stands for no detail
    // texture.
    g_state.detail_texture = -1;
  }
}

// The limit and the factor below are kept by the GL layer, not in g_state; reset_state puts them
// back to -1 and 2 for the next load.
void def_reduce_textures_if_less_than(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_VALUE, line->arg[0]);
  lnd_def_check_number(line->arg[0], line->keyword);
  gen_gl_set_reduce_textures_if_less_than(lnd_def_integer(line->arg[0]));
}

void def_textures_reduce_factor(lnd_def_line* line) {
  lnd_def_read(line, LND_READ_VALUE, line->arg[0]);
  lnd_def_check_number(line->arg[0], line->keyword);
  gen_gl_set_textures_reduce_factor(lnd_def_integer(line->arg[0]));
}

// Indexed by the slot that lnd_def_keyword_slot returns, so the order must match the keyword list
// behind lnd_def_keyword. The shorter profile uses a leading part of the table, so a row put in
// above its end moves that limit as well.
const lnd_def_row kRows[] = {
    {"LOAD", def_load},
    {"TEXTURE", def_texture},
    {"ANIMATED_TEXTURE", def_animated_texture},
    {"SKY_TEXTURE", def_sky_texture},
    {"MDL", def_mdl},
    {"OBJECT_TYPE", lnd_def_object_type},
    {"CATEGORY", lnd_def_type_field},
    {"VAR", lnd_def_var},
    {"ANIMATION", lnd_def_type_field},
    {"SKIN", lnd_def_type_field},
    {"RED", lnd_def_type_field},
    {"GREEN", lnd_def_type_field},
    {"BLUE", lnd_def_type_field},
    {"ALPHA", lnd_def_type_field},
    {"SCALE_X", lnd_def_type_field},
    {"SCALE_Y", lnd_def_type_field},
    {"SCALE_Z", lnd_def_type_field},
    {"ROTATION_ORDER", lnd_def_type_field},
    {"INITIAL_ANGLE_X", lnd_def_type_field},
    {"INITIAL_ANGLE_Y", lnd_def_type_field},
    {"INITIAL_ANGLE_Z", lnd_def_type_field},
    {"MDL_LOAD_PALETTE", def_mdl_load_palette},
    {"MDL_PALETTE_TRANSPARENT_COLOR", def_mdl_palette_transparent_color},
    {"MDL_REPLACE_SKIN", def_mdl_replace_skin},
    {"TEXTURE_PALETTE_TRANSPARENT_COLOR", def_texture_palette_transparent_color},
    {"CM_ALTITUDE_TEXTURE", def_cm_altitude_texture},
    {"OBJ_MAP_FILENAME", def_obj_map_filename},
    {"HEIGHTFIELD_MAP_FILENAME", def_heightfield_map_filename},
    {"PARAMETERS", lnd_def_parameters},
    {"SKILL", lnd_def_skill},
    {"TEXTURE_OFFSET_X", def_texture_field},
    {"TEXTURE_OFFSET_Y", def_texture_field},
    {"TEXTURE_SPEED_X", def_texture_field},
    {"TEXTURE_SPEED_Y", def_texture_field},
    {"COLLISION_SPHERE", lnd_def_collision_sphere},
    {"LIGHTING_MODEL", lnd_def_type_field},
    {"TEXTURE_MIX", def_texture_mix},
    {"TEXTURE_MIX_ADD_TEXTURE", def_texture_mix_add_texture},
    {"TEXTURE_MIX_ALPHA1", def_texture_mix_value},
    {"TEXTURE_MIX_ALPHA2", def_texture_mix_value},
    {"TEXTURE_MIX_ALPHA1_SPEED", def_texture_mix_value},
    {"TEXTURE_MIX_ALPHA2_SPEED", def_texture_mix_value},
    {"TEXTURE_MIX_ALPHA1_CHANGE", def_texture_mix_value},
    {"TEXTURE_MIX_ALPHA2_CHANGE", def_texture_mix_value},
    {"TEXTURE_MIX_QUICK", def_texture_mix_quick},
    {"TEXTURE_SCALE_X", def_texture_field},
    {"TEXTURE_SCALE_Y", def_texture_field},
    {"WATER_TEXTURE", def_water_texture},
    {"BACKGROUND_TEXTURE", def_background_texture},
    {"REDUCE_TEXTURES_IF_LESS_THAN", def_reduce_textures_if_less_than},
    {"TEXTURES_REDUCE_FACTOR", def_textures_reduce_factor},
    {"TEXTURE_RENAME", def_texture_rename},
    {"CREATE_HOLE", def_create_hole},
    {"HOLE_X_Y", def_hole_x_y},
    {"HOLE_MAX_X", def_hole_max_x},
    {"HOLE_MAX_Y", def_hole_max_y},
    {"SKYBOX_TEXTURE", def_skybox_texture},
    {"MDL_PROPERTIES", def_mdl_properties},
    {"COLLISION_SCALE", lnd_def_collision_scale},
    // The fourth game's build stops here.
    {"ENVIRONMENT_MAP", lnd_def_environment_map},
    {"ENVIRONMENT_MAP_SCALE_X", lnd_def_type_field},
    {"ENVIRONMENT_MAP_SCALE_Y", lnd_def_type_field},
    {"ENVIRONMENT_MAP_ALPHA", lnd_def_type_field},
    {"ENVIRONMENT_TYPE", lnd_def_type_field},
    {"OUTLINE_WIDTH", lnd_def_type_field},
    {"LOD", lnd_def_lod},
    {"COPY_TYPE_FROM", lnd_def_copy_type_from},
    {"DETAIL_TEXTURE", def_detail_texture},
    {"WBO", def_wbo},
};
// Compares the number of rows only; two rows in the wrong order would still compile and run each
// other's handler.
static_assert(sizeof kRows / sizeof kRows[0] == LND_DEF_KEYWORDS, "every keyword has its row");

}  // namespace

// Lets instruction reach the table, which has to stand below the handlers it names.
const lnd_def_row* lnd_def_rows() { return kRows; }
