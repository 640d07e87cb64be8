// The levels file: one command a line, read into the level records, the
// credits and the layout values. Every refusal is an engine fatal error; the
// reader goes on with the next line, and a refused line stores nothing.
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "games/landshell/lsh_shell.h"
#include "platform/io/jx_io.h"

namespace landshell {

namespace {

// The one set of level data, shared by the reader and the lookups. current and current_camera say
// which record the following lines fill; -1 means none.
Levels g_levels{};

using A = LevelsAction;
// A row carries its target as a member pointer, in the slot that fits its action; the nullptrs
// just step over the slots before it. A new command of an existing kind needs only a row here.
const LevelsCommand kMainCommands[] = {
    {"LEVEL", A::LEVEL},
    {"NAME", A::LEVEL_TEXT, &LevelRecord::name},
    {"AREA_DEF", A::LEVEL_TEXT, &LevelRecord::area_def},
    {"AREA_MAP", A::LEVEL_TEXT, &LevelRecord::area_map},
    {"BITMAP", A::LEVEL_TEXT, &LevelRecord::bitmap},
    {"MUSIC", A::LEVEL_TEXT, &LevelRecord::music},
    {"MESSAGE", A::LEVEL_MESSAGE},
    {"SOLID_RED", A::LEVEL_NUMBER, nullptr, &LevelRecord::solid_red},
    {"SOLID_GREEN", A::LEVEL_NUMBER, nullptr, &LevelRecord::solid_green},
    {"SOLID_BLUE", A::LEVEL_NUMBER, nullptr, &LevelRecord::solid_blue},
    {"LEVEL_TYPE", A::LEVEL_BYTE, nullptr, nullptr, &LevelRecord::level_type},
    {"CREDITS", A::CREDITS},
    {"DEFAULT_BITMAP", A::DEFAULT_BITMAP},
    {"RADAR_X", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr, &LevelLayout::radar_x},
    {"RADAR_Y", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr, &LevelLayout::radar_y},
    {"MISSION_GOAL_WIDTH", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr, &LevelLayout::mission_goal_width},
    {"MISSION_GOAL_HEIGHT", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr, &LevelLayout::mission_goal_height},
    {"MISSION_GOAL_FIRST_Y", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr, &LevelLayout::mission_goal_first_y},
    {"MISSION_GOAL_SEPARATION_Y", A::LAYOUT_NUMBER, nullptr, nullptr, nullptr,
     &LevelLayout::mission_goal_separation_y},
};
// Thirty levels, numbered 0 to 29.
const LevelsFormat kMainFormat = {30, kMainCommands, int32_t(sizeof kMainCommands / sizeof kMainCommands[0])};

// The copy, terminator included, belongs to the caller and is released through free_text. Null
// means no memory; reporting that is left to the caller.
char* copy_text(const char* text, const char* tag) {
  const size_t n = strlen(text);
  auto* p = static_cast<char*>(GEN_MALLOC(int32_t(n + 1), tag));
  if (p) memcpy(p, text, n + 1);
  return p;
}

// Takes the pointer by reference and nulls it, so freeing the same field twice does nothing the
// second time.
void free_text(char*& text) {
  if (text) GEN_FREE(text);
  text = nullptr;
}

// Clears the texts and the message count; the number fields and the defined flag keep their
// values.
void free_record_texts(LevelRecord& r) {
  free_text(r.name);
  free_text(r.area_def);
  free_text(r.area_map);
  free_text(r.bitmap);
  free_text(r.music);
  for (char*& m : r.messages) free_text(m);
  r.message_count = 0;
}

// The first word of the value (blanks skipped, ends at a blank).
void first_word(const char* value, char* out, int32_t size) {
  // gen_get_token moves the pointer it is given, so it works on a copy.
  const char* c = value;
  gen_get_token(&c, out, size, " \t", " \t", 0);
}

// Looks at the characters and not at their order, so an empty word passes, while a plus sign or an
// exponent letter is refused.
bool check_numbers(const char* value, const char* command) {
  for (const char* c = value; *c; ++c)
    if (!((*c >= '0' && *c <= '9') || *c == ' ' || *c == '-' || *c == '.')) {
      gen_fatal_error("%s can only contain numbers, not this -> %s", command, value);
      return false;
    }
  return true;
}

// Changes a to z and leaves other bytes alone.
void upper(char* text) {
  for (char* c = text; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
}

// The value's first word, upper-cased when the format asks.
void number_word(const char* value, char* out, int32_t size) {
  first_word(value, out, size);
  if (g_levels.upper_case_words) upper(out);
}

// The value as a number after the check; false when refused.
bool number_of(const char* value, const char* command, int32_t* out) {
  // The check sees the first word alone, so "12 apples" gives 12. On a refusal *out is left unset,
  // and callers must not read it.
  char word[LEVELS_LINE];
  number_word(value, word, sizeof word);
  if (!check_numbers(word, command)) return false;
  *out = gen_parse_int(word);
  return true;
}

// A real number after the check, held to the range of a float.
bool real_of(const char* value, const char* command, float* out) {
  char word[LEVELS_LINE];
  number_word(value, word, sizeof word);
  if (!check_numbers(word, command)) return false;
  // Clamped while still a double, because converting a value outside a float's range is undefined.
  // With exponents refused, it takes a very long row of digits to get here.
  double v = gen_parse_float(word);
  if (v > FLT_MAX) v = FLT_MAX;
  if (v < -FLT_MAX) v = -FLT_MAX;
  *out = float(v);
  return true;
}


// Gives the record that level commands write to. A null return has already been reported, so
// callers simply stop.
LevelRecord* check_level_inited(const char* command) {
  Levels& l = g_levels;
  if (l.current < 0 || l.current >= l.count || !l.records) {
    gen_fatal_error("there isnt any level inited to process command %s", command);
    return nullptr;
  }
  return &l.records[l.current];
}

// Selects the record for the lines that follow. With 30 levels, LEVEL 30 is refused and current
// becomes -1, so the next NAME or BITMAP reports a missing level instead of changing the previous
// one.
void start_level(const char* value, const char* command) {
  Levels& l = g_levels;
  int32_t n;
  if (!number_of(value, command, &n)) {
    l.current = -1;  // the lines up to the next LEVEL store nothing
    return;
  }
  if (n < 0 || n >= l.count) {
    gen_fatal_error("level number is out of range %i ( minimum 0 maximun %i )", n, l.count - 1);
    l.current = -1;  // the lines up to the next LEVEL store nothing
    return;
  }
  LevelRecord& r = l.records[n];
  // A repeated number is reported but still selected. Its old texts are freed first, or the new
  // ones would be added to the old messages; numbers from the first definition stay until a line
  // replaces them.
  if (r.defined) {
    gen_fatal_error("level number %i is already defined", n);
    free_record_texts(r);
  }
  r.defined = 1;
  r.message_count = 0;
  l.current = n;
}

// Stores the whole value, inner blanks included, where numbers take the first word. Repeating the
// command within a level replaces the text, so the old copy is freed first.
void set_text(const char* value, const char* command, char* LevelRecord::*field) {
  LevelRecord* r = check_level_inited(command);
  if (!r) return;
  free_text(r->*field);
  r->*field = copy_text(value, "level message");
  if (!(r->*field)) gen_fatal_error("not enough memory for level message in level %i", g_levels.current);
}

void add_message(const char* value, const char* command) {
  LevelRecord* r = check_level_inited(command);
  if (!r) return;
  // Tested before the copy is made, so a refused message leaves nothing to free.
  if (r->message_count >= LEVEL_MESSAGES) {
    gen_fatal_error("Too many messages for level %i", g_levels.current);
    return;
  }
  char* text = copy_text(value, "level message");
  if (!text) {
    gen_fatal_error("not enough memory for level message in level %i", g_levels.current);
    return;
  }
  r->messages[r->message_count++] = text;
}

// The camera counterpart of check_level_inited; it also covers formats without cameras, where the
// array is null.
CameraRecord* check_camera_inited(const char* command) {
  Levels& l = g_levels;
  if (l.current_camera < 0 || l.current_camera >= l.camera_count || !l.cameras) {
    gen_fatal_error("there isnt any camera inited to process command %s", command);
    return nullptr;
  }
  return &l.cameras[l.current_camera];
}

void start_camera(const char* value, const char* command) {
  Levels& l = g_levels;
  int32_t n;
  if (!number_of(value, command, &n)) {
    l.current_camera = -1;
    return;
  }
  if (n < 0 || n >= l.camera_count || !l.cameras) {
    gen_fatal_error("camera number is out of range %i ( minimum 0 maximun %i )", n, l.camera_count - 1);
    l.current_camera = -1;  // the camera lines up to the next CAMERA store nothing
    return;
  }
  // A repeated camera is reported and then selected again; its earlier values stay until later
  // lines overwrite them.
  if (l.cameras[n].defined) gen_fatal_error("camera number %i is already defined", n);
  l.cameras[n].defined = 1;
  l.current_camera = n;
}

// Missions get their numbers from their order in the file, starting at 0, and mission_text looks
// them up by that number.
void add_mission(const char* value) {
  Levels& l = g_levels;
  if (!l.missions || l.mission_count >= l.mission_limit) {
    gen_fatal_error("too many missions (max %i)", l.mission_limit);
    return;
  }
  const int32_t n = l.mission_count;
  char* text = copy_text(value, "mission");
  if (!text) {
    gen_fatal_error("not enough memory for mission");
    return;
  }
  upper(text);
  if (strlen(text) >= MISSION_TEXT) gen_fatal_error("stages for mission %i is too long -> %s", n, text);
  // The array takes over the copy; free_levels_information releases it.
  l.missions[n] = text;
  l.mission_count = n + 1;
}

// "phrase=translation": the phrase runs to the first '=' (blanks before it
// belong to it), the translation from after the blanks that follow it to the
// next '='; both upper-cased.
void add_phrase(const char* value) {
  // For "ab =  cd=e" the phrase is "AB ", with its blank, and the translation "CD"; the second '='
  // ends it. Without any '=' the whole value is the phrase and the translation is empty.
  const char* eq = strchr(value, '=');
  const size_t phrase_size = eq ? size_t(eq - value) : strlen(value);
  char phrase[LEVELS_LINE], translation[LEVELS_LINE];
  // The precision stops the copy at the '=', and the buffer size cuts a longer phrase to
  // LEVELS_LINE - 1 characters.
  snprintf(phrase, sizeof phrase, "%.*s", int(phrase_size), value);
  translation[0] = 0;
  if (eq) {
    const char* t = eq + 1;
    while (*t == ' ' || *t == '\t') ++t;
    const char* end = strchr(t, '=');
    snprintf(translation, sizeof translation, "%.*s", int(end ? end - t : int(strlen(t))), t);
  }
  upper(phrase);
  upper(translation);
  gen_phrase_add(phrase, translation);
}

// Lines split at '#': blanks and '#' skipped before each line, a trailing
// '#' adds an empty line; each line upper-cased.
void add_credit(const char* value) {
  // "A#B#" becomes three lines, "A", "B" and an empty one.
  Levels& l = g_levels;
  if (l.credit_count >= MAX_CREDITS) {
    gen_fatal_error("Too many credits");
    return;
  }
  Credit& c = l.credits[l.credit_count];
  // The slot is filled in place and counted at the end, so it has to start with a line count of 0.
  c = Credit{};
  const char* p = value;
  char line[LEVELS_LINE];
  while (*p) {
    gen_get_token(&p, line, sizeof line, " #", "#", 1);
    if (c.line_count >= CREDIT_LINES) {
      gen_fatal_error("Too many lines in a credit -> %i", c.line_count);
      // Leaves the loop but not the function: the credit is still counted, with the lines it has
      // so far.
      break;
    }
    char* text = copy_text(line, "Credits");
    if (!text) break;
    c.lines[c.line_count++] = text;
    if (*p == '#') ++p;
    // The '#' has just been stepped over, so the end of the value with a '#' right behind it means
    // the value ended in one.
    if (!*p && p > value && p[-1] == '#' && c.line_count < CREDIT_LINES) {
      // A '#' at the end: one more, empty line.
      if (char* empty = copy_text("", "Credits")) c.lines[c.line_count++] = empty;
    }
  }
  ++l.credit_count;
}

// Called for every line: the first letters settle most names.
const LevelsCommand* find(const LevelsFormat& format, const char* command) {
  // The match is exact and the first fitting row wins. Null names are passed over.
  for (int32_t i = 0; i < format.command_count; ++i) {
    const char* name = format.commands[i].name;
    if (name && name[0] == command[0] && strcmp(name, command) == 0) return &format.commands[i];
  }
  return nullptr;
}

}  // namespace

const LevelsFormat& main_levels_format() { return kMainFormat; }

// Hands out the live data and not a copy; a reload changes what the caller sees through it.
Levels& levels() { return g_levels; }

// Null for a number out of range and also for one no LEVEL line has defined. The pointer holds
// until free_levels_information.
const LevelRecord* level_record(int32_t level) {
  const Levels& l = g_levels;
  if (!l.records || level < 0 || level >= l.count || !l.records[level].defined) return nullptr;
  return &l.records[level];
}

const CameraRecord* camera_record(int32_t camera) {
  const Levels& l = g_levels;
  if (!l.cameras || camera < 0 || camera >= l.camera_count || !l.cameras[camera].defined) return nullptr;
  return &l.cameras[camera];
}

// Bounded by the missions stored and not by the limit, so unfilled slots are never handed out.
const char* mission_text(int32_t n) {
  const Levels& l = g_levels;
  if (!l.missions || n < 0 || n >= l.mission_count) return nullptr;
  return l.missions[n];
}

// Runs one line through the format's table. The table decides which commands exist, so a command
// known to one game can be an unknown one, and reported, in another.
void process_levels_command(const LevelsFormat& format, const char* value, const char* command) {
  const LevelsCommand* c = find(format, command);
  if (!c) {
    gen_fatal_error("unknown command while loading levels information : %s", command);
    return;
  }
  Levels& l = g_levels;
  int32_t n;
  switch (c->action) {
    case A::LEVEL: start_level(value, command); break;
    case A::LEVEL_TEXT: set_text(value, command, c->text); break;
    case A::LEVEL_MESSAGE: add_message(value, command); break;
    case A::LEVEL_NUMBER:
    case A::LEVEL_BYTE: {
      // The level is checked before the number, so a line outside a level gives one report and not
      // two.
      LevelRecord* r = check_level_inited(command);
      if (!r || !number_of(value, command, &n)) break;
      // The byte field keeps the low 8 bits: 300 is stored as 44.
      if (c->action == A::LEVEL_NUMBER) r->*(c->number) = n;
      else r->*(c->byte) = uint8_t(n);
      break;
    }
    case A::CREDITS: add_credit(value); break;
    // Belongs to no level, so it may stand before the first LEVEL line. A repeated command
    // replaces the earlier name.
    case A::DEFAULT_BITMAP: {
      char word[LEVELS_LINE];
      first_word(value, word, sizeof word);
      free_text(l.default_bitmap);
      l.default_bitmap = copy_text(word, "default_bitmap");
      if (l.default_bitmap && l.upper_case_words) upper(l.default_bitmap);
      break;
    }
    case A::LAYOUT_NUMBER:
      if (number_of(value, command, &n) && c->layout) l.layout.*(c->layout) = n;
      break;
    case A::LAYOUT_REAL: {
      float f;
      real_of(value, command, &f);
      break;
    }
    case A::CAMERA: start_camera(value, command); break;
    case A::CAMERA_REAL: {
      CameraRecord* r = check_camera_inited(command);
      float f;
      if (r && real_of(value, command, &f) && c->camera_real) r->*(c->camera_real) = f;
      break;
    }
    case A::CAMERA_NUMBER: {
      CameraRecord* r = check_camera_inited(command);
      if (r && number_of(value, command, &n) && c->camera_number) r->*(c->camera_number) = n;
      break;
    }
    case A::MISSION: add_mission(value); break;
    case A::PHRASE: add_phrase(value); break;
  }
}

// Sets up empty records, then feeds the file to process_levels_command line by line. A second call
// without free_levels_information in between is refused and leaves the loaded data as it was.
void init_levels_information(const LevelsFormat& format, const char* path) {
  Levels& l = g_levels;
  if (l.inited) {
    gen_fatal_error("init_levels_information: already inited");
    return;
  }
  // Read before the reset below wipes them. With keep_numbers, lines ahead of the first LEVEL or
  // CAMERA go to the record selected by the previous load.
  const int32_t level = format.keep_numbers ? l.current : -1;
  const int32_t camera = format.keep_numbers ? l.current_camera : -1;
  l = Levels{};
  l.current = level;
  l.current_camera = camera;
  l.upper_case_words = format.upper_case_words;
  // A level count outside 1 to MAX_LEVELS counts as 0, unlike missions and cameras, which are cut
  // to their maximum.
  l.count = format.level_count > 0 && format.level_count <= MAX_LEVELS ? format.level_count : 0;
  l.records = static_cast<LevelRecord*>(GEN_MALLOC(int32_t(l.count * sizeof(LevelRecord)), "levels information"));
  if (!l.records) {
    gen_fatal_error("not enough memory to allocate levels information");
    return;
  }
  // Zeroed so that the records start undefined and their text pointers null, which the free
  // functions and set_text rely on.
  memset(l.records, 0, size_t(l.count) * sizeof(LevelRecord));
  if (format.mission_limit > 0) {
    l.mission_limit = format.mission_limit <= MAX_MISSIONS ? format.mission_limit : MAX_MISSIONS;
    l.missions = static_cast<char**>(GEN_MALLOC(int32_t(l.mission_limit * sizeof(char*)), "missions information"));
    if (!l.missions) {
      gen_fatal_error("not enough memory to allocate missions information");
      // Gives back what was allocated so far; inited is still false, so the load can be tried
      // again.
      free_levels_information();
      return;
    }
    memset(l.missions, 0, size_t(l.mission_limit) * sizeof(char*));
  }
  if (format.camera_count > 0) {
    l.camera_count = format.camera_count <= MAX_CAMERAS ? format.camera_count : MAX_CAMERAS;
    l.cameras =
        static_cast<CameraRecord*>(GEN_MALLOC(int32_t(l.camera_count * sizeof(CameraRecord)), "cameras information"));
    if (!l.cameras) {
      gen_fatal_error("not enough memory to allocate cameras information");
      free_levels_information();
      return;
    }
    memset(l.cameras, 0, size_t(l.camera_count) * sizeof(CameraRecord));
  }
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    gen_fatal_error("init_levels_information: cant open file %s", path ? path : "");
    free_levels_information();
    return;
  }
  auto* line = static_cast<char*>(GEN_MALLOC(GEN_LINE_SIZE, "init_levels_information_aux_buffer in lnd_load_def"));
  auto* command = static_cast<char*>(GEN_MALLOC(LEVELS_LINE, "init_levels_information_aux_buffer in lnd_load_def"));
  if (!line || !command) {
    gen_fatal_error("not enough memory for init_levels_aux_buffer in init_levels_information");
  } else {
    while (gen_read_line(f, line) >= 0) {
      const char* c = line;
      gen_get_token(&c, command, LEVELS_LINE, " \t", " \t=", 1);
      // Skips blank lines and lines whose first word starts with "//".
      if (!command[0] || strncmp(command, "//", 2) == 0) continue;
      while (*c == ' ' || *c == '\t') ++c;
      process_levels_command(format, c, command);
    }
  }
  if (line) GEN_FREE(line);
  if (command) GEN_FREE(command);
  jx_io_fclose(f);
  // Set even when the line buffers could not be allocated, so that case too needs
  // free_levels_information before another load.
  l.inited = true;
}

void credits_free() {
  Levels& l = g_levels;
  // Walks the full array and not just the counted credits; unused slots hold null, which free_text
  // accepts.
  for (int32_t i = 0; i < MAX_CREDITS; ++i) {
    for (char*& t : l.credits[i].lines) free_text(t);
    l.credits[i].line_count = 0;
  }
  l.credit_count = 0;
}

// Also cleans up a half-built load, hence the null tests. Texts go before the arrays that point to
// them, and the engine's phrase list is emptied too. Pointers from level_record, camera_record and
// mission_text are invalid afterwards.
void free_levels_information() {
  Levels& l = g_levels;
  if (l.records) {
    for (int32_t i = 0; i < l.count; ++i) free_record_texts(l.records[i]);
    GEN_FREE(l.records);
  }
  if (l.missions) {
    for (int32_t i = 0; i < l.mission_limit; ++i) free_text(l.missions[i]);
    GEN_FREE(l.missions);
  }
  if (l.cameras) GEN_FREE(l.cameras);
  credits_free();
  gen_phrase_free_all();
  free_text(l.default_bitmap);
  // The selected numbers outlive the reset, because a format with keep_numbers picks them up at
  // its next load.
  const int32_t level = l.current, camera = l.current_camera;
  l = Levels{};
  l.current = level;
  l.current_camera = camera;
}

// Ends that carry-over: after this, even a keep_numbers load starts with no level or camera
// selected.
void levels_reset_numbers() {
  g_levels.current = -1;
  g_levels.current_camera = -1;
}

}  // namespace landshell
