// The levels file: enemy movements, every level's keys, and the reading of a
// level's wave text group by group while it is played.
#include <climits>
#include <cstring>

#include "games/jxmoltra/moltra.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/str/jx_str.h"
#include "tileworld/tw_engine.h"

namespace moltra {

Level levels[LEVELS];
Movement* movements = nullptr;
int32_t level_count = 1;
Waves waves;

namespace {

constexpr char kKeyOrder[] = "!@#$%^&*()";
constexpr int32_t kKeys = 10;

// A fatal error: the box, then the program ends (or, with a returning exit
// hook, the caller unwinds on false).
template <typename... Args>
bool fail(const char* format, Args... args) {
  fatal_error(format, args...);
  tw_exit(1);
  return false;
}
bool fail(const char* text) { return fail("%s", text); }

// A zeroed block named `name`; null after the fatal `refused`.
void* take(int32_t size, const char* name, const char* refused) {
  void* p = jx_mem_malloc(size);
  if (!p) {
    fail(refused);
    return nullptr;
  }
  jx_mem_name(p, name);
  memset(p, 0, size_t(size));
  return p;
}

void give(void* p) {
  if (p) jx_mem_free(p);
}

void free_level_buffers(Level& l) {
  if (l.owns) {
    give(l.forces);
    give(l.floors);
    give(l.waves);
  }
  l = Level{};
}

bool at_end(const char* cursor) { return *cursor == '\0'; }

// One '>' line after the '>'.
bool read_movement(const char* cursor) {
  char token[TOKEN];
  if (!read_token(&cursor, token)) return false;
  const int32_t n = token_number(token);
  if (at_end(cursor)) return fail("Parameters missing in movement definition %i", n);
  if (n < 0 || n >= MOVEMENTS) return fail("Wrong enemy movement number %i", n);
  Movement& m = movements[n];
  if (m.used) return fail("Enemy movement already in use : %i", n);
  m.used = 1;
  int32_t head[4];
  for (int32_t i = 0; i < 4; ++i) {
    if (!read_token(&cursor, token)) return false;
    head[i] = token_number(token);
    if (i == 0 && (head[i] < 0 || head[i] > 100)) return fail("Wrong z value in enemy movement %i : %i", n, head[i]);
    if (i == 1 && (head[i] < 0 || head[i] > 100)) return fail("Wrong x value in enemy movement %i : %i", n, head[i]);
    if (at_end(cursor)) return fail("Parameters missing in movement definition %i", n);
  }
  m.z_place = int16_t(head[0]);
  m.x_place = int16_t(head[1]);
  m.heading = int16_t(head[2]);
  m.spawn_interval = int16_t(head[3]);
  int32_t frames = 0;
  while (!at_end(cursor)) {
    int16_t* fields[4] = {&m.headings[frames], &m.turn_rates[frames], &m.speeds[frames], &m.durations[frames]};
    for (int32_t i = 0; i < 4; ++i) {
      if (!read_token(&cursor, token)) return false;
      *fields[i] = int16_t(token_number(token));
      if (i < 3 && at_end(cursor)) return fail("Parameters missing in movement definition %i", n);
    }
    if (++frames >= MOVEMENT_FRAMES) return fail("Too many frames in enemy movement %i", n);
    m.frame_count = int16_t(frames);
  }
  return true;
}

// A key line of level `level` (`key` its place in the order).
bool read_key(int32_t level, int32_t key, const char* rest) {
  Level& l = levels[level];
  const int32_t value = token_number(rest);
  switch (kKeyOrder[key]) {
    case '!':
      if (value != LEVEL_NORMAL && value != LEVEL_BONUS) return fail("Level type should be 1 or 2!");
      free_level_buffers(l);
      l.type = value;
      l.owns = true;
      l.forces = static_cast<char(*)[LEVEL_LINE]>(
          take(FORCES_ROWS * LEVEL_LINE, "level enemies", "Not enough memory for level enemies"));
      if (!l.forces) return false;
      l.floors = static_cast<char(*)[LEVEL_LINE]>(
          take(FLOOR_LINES * LEVEL_LINE, "level floors", "Not enough memory for level floors"));
      if (!l.floors) return false;
      l.waves = static_cast<char*>(
          take(WAVE_TEXT, "level enemies entering", "Not enough memory for level enemies entering"));
      return l.waves != nullptr;
    case '@': l.dive_speed = value; return true;
    case '#': l.fire_interval = value; return true;
    case '$':
      l.attack_time = value;
      return value >= 30 || fail("Parameter time before attack is too low in level %i", level);
    case '%': l.path_speed = value; return true;
    case ')':
      if (strlen(rest) > WAVE_TEXT_MAX) return fail("Level entering parameter is too long in level %i", level);
      strcpy(l.waves, rest);
      return true;
    default: {  // the four forces lines
      if (strlen(rest) != FORCES_LENGTH)
        return fail("The lenght of an enemy forces line must be %i in level %i", int(FORCES_LENGTH), level);
      strcpy(l.forces[key - 5], rest);
      return true;
    }
  }
}

// Reads the open file into the tables; false after a fatal error.
bool read_levels(JX_FILE* f, char* line) {
  int32_t level = 1, key = 0, floor = 0;
  int r;
  while ((r = tw_read_line_sized(f, line, twshell::TEXT_LINE)) == TW_LINE_READ) {
    const char c = line[0];
    if (c == '>') {
      if (!read_movement(line + 1)) return false;
    } else if (c != '\0' && strchr(kKeyOrder, c)) {
      if (key >= kKeys || kKeyOrder[key] != c)
        return fail("Parameter missing in levels.txt file, during definition of level %i", level);
      if (!read_key(level, key, line + 1)) return false;
      ++key;
      if (c == '!') floor = 0;
    } else if (c == '=') {
      // Floor lines belong to the block its '!' opened.
      if (key == 0) return fail("Parameter missing in levels.txt file, during definition of level %i", level);
      const int32_t length = int32_t(strlen(line + 1));
      if (length != FLOOR_LENGTH)
        return fail("Level floor parameter has a wrong lenght in level %i : %i\n%s", level, length, line);
      strcpy(levels[level].floors[floor], line + 1);
      if (++floor == FLOOR_LINES) {
        ++level;
        key = 0;
        floor = 0;
        if (level >= LEVELS) return fail("Too many levels in levels.txt file");
      }
    }
  }
  if (r != TW_LINE_END) return false;
  if (level == 1) return fail("There is no complete level in levels.txt file");
  level_count = level;
  // A block left open gives its buffers back: the copies take its place.
  for (int32_t l = level; l < LEVELS; ++l) {
    free_level_buffers(levels[l]);
    levels[l] = levels[level - 1];
    levels[l].owns = false;
  }
  return true;
}

}  // namespace

int32_t token_number(const char* token) {
  const char* end = token;
  const long v = jx_str_parse_long(token, &end);
  if (end == token) return 0;
  return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

bool read_token(const char** cursor, char* token) {
  const char* c = *cursor;
  while (*c == ',' || *c == ' ') ++c;
  int32_t n = 0;
  while (*c && *c != ',' && *c != ' ') {
    if (n >= TOKEN - 1) {
      token[0] = '\0';
      *cursor = c + strlen(c);
      return fail("Token is too long");
    }
    token[n++] = *c++;
  }
  token[n] = '\0';
  while (*c == ',' || *c == ' ') ++c;
  *cursor = c;
  return true;
}

void Levels_Init() {
  free_levels();
  level_count = 1;
  waves.text = static_cast<char*>(
      take(WAVE_TEXT, "enemy wave pointer", "Not enough memory for enemy wave in Levels_Init()"));
  if (!waves.text) return;
  waves.groups = static_cast<Group*>(take(int32_t(GROUPS * sizeof(Group)), "enemy group pointer",
                                          "Not enough memory for enemy group in Levels_Init()"));
  if (!waves.groups) return;
  movements = static_cast<Movement*>(take(int32_t(MOVEMENTS * sizeof(Movement)), "enemy movements pointer",
                                          "Not enough memory for enemy movements in Levels_Init()"));
  if (!movements) return;
  char* line = static_cast<char*>(
      take(twshell::TEXT_LINE, "aux buffer for load levels information", "Not enough memory for buffer in Levels_Init()"));
  if (!line) return;
  JX_FILE* f = jx_io_fopen("DATA\\LEVELS.TXT", "rb");
  if (!f) {
    give(line);
    fail("Cant open levels.txt file");
    return;
  }
  read_levels(f, line);
  jx_io_fclose(f);
  give(line);
}

void free_levels() {
  for (Level& l : levels) free_level_buffers(l);
  give(waves.text);
  give(waves.groups);
  give(movements);
  movements = nullptr;
  waves = Waves{};
}

void start_waves(int32_t level) {
  if (!waves.text || level < 0 || level >= LEVELS) return;
  const char* text = levels[level].waves;
  snprintf(waves.text, WAVE_TEXT, "%s", text ? text : "");
  waves.position = 0;
  waves.counter = 0;
  waves.group_count = 0;
  waves.level = level;
  memset(enemies.reserved, 0, sizeof enemies.reserved);
  enemies.all_entered = 0;
  // A bonus stage's escaped enemies stay counted to its end: the count starts anew.
  enemies.in_play = 0;
  waves.enemy_count = 0;
}

int waves_done() { return !waves.text || waves.text[waves.position] == '\0'; }

int read_next_wave() {
  if (waves_done()) return 0;
  const char* text = levels[waves.level].waves;
  const char* cursor = waves.text + waves.position;
  // A fatal error uses the text up, so no caller reads on.
  auto stop = [&](bool) {
    waves.position = int32_t(strlen(waves.text));
    return 0;
  };
  auto missing = [&] {
    return stop(fail("Parameters missing in waves definition of level %i\n%s", waves.level, text ? text : ""));
  };
  char token[TOKEN];
  ++waves.counter;
  if (!read_token(&cursor, token)) return stop(false);
  int32_t m = token_number(token);
  const bool mirrored = m < 0;
  if (mirrored) m = m == INT32_MIN ? INT32_MAX : -m;
  if (at_end(cursor)) return missing();
  if (m >= MOVEMENTS) return stop(fail("Wrong enemy movement number %i", m));
  if (!movements[m].used) return stop(fail("Enemy movement not defined : %i", m));
  if (!read_token(&cursor, token)) return stop(false);
  const int32_t count = int32_t(strlen(token));
  if (count > GROUP_FORCES) return stop(fail("Too many enemies in a wave!"));
  for (int32_t i = 0; i < count; ++i)
    if (token[i] != '.') ++waves.enemy_count;
  if (at_end(cursor)) return missing();
  char forces[GROUP_FORCES + 1];
  memcpy(forces, token, size_t(count) + 1);
  if (!read_token(&cursor, token)) return stop(false);
  waves.position = int32_t(cursor - waves.text);
  waves.next_group_clock = float(token_number(token));
  if (waves.group_count + 1 > GROUPS - 1)
    return stop(fail("Too many enemy groups in wave %i level %i", waves.counter, waves.level));
  Group& g = waves.groups[waves.group_count++];
  g = Group{};
  g.movement = int16_t(m);
  memcpy(g.forces, forces, sizeof forces);
  g.count = int16_t(count);
  g.mirrored = mirrored ? 1 : 0;
  return 1;
}

}  // namespace moltra
