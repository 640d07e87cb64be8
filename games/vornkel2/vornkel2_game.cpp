// The game's init, tick, frame and level view, its preferences and key map.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "engine3d/gen_gl.h"
#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_obj.h"
#include "engine3d/gen_tex.h"
#include "engine3d/lnd_font.h"
#include "engine3d/lnd_info.h"
#include "engine3d/lnd_load.h"
#include "engine3d/lnd_rend.h"
#include "games/vornkel2/vornkel2.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "os/os_input.h"
#include "platform/input/jx_input.h"
#include "platform/input/jx_play.h"
#include "platform/io/jx_io.h"
#include "sound/jx_snd.h"

namespace vornkel2 {

namespace {

// The one instance behind state(). The preference rows hold pointers into it, so it must keep its
// address; reset_state therefore rebuilds it in place.
State g_state;

constexpr const char* kTexts = "DATA\\TEXTS.TXT";


void draw_message_n(int32_t n) { draw_message(n); }

// The life icons over the level: one object of type 52 a life.
void draw_life_icons() {
  const PlayerView& p = g_state.player;
  // The icons are temporary objects drawn directly and not entered in the level's object list.
  // With no lives left the loop draws nothing.
  for (int32_t i = 0; i < p.lives; ++i) {
    gen_obj_object o{};
    gen_obj_assign_type_to_object(52, &o);
    // The sine makes the factor swing between 0.5 and 1.0 of the type's own scale.
    float factor = 0.75f + 0.25f * std::sin(g_state.animation_phase);
    // In the last 50 ticks of life_timer the icons shrink smoothly: the extra factor is 1.0 at 50,
    // 0.75 at 25 and 0.5 at 0.
    if (p.life_timer < 50) factor *= 0.5f + 0.01f * p.life_timer;
    o.scale_x *= factor;
    o.scale_y *= factor;
    o.scale_z *= factor;
    // The spacing uses the scaled width, so the row breathes with the icons while the first one
    // keeps its place.
    o.x = -0.9 + i * double(o.scale_x);
    o.y = 0.9;
    o.z = 0;
    gen_obj_draw(&o, 0, 0, 0, 0, 0, 0);
  }
}

}  // namespace

State& state() { return g_state; }

// Ends the old state and constructs a new one in the same storage, which gives each field its
// initial value. It must come after game_deinit, which still needs the sounds, messages and font
// held here.
void reset_state() {
  g_state.~State();
  new (&g_state) State();
  // The particles of the last level too: the next run's engine has none of their objects.
  particles() = landshell::ParticlePool{};
}

// ---- Preferences ----

void app_read_preferences() { jxframe::read_preferences(game()); }
// The rows being written point into the state, so this has to run before reset_state puts the
// defaults back.
void app_write_preferences() { jxframe::write_preferences(game()); }

// ---- Messages ----

landshell::MessageValue message_value(int32_t n) {
  // message_draw gets this function as a callback for the value inside a message. A number without
  // a case returns the default value.
  landshell::MessageValue v;
  switch (n) {
    case MSG_LEVEL_NUMBER:
      v.kind = landshell::MessageValue::INTEGER;
      v.number = g_state.current_level;
      break;
    case MSG_KEYS_LEFT:
      v.kind = landshell::MessageValue::INTEGER;
      v.number = g_state.player.keys_left;
      break;
    case MSG_LEVEL_NAME: {
      const landshell::LevelRecord* r = landshell::level_record(g_state.current_level);
      v.kind = landshell::MessageValue::TEXT;
      // A level without a record or without a name gives an empty text, so the drawing code gets
      // no null pointer from here.
      v.text = r && r->name ? r->name : "";
      break;
    }
    default: break;
  }
  return v;
}

void draw_message(int32_t n) {
  // The context is built anew for each call, so it carries the font and screen of the moment.
  const landshell::MessageContext context{g_state.main_font, g_state.screen, menu_shown, message_value};
  landshell::message_draw(g_state.messages, n, context);
}

// ---- Sounds ----

void app_sounds_load() {
  landshell::SoundTable& t = g_state.sounds;
  t.files = EFFECT_FILES_TABLE;
  t.file_count = EFFECT_FILES;
  t.slot_count = SOUND_SLOTS;
  // The frame's init stores this pointer to the sound setting before it calls game_init, and the
  // table needs it by then.
  t.effects_on = g_state.sound_effects;
  t.stop_needs_effects = true;
  landshell::app_sounds_load(t);
}
void app_sounds_free() { landshell::app_sounds_free(g_state.sounds); }
bool app_sound_is_playing(int32_t id) { return landshell::app_sound_is_playing(g_state.sounds, id); }
void app_sound_play(int32_t id, bool loop) { landshell::app_sound_play(g_state.sounds, id, loop); }
void app_sound_stop(int32_t id) { landshell::app_sound_stop(g_state.sounds, id); }

// The array length is fixed by EFFECT_FILES: one name too many does not compile, but one too few
// leaves a null pointer at the end.
const char* const EFFECT_FILES_TABLE[EFFECT_FILES] = {
    "snd\\menuentr.wav", "snd\\menumove.wav", "snd\\menuesc.wav",  "snd\\gamestar.wav", "snd\\p_suffer.wav",
    "snd\\p_die.wav",    "snd\\p_jump.wav",   "snd\\m_scream.wav", "snd\\m_fight.wav",  "snd\\bee.wav",
    "snd\\get_key.wav",  "snd\\help.wav",     "snd\\plant.wav",    "snd\\cactus.wav",   "snd\\lev_done.wav",
    "snd\\get_all.wav",  "snd\\get_ener.wav",
};

// ---- Key map ----

void app_set_key_map() {
  if (!g_state.player_block) return;
  if (menu_shown())
    jx_play_setup(g_state.player_block, 1, OS_SCAN_CURSOR_UP, OS_SCAN_CURSOR_DOWN, OS_SCAN_CURSOR_LEFT,
                  OS_SCAN_CURSOR_RIGHT, OS_SCAN_I, OS_SCAN_O, OS_SCAN_SPACE, OS_SCAN_ENTER);
  else
    jx_play_setup(g_state.player_block, 1, OS_SCAN_CURSOR_UP, OS_SCAN_CURSOR_DOWN, OS_SCAN_CURSOR_LEFT,
                  OS_SCAN_CURSOR_RIGHT, OS_SCAN_RIGHT_CTRL, OS_SCAN_O, OS_SCAN_SPACE, OS_SCAN_CTRL);
}

void set_game_active() { g_state.game_active = 1; }

// ---- Init and shutdown ----

void game_init(const PCX_BITMAP& screen, bool hardware_gl, int32_t texture_memory) {
  char small_font[TEXT_BUFFER] = {};
  jx_io_ini_read_string("Application", "SmallFont", small_font, TEXT_BUFFER, kTexts);
  // The small font is optional: without an entry in the texts file the buffer stays empty and
  // nothing is loaded.
  if (small_font[0]) jx_font_load(&g_state.small_font, small_font, 3);
  gen_keyb_init();
  app_sounds_load();
  landshell::engine_up(screen, hardware_gl, texture_memory);
  demo_tables_init();
  app_read_preferences();
  // The main menu must exist by now, which is why the frame's init loads the language's menus
  // before calling game_init.
  jx_menu_activate(&g_state.menus.menus[MENU_MAIN], 0);
  g_state.menus.current = MENU_MAIN;
  g_state.menus.was_shown = 0;
  g_state.menus.help_screen = 0;
  g_state.level_loaded = g_state.game_active = g_state.playback = 0;
  g_state.invisible = g_state.briefing = g_state.pause_latch = g_state.pause = 0;
  // No player and no particles before the first level: a second start in one
  // process hashes as the first (the pool's slots would name the last run's objects).
  player() = Player{};
  particles() = landshell::ParticlePool{};
}

void game_deinit() {
  // The level goes first, while the engine that owns its objects is still up.
  level_free();
  app_write_preferences();
  gen_keyb_end();
  app_sounds_free();
  landshell::engine_down(&g_state.messages, &g_state.small_font);
  demo_tables_free();
}

// ---- Tick ----

void game_tick() {
  State& s = g_state;
  // A menu or briefing stops the whole tick, including the reading of the pause key, so the latch
  // keeps its value meanwhile.
  if (menu_shown() || !s.game_active || s.briefing) return;
  // The latch turns a held key into one toggle: it is set with the toggle and cleared in the first
  // tick that finds P released. In playback P has no effect.
  if (!jx_input_get_key(OS_SCAN_P)) {
    s.pause_latch = 0;
  } else if (!s.playback && !s.pause_latch) {
    s.pause = !s.pause;
    s.pause_latch = 1;
  }
  // Returning before the animation steps keeps water, textures and player still together during a
  // pause.
  if (s.pause) return;
  s.animation_phase += 0.1f;
  lnd_step(1.0f);
  gen_tex_animation_step(0.01f);
  player_update();
  particles_update();
  get_next_key();
  if (s.playback) landshell::credits_update();
}

// ---- Frame ----

void game_render() {
  State& s = g_state;
  const Preferences& p = s.preferences;
  if (p.fog) gen_enable(2);
  else gen_disable(2);
  // While the player is dying or the restart menu is up, the fog colour is left as it stands.
  // Writing the level's colour here would undo any change made to it for the death.
  const bool keep_sky = !(s.player.dying_timer > 0 || s.player.restart_due ||
                          (s.menus.current == MENU_RESTART && menu_shown()));
  const landshell::LevelRecord* level = landshell::level_record(s.current_level);
  if (p.sky) {
    gen_enable(1);
    if (keep_sky)
      for (int i = 0; i < 3; ++i) gen_global_var_set(LNDVAR_FOG_RED + i, s.sky_colour[i]);
  } else {
    gen_disable(1);
    if (keep_sky && level) {
      // The record holds percentages: 50 becomes 0.5.
      gen_global_var_set(LNDVAR_FOG_RED, level->solid_red * 0.01);
      gen_global_var_set(LNDVAR_FOG_GREEN, level->solid_green * 0.01);
      gen_global_var_set(LNDVAR_FOG_BLUE, level->solid_blue * 0.01);
    }
  }
  lnd_render(s.map);
  if (s.recording) lnd_engine_font_printf(LND_FONT_FIT, 0.9f, 0.05f, 0.05f, 0.05f, "%s", "SAVING_DEMO");
  // An open menu ends a running demo recording and hides the icons and messages drawn below.
  if (menu_shown()) {
    demo_saving_stop_and_save();
    return;
  }
  if (s.player.ending) {
    draw_message_n(MSG_THE_END);
    draw_message_n(MSG_BRIEFING);
  }
  if (!s.playback && !s.player.won && s.player.lives > 0) draw_life_icons();
  // The message stays as long as key_timer runs. The first two texts are fixed; the third takes
  // its number from message_value.
  if (!s.playback && s.player.key_timer > 0) {
    if (s.player.keys_left == 0) draw_message_n(MSG_NO_KEY_LEFT);
    else if (s.player.keys_left == 1) draw_message_n(MSG_ONE_KEY_LEFT);
    else draw_message_n(MSG_KEYS_LEFT);
  }
  if (s.pause) draw_message_n(MSG_PAUSED);
  if (s.playback && landshell::credits().on) landshell::credits_draw(s.main_font, s.screen);
}

void game_frame() {
  State& s = g_state;
  if (!gen_gl_is_inited()) return;
  if (s.briefing) {
    if (gen_keyb_get(OS_SCAN_SPACE)) {
      // Space ends the briefing and starts the level's music. This pass returns without drawing,
      // so the level first appears in the next one.
      s.briefing = 0;
      const landshell::LevelRecord* level = landshell::level_record(s.current_level);
      if (level && level->music) app_s3m_load(level->music);
      set_game_active();
      return;
    }
    briefing_draw();
    draw_message_n(MSG_BRIEFING);
    gen_gl_swap_buffers();
    return;
  }
  // Without a level the screen starts black, under the attract sequence too
  // (a picture or movie is drawn over it; music alone shows black).
  if (!s.level_loaded) {
    glClearColor(0, 0, 0, 0);
    glClearDepth(500.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  if (demo_list_active()) demo_list_update();
  // level_loaded is read again here because the demo list was updated in between.
  if (s.level_loaded) game_render();
  if (s.playback || !s.game_active) {
    draw_message_n(MSG_NOT_ACTIVE_1);
    draw_message_n(MSG_NOT_ACTIVE_2);
  }
  // Menu input: one event a pass.
  JX_MENU* menu = landshell::current_menu(s.menus);
  const JX_PLAYER* pl = s.player_block;
  const int32_t event = landshell::menu_event(pl, (!s.game_active || s.playback) && !menu_shown(), true);
  const int32_t sound = event == JX_MENU_EVENT_ESCAPE   ? SND_MENU_ESCAPE
                        : event == JX_MENU_EVENT_SELECT ? SND_MENU_ENTER
                                                        : SND_MENU_MOVE;
  // A sound is played if the menu accepted the event, and not for the plain tick that comes with
  // no input.
  if (menu && jx_menu_process(menu, event) && event != JX_MENU_EVENT_TICK) {
    app_sound_play(sound, false);
    if (event == JX_MENU_EVENT_ESCAPE) app_set_key_map();
  }
  // Processing the event may have switched menus, so the current one is fetched again before
  // drawing.
  menu = landshell::current_menu(s.menus);
  if (menu) jx_menu_draw(menu, s.main_font, s.screen, nullptr, 0, 64);
  if (s.menus.help_screen) help_screen_draw();
  gen_gl_swap_buffers();
}

}  // namespace vornkel2

