// Game memory, level loading and level start.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "games/jxzardek/zardek.h"
#include "games/jxzardek/zardek_world.h"
#include "tileworld/tw_anim.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_render.h"

namespace zardek {

using twshell::tws;

namespace {

// Ascending steps that init_game copies by byte count, so zk.extra_lives must have the same
// element type and at least this length.
const int32_t kExtraLives[EXTRA_LIFE_STEPS] = {10000,  30000,  50000,  75000,   100000, 200000,
                                               300000, 400000, 500000, 1000000, 5000000};
constexpr const char* kDefinition = "level\\Zardek.def";
enum { kScreenBytes = 640 * 480, kMusicPieces = 7 };
// One step of the entry flight run backwards. Over the 275 steps the level test expects, the
// offsets add up to -41.25, 137.5 and 137.5.
constexpr double kPreRollZoomStep = 0.2, kPreRollX = -0.15, kPreRollY = 0.5, kPreRollZ = 0.5;

// A zeroed named block into `block`; false after its fatal text.
template <class T>
bool allocate(T*& block, int32_t bytes, const char* tag, const char* failure) {
  block = static_cast<T*>(named_malloc(bytes, tag));
  if (!block) return fail("%s", failure);
  memset(block, 0, size_t(bytes));
  return true;
}

// A null pointer is skipped and the pointer is cleared afterwards, so releasing the same block
// twice does nothing the second time.
template <class T>
void release(T*& block) {
  if (block) checked_free(block);
  block = nullptr;
}

// The level table's row of the current level.
int32_t level_row() { return flow.level < 0 ? 0 : flow.level >= LEVELS ? LEVELS - 1 : flow.level; }

// The animated sprite bitmap driving `name`; -1 when there is none.
int find_animation(const char* name) {
  // The lookup is handed a writable copy instead of the literal. A name longer than the buffer is
  // cut, not overrun.
  char upper[TW_NAME_SIZE];
  snprintf(upper, sizeof upper, "%s", name);
  return find_animated_sprite_bitmap(upper);
}

}  // namespace

// Each failure returns early with the later steps undone; nothing is returned, so the caller
// learns of it only through what fail() does.
void init_game(int32_t own_screen, int32_t max_column, int32_t max_row) {
  memcpy(zk.extra_lives, kExtraLives, sizeof kExtraLives);
  jxframe::read_preferences(zardek::game().frame);
  load_editor_font("data\\font.dat");
  uint8_t* key_map = nullptr;
  if (!allocate(key_map, jxframe::KEY_MAP_SIZE, "mapa_teclado", "Not enough memory for 'MAPA_TECLADO'")) return;
  jxframe::attach_key_map(key_map);
  // Cleared before the allocation, so a failed one leaves the flag at 0 and free_game_memory does
  // not touch tw_view.screen.
  tw_view.own_screen = 0;
  if (own_screen) {
    if (!allocate(zk.own_screen, kScreenBytes, "virtual", "Not enough memory for 'virtual'")) return;
    tw_view.own_screen = 1;
    tw_view.screen = zk.own_screen;
  }
  demo.allocate();
  // demo.allocate() gives no result here, so its two tables are checked instead.
  if (!demo.rand_table || !demo.movement_table) return;
  zk.invulnerable = 0;
  if (!load_level_files(kDefinition, "level\\level1.map")) return;
  set_viewport(max_row, max_column);
  Levels_Init();
}

// Replaces the current level. On failure after the engine has loaded it, level_loaded stays set,
// and the next unload frees the partly built level.
bool load_level_files(const char* definition, const char* map) {
  unload_level_files();
  // The attract sequence's level view hands the level-name buffers themselves.
  if (definition != tws.level_def) snprintf(tws.level_def, sizeof tws.level_def, "%s", definition);
  // Addresses are compared, not text: snprintf from a buffer onto itself is undefined behaviour.
  if (map != tws.level_map) snprintf(tws.level_map, sizeof tws.level_map, "%s", map);
  const int loaded = Load_Level(definition, map, 1);
  // Only result 1 gets a message here; another non-zero result just returns false.
  if (loaded == 1) return fail("Error opening the level file : %s", definition);
  if (loaded != 0) return false;
  // From here the level is ours to free, whatever fails next.
  zk.level_loaded = 1;
  load_transparency_tables("data\\transp.tab");
  init_3d_engine();
  tw_shading.cells = tw_shading.objects = 1;
  // level_row clamps the level, so a number below 0 or past the table uses the first or last row.
  tw_shading.start = level_table.shade_start[level_row()];
  tw_shading.step = level_table.shade_step[level_row()];
  if (!create_level_objects() || !find_doors() || !find_elevators()) return false;
  set_viewport(tw_view.max_y, tw_view.max_x);
  return true;
}

void unload_level_files() {
  // The flag makes a repeated unload harmless and lets load_level_files call this before the first
  // level exists.
  if (!zk.level_loaded) return;
  show_wait_message();
  // Teardown runs in the reverse order of the load: engine, transparency tables, then the level
  // itself.
  close_3d_engine();
  free_transparency_tables();
  free_level();
  zk.level_loaded = 0;
  // These indices point into the freed level's objects; -1 makes place_player refuse to run until
  // a new level sets them.
  zk.player = zk.player_shadow = zk.flame = -1;
}

bool start_level() {
  zk.sky_offset_x = zk.sky_offset_z = 0;
  char map[twshell::LEVEL_NAME];
  snprintf(map, sizeof map, "level\\level%i.map", int(flow.level));
  // The engine frees the background with the level: a level view's picture
  // is held aside through the reload.
  TW_BACKGROUND view{};
  // Swapping with an empty background leaves nothing of the kept picture for the unload to free.
  if (tws.background_kept) std::swap(view, tw_background);
  const bool loaded = load_level_files(kDefinition, map);
  if (tws.background_kept) {
    // Runs before the result is checked, so the kept picture comes back even when the load fails.
    // Whatever background the load left is freed first.
    free_background();
    std::swap(view, tw_background);
  }
  if (!loaded) return false;
  if (!tws.background_kept) {
    free_background();
    char picture[twshell::LEVEL_NAME];
    snprintf(picture, sizeof picture, "GFX\\BACKGROU\\%i.PCX", int(level_table.background[level_row()]));
    load_background(picture);
  }
  set_viewport(tw_view.max_y, tw_view.max_x);
  twshell::park_objects(zk.spawn_pool.objects, twshell::SPAWN_POOL);
  zk.level_finished = 0;
  zk.view_tilt = VIEW_TILT_START;
  // A demo playback leaves the music as it is.
  if (!demo.playback) {
    char music[twshell::LEVEL_NAME];
    level_music_file(flow.level, flow.world, music, sizeof music);
    jxframe::music_play_file(music);
  }
  // Drops the ticks that piled up while loading, so the level does not start by catching up on
  // them.
  jxframe::set_pending_ticks(0);
  return place_player();
}

void level_music_file(int32_t level, int32_t world, char* name, size_t size) {
  // The second remainder keeps the piece in 0 to 6 for negative sums: level 0 in world 0 gives -1,
  // then 6, and so file 7. The 64-bit sum cannot overflow.
  const int64_t piece = ((int64_t(level) + world - 1) % kMusicPieces + kMusicPieces) % kMusicPieces;
  snprintf(name, size, "SND\\%i.s3m", int(1 + piece));
}

// Needs a loaded level. Resets the per-life state, finds the single start tile and sets up the
// entry flight; a false return can leave this half done.
bool place_player() {
  if (!objects || zk.player < 0) return false;
  twshell::park_objects(zk.burst_pool, BURST_POOL);
  zk.next_extra_life = NO_EXTRA_LIFE;
  zk.last_seen_score = flow.score;
  flow.life_lost = flow.dying = false;
  zk.death_stage = 0;  // a replay's hashes match the recording's after a death

  int32_t start = -1;
  // The scan goes on after the first hit, since a second start tile is an error.
  for (int32_t i = 0; i < world_rows * world_columns; i++) {
    if (world[i].tile < TILE_START || world[i].tile > TILE_START_LAST) continue;
    if (start >= 0) return fail("Player start tile is defined more than one time in this level");
    start = i;
  }
  if (start < 0) return fail("You have to define a player start tile");
  const int32_t s = tw_settings.cell_size;
  // The index splits into column and row, and half a cell centres the player: with cells of 12,
  // column 1 gives 6 + 12 = 18.
  zk.start_x = float(s / 2 + double(start % world_columns) * s);
  zk.start_z = float(s / 2 + double(start / world_columns) * s);
  // The floor is looked up at the start position, so x and z must be set first.
  zk.start_y = float(get_floor_height(zk.start_x, zk.start_z));
  zk.camera_x = zk.start_x;
  zk.camera_y = zk.start_y + 6.0;
  zk.camera_z = zk.start_z + 2.5 * s;

  World_Object& player = objects[zk.player];
  // Only words 0 to 5 are reset; the fourth puts the player in the ground state.
  const int16_t words[] = {0, 0, 0, STATE_GROUND, 0, 0};
  for (int i = 0; i < 6; i++) player.words[i] = words[i];
  zk.level_caption_timer = 0;
  const int left = find_animation("player_left");
  if (left < 0) return fail("cant find the sprites %s", "player_left");
  zk.player_left = float(left);

  position_object(zk.player, zk.start_x, zk.start_y, zk.start_z);
  tws.end_countdown = -1;
  zk.fire_cooldown = 0;
  jxframe::play_sample(1);

  // The entry flight starts where it would end flown backwards.
  double x = zk.start_x, y = zk.start_y, z = zk.start_z;
  // zk.zoom itself is the loop counter and ends past ZOOM_PLAY, so it is set back to ZOOM_FLIGHT
  // below.
  for (zk.zoom = ZOOM_FLIGHT; zk.zoom <= ZOOM_PLAY; zk.zoom += kPreRollZoomStep) {
    x += kPreRollX;
    y += kPreRollY;
    z += kPreRollZ;
  }
  position_object(zk.player, x, y, z);
  zk.zoom = ZOOM_FLIGHT;

  const int enter = find_animation("player_enter_level");
  if (enter < 0) return fail("Cant find the animated sprite %s", "player_enter_level");
  // Player and shadow get the same animation so that they stay in step; the -1 makes it repeat
  // without end.
  asign_animation_to_object(zk.player, enter, -1, 0);
  asign_animation_to_object(zk.player_shadow, enter, -1, 0);
  zk.level_entry = 1;
  return true;
}

void free_game_memory() {
  unload_level_files();
  twshell::free_game_messages();
  uint8_t* key_map = jxframe::key_map();
  // Detached before it is freed, so the frame never holds a pointer to freed memory.
  jxframe::attach_key_map(nullptr);
  release(key_map);
  release(zk.own_screen);
  // The flag says that the screen pointer refers to the buffer just released, so it must be read
  // before it is cleared.
  if (tw_view.own_screen) tw_view.screen = nullptr;
  tw_view.own_screen = 0;
  demo.free();
  free_editor_font();
  // The picture of the last level goes with the game's memory.
  free_background();
}

// Preferences are written first, while the game's memory is still there.
void game_shutdown() {
  jxframe::write_preferences(zardek::game().frame);
  free_game_memory();
  twshell::free_high_score_names();
  twshell::free_credits();
  twshell::free_game_messages();
}

}  // namespace zardek
