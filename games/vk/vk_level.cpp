#include "games/vk/vk_level.h"

#include <cmath>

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

LevelState g_level;
LevelHooks g_hooks{};

void call(void (*hook)()) {
  if (hook) hook();
}

void message(int32_t n) {
  if (g_hooks.message) g_hooks.message(n);
}

// The briefing with one message over it, shown at once.
void screen(int32_t n) {
  briefing_draw();
  message(n);
  call(g_hooks.present);
}

landshell::BriefingPicture picture(const landshell::Briefing& b) {
  if (b.playback && b.level != b.help_level) return landshell::BriefingPicture::NONE;
  if (g_level.game_mode == 1 || b.level == b.help_level) return landshell::BriefingPicture::LEVEL;
  return landshell::BriefingPicture::DEFAULT;
}

bool goals(const landshell::Briefing& b) { return g_level.game_mode == 1 && !b.playback; }

float whole_or_zero(double v) { return std::isfinite(v) ? float(v) : 0.0f; }

// The view distance a definition starts from: the variable's own default,
// so that what the frame left there from the preference never reaches the
// coin area.
double default_view_distance() {
  int32_t rows = 0;
  const gen_global_var_def* table = gen_global_var_engine_table(&rows);
  return rows > LNDVAR_VIEW_DISTANCE ? table[LNDVAR_VIEW_DISTANCE].value : 10.0;
}

void take_player_start() {
  LevelState& s = g_level;
  s.body_object = -1;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (!gen_obj_get(n, &o) || o.type != OBJ_PLAYER_START) continue;
    if (s.body_object >= 0) {
      gen_fatal_error("There's more than one player start position in the map!");
      continue;
    }
    s.body_object = n;
    s.start_x = whole_or_zero(o.x);
    s.start_y = whole_or_zero(o.y);
    s.start_z = whole_or_zero(o.z);
    s.pitch = whole_or_zero(o.angle_x);
    s.heading = whole_or_zero(o.angle_y);
    s.roll = whole_or_zero(o.angle_z);
    gen_obj_set(n, &o);  // files it in the grid
  }
  if (s.body_object < 0) gen_fatal_error("There's no player start position in the map!");
}

}  // namespace

LevelState& level_state() { return g_level; }
void set_level_hooks(const LevelHooks& hooks) { g_hooks = hooks; }

void demo_seed_random() {
  g_level.seed = os_tick_count() & 0xffffu;
  jx_rand_seed(g_level.seed);
}

void level_load(const char* definition_file, const char* map_file) {
  LevelState& s = g_level;
  if (!definition_file) definition_file = "";
  if (!map_file) map_file = "";
  if (!s.playback && !s.loading_saved_game) demo_seed_random();
  if (!s.playback && s.game_mode == 1 && s.demo_save_activated && !s.loading_saved_game)
    call(g_hooks.demo_saving_start);
  screen(MSG_LOADING);
  gen_global_var_set(LNDVAR_VIEW_DISTANCE, default_view_distance());
  lnd_load_def(definition_file);
  for (int i = 0; i < 3; i++) s.fog[i] = gen_global_var_get(LNDVAR_FOG_RED + i);
  const double width = gen_global_var_get(LNDVAR_MAP_WIDTH), height = gen_global_var_get(LNDVAR_MAP_HEIGHT);
  const float cell_size = float(gen_global_var_get(LNDVAR_CELL_SIZE));
  if (lnd_map_allocate(&s.map, int32_t(width), int32_t(height), cell_size) != 0) {
    gen_fatal_error("level_load: cant allocate memory for map");
    lnd_free_zone(-1);  // the run is closing: nothing of the level stays
    return;
  }
  lnd_collision_init(&s.map);
  lnd_map_load(&s.map, map_file);
  if (s.map.width != s.map.height)
    gen_fatal_error("map width is different than height, the map must be square!, file:%s", definition_file);
  MapBuild& b = map_build();
  b.map = &s.map;
  b.loading_saved_game = s.loading_saved_game != 0;
  map_coin_area(b, s.map.cell_size, s.map.width, s.map.height, gen_global_var_get(LNDVAR_VIEW_DISTANCE));
  s.level_loaded = 1;  // from here level_free takes it all back
  if (!map_values_check(b, definition_file)) return;  // refused: the run is closing
  create_map();
  take_player_start();
  call(g_hooks.player_init);
  call(g_hooks.enemies_reset);
  call(g_hooks.particles_init);
  if (!s.playback && s.game_mode == 1) {
    s.briefing = 1;
    screen(MSG_PRESS_SPACE);  // both buffers
    screen(MSG_PRESS_SPACE);
  } else if (g_hooks.set_game_active) {
    g_hooks.set_game_active();
  } else {
    s.game_active = 1;
  }
}

void level_free() {
  LevelState& s = g_level;
  if (!s.level_loaded) return;
  s.game_active = 0;
  call(g_hooks.sounds_stop_all);
  call(g_hooks.co_free);
  // The lights go with the map, without unstamping: the table does not grow
  // at every load.
  for (int32_t n = 0; n < gen_light_capacity(); n++) {
    gen_light l{};
    if (gen_light_get(n, &l) && l.in_use) gen_light_destroy(n);
  }
  gen_obj_destroy_all();
  lnd_collision_free();
  lnd_map_free(&s.map);
  map_build().map = nullptr;
  lnd_free_zone(-1);
  s.level_loaded = 0;
  s.body_object = -1;
  if (!s.playback) call(g_hooks.music_stop);  // the attract sequence's music goes on
  s.playback = 0;
  s.recording = 0;
}

void briefing_draw() {
  const LevelState& s = g_level;
  landshell::Briefing b{};
  b.level = s.current_level;
  b.playback = s.playback != 0;
  b.help_level = HELP_LEVEL;
  b.screen = s.screen;
  b.small_font = s.small_font;
  b.picture = picture;
  b.message = g_hooks.message;
  b.name_message = MSG_LEVEL_NAME;
  b.number_message = 0;
  b.goals = goals;
  landshell::briefing_draw(b);
}

void help_screen_draw() {
  // Level 49's picture and lines; the messages read the current level.
  LevelState& s = g_level;
  const int32_t level = s.current_level;
  const int playback = s.playback, mode = s.game_mode;
  s.current_level = HELP_LEVEL;
  s.playback = 0;
  s.game_mode = 1;
  briefing_draw();
  s.current_level = level;
  s.playback = playback;
  s.game_mode = mode;
}

uint32_t level_state_hash(uint32_t hash) {
  const uint32_t state = jx_rand_state();
  hash = jxframe::hash_bytes(hash, &state, sizeof state);
  const int32_t position = gen_obj_search_position();
  uint8_t bytes[GEN_OBJ_RECORD_SIZE];
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (!gen_obj_get(n, &o)) continue;
    gen_obj_object_write(&o, bytes);
    hash = jxframe::hash_bytes(hash, &n, sizeof n);
    hash = jxframe::hash_bytes(hash, bytes, sizeof bytes);
  }
  const int32_t live = gen_obj_count();
  gen_obj_get_object_search_position(position < live ? position : live);
  const lnd_map& m = g_level.map;
  if (m.allocated && m.light)
    hash = jxframe::hash_bytes(hash, m.light, size_t(m.width + 1) * size_t(m.height + 1) * sizeof(lnd_light));
  return hash;
}

}  // namespace vk
