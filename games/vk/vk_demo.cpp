// VK's key recorder, its demo files and its attract sequence.
#include "games/vk/vk_demo.h"

#include <cstdio>
#include <cstring>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "games/common/jx_frame.h"
#include "games/landshell/lsh_attract.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_player.h"
#include "os/os_file.h"
#include "os/os_sys.h"
#include "platform/base/jx_base.h"
#include "platform/input/jx_input.h"
#include "platform/io/jx_io.h"

namespace vk {

namespace {

Recorder g_recorder;
landshell::DemoList* g_list = nullptr;

// Accepts exactly one set bit from 1 to 512. For 6, 6 & 5 leaves 4, so a mix of bits is refused.
bool known_bit(int32_t bit) { return bit > 0 && bit <= 512 && (bit & (bit - 1)) == 0; }

}  // namespace

Recorder& recorder() { return g_recorder; }

// ---- Files ----

bool read_whole(const char* file, size_t limit, std::vector<uint8_t>& out) {
  out.clear();
  JX_FILE* f = file ? jx_io_fopen(file, "rb") : nullptr;
  if (!f) return false;
  uint8_t chunk[4096];
  bool fits = true;
  for (;;) {
    const size_t got = jx_io_fread(chunk, 1, sizeof chunk, f);
    if (got == 0) break;
    // Tested before the chunk is appended, so the buffer never passes the limit and a file of
    // exactly that size is accepted. After a false result the buffer may hold the first part of
    // the file, so callers must go by the result.
    if (out.size() + got > limit) {
      fits = false;
      break;
    }
    out.insert(out.end(), chunk, chunk + got);
  }
  jx_io_fclose(f);
  return fits;
}

// The bytes are joined as unsigned values, lowest first, so a high top byte is not shifted into a
// sign bit: 1, 2, 0, 0 gives 513.
int32_t read_i32(const uint8_t* at) {
  return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

void put_i32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(value >> (8 * i)));
}

bool demo_parse(const uint8_t* bytes, size_t size, DemoFile& out) {
  if (!bytes || size < DEMO_HEADER) return false;
  const int32_t n = read_i32(bytes + 4);
  // The count is checked for range before it is multiplied, so a negative one never becomes a huge
  // size. Bytes after the last record are ignored, and out is untouched on failure.
  if (n < 0 || n > DEMO_RECORDS || size < DEMO_HEADER + size_t(n) * DEMO_RECORD_SIZE) return false;
  out.level = read_i32(bytes);
  out.seed = uint32_t(read_i32(bytes + 8));
  out.records.assign(size_t(n), DemoRecord{});
  for (int32_t i = 0; i < n; i++) {
    const uint8_t* r = bytes + DEMO_HEADER + size_t(i) * DEMO_RECORD_SIZE;
    out.records[size_t(i)].repeat = r[0];  // r[1] is not read
    out.records[size_t(i)].keys = uint16_t(r[2] | r[3] << 8);
  }
  return true;
}

std::vector<uint8_t> demo_bytes(const DemoFile& demo) {
  std::vector<uint8_t> out;
  put_i32(out, uint32_t(demo.level));
  put_i32(out, uint32_t(demo.records.size()));
  put_i32(out, demo.seed);
  for (const DemoRecord& r : demo.records) {
    out.push_back(r.repeat);
    out.push_back(0);
    out.push_back(uint8_t(r.keys));
    out.push_back(uint8_t(r.keys >> 8));
  }
  return out;
}

// ---- Tables ----

void demo_tables_init() {
  state().recording = 0;
  // A table from an earlier call is reused. If allocation fails the pointer stays null, and
  // recording and playback each test for that before they start.
  if (!g_recorder.table) g_recorder.table = new (std::nothrow) DemoRecord[DEMO_RECORDS];
  if (!g_recorder.table) gen_fatal_error("Not enough memory for player_movement_table");
  g_recorder.step = -1;
  g_recorder.keys = 0;
  g_recorder.count = 0;
}

void demo_tables_free() {
  state().recording = 0;
  delete[] g_recorder.table;
  // Resetting the whole recorder nulls the table pointer, so a second call deletes nothing and a
  // later init allocates again.
  g_recorder = Recorder{};
}

// ---- Keys ----

int32_t live_key(int32_t bit) {
  // Several keys can feed one bit, so a recording stores what was asked for, not which key was
  // held. An unknown bit reads as up.
  switch (bit) {
    case KEY_LEFT: return gen_keyb_get(75) != 0;
    case KEY_RIGHT: return gen_keyb_get(77) != 0;
    case KEY_UP: return gen_keyb_get(72) != 0;
    case KEY_DOWN: return gen_keyb_get(80) != 0;
    case KEY_FIRE: return gen_keyb_get(57) != 0;
    case KEY_STEP: return gen_keyb_get(28) != 0 || gen_keyb_get(29) != 0;
    case 64: return jx_input_get_key(47) != 0;
    case 128: return jx_input_get_key(46) != 0 || jx_input_get_key(11) != 0;
    case 256: return jx_input_get_key(17) != 0 || jx_input_get_key(56) != 0 || jx_input_get_key(184) != 0;
    case 512: return jx_input_get_key(50) != 0;
    default: return 0;
  }
}

int32_t get_key(int32_t bit) {
  const State& s = state();
  Recorder& r = g_recorder;
  // Playback answers before the bit is checked and never looks at the live keys. A step outside
  // the loaded records reads as no key held.
  if (s.playback) {
    return r.table && r.step >= 0 && r.step < r.count && (r.table[r.step].keys & bit) ? 1 : 0;
  }
  if (!known_bit(bit)) {
    gen_fatal_error("wrong key number in get_key -> %i", bit);
    return 0;
  }
  const int32_t down = live_key(bit);
  // The last answer within a tick wins. Only bits asked for in the tick reach the mask, because
  // get_next_key clears it after storing it.
  if (s.recording) r.keys = uint16_t(down ? (r.keys | bit) : (r.keys & ~bit));
  return down;
}

void get_next_key() {
  State& s = state();
  Recorder& r = g_recorder;
  if (!r.table) return;
  // The limit guards the recording's table; a full demo of 5000 records plays to its end.
  if (s.recording && r.step >= DEMO_STEP_LIMIT) {
    gen_fatal_error("get_next_key: Too many player movement steps...");
    return;
  }
  if (s.recording) {
    // A new record starts at the first tick, when the mask changes, or when the repeat byte is
    // full. Holding one mask for 300 ticks gives two records, repeat 255 (256 ticks) and repeat 43
    // (44 ticks).
    const bool fresh = r.step < 0 || r.table[r.step].repeat == 255 || r.table[r.step].keys != r.keys;
    if (!fresh) {
      r.table[r.step].repeat++;
    } else if (r.step + 1 < DEMO_RECORDS) {
      r.step++;
      r.table[r.step] = DemoRecord{0, 0, r.keys};
    }
    r.keys = 0;
  } else if (s.playback) {
    if (r.step >= 0 && r.step < r.count && r.table[r.step].repeat > 0) {
      // Playback counts the repeats down in the table itself: repeat 2 answers for three ticks
      // before the step moves on. The records are used up by this, so a demo must be loaded again
      // to be replayed.
      r.table[r.step].repeat--;
      return;
    }
    r.step++;
    if (r.step < r.count) return;
    // The demo ran out: the level stands still and the list moves on.
    s.game_active = 0;
    jxframe::set_pending_ticks(0);
    landshell::demo_list_end_item(g_list);
  }
}

// ---- Recording ----

void demo_saving_start() {
  State& s = state();
  Recorder& r = g_recorder;
  r.step = -1;
  s.recording = r.table ? 1 : 0;
  r.keys = 0;
  demo_seed_random();
  // Read only after the seeding call, since the file must carry the seed in force when the first
  // tick is recorded.
  r.seed = level().seed;
}

void demo_saving_stop_and_save_to(const char* file) {
  State& s = state();
  Recorder& r = g_recorder;
  if (!s.recording) return;
  // Cleared before the write, so the recording ends even if the file cannot be created.
  s.recording = 0;
  DemoFile d;
  d.level = s.current_level;
  d.seed = r.seed;
  // step is the index of the last record, so the count is one more; stopping before the first tick
  // gives -1 + 1 = 0 records and a file of the header alone.
  const int32_t n = r.step + 1;
  d.records.assign(r.table, r.table + (n > 0 ? n : 0));
  const std::vector<uint8_t> bytes = demo_bytes(d);
  if (!os_file_replace(file, bytes.data(), bytes.size())) {
    gen_fatal_error("demo_saving_stop_and_save: cant create file %s", file);
  }
}

void demo_saving_stop_and_save() {
  char file[32];
  snprintf(file, sizeof file, "demo%i.dat", state().current_level);
  demo_saving_stop_and_save_to(file);
}

// ---- Playback ----

void demo_load_and_start(const char* file) {
  State& s = state();
  Recorder& r = g_recorder;
  std::vector<uint8_t> bytes;
  // Nothing is freed or used before the file passes its checks.
  if (!file || !jx_io_exists(file, 1)) {
    gen_fatal_error("demo_load_and_start: cant open file %s", file ? file : "");
    return;
  }
  DemoFile d;
  // 12 + 5000 * 4 = 20012 bytes, the largest file the format allows.
  const size_t limit = DEMO_HEADER + size_t(DEMO_RECORDS) * DEMO_RECORD_SIZE;
  // Checked whole before any of it is used.
  const bool read = read_whole(file, limit, bytes) && demo_parse(bytes.data(), bytes.size(), d);
  const landshell::LevelRecord* rec = read ? landshell::level_record(d.level) : nullptr;
  // Every refusal comes before level_free, so a bad file leaves the running level and the recorder
  // as they were.
  if (!read || !r.table || d.level < 0 || d.level >= LEVELS || !rec) {
    gen_fatal_error("demo_load_and_start: bad demo file %s", file);
    return;
  }
  level_free();
  s.current_level = d.level;
  // Seeded before level_load, so that random draws made while loading repeat as well.
  jx_rand_seed(d.seed);
  level().seed = d.seed;
  r.seed = d.seed;
  r.count = int32_t(d.records.size());
  // Fits the table because demo_parse has already refused more than DEMO_RECORDS records.
  std::copy(d.records.begin(), d.records.end(), r.table);
  s.playback = 1;
  s.recording = 0;
  // Starts at 0, not at -1 as a recording does: the first record must answer the keys of the first
  // tick, before get_next_key has run.
  r.step = 0;
  s.preferences.game_mode = 1;
  level_load(rec->area_def ? rec->area_def : "", rec->area_map ? rec->area_map : "");
  landshell::credits_reset();
}

// ---- The attract sequence ----

namespace {

void loading_screen() {
  draw_message(MSG_LOADING);
  gen_gl_swap_buffers();
}

void demo_start(const char* file, bool credits) {
  landshell::credits().on = credits;
  demo_load_and_start(file);
}

PCX_BITMAP* screen() { return state().screen; }
JX_PALETTE* palette() { return jxframe::ready() ? jxframe::palette() : nullptr; }

}  // namespace

void demo_list_open(const char* file) {
  // One list exists at a time, so an earlier one is freed before the new one replaces the pointer.
  demo_list_close();
  landshell::AttractHooks h{};
  // The shell's list reaches the game only through these hooks: it starts a demo with demo_start
  // and ends it with level_free. movie_playing is a pointer into the game's flow state, so both
  // sides share one flag.
  h.now = os_tick_count;
  h.menu_shown = menu_shown;
  h.loading_screen = loading_screen;
  h.music_load = app_s3m_load;
  h.music_stop = app_s3m_stop;
  h.demo_start = demo_start;
  h.demo_end = level_free;
  h.key_map = app_set_key_map;
  h.draw_movie = landshell::draw_movie_on_window;
  h.screen = screen;
  h.palette = palette;
  h.movie_playing = &flow().movie_playing;
  g_list = landshell::demo_list_load(file, "Demos", h);
}

void demo_list_close() {
  landshell::demo_list_free(g_list);
  // Nulled so that the wrappers below never pass on a freed list.
  g_list = nullptr;
}

landshell::DemoList* demo_list() { return g_list; }
void demo_list_update() { landshell::demo_list_update(g_list); }
void demo_list_activate(int32_t on) { landshell::demo_list_activate(g_list, on != 0); }
bool demo_list_active() { return landshell::demo_list_active(g_list); }

}  // namespace vk
