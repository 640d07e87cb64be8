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
enum { kLineBuffer = 1000, kHighestLevel = 49 };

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

// Reads a .DEM file into the recorder; a bad file is fatal, naming it.
bool read_recording(const char* name) {
  int32_t level = 0;
  if (!demo().read(name, kHighestLevel, &level)) return false;
  flow().level = level;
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
    if (flow().menu_open) return false;
    if (g->unload_level_files) g->unload_level_files();
    if (!jxframe::movie_open(tws.movie_name)) return false;
  }
  return true;
}

}  // namespace

void write_recording() {
  char name[32];
  const int32_t level = flow().level < 0 ? -flow().level : flow().level;
  snprintf(name, sizeof name, "LEVEL\\LEVEL%d%d.DEM", int(level % 100 / 10), int(level % 10));
  demo().write(name, flow().level);
}

void Demo_Init() {
  // A list whose every entry is skipped (movies under the menu) is tried once
  // round; a short wait then tries again.
  int wraps = 0;
  drop_pass_picture();
  for (;;) {
    tws.background_kept = false;
    tws.game_over_countdown = 0;
    demo().finished = false;
    flow().paused = false;
    demo().playback = true;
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
      jxframe::music_play_file(kDemoMusic);
      tws.play_demo_music = false;
    }
    demo().rand_count = 0;
    demo().movement_position = 0;
    const bool started = start_entry(e);
    if (jxframe::fatal()) return;
    if (!started) continue;
    tws.level_view_timer = e.kind == '$' ? float(e.view_ticks) : (e.kind == '@' ? 1.0f : 0.0f);
    jxframe::set_pending_ticks(0);
    return;
  }
}

void start_attract_mode() {
  flow().lives = 0;
  flow().life_lost = false;
  flow().menu_open = false;
  tws.menu_page = PAGE_MAIN;
  tws.menu_item = 0;
  tws.key_delay = 0;
  flow().paused = false;
  demo().playback = true;
}

}  // namespace twshell
