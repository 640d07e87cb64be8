// The levels file: one command a line, read into the level records, the
// credits and the layout values. Every refusal is an engine fatal error; the
// reader goes on with the next line, and a refused line stores nothing.
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "games/landshell/lsh_shell.h"
#include "platform/io/jx_io.h"

namespace landshell {

namespace {

Levels g_levels{};

using A = LevelsAction;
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
const LevelsFormat kMainFormat = {30, kMainCommands, int32_t(sizeof kMainCommands / sizeof kMainCommands[0])};

char* copy_text(const char* text, const char* tag) {
  const size_t n = strlen(text);
  auto* p = static_cast<char*>(GEN_MALLOC(int32_t(n + 1), tag));
  if (p) memcpy(p, text, n + 1);
  return p;
}

void free_text(char*& text) {
  if (text) GEN_FREE(text);
  text = nullptr;
}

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
  const char* c = value;
  gen_get_token(&c, out, size, " \t", " \t", 0);
}

bool check_numbers(const char* value, const char* command) {
  for (const char* c = value; *c; ++c)
    if (!((*c >= '0' && *c <= '9') || *c == ' ' || *c == '-' || *c == '.')) {
      gen_fatal_error("%s can only contain numbers, not this -> %s", command, value);
      return false;
    }
  return true;
}

// The value as a number after the check; false when refused.
bool number_of(const char* value, const char* command, int32_t* out) {
  char word[LEVELS_LINE];
  first_word(value, word, sizeof word);
  if (!check_numbers(word, command)) return false;
  *out = gen_parse_int(word);
  return true;
}

LevelRecord* check_level_inited(const char* command) {
  Levels& l = g_levels;
  if (l.current < 0 || l.current >= l.count || !l.records) {
    gen_fatal_error("there isnt any level inited to process command %s", command);
    return nullptr;
  }
  return &l.records[l.current];
}

void start_level(const char* value, const char* command) {
  Levels& l = g_levels;
  int32_t n;
  if (!number_of(value, command, &n)) return;
  if (n < 0 || n >= l.count) {
    gen_fatal_error("level number is out of range %i ( minimum 0 maximun %i )", n, l.count - 1);
    l.current = -1;  // the lines up to the next LEVEL store nothing
    return;
  }
  LevelRecord& r = l.records[n];
  if (r.defined) {
    gen_fatal_error("level number %i is already defined", n);
    free_record_texts(r);
  }
  r.defined = 1;
  r.message_count = 0;
  l.current = n;
}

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

// Lines split at '#': blanks and '#' skipped before each line, a trailing
// '#' adds an empty line; each line upper-cased.
void add_credit(const char* value) {
  Levels& l = g_levels;
  if (l.credit_count >= MAX_CREDITS) {
    gen_fatal_error("Too many credits");
    return;
  }
  Credit& c = l.credits[l.credit_count];
  c = Credit{};
  const char* p = value;
  char line[LEVELS_LINE];
  while (*p) {
    gen_get_token(&p, line, sizeof line, " #", "#", 1);
    if (c.line_count >= CREDIT_LINES) {
      gen_fatal_error("Too many lines in a credit -> %i", c.line_count);
      break;
    }
    char* text = copy_text(line, "Credits");
    if (!text) break;
    c.lines[c.line_count++] = text;
    if (*p == '#') ++p;
    if (!*p && p > value && p[-1] == '#' && c.line_count < CREDIT_LINES) {
      // A '#' at the end: one more, empty line.
      if (char* empty = copy_text("", "Credits")) c.lines[c.line_count++] = empty;
    }
  }
  ++l.credit_count;
}

const LevelsCommand* find(const LevelsFormat& format, const char* command) {
  for (int32_t i = 0; i < format.command_count; ++i)
    if (gen_string_equal(format.commands[i].name, command)) return &format.commands[i];
  return nullptr;
}

}  // namespace

const LevelsFormat& main_levels_format() { return kMainFormat; }

Levels& levels() { return g_levels; }

const LevelRecord* level_record(int32_t level) {
  const Levels& l = g_levels;
  if (!l.records || level < 0 || level >= l.count || !l.records[level].defined) return nullptr;
  return &l.records[level];
}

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
      LevelRecord* r = check_level_inited(command);
      if (!r || !number_of(value, command, &n)) break;
      if (c->action == A::LEVEL_NUMBER) r->*(c->number) = n;
      else r->*(c->byte) = uint8_t(n);
      break;
    }
    case A::CREDITS: add_credit(value); break;
    case A::DEFAULT_BITMAP: {
      char word[LEVELS_LINE];
      first_word(value, word, sizeof word);
      free_text(l.default_bitmap);
      l.default_bitmap = copy_text(word, "default_bitmap");
      break;
    }
    case A::LAYOUT_NUMBER:
      if (number_of(value, command, &n) && c->layout) l.layout.*(c->layout) = n;
      break;
  }
}

void init_levels_information(const LevelsFormat& format, const char* path) {
  Levels& l = g_levels;
  if (l.inited) {
    gen_fatal_error("init_levels_information: already inited");
    return;
  }
  l = Levels{};
  l.count = format.level_count > 0 && format.level_count <= MAX_LEVELS ? format.level_count : 0;
  l.records = static_cast<LevelRecord*>(GEN_MALLOC(int32_t(l.count * sizeof(LevelRecord)), "levels information"));
  if (!l.records) {
    gen_fatal_error("not enough memory to allocate levels information");
    return;
  }
  memset(l.records, 0, size_t(l.count) * sizeof(LevelRecord));
  JX_FILE* f = jx_io_fopen(path, "rb");
  if (!f) {
    gen_fatal_error("init_levels_information: cant open file %s", path ? path : "");
    GEN_FREE(l.records);
    l.records = nullptr;
    return;
  }
  auto* line = static_cast<char*>(GEN_MALLOC(GEN_LINE_SIZE, "init_levels_information_aux_buffer in lnd_load_def"));
  auto* command = static_cast<char*>(GEN_MALLOC(LEVELS_LINE, "init_levels_information_aux_buffer in lnd_load_def"));
  if (!line || !command) {
    gen_fatal_error("not enough memory for init_levels_aux_buffer in init_levels_information");
  } else {
    l.current = -1;
    while (gen_read_line(f, line) >= 0) {
      const char* c = line;
      gen_get_token(&c, command, LEVELS_LINE, " \t", " \t=", 1);
      if (!command[0] || strncmp(command, "//", 2) == 0) continue;
      while (*c == ' ' || *c == '\t') ++c;
      process_levels_command(format, c, command);
    }
  }
  if (line) GEN_FREE(line);
  if (command) GEN_FREE(command);
  jx_io_fclose(f);
  l.inited = true;
}

void credits_free() {
  Levels& l = g_levels;
  for (int32_t i = 0; i < MAX_CREDITS; ++i) {
    for (char*& t : l.credits[i].lines) free_text(t);
    l.credits[i].line_count = 0;
  }
  l.credit_count = 0;
}

void free_levels_information() {
  Levels& l = g_levels;
  if (l.records) {
    for (int32_t i = 0; i < l.count; ++i) free_record_texts(l.records[i]);
    GEN_FREE(l.records);
  }
  credits_free();
  free_text(l.default_bitmap);
  l = Levels{};
  l.current = -1;
}

}  // namespace landshell
