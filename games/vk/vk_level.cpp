/*
 * Builds a level in the engine from a definition and a map file, and takes it down again. One
 * Level holds the map, and the game state, the map builder and the collision grid all work on that
 * same map, so level_free clears their links along with it. The level_loaded flag joins the two
 * halves: level_load sets it once there is a map to take back, and level_free does nothing without
 * it. The briefing picture serves as loading screen, as briefing and, with some state swapped for
 * the call, as help screen. The state hash lets two runs be compared tick by tick.
 */
#include "games/vk/vk_level.h"

#include <cmath>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_ligh.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_load.h"
#include "games/common/jx_frame.h"
#include "games/landshell/lsh_briefing.h"
#include "games/vk/lnd_coll.h"
#include "games/vk/vk.h"
#include "games/vk/vk_map.h"
#include "os/os_sys.h"
#include "platform/base/jx_base.h"

namespace vk {

namespace {

// The address of its map is handed to the game state and the map builder, so this object has to
// stay where it is while a level is loaded.
Level g_level;

// The briefing with one message over it, shown at once.
void screen(int32_t n) {
  // Draws and swaps by itself because level_load keeps control until it is done, and no frame is
  // drawn meanwhile. Without GL the swap is left out.
  briefing_draw();
  draw_message(n);
  if (gen_gl_is_inited()) gen_gl_swap_buffers();
}

landshell::BriefingPicture picture(const landshell::Briefing& b) {
  // The help level is let through even in playback; it gets its own picture in either game mode.
  if (b.playback && b.level != b.help_level) return landshell::BriefingPicture::NONE;
  if (state().preferences.game_mode == 1 || b.level == b.help_level) return landshell::BriefingPicture::LEVEL;
  return landshell::BriefingPicture::DEFAULT;
}

bool goals(const landshell::Briefing& b) { return state().preferences.game_mode == 1 && !b.playback; }

// A NaN or infinite value from the map becomes 0, so it cannot spread into the player's position
// and angles.
float finite_or_zero(double v) { return std::isfinite(v) ? float(v) : 0.0f; }

// The view distance a definition starts from: the variable's own default,
// so that what the frame left there from the preference never reaches the
// coin area (else one seed would build two maps).
double default_view_distance() {
  int32_t rows = 0;
  const gen_global_var_def* table = gen_global_var_engine_table(&rows);
  // The fallback of 10 serves only a table too short to hold the variable.
  return rows > LNDVAR_VIEW_DISTANCE ? table[LNDVAR_VIEW_DISTANCE].value : 10.0;
}

void take_player_start() {
  Level& l = g_level;
  l.body_object = -1;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (!gen_obj_get(n, &o) || o.type != OBJ_PLAYER_START) continue;
    // The first start object found is kept; a further one is reported and passed over.
    if (l.body_object >= 0) {
      gen_fatal_error("There's more than one player start position in the map!");
      continue;
    }
    l.body_object = n;
    l.start_x = finite_or_zero(o.x);
    l.start_y = finite_or_zero(o.y);
    l.start_z = finite_or_zero(o.z);
    l.pitch = finite_or_zero(o.angle_x);
    l.heading = finite_or_zero(o.angle_y);
    l.roll = finite_or_zero(o.angle_z);
    gen_obj_set(n, &o);  // files it in the grid
  }
  if (l.body_object < 0) gen_fatal_error("There's no player start position in the map!");
}

}  // namespace

Level& level() { return g_level; }

void demo_seed_random() {
  // Only the low 16 bits count: tick 70000 gives seed 4464. Pressing Play at the same tick gives
  // the same seed, which is what lets a key script replay a run.
  g_level.seed = os_tick_count() & 0xffffu;
  jx_rand_seed(g_level.seed);
}

void level_load(const char* definition_file, const char* map_file) {
  State& s = state();
  Level& l = g_level;
  if (!definition_file) definition_file = "";
  if (!map_file) map_file = "";
  const bool playback = s.playback != 0, saved = s.loading_saved_game != 0;
  const int32_t mode = s.preferences.game_mode;
  if (!playback && !saved) demo_seed_random();
  // Started after the seeding, so the level's seed is already in place when recording begins.
  if (!playback && mode == 1 && s.preferences.demo_save_activated && !saved) demo_saving_start();
  screen(MSG_LOADING);
  gen_global_var_set(LNDVAR_VIEW_DISTANCE, default_view_distance());
  lnd_load_def(definition_file);
  // Saved right after the definition is read, because game_render writes these colours back on
  // each frame while the sky is on.
  for (int i = 0; i < 3; i++) s.sky_colour[i] = gen_global_var_get(LNDVAR_FOG_RED + i);
  const double width = gen_global_var_get(LNDVAR_MAP_WIDTH), height = gen_global_var_get(LNDVAR_MAP_HEIGHT);
  const float cell_size = float(gen_global_var_get(LNDVAR_CELL_SIZE));
  if (lnd_map_allocate(&l.map, int32_t(width), int32_t(height), cell_size) != 0) {
    gen_fatal_error("level_load: cant allocate memory for map");
    // level_loaded is still 0 on this path, so a later level_free would return at once; the zones
    // have to be freed here.
    lnd_free_zone(-1);  // the run is closing: nothing of the level stays
    return;
  }
  s.map = &l.map;
  // The grid has to stand before objects are filed in it, as take_player_start does with the start
  // object.
  lnd_collision_init(&l.map);
  lnd_map_load(&l.map, map_file);
  if (l.map.width != l.map.height)
    gen_fatal_error("map width is different than height, the map must be square!, file:%s", definition_file);
  MapBuild& b = map_build();
  b.map = &l.map;
  b.loading_saved_game = saved;
  // The view distance is read back from the engine, so a definition that sets its own counts for
  // the coin area.
  map_coin_area(b, l.map.cell_size, l.map.width, l.map.height, gen_global_var_get(LNDVAR_VIEW_DISTANCE));
  s.level_loaded = 1;  // from here level_free takes it all back
  if (!map_values_check(b, definition_file)) return;  // refused: the run is closing
  create_map();
  s.player.coins_left = b.coins_left;
  // Runs before player_init so that the start position and angles of this level are in g_level by
  // then.
  take_player_start();
  player_init();
  enemies_reset();
  particles_init();
  if (!playback && mode == 1) {
    s.briefing = 1;
    // Each call draws and swaps once, so after two calls neither buffer still holds the loading
    // message. Play stays inactive until Space ends the briefing.
    screen(MSG_BRIEFING);  // both buffers
    screen(MSG_BRIEFING);
  } else {
    set_game_active();
  }
}

void level_free() {
  State& s = state();
  Level& l = g_level;
  if (!s.level_loaded) return;
  s.game_active = 0;
  app_sounds_stop_all();
  co_free();
  // The lights go with the map, without unstamping: the table does not grow
  // at every load.
  for (int32_t n = 0; n < gen_light_capacity(); n++) {
    gen_light light{};
    if (gen_light_get(n, &light) && light.in_use) gen_light_destroy(n);
  }
  gen_obj_destroy_all();
  lnd_collision_free();
  lnd_map_free(&l.map);
  s.map = nullptr;
  map_build().map = nullptr;
  lnd_free_zone(-1);
  s.level_loaded = 0;
  l.body_object = -1;
  // Has to read the playback flag before the next line clears it.
  if (!s.playback) app_s3m_stop();  // the attract sequence's music goes on
  s.playback = 0;
  s.recording = 0;
}

void briefing_draw() {
  State& s = state();
  landshell::Briefing b{};
  b.level = s.current_level;
  b.playback = s.playback != 0;
  b.help_level = HELP_LEVEL;
  b.screen = s.screen;
  b.small_font = &s.small_font;
  b.picture = picture;
  b.message = draw_message;
  b.name_message = MSG_LEVEL_NAME;
  b.number_message = 0;
  b.goals = goals;
  landshell::briefing_draw(b);
}

void help_screen_draw() {
  // Level 49's picture and lines; the messages read the current level.
  State& s = state();
  const int32_t current = s.current_level, playback = s.playback, mode = s.preferences.game_mode;
  // With playback off and mode 1, picture() picks the level's picture and goals() is true. All
  // three values are put back before the return, so the running game never sees the change.
  s.current_level = HELP_LEVEL;
  s.playback = 0;
  s.preferences.game_mode = 1;
  briefing_draw();
  s.current_level = current;
  s.playback = playback;
  s.preferences.game_mode = mode;
}

uint32_t level_state_hash(uint32_t hash) {
  const uint32_t generator = jx_rand_state();
  hash = jxframe::hash_bytes(hash, &generator, sizeof generator);
  // The object search has one shared position, which the loop below moves. It is put back
  // afterwards, so that taking a hash does not disturb a search under way.
  const int32_t position = gen_obj_search_position();
  uint8_t bytes[GEN_OBJ_RECORD_SIZE];
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (!gen_obj_get(n, &o)) continue;
    // The stored form is hashed, not the struct in memory, so padding bytes cannot make equal
    // states differ.
    gen_obj_object_write(&o, bytes);
    hash = jxframe::hash_bytes(hash, &n, sizeof n);
    hash = jxframe::hash_bytes(hash, bytes, sizeof bytes);
  }
  const int32_t live = gen_obj_count();
  // Held to the live count: position 12 with 10 objects left becomes 10.
  gen_obj_get_object_search_position(position < live ? position : live);
  const lnd_map& m = g_level.map;
  if (m.allocated && m.light)
    hash = jxframe::hash_bytes(hash, m.light, size_t(m.width + 1) * size_t(m.height + 1) * sizeof(lnd_light));
  return hash;
}

}  // namespace vk
