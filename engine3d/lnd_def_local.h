// Private to the definition reader's sources (lnd_def, lnd_def_type) and to
// lnd_load, which fills the keyword table from the instruction rows.
#pragma once
#include <cstdint>

#include "engine3d/lnd_load.h"

// How an argument is cut from the line: the characters skipped before it and
// those that end it.
enum lnd_def_reader {
  LND_READ_NAME,         // skips spaces; ends at a space or '='
  LND_READ_VALUE,        // skips spaces and '='; ends at a space
  LND_READ_WORD,         // skips spaces; ends at a space
  LND_READ_REST,         // skips spaces; takes the rest of the line
  LND_READ_NAME_COMMA,   // skips spaces; ends at a space or ','
  LND_READ_VALUE_COMMA,  // skips spaces and '='; ends at a space or ','
  LND_READ_ITEM,         // skips spaces and ','; ends at a space or ','
  LND_READ_LAST_ITEM,    // skips spaces and ','; ends at a space
  LND_READ_NUMBER_EQ,    // skips spaces and ','; ends at a space or '='
  LND_READ_BAND_ITEM,    // skips spaces, '=' and ','; ends at a space or ','
};

// One instruction line being carried out.
struct lnd_def_line {
  const char* cursor;   // on the character that ended the last token
  const char* keyword;  // the instruction's keyword
  char* arg[3];         // work buffers of LND_DEF_BUFFER bytes
};

// Reads the next argument into out (LND_DEF_BUFFER bytes), upper-cased.
void lnd_def_read(lnd_def_line* line, lnd_def_reader reader, char* out);
// True when anything but spaces is left on the line.
bool lnd_def_more(const lnd_def_line* line);

// Numbers of an argument: whole (the real with its fraction cut, clamped to
// int32), integer (leading digits with a sign) and real.
int32_t lnd_def_whole(const char* text);
int32_t lnd_def_integer(const char* text);
float lnd_def_real(const char* text);

typedef void (*lnd_def_handler)(lnd_def_line* line);
struct lnd_def_row {
  const char* keyword;
  lnd_def_handler handler;
};
// The LND_DEF_KEYWORDS instructions in keyword-table order.
const lnd_def_row* lnd_def_rows();

// The reader's state and the zone its creations go to.
lnd_def_state* lnd_def_state_edit();
uint8_t lnd_def_zone();
// The current number; when there is none (-1) the "need" report is made
// first. The caller goes on with -1, which the engine then refuses.
int32_t lnd_def_need_object_type(const char* keyword);
int32_t lnd_def_need_texture(const char* keyword);
int32_t lnd_def_need_texture_mix(const char* keyword);

// A tracked copy of the text (null when memory ran out, reported); the
// release of such a block (null ignored).
char* lnd_def_copy_text(const char* text, const char* name);
void lnd_def_release(void* block);

// Releases the reader's open files and rename pairs (lnd_end).
void lnd_def_end();

// ---- Object-type instructions (lnd_def_type) ----

void lnd_def_object_type(lnd_def_line* line);
void lnd_def_var(lnd_def_line* line);
void lnd_def_parameters(lnd_def_line* line);
void lnd_def_collision_sphere(lnd_def_line* line);
void lnd_def_collision_scale(lnd_def_line* line);
void lnd_def_lod(lnd_def_line* line);
void lnd_def_copy_type_from(lnd_def_line* line);
void lnd_def_type_field(lnd_def_line* line);  // CATEGORY, RED, SCALE_X, ... by the keyword
void lnd_def_skill(lnd_def_line* line);
void lnd_def_environment_map(lnd_def_line* line);
