// The demo recorder and the attract sequence: the rules' random numbers and
// movement bytes recorded or replayed, the .DEM files, and data\demos.dat's
// entries (recorded demos, level views, movies) played in turn.
#include <cstdio>
#include <cstring>
#include <vector>

#include "games/twshell/tws_local.h"
#include "os/os_file.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_engine.h"

namespace twshell {

namespace {

const char* const kDemoList = "data\\demos.dat";
const char* const kDemoMusic = "SND\\DEMOS.S3M";
enum { kLineBuffer = 1000, kHighestLevel = 49, kHighestNumber = 32767, kDemoHeader = 12 };

void fatal(const char* text) {
  fatal_error("%s", text);
  tw_exit(1);
}

// One entry of the demo list.
struct Entry {
  char kind = 0;  // '#', '$' or '@'
  int32_t view_ticks = 0;
  char name[kLineBuffer] = {};
};

// A name the level-name buffers (with ".def" or ".map") or the movie buffer can hold.
bool entry_fits(const Entry& e) {
  const size_t n = strlen(e.name);
  if (e.kind == '@') return n < MOVIE_NAME;
  const char* dot = strchr(e.name, '.');
  const size_t stem = dot ? size_t(dot - e.name) : n;
  return stem + 4 < LEVEL_NAME;
}

// Reads the entry of data\demos.dat for the list position (entry 0 when the
// position is past the last); false after a fatal error.
bool read_entry(Entry* out) {
  JX_FILE* f = jx_io_fopen(kDemoList, "rb");
  if (!f) {
    fatal("Cant open demo file");
    return false;
  }
  std::vector<char> line(kLineBuffer);
  int32_t number = 0;
  bool found = false, bad = false;
  Entry e;
  for (;;) {
    const int r = tw_read_line_sized(f, line.data(), kLineBuffer);
    if (r == TW_LINE_REFUSED) {
      jx_io_fclose(f);
      return false;
    }
    if (r != TW_LINE_READ) break;
    const char kind = line[0];
    if (kind != '#' && kind != '$' && kind != '@') continue;
    if (number == 0 || number == tws.demo_position) {
      e = Entry{};
      e.kind = kind;
      const char* name = line.data() + 1;
      if (kind == '$') {
        // Three digits of view time, a separator, the level's name.
        if (strlen(line.data()) < 6) {
          bad = true;
          break;
        }
        char digits[4] = {line[1], line[2], line[3], 0};
        e.view_ticks = atoi(digits);
        name = line.data() + 5;
      }
      snprintf(e.name, sizeof e.name, "%s", name);
      if (!entry_fits(e)) {
        bad = true;
        break;
      }
      found = true;
      if (number == tws.demo_position) {
        ++number;
        break;
      }
    }
    ++number;
  }
  jx_io_fclose(f);
  if (bad) {
    fatal_error("Bad entry in %s: %s", kDemoList, line.data());
    tw_exit(1);
    return false;
  }
  if (!found) {
    fatal("There should be at least 1 demo is demos.dat!");
    return false;
  }
  // Past the last entry: entry 0 was taken.
  if (tws.demo_position >= number) tws.demo_position = 0;
  tws.demo_position++;
  *out = e;
  return true;
}

int32_t le32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

// Reads a .DEM file into the tables; a bad file is fatal, naming it.
bool read_recording(const char* name) {
  JX_FILE* f = jx_io_fopen(name, "rb");
  if (!f) {
    fatal("Cant open demo file");
    return false;
  }
  // Nothing valid is larger than its header and both full tables.
  const size_t kLargest = size_t(kDemoHeader) + size_t(MOVEMENT_TABLE_SIZE) + 4 * size_t(RAND_TABLE_SIZE);
  std::vector<uint8_t> bytes(kLargest + 1);
  const size_t size = jx_io_fread(bytes.data(), 1, bytes.size(), f);
  jx_io_fclose(f);
  bool ok = size >= kDemoHeader;
  int32_t level = 0, moves = 0, rands = 0;
  if (ok) {
    level = le32(&bytes[0]);
    moves = le32(&bytes[4]);
    rands = le32(&bytes[8]);
    ok = level >= 1 && level <= kHighestLevel && moves >= 0 && moves <= MOVEMENT_TABLE_SIZE && rands >= 0 &&
         rands <= RAND_TABLE_SIZE && size >= size_t(kDemoHeader) + size_t(moves) + 4 * size_t(rands);
  }
  for (int32_t i = 0; ok && i < rands; ++i) {
    const int32_t v = le32(&bytes[kDemoHeader + size_t(moves) + 4 * size_t(i)]);
    ok = v >= 0 && v <= kHighestNumber;
  }
  if (!ok || !tws.rand_table || !tws.movement_table) {
    fatal_error("Bad demo file: %s", name);
    tw_exit(1);
    return false;
  }
  tws.level = level;
  tws.demo_length = moves;
  tws.demo_rands = rands;
  memcpy(tws.movement_table, &bytes[kDemoHeader], size_t(moves));
  for (int32_t i = 0; i < rands; ++i) tws.rand_table[i] = le32(&bytes[kDemoHeader + size_t(moves) + 4 * size_t(i)]);
  return true;
}

// Starts one entry; false when it is skipped (a movie under the menu, or one
// that does not open).
bool start_entry(const Entry& e) {
  const Game* g = tws.game;
  if (e.kind == '#') {
    if (tws.level_view) {
      if (g->unload_level_files) g->unload_level_files();
      tws.level_view = false;
    }
    if (g->start_level) g->start_level();
  } else if (e.kind == '$') {
    if (g->unload_level_files) g->unload_level_files();
    tws.background_kept = true;
    if (g->load_level_files) g->load_level_files(tws.level_def, tws.level_map);
    tws.level_view = true;
  } else {
    if (tws.title_menu_open) return false;
    if (g->unload_level_files) g->unload_level_files();
    if (!movie_open(tws.movie_name)) return false;
  }
  return true;
}

void put_le32(uint8_t* p, int32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

int32_t demo_rand() {
  if (tws.demo_playback) {
    // Past the recorded numbers: 0, and the demo is over.
    if (!tws.rand_table || tws.rand_count < 0 || tws.rand_count >= tws.demo_rands) {
      tws.demo_finished = true;
      return 0;
    }
    return tws.rand_table[tws.rand_count++];
  }
  const int32_t v = jx_rand();
  if (tws.recording && tws.rand_table) {
    if (tws.rand_count >= 0 && tws.rand_count < RAND_TABLE_SIZE) tws.rand_table[tws.rand_count] = v;
    tws.rand_count++;
    if (tws.rand_count > RAND_TABLE_SIZE - 1) fatal("Too many rand steps...");
  }
  return v;
}

void alloc_demo_tables() {
  tws.rand_table = static_cast<int32_t*>(named_malloc(RAND_TABLE_SIZE * 4, "rand table"));
  if (!tws.rand_table) {
    fatal("Not enough memory for Rand Table");
    return;
  }
  tws.movement_table = static_cast<uint8_t*>(named_malloc(MOVEMENT_TABLE_SIZE, "player movement table"));
  if (!tws.movement_table) {
    fatal("Not enough memory for Player_Movement_Table");
    return;
  }
  memset(tws.rand_table, 0, RAND_TABLE_SIZE * 4);
  memset(tws.movement_table, 0, MOVEMENT_TABLE_SIZE);
}

void free_demo_tables() {
  if (tws.rand_table) checked_free(tws.rand_table);
  if (tws.movement_table) checked_free(tws.movement_table);
  tws.rand_table = nullptr;
  tws.movement_table = nullptr;
}

uint8_t demo_movement(uint8_t live) {
  const int32_t p = tws.movement_position;
  if (tws.demo_playback) return tws.movement_table && p >= 0 && p < tws.demo_length ? tws.movement_table[p] : 0;
  if (tws.movement_table && p >= 0 && p < MOVEMENT_TABLE_SIZE) tws.movement_table[p] = live;
  return live;
}

void demo_start_recording() {
  if (tws.demo_playback) return;
  tws.recording = true;
  tws.rand_count = 0;
  tws.movement_position = 0;
}

void demo_restart_counts() {
  tws.rand_count = 0;
  tws.movement_position = 0;
}

void write_recording() {
  tws.recording = false;
  char name[32];
  const int32_t level = tws.level < 0 ? -tws.level : tws.level;
  snprintf(name, sizeof name, "LEVEL\\LEVEL%d%d.DEM", int(level % 100 / 10), int(level % 10));
  const int32_t moves = tws.movement_position < 0 ? 0 : (tws.movement_position > MOVEMENT_TABLE_SIZE ? MOVEMENT_TABLE_SIZE : tws.movement_position);
  const int32_t rands = tws.rand_count < 0 ? 0 : (tws.rand_count > RAND_TABLE_SIZE ? RAND_TABLE_SIZE : tws.rand_count);
  std::vector<uint8_t> out(size_t(kDemoHeader) + size_t(moves) + 4 * size_t(rands));
  put_le32(&out[0], tws.level);
  put_le32(&out[4], moves);
  put_le32(&out[8], rands);
  if (tws.movement_table) memcpy(&out[kDemoHeader], tws.movement_table, size_t(moves));
  for (int32_t i = 0; i < rands && tws.rand_table; ++i)
    put_le32(&out[kDemoHeader + size_t(moves) + 4 * size_t(i)], tws.rand_table[i]);
  if (!os_file_replace(name, out.data(), out.size())) fatal("Cant create demo save file!");
}

void Demo_Init() {
  // A list whose every entry is skipped (movies under the menu) is tried once
  // round; a short wait then tries again.
  int wraps = 0;
  for (;;) {
    tws.background_kept = false;
    tws.game_over_countdown = 0;
    tws.demo_finished = false;
    tws.paused = false;
    tws.demo_playback = true;
    Entry e;
    if (!read_entry(&e)) return;
    if (tws.demo_position == 1 && ++wraps > 1) {
      tws.level_view_timer = 1;
      return;
    }
    if (e.kind == '@') {
      snprintf(tws.movie_name, sizeof tws.movie_name, "%s", e.name);
    } else {
      const size_t stem = strcspn(e.name, ".");
      snprintf(tws.level_def, sizeof tws.level_def, "%.*s.def", int(stem), e.name);
      snprintf(tws.level_map, sizeof tws.level_map, "%.*s.map", int(stem), e.name);
    }
    if (e.kind == '#' && !read_recording(e.name)) return;
    if (tws.play_demo_music) {
      music_play_file(kDemoMusic);
      tws.play_demo_music = false;
    }
    tws.rand_count = 0;
    tws.movement_position = 0;
    const bool started = start_entry(e);
    if (tws.fatal) return;
    if (!started) continue;
    tws.level_view_timer = e.kind == '$' ? float(e.view_ticks) : (e.kind == '@' ? 1.0f : 0.0f);
    tws.pending_ticks = 0;
    return;
  }
}

void start_attract_mode() {
  tws.lives = 0;
  tws.life_lost = false;
  tws.title_menu_open = false;
  tws.menu_page = PAGE_MAIN;
  tws.menu_item = 0;
  tws.key_delay = 0;
  tws.paused = false;
  tws.demo_playback = true;
}

}  // namespace twshell
