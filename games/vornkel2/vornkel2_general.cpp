// GENERAL: level loading, the level flow, hits and the level's end; the
// live key and random sources; the state hash.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_load.h"
#include "engine3d/lnd_map.h"
#include "games/vornkel2/vornkel2_rules_local.h"
#include "platform/base/jx_base.h"
#include "platform/input/jx_input.h"
#include "platform/menu/jx_menu.h"

namespace vornkel2 {

namespace {

const char* const kFile = "GENERAL.c";

// The storage for the level's map. State::map points here from level_load until level_free.
lnd_map g_map{};

}  // namespace

// Builds the live set of callbacks through which the rules reach menus, sound, music and input.
// Tests can install another set with set_host, and an entry may be null: the calls in this code
// check before using one.
Host game_host() {
  Host h{};
  h.level = [](int32_t n) {
    const landshell::LevelRecord* r = landshell::level_record(n);
    if (!r) return LevelInfo{false, 0, nullptr, nullptr, nullptr};
    return LevelInfo{true, r->level_type, r->area_def, r->area_map, r->music};
  };
  h.sound_play = [](int32_t id, int loop) { app_sound_play(id, loop != 0); };
  h.music_load = app_s3m_load;
  h.music_stop = app_s3m_stop;
  h.write_preferences = app_write_preferences;
  h.main_menu = [](int shown) {
    landshell::MenuSet& m = state().menus;
    if (shown) {
      landshell::menu_open(m, MENU_MAIN);
    } else {
      // Hiding goes straight to the main menu and makes it current again, whichever menu was
      // current before.
      jx_menu_activate(&m.menus[MENU_MAIN], 0);
      m.current = MENU_MAIN;
    }
    // The key map depends on whether a menu is shown, so it is chosen after the change.
    app_set_key_map();
  };
  h.attract_activate = [](int on) { demo_list_activate(on); };
  h.screen = [](int message) {
    // Draws and shows one complete picture by itself, since level_load calls it in the middle of
    // its work, between two frames.
    briefing_draw();
    draw_message(message);
    gen_gl_swap_buffers();
  };
  h.demo_saving_start = demo_saving_start;
  h.input_key = [](int scan) { return int(jx_input_get_key(uint16_t(scan))); };
  return h;
}

namespace {
Host g_host = game_host();
}  // namespace

// Set by rules_fatal and cleared at the start of level_load, so an error lasts until the next
// level is loaded.
bool& rules_halted() {
  static bool halted = false;
  return halted;
}

// Longer text is cut at 511 characters. The finished text is passed on through %s, so a percent
// sign in a file name is not taken for a format. Control returns to the caller, and code after the
// call still runs.
void rules_fatal(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  gen_fatal_error("%s", text);
  rules_halted() = true;
}

void set_host(const Host& host) { g_host = host; }
const Host& host() { return g_host; }
lnd_map& level_map() { return g_map; }

void sound(int32_t id) {
  if (g_host.sound_play) g_host.sound_play(id, 0);
}

LevelInfo level_info(int32_t n) {
  // Both ends of the range are valid, HELP_LEVEL included. Anything else gives an undefined level,
  // which callers detect by the defined field.
  if (n < 0 || n > HELP_LEVEL || !g_host.level) return LevelInfo{false, 0, nullptr, nullptr, nullptr};
  return g_host.level(n);
}

int32_t level_type() { return level_info(state().current_level).type; }

// ---- Walking the objects inside another walk ----

void for_each_object(const std::function<void(int32_t)>& visit) {
  // The engine keeps one search position, shared by nested walks. Collecting the numbers first
  // lets the visitor destroy objects or search by itself, and the position is put back for the
  // outer walk. A number may have been destroyed by an earlier visit, so the visitor has to check
  // it.
  const int32_t saved = gen_obj_search_position();
  std::vector<int32_t> numbers;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) numbers.push_back(n);
  for (int32_t n : numbers) visit(n);
  const int32_t live = gen_obj_count();
  // The visits may have removed objects, so the old position is limited to the present count: 40
  // becomes 35 if 35 are left.
  gen_obj_get_object_search_position(saved < live ? saved : live);
}

bool object_live(int32_t n) { return gen_obj_in_use(n) != 0; }

const gen_obj_type& type_of(int32_t type) {
  static const gen_obj_type kNone{};
  const gen_obj_type* t = gen_obj_type_view(type);
  // An unknown type gives a blank record with static lifetime, so callers can read fields without
  // a null check.
  return t ? *t : kNone;
}

// ---- Level loading ----

void level_load(const char* definition_file, const char* map_file) {
  State& s = state();
  rules_halted() = false;
  if (!definition_file) definition_file = "";
  if (!map_file) map_file = "";
  if (g_host.screen) g_host.screen(1);  // the loading screen
  lnd_load_def(definition_file);
  // Keeps the colour the definition has just set, because game_render writes it back to the same
  // variables later.
  for (int i = 0; i < 3; i++) s.sky_colour[i] = gen_global_var_get(LNDVAR_FOG_RED + i);
  const int32_t width = int32_t(gen_global_var_get(LNDVAR_MAP_WIDTH));
  const int32_t height = int32_t(gen_global_var_get(LNDVAR_MAP_HEIGHT));
  // A result other than 0 means the allocation failed, and the map file is then not read.
  if (lnd_map_allocate(&g_map, width, height, float(gen_global_var_get(LNDVAR_CELL_SIZE))) != 0)
    rules_fatal("level_load: cant allocate memory for map");
  else
    lnd_map_load(&g_map, map_file);
  s.map = &g_map;
  if (g_map.width != g_map.height)
    rules_fatal("map width is different than height, the map must be square!, file:%s", definition_file);
  if (s.preferences.demo_save_activated && !s.playback && g_host.demo_saving_start) g_host.demo_saving_start();

  Player& p = player();
  p.object = -1;
  p.shadow = -1;
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    gen_obj_object o{};
    if (!gen_obj_get(kFile, __LINE__, n, &o)) continue;
    if (o.type == 1) {
      // The first start position wins; a further one is reported and skipped.
      if (p.object >= 0) {
        rules_fatal("There's more than one player start position in the map!");
        continue;
      }
      p.object = n;
      p.start_x = o.x;
      p.start_y = o.y;
      p.start_z = o.z;
      p.start_angle = float(o.angle_y);
    } else if (o.type == 2) {
      // The partner takes the type the player does not have: gender 0 gives 2 and gender 1 gives
      // 1. The walk has already passed this object's type test, so a partner turned into type 1 is
      // not counted as a second start.
      o.type = int16_t(2 - s.preferences.gender);
      gen_obj_set(kFile, __LINE__, n, &o);
      p.partner_x = o.x;
      p.partner_y = o.y;
      p.partner_z = o.z;
    }
  }
  if (p.object < 0) rules_fatal("There's no player start position in the map!");
  // The shadow is created after the walk, so the search does not run over a list that is growing,
  // and it waits far outside the map.
  p.shadow = gen_obj_create(kFile, __LINE__, 5, -9999.0f, -9999.0f, -9999.0f);
  player_reset();
  enemies_init();
  particles_init();
  s.level_loaded = 1;
  // A demo starts at once. A normal game stays inactive until game_frame sees Space during the
  // briefing.
  if (s.playback) {
    set_game_active();
  } else {
    s.briefing = 1;
    if (g_host.screen) {
      g_host.screen(12);
      g_host.screen(12);
    }
  }
  gen_global_var_set(LNDVAR_TERRAIN_VISIBILITY, 1.0);
  gen_global_var_set(LNDVAR_OBJECTS_VISIBILITY, 1.0);
}

void level_free() {
  State& s = state();
  // Without a level this does nothing, so start_game, restart_level and game_deinit can call it at
  // any time.
  if (!s.level_loaded) return;
  s.game_active = 0;
  // The enemies are freed while their objects still exist; the next call destroys all objects.
  enemies_free();
  gen_obj_destroy_all();
  lnd_map_free(&g_map);
  s.map = nullptr;
  lnd_free_zone(-1);
  s.level_loaded = 0;
  s.recording = 0;
  const LevelInfo level = level_info(s.current_level);
  // Reads playback before it is cleared below: music is left running when the level belonged to a
  // demo.
  if (!s.playback && level.music && level.music[0] && g_host.music_stop) g_host.music_stop();
  s.playback = 0;
  // The object numbers died with the level, so they are set to -1 before the view is synchronised.
  player().object = -1;
  player().shadow = -1;
  player_view_sync();
}

void start_game() {
  level_free();
  if (g_host.attract_activate) g_host.attract_activate(0);
  if (g_host.main_menu) g_host.main_menu(0);
  const LevelInfo level = level_info(state().current_level);
  // By this point the previous level is gone and the main menu hidden, so an undefined level
  // leaves none loaded.
  if (!level.defined) {
    gen_fatal_error("start game:level %i has not been defined", state().current_level);
    return;
  }
  level_load(level.area_def, level.area_map);
}

void restart_level() {
  level_free();
  start_game();
}

void quit_to_main_menu() {
  level_free();
  if (g_host.main_menu) g_host.main_menu(1);
  if (g_host.attract_activate) g_host.attract_activate(1);
}

void next_level() {
  Player& p = player();
  // Called after every frame, so it has to wait here until the victory time is over. Clearing won
  // below makes the step to the next level happen once.
  if (!p.won || p.victory_timer > 0.0f) return;
  p.won = 0;
  // The level is freed before the number goes up, because level_free looks up the music by
  // current_level.
  level_free();
  State& s = state();
  s.current_level++;
  if (s.current_level < LEVELS && level_info(s.current_level).defined) {
    // The highest level reached is raised but not lowered: replaying level 3 with 9 available
    // leaves 9.
    if (s.preferences.last_available_mission < s.current_level) s.preferences.last_available_mission = s.current_level;
    if (g_host.write_preferences) g_host.write_preferences();
    start_game();
  } else {
    quit_to_main_menu();
  }
}

// ---- Hits and the level's end ----

void player_damage(int32_t points) {
  Player& p = player();
  // Nothing more once dead: the lava would take lives below 0.
  if (state().invisible || p.hurt_timer > 0.0f || p.dying_timer > 0.0f || p.dead || p.won) return;
  p.lives -= points;
  if (p.lives > 0) {
    p.life_timer = 220;
    // A running hurt_timer makes the guard above refuse further hits, so standing in a hazard
    // costs one hit per 150 set here.
    p.hurt_timer = 150;
    sound(SND_PLAYER_HIT);
  } else {
    p.dying_timer = 350;
    p.frozen = 1;
    p.dying_progress = 0;
    sound(SND_PLAYER_DIES);
  }
  player_view_sync();
}

void level_complete() {
  Player& p = player();
  p.won = 1;
  // next_level waits for this timer to run down before it loads anything.
  p.victory_timer = 700;
  p.frozen = 1;
  gen_obj_object o{};
  if (p.object >= 0 && gen_obj_get(kFile, __LINE__, p.object, &o)) {
    o.animation = 4;
    o.animation_phase = 0;
    gen_obj_set(kFile, __LINE__, p.object, &o);
  }
  sound(SND_LEVEL_WON);
  player_view_sync();
  Enemy* table = enemies();
  for (int i = 0; table && i < ENEMIES; i++) {
    Enemy& e = table[i];
    if (!e.in_use || e.shadow < 0) continue;
    gen_obj_object eo{};
    // The partner is also in the enemy table, but stays on the scene after the win and so keeps
    // its shadow.
    if (gen_obj_get(kFile, __LINE__, e.object, &eo) && eo.type == 2) continue;
    if (object_live(e.shadow)) gen_obj_destroy(kFile, __LINE__, e.shadow);
    e.shadow = -1;
  }
  // Destroying objects during an engine search would disturb it, so this uses the collected list.
  // Types from 200 up go; the player, the partner and the fireworks have lower types and stay.
  for_each_object([](int32_t n) {
    gen_obj_object eo{};
    if (gen_obj_get(kFile, __LINE__, n, &eo) && eo.in_use && eo.type >= 200) gen_obj_destroy(kFile, __LINE__, n);
  });
}

// ---- Random numbers ----

// A non-negative remainder (a demo file may hold negative numbers) that
// never divides by 0.
int rand_mod(int value, int modulus) {
  if (modulus <= 0) return 0;
  // In C++ the remainder takes the sign of the value: -7 with modulus 5 gives -2, which becomes 3.
  const int r = value % modulus;
  return r < 0 ? r + modulus : r;
}

// ---- The state hash ----

namespace {

// A running 64-bit FNV-1a hash. The result depends on the order of the values, so reordering
// fields in state_hash changes every hash.
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* data, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; i++) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <typename T>
  void value(const T& v) {
    bytes(&v, sizeof v);
  }
};

}  // namespace

uint64_t state_hash() {
  Fnv f;
  const Player& p = player();
  // The player's values, field by field (no padding).
  for (double v : {p.x, p.y, p.z, p.safe_x, p.safe_z}) f.value(v);
  for (float v : {p.heading, p.walk_direction, p.model_angle, p.moving, p.vertical_speed, p.life_timer, p.key_timer,
                  p.hurt_timer, p.dying_timer, p.dying_progress, p.death_timer, p.victory_timer, p.camera_rise,
                  p.camera_height, p.idle_timer, p.follow_step, p.ground_height, p.firework_angle})
    f.value(v);
  for (int32_t v : {p.backwards, p.frozen, p.lives, p.keys_left, p.ground_object, p.last_idle_animation, p.object})
    f.value(v);
  for (uint8_t v : {p.jump_latch, p.jumping, p.airborne, p.dead, p.restart_due, p.won, p.ending}) f.value(v);
  // Firework particles come from the standard generator: left out, with their objects.
  std::vector<int32_t> skipped;
  // Only while a level is up: a freed level's objects are gone, its slots stale.
  for (const landshell::Particle& q : particles().slots) {
    if (!q.in_use || !state().level_loaded || !object_live(q.object)) continue;
    gen_obj_object o{};
    if (gen_obj_get(kFile, __LINE__, q.object, &o) && o.type == 18) {
      // Remembered so that the walk over the objects below leaves out the same ones.
      skipped.push_back(q.object);
      continue;
    }
    for (float v : {q.x, q.y, q.z, q.delay, q.spin, q.growth, q.velocity_x, q.velocity_y, q.velocity_z, q.fade})
      f.value(v);
    f.value(q.object);
  }
  for (int32_t n = gen_obj_search_first(); n != -1; n = gen_obj_search_next()) {
    bool skip = false;
    for (int32_t s : skipped) skip = skip || s == n;
    if (skip) continue;
    gen_obj_object o{};
    if (!gen_obj_get(kFile, __LINE__, n, &o)) continue;
    // The invisible toggle sets the player's visibility factor outside any replay.
    if (n == p.object) o.red_factor = 1.0f;
    // The object is hashed in its written record form, not as the struct in memory, so padding
    // bytes cannot make equal states differ.
    uint8_t bytes[GEN_OBJ_RECORD_SIZE];
    gen_obj_object_write(&o, bytes);
    f.value(n);
    f.bytes(bytes, sizeof bytes);
  }
  const Enemy* table = enemies();
  for (int i = 0; table && i < ENEMIES; i++) {
    const Enemy& e = table[i];
    if (!e.in_use) continue;
    // The slot index is hashed too: the same enemy in another slot counts as a different state.
    for (int32_t v : {i, e.state, e.object, e.shadow, e.step_count, e.step_index}) f.value(v);
    for (double v : {e.home_x, e.home_y, e.home_z, e.x, e.y, e.z, e.target_x, e.target_z}) f.value(v);
    for (float v : {e.target_angle, e.yaw, e.spin_end, e.push_angle, e.push_speed, e.timer, e.squash_period,
                    e.bob_phase, e.vertical_speed, e.bounce_speed})
      f.value(v);
    for (uint8_t v : {e.alerted, e.fall_phase}) f.value(v);
  }
  return f.h;
}

}  // namespace vornkel2
