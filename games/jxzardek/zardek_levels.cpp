// The levels file: every level's background, sky and depth shading.
#include <climits>

#include "games/jxzardek/zardek.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "platform/str/jx_str.h"
#include "tileworld/tw_engine.h"

namespace zardek {

// Fills the per-level arrays with defaults, then overwrites them from a text file where a line's
// first character picks the array and the rest is the value. kKeys drives both passes, so a new
// setting needs one row there and one array in LevelTable. The file does not number its levels:
// lines apply to the current level until a '}' line closes it. A missing file, a refused value or
// too many levels ends in fatal_error and tw_exit.
LevelTable level_table;
int32_t level_count = 1;

namespace {

// One key of the file: its array, default and accepted range, and the fatal
// text for a value outside it (%i: the level).
struct LevelKey {
  char key;
  int16_t (LevelTable::*values)[LEVELS];
  int16_t initial;
  long lowest, highest;
  const char* refused;
};

const LevelKey kKeys[] = {
    {'!', &LevelTable::background, 1, 1, 4, "Level background should be 1 to 4!"},
    {'@', &LevelTable::sky, 1, 1, 4, "Level sky should be 1 to 4!"},
    {'#', &LevelTable::sky_scroll_x, 0, LONG_MIN, LONG_MAX, nullptr},
    {'$', &LevelTable::sky_scroll_z, 0, LONG_MIN, LONG_MAX, nullptr},
    {'%', &LevelTable::sky_width, 500, LONG_MIN, LONG_MAX, nullptr},
    {'^', &LevelTable::sky_depth, 80, LONG_MIN, LONG_MAX, nullptr},
    {'&', &LevelTable::sky_altitude, 15, 1, LONG_MAX, "Sky altitude must be at least 1, level %i"},
    {'*', &LevelTable::sky_height, 33, 10, LONG_MAX, "Sky height must be at least 10%%, level %i"},
    {'{', &LevelTable::shade_start, 5, LONG_MIN, LONG_MAX, nullptr},
    {'}', &LevelTable::shade_step, 2, LONG_MIN, LONG_MAX, nullptr},
};

const LevelKey* key_of(char c) {
  for (const LevelKey& k : kKeys)
    if (k.key == c) return &k;
  return nullptr;
}

// The rest of the line as atoi reads it, within the stored 16 bits.
long value_of(const char* text) {
  const char* end = text;
  const long v = jx_str_parse_long(text, &end);
  // Text without a number counts as 0, so a bare "!" is refused (below 1) while a bare "#" stores
  // 0.
  return end == text ? 0 : v;
}

// Clamps instead of wrapping: "&40000" passes its range check and is stored as 32767.
int16_t stored(long v) { return int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }

}  // namespace

void Levels_Init() {
  for (const LevelKey& k : kKeys)
    for (int16_t& v : level_table.*k.values) v = k.initial;
  char* line = static_cast<char*>(jx_mem_malloc(twshell::TEXT_LINE));
  if (!line) {
    fatal_error("Not enough memory for buffer in Levels_Init()");
    tw_exit(1);
    return;
  }
  jx_mem_name(line, "aux buffer for load levels information");
  JX_FILE* f = jx_io_fopen("DATA\\LEVELS.TXT", "rb");
  if (!f) {
    jx_mem_free(line);
    fatal_error("Cant open levels.txt file");
    tw_exit(1);
    return;
  }
  int32_t level = 1;
  const char* refused = nullptr;
  while (!refused && tw_read_line_sized(f, line, twshell::TEXT_LINE) == TW_LINE_READ) {
    const LevelKey* k = key_of(line[0]);
    if (!k) continue;  // comments and empty lines
    const long v = value_of(line + 1);
    if (v < k->lowest || v > k->highest) {
      refused = k->refused;
      break;
    }
    (level_table.*k->values)[level] = stored(v);
    // '}' must be the last line of its level. The value is stored before level moves on, and
    // reading stops at LEVELS, so no store runs past the arrays.
    if (k->key == '}' && ++level >= LEVELS) refused = "Too many levels";
  }
  jx_io_fclose(f);
  jx_mem_free(line);
  // One more than the levels closed: three '}' lines give 4.
  level_count = level;
  if (refused) {
    fatal_error(refused, int(level));
    tw_exit(1);
  }
}

}  // namespace zardek
