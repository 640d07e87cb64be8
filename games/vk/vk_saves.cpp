// VK's saved games and the slot captions.
#include "games/vk/vk_saves.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_obj.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_demo.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_map.h"
#include "games/vk/vk_player.h"
#include "os/os_file.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io.h"

namespace vk {

namespace {

// Writes the level in play to a byte file, checks such a file and loads it back, and builds the
// slot captions from the same check. save_game collects the saveable objects and the player record
// in memory and writes them in one replace. saved_game_check walks that layout without changing
// anything. load_saved_game runs it first, then frees the level and passes the open file to
// level_load through saved_game_file(). The levels information must already be read, since the
// valid levels and missions come from it.
const size_t kLimit = SAVE_HEADER + size_t(SAVE_OBJECTS_LIMIT) * SAVE_ENTRY + 4 + PLAYER_RECORD_SIZE;

// Finds a field by its offset inside Player; the entry found gives its offset in the stored
// record, which can differ.
const PlayerField* field(size_t natural) {
  for (size_t i = 0; i < PLAYER_FIELD_COUNT; i++)
    if (PLAYER_FIELDS[i].natural == natural) return &PLAYER_FIELDS[i];
  return nullptr;
}

int32_t field_i32(const uint8_t* record, size_t natural) {
  const PlayerField* f = field(natural);
  return f ? read_i32(record + f->stored) : 0;
}

// The bits pass through read_i32 to keep the file's byte order, and memcpy turns them into a float
// without an aliasing breach.
float field_f32(const uint8_t* record, size_t natural) {
  const PlayerField* f = field(natural);
  if (!f) return 0;
  const uint32_t bits = uint32_t(read_i32(record + f->stored));
  float v;
  memcpy(&v, &bits, sizeof v);
  return v;
}

// The last mission's index (-1: none).
int32_t last_mission() {
  const landshell::Levels& l = landshell::levels();
  // With two missions this is 1, so a stored mission 2 is refused; with none, just -1 passes.
  return l.mission_count > 0 ? l.mission_count - 1 : -1;
}

// First the table's floats and texts are checked by kind, then the ranges of single fields.
bool record_check(const uint8_t* r) {
  for (size_t i = 0; i < PLAYER_FIELD_COUNT; i++) {
    const PlayerField& f = PLAYER_FIELDS[i];
    if (f.kind == FIELD_F32) {
      const uint32_t bits = uint32_t(read_i32(r + f.stored));
      float v;
      memcpy(&v, &bits, sizeof v);
      if (!std::isfinite(v)) return false;
    } else if (f.kind == FIELD_TEXT && !memchr(r + f.stored, 0, f.width)) {
      return false;
    }
  }
  const int32_t action = field_i32(r, offsetof(Player, action));
  const int32_t camera = field_i32(r, offsetof(Player, camera_number));
  const int32_t mission = field_i32(r, offsetof(Player, mission_number));
  const int32_t cursor = field_i32(r, offsetof(Player, stages_cursor));
  const float energy = field_f32(r, offsetof(Player, energy));
  return action >= -1 && action < PLAYER_ANIMATIONS && camera >= 0 && camera < CAMERAS && mission >= -1 &&
         mission <= last_mission() && cursor >= 0 && cursor < STAGES_TEXT && energy >= 0.0f && energy <= 2.0f;
}

}  // namespace

bool saved_game_check(const uint8_t* bytes, size_t size) {
  // 8 + 4 + 348 = 360 bytes is a save with no objects. This bound also covers the header read that
  // follows.
  if (!bytes || size < SAVE_HEADER + 4 + PLAYER_RECORD_SIZE) return false;
  const int32_t lvl = read_i32(bytes);
  if (lvl < 0 || lvl >= LEVELS || !landshell::level_record(lvl)) return false;
  size_t at = SAVE_HEADER;
  for (;;) {
    // Each size test comes before the read it guards, and every pass moves `at` forward, so the
    // loop ends at tag 0 or at the end of the bytes.
    if (at + 4 > size) return false;
    const int32_t tag = read_i32(bytes + at);
    at += 4;
    if (tag == 0) break;
    if (tag != 1 || at + GEN_OBJ_RECORD_SIZE > size) return false;
    at += GEN_OBJ_RECORD_SIZE;
  }
  // Exactly one record must remain. With three objects `at` is 8 + 3 * 145 + 4 = 447, and 795 -
  // 447 = 348.
  return size - at == PLAYER_RECORD_SIZE && record_check(bytes + at);
}

bool saved_game_file_check(const char* file) {
  std::vector<uint8_t> bytes;
  return read_whole(file, kLimit, bytes) && saved_game_check(bytes.data(), bytes.size());
}

void save_game(const char* file) {
  const State& s = state();
  std::vector<uint8_t> out;
  put_i32(out, uint32_t(s.current_level));
  put_i32(out, level().seed);
  uint8_t bytes[GEN_OBJ_RECORD_SIZE];
  // The next call takes no position, so the walk relies on the engine's running search; do not
  // start another one inside the loop.
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (!gen_obj_get(n, &o) || !is_saveable_object(&o)) continue;
    put_i32(out, 1);
    gen_obj_object_write(&o, bytes);
    out.insert(out.end(), bytes, bytes + sizeof bytes);
  }
  put_i32(out, 0);
  uint8_t record[PLAYER_RECORD_SIZE];
  player_record_write(s.player, record);
  out.insert(out.end(), record, record + sizeof record);
  // The old file stays whole when any write fails.
  if (!file || !os_file_replace(file, out.data(), out.size()))
    gen_fatal_error("save_game: cant create file %s", file ? file : "");
}

void load_saved_game(const char* file) {
  State& s = state();
  if (!file || !jx_io_exists(file, 1)) {
    level_free();
    s.loading_saved_game = 0;
    gen_fatal_error("load_saved_game: cant open file %s", file ? file : "");
    return;
  }
  // Checked whole before the level is freed.
  std::vector<uint8_t> bytes;
  if (!read_whole(file, kLimit, bytes) || !saved_game_check(bytes.data(), bytes.size())) {
    // The caller may have set this flag beforehand, so every early return clears it.
    s.loading_saved_game = 0;
    gen_fatal_error("load_saved_game: bad saved game %s", file);
    return;
  }
  level_free();
  JX_FILE* f = jx_io_fopen(file, "rb");
  // Level and seed come from the checked bytes, so the stream starts at the first object tag.
  if (!f || jx_io_fseek(f, SAVE_HEADER, 0) != 0) {
    if (f) jx_io_fclose(f);
    s.loading_saved_game = 0;
    gen_fatal_error("load_saved_game: cant open file %s", file);
    return;
  }
  s.current_level = read_i32(bytes.data());
  level().seed = uint32_t(read_i32(bytes.data() + 4));
  // Seeded before level_load so that the map is built again as it was when saved.
  jx_rand_seed(level().seed);
  s.playback = 0;
  s.preferences.game_mode = 1;
  // Not null here: saved_game_check refused levels without a record.
  const landshell::LevelRecord* r = landshell::level_record(s.current_level);
  // player_init reads the rest from the file and closes it.
  saved_game_file() = f;
  s.loading_saved_game = 1;
  level_load(r->area_def ? r->area_def : "", r->area_map ? r->area_map : "");
  // The record's place and objects must be those the map builder made.
  const Player& p = s.player;
  const lnd_map& m = level().map;
  const float side_x = float(m.width) * m.cell_size, side_z = float(m.height) * m.cell_size;
  const MapBuild& b = map_build();
  // Compared after a complete load without errors; otherwise the objects may not have been built
  // and a second error would follow the real one.
  if (s.level_loaded && !gen_error_happened() &&
      (!(p.x >= 0 && p.x < side_x && p.z >= 0 && p.z < side_z) || p.body_object != level().body_object ||
       p.weapon_object != b.weapon_object || p.projectile_object != b.projectile_object)) {
    gen_fatal_error("player_init: weird error while loading saved game");
  }
  if (saved_game_file()) {  // the load stopped before the player
    jx_io_fclose(saved_game_file());
    saved_game_file() = nullptr;
  }
  s.loading_saved_game = 0;
}

void saved_games_captions() {
  State& s = state();
  if (gen_error_happened()) return;  // the run is closing: no phrases to search
  for (int32_t slot = 1; slot <= SAVE_SLOTS; slot++) {
    char file[32];
    snprintf(file, sizeof file, "game%i.sav", slot);
    // Slots count from 1 in file names and captions but from 0 in the array.
    SlotCaption& c = s.slots[slot - 1];
    // A slot that fails the checks shows as empty, so the menu never loads it.
    c.empty = !(jx_io_exists(file, 1) && saved_game_file_check(file));
    const char* phrase = gen_phrase_search(c.empty ? "EMPTY SLOT" : "SAVED GAME");
    // A long phrase is cut to the caption's buffer.
    snprintf(c.text, sizeof c.text, "%i %s", slot, phrase ? phrase : "");
  }
}

}  // namespace vk
