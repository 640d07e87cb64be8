// The game's init, tick, frame and level view, its preferences, messages,
// sound table and key map.
#include <GL/gl.h>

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
#include "games/vk/vk.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_demo.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_timed.h"
#include "os/os_input.h"
#include "platform/input/jx_input.h"
#include "platform/input/jx_play.h"
#include "platform/io/jx_io.h"
#include "sound/jx_snd.h"

namespace vk {

namespace {

// The one State of the program; state() hands out a reference to it, and reset_state rebuilds it
// in the same storage, so such a reference goes on naming the current State.
State g_state;

// The menu pointer: glyph 182 of the main font.
enum { POINTER_GLYPH = 182 };

// Joystick codes of the key map: 400 + an entry of the joystick state; 416
// is an entry the poll never sets (no binding).
enum { JOY_UP = 400, JOY_DOWN = 401, JOY_LEFT = 402, JOY_RIGHT = 403, JOY_B3 = 406, JOY_B4 = 407, JOY_NONE = 416 };

// The cross-hair: object type 254 + Cross, placed at its first two VALUEs.
void draw_cross_hair(int32_t cross) {
  // A local object, filled from its type and drawn straight away, so the cross-hair has no place
  // among the level's objects. Cross 1 to 3 gives types 255 to 257.
  gen_obj_object o{};
  gen_obj_assign_type_to_object(254 + cross, &o);
  o.x = o.skill[0];
  o.y = o.skill[1];
  o.z = 0;
  o.angle_x = o.angle_y = o.angle_z = 0;
  // The type's scales count in hundredths here: a scale of 50 is drawn at 0.5.
  o.scale_x *= 0.01f;
  o.scale_y *= 0.01f;
  o.scale_z *= 0.01f;
  o.red_factor = o.green_factor = o.blue_factor = 1.0f;
  gen_obj_draw(&o, 0, 0, 0, 0, 0, 0);
}

}  // namespace

State& state() { return g_state; }

// Puts the game back to its starting values between runs, as the tests do around each case. The
// player is reset after the rebuild, since its record is a member of State and the rebuild would
// overwrite anything set before. The message and changing-object tables lie outside State and need
// their own reset.
void reset_state() {
  g_state.~State();
  new (&g_state) State();
  player_reset();
  message_tables() = MessageTables{};
  changing_objects() = ChangingObjects{};
}

// ---- Preferences ----

void app_read_preferences() { jxframe::read_preferences(game()); }
// The video mode picks the defaults for keys the settings file lacks: with an empty file, hardware
// GL gives Sky 1 and View_distance 2, software gives 0 for both.
void app_read_preferences(bool hardware_gl) { jxframe::read_preferences(game(), hardware_gl); }
void app_write_preferences() { jxframe::write_preferences(game()); }

// The preference runs from 0 to 2, which gives engine distances of 8, 14 and 20.
double view_distance_value(int32_t view_distance) { return 6.0 * view_distance + 8.0; }

// ---- Messages ----

landshell::MessageValue message_value(int32_t n) {
  using V = landshell::MessageValue;
  const Player& p = g_state.player;
  V v;
  switch (n) {
    case MSG_MISSION: v = {V::INTEGER, p.mission_number + 1, nullptr}; break;
    case MSG_LEVEL_NAME: {
      // A level without a record or a name prints as an empty text, so a TEXT value never carries
      // a null pointer. The name is borrowed from the record, not copied.
      const landshell::LevelRecord* r = landshell::level_record(g_state.current_level);
      v = {V::TEXT, 0, r && r->name ? r->name : ""};
      break;
    }
    case MSG_SCORE: v = {V::INTEGER, p.score, nullptr}; break;
    case MSG_SCORE_SLOT_1:
    case MSG_SCORE_SLOT_1 + 1:
    case MSG_SCORE_SLOT_3: {
      // The slot's index counts from the first score message: with that one at 14, message 15
      // prints slot 1.
      v = {V::TEXT, 0, score_message_text(n - MSG_SCORE_SLOT_1)};
      break;
    }
    // The small addition keeps truncation from losing a percent: 0.57 as a float lies just under
    // 0.57 and would print 56, but with 0.001 added it comes to about 57.1 and prints 57.
    case MSG_ENERGY: {
      // (energy + 0.001) x 100, truncated and held to 32 bits.
      double e = (double(p.energy) + 0.001) * 100.0;
      // The limits come before the cast because converting a double outside the int32_t range is
      // undefined. An energy of 1e30 prints INT32_MAX.
      if (!(e > double(INT32_MIN))) e = INT32_MIN;  // NaN too
      if (e > double(INT32_MAX)) e = INT32_MAX;
      v = {V::INTEGER, int32_t(e), nullptr};
      break;
    }
    case MSG_COINS: v = {V::INTEGER, p.coins_left, nullptr}; break;
    // Other numbers keep the default value, whose kind is NONE: the message has no number or text
    // to fill in.
    default: break;
  }
  return v;
}

// The value and the menu test go in as functions, so message_value looks up the number or text
// when the message is drawn and nothing has to be refreshed when the score or energy changes.
void draw_message(int32_t n) {
  const landshell::MessageContext context{g_state.main_font, g_state.screen, menu_shown, message_value};
  landshell::message_draw(g_state.messages, n, context);
}

// ---- Sounds ----

const char* const EFFECT_FILES_TABLE[EFFECT_FILES] = {
    "snd\\gamestar.wav", "snd\\menu.wav",     "snd\\suffer1.wav",  "snd\\suffer2.wav",  "snd\\suffer3.wav",
    "snd\\suffer4.wav",  "snd\\explo1.wav",   "snd\\explo2.wav",   "snd\\rain.wav",     "snd\\thunder.wav",
    "snd\\charge.wav",   "snd\\launch.wav",   "snd\\die.wav",      "snd\\bee.wav",      "snd\\owl.wav",
    "snd\\snake.wav",    "snd\\zardek.wav",   "snd\\dshoot.wav",   "snd\\coin.wav",     "snd\\allcoins.wav",
    "snd\\energy.wav",   "snd\\vorn.wav",     "snd\\esuffer.wav",  "snd\\spider.wav",   "snd\\s_shoot.wav",
    "snd\\ghost.wav",    "snd\\e_die.wav",    "snd\\walkforw.wav", "snd\\walkback.wav", "snd\\skeleton.wav",
    "snd\\day_1.wav",    "snd\\day_2.wav",    "snd\\day_3.wav",    "snd\\day_4.wav",    "snd\\day_5.wav",
    "snd\\night_1.wav",  "snd\\night_2.wav",  "snd\\night_3.wav",  "snd\\night_4.wav",  "snd\\night_5.wav",
    "snd\\winter1.wav",  "snd\\winter2.wav",  "snd\\secret.wav",   "snd\\speed.wav",
};

void app_sounds_load() {
  landshell::SoundTable& t = g_state.sounds;
  t.files = EFFECT_FILES_TABLE;
  t.file_count = EFFECT_FILES;
  t.slot_count = SOUND_SLOTS;
  // This is a pointer to the switch, not a copy, so turning effects on or off takes hold without
  // loading the table again. It may be null, which the setters below treat as off.
  t.effects_on = g_state.sound_effects;
  t.stop_needs_effects = false;
  t.exclusive[0] = SND_EXPLOSION_1;
  t.exclusive[1] = SND_EXPLOSION_2;
  landshell::app_sounds_load(t);
}
void app_sounds_free() { landshell::app_sounds_free(g_state.sounds); }
void app_sounds_stop_all() {
  // Sound ids start at 1 and the last one equals SOUND_SLOTS, hence the inclusive limit.
  for (int32_t id = 1; id <= SOUND_SLOTS; ++id) landshell::app_sound_stop(g_state.sounds, id);
}
bool app_sound_is_playing(int32_t id) { return landshell::app_sound_is_playing(g_state.sounds, id); }
void app_sound_play(int32_t id, bool loop) { landshell::app_sound_play(g_state.sounds, id, loop); }
void app_sound_stop(int32_t id) { landshell::app_sound_stop(g_state.sounds, id); }

void app_sound_set_volume(int32_t id, int32_t volume) {
  const landshell::SoundTable& t = g_state.sounds;
  // The order matters: the pointer is tested before it is read, and the id before it indexes the
  // slots. A bad id, an empty slot or effects switched off leaves the volume alone.
  if (!t.effects_on || !*t.effects_on || id < 1 || id > SOUND_SLOTS || !t.slots[id]) return;
  jx_snd_effect_set_volume(t.slots[id], volume);
}

// Records where a sound comes from; nothing is passed to the sound library here. With effects off
// or the slot empty, the earlier position stays.
void app_sound_set_position(int32_t id, float x, float y, float z) {
  if (id < 1 || id > SOUND_SLOTS) return;
  const landshell::SoundTable& t = g_state.sounds;
  if (!t.effects_on || !*t.effects_on || !t.slots[id]) return;
  g_state.sound_positions[id][0] = x;
  g_state.sound_positions[id][1] = y;
  g_state.sound_positions[id][2] = z;
}

// ---- Key map ----

void app_set_key_map() {
  JX_PLAYER* pl = g_state.player_block;
  if (!pl) return;
  if (menu_shown()) {
    jx_play_setup(pl, 1, OS_SCAN_CURSOR_UP, OS_SCAN_CURSOR_DOWN, OS_SCAN_CURSOR_LEFT, OS_SCAN_CURSOR_RIGHT, OS_SCAN_I,
                  OS_SCAN_O, OS_SCAN_SPACE, OS_SCAN_ENTER);
    jx_play_setup(pl, 1, JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT, JOY_NONE, JOY_NONE, JOY_B3, JOY_B4);
  } else {
    jx_play_setup(pl, 1, OS_SCAN_CURSOR_UP, OS_SCAN_CURSOR_DOWN, OS_SCAN_CURSOR_LEFT, OS_SCAN_CURSOR_RIGHT,
                  OS_SCAN_RIGHT_CTRL, OS_SCAN_O, OS_SCAN_SPACE, OS_SCAN_CTRL);
    // In play the joystick's directions get the code without a binding, and the last two places
    // repeat the scan codes of the call above.
    jx_play_setup(pl, 1, JOY_NONE, JOY_NONE, JOY_NONE, JOY_NONE, JOY_NONE, JOY_NONE, OS_SCAN_SPACE, OS_SCAN_CTRL);
  }
}

// Starts play: game_tick does nothing for the level until game_active is set. level_load calls
// this when no briefing waits, game_frame when Space ends one.
void set_game_active() {
  app_sound_play(SND_START, false);
  g_state.game_active = 1;
}

// ---- Init and shutdown ----

void game_init(const PCX_BITMAP& screen, bool hardware_gl, int32_t texture_memory) {
  State& s = g_state;
  char name[TEXT_BUFFER] = {};
  jxframe::read_application("SmallFont", name);
  if (name[0]) jx_font_load(&s.small_font, name, 3);
  gen_keyb_init();
  app_sounds_load();
  landshell::engine_up(screen, hardware_gl, texture_memory);
  demo_tables_init();
  app_read_preferences(hardware_gl);
  jx_menu_activate(&s.menus.menus[MENU_MAIN], 0);
  s.menus.current = MENU_MAIN;
  s.menus.was_shown = 0;
  s.menu_pointer = jx_font_get_frame(s.main_font, POINTER_GLYPH, 1);
  s.game_active = s.playback = s.loading_saved_game = s.level_loaded = s.save_mode = 0;
  s.recording = s.briefing = s.pause = s.pause_latch = 0;
  s.menus.help_screen = 0;
  saved_games_captions();
  // Emptied again so that the small font's name cannot pass for the scores file if no name is
  // read.
  name[0] = 0;
  jxframe::read_application("SCRFile", name);
  // The name is kept because game_deinit writes the table back to the same file. Without a name,
  // scores stays null and nothing is written at the end.
  snprintf(s.scores_file, sizeof s.scores_file, "%s", name);
  s.scores = name[0] ? high_scores_read(name, "High-Scores") : nullptr;
}

void game_deinit() {
  State& s = g_state;
  if (s.scores) {
    high_scores_write(s.scores, s.scores_file, "High-Scores");
    high_scores_free(s.scores);
    s.scores = nullptr;
    // The edited entry and the cursor are dropped together with the table they belong to.
    s.edited = nullptr;
    s.cursor = -1;
  }
  // Comes before the sounds and the engine go down, because freeing a level stops sounds and
  // destroys lights and objects through them. It returns at once when no level is loaded.
  level_free();
  app_write_preferences();
  gen_keyb_end();
  app_sounds_free();
  landshell::engine_down(&s.messages, &s.small_font);
  demo_tables_free();
}

// ---- Tick ----

namespace {

// A menu takes Space as its select key only once Space was let go.
void menu_space_released() {
  const uint8_t* keys = jxframe::keys();
  // A missing key table counts as Space let go. The flag is only ever set here, so calling this on
  // each pass does no harm.
  if (!keys || !keys[OS_SCAN_SPACE]) g_state.player.fire_released = true;
}

}  // namespace

void game_tick() {
  State& s = g_state;
  if (menu_shown()) {
    menu_space_released();
    return;
  }
  if (!s.game_active || s.briefing) return;
  // The latch makes one press one change: P held for 50 ticks flips the pause on the first of
  // them, and the next flip needs P up for a tick. Playback ignores the key.
  if (!jx_input_get_key(OS_SCAN_P)) {
    s.pause_latch = 0;
  } else if (!s.playback && !s.pause_latch) {
    s.pause = !s.pause;
    s.pause_latch = 1;
  }
  // Tested after the key is read; a return any earlier would leave P unable to end the pause.
  if (s.pause) return;
  lnd_step(1.0f);
  gen_tex_animation_step(0.01f);
  player_update();
  enemies_process();
  particles_update();
  get_next_key();
  if (s.playback) landshell::credits_update();
}

// ---- Frame ----

void game_render() {
  State& s = g_state;
  const Preferences& p = s.preferences;
  // The preferences go to the engine again on every frame, so a change made in a menu shows on the
  // next one.
  if (p.fog) gen_enable(2);
  else gen_disable(2);
  gen_global_var_set(LNDVAR_VIEW_DISTANCE, view_distance_value(p.view_distance));
  for (int32_t sw : {5, 1, 6}) {
    if (p.sky) gen_enable(sw);
    else gen_disable(sw);
  }
  // These are the colours level_load saved from the definition. With the sky off the three
  // variables are left as they are.
  if (p.sky)
    for (int i = 0; i < 3; ++i) gen_global_var_set(LNDVAR_FOG_RED + i, s.sky_colour[i]);
  lnd_render(s.map);
  if (!s.playback) {
    timed_messages_draw();
    draw_message(MSG_SCORE);
    draw_message(MSG_ENERGY);
  }
  if (s.recording) lnd_engine_font_printf(LND_FONT_FIT, 0.9f, 0.05f, 0.05f, 0.05f, "%s", "SAVING_DEMO");
  // Opening a menu ends a demo recording, and the play messages below are not drawn behind it.
  if (menu_shown()) {
    demo_saving_stop_and_save();
    return;
  }
  if (s.player.level_finished) draw_message(MSG_LEVEL_FINISHED);
  for (int32_t n = MSG_SCORE_SLOT_1; n <= MSG_SCORE_SLOT_3; ++n) draw_message(n);
  if (s.pause) draw_message(MSG_PAUSED);
  // Cross 0 means none, and the cross-hair shows only while the camera distance is exactly 0.
  if (p.cross >= 1 && p.cross <= 3 && s.player.camera_distance == 0) draw_cross_hair(p.cross);
  if (s.playback && landshell::credits().on) landshell::credits_draw(s.main_font, s.screen);
  glDisable(GL_DEPTH_TEST);
}

void game_frame() {
  State& s = g_state;
  // Without GL the whole pass is skipped, menu input and the briefing's Space key included.
  if (!gen_gl_is_inited()) return;
  if (s.briefing) {
    // Space ends the briefing; this pass then returns without drawing, and the next one shows the
    // level.
    if (gen_keyb_get(OS_SCAN_SPACE)) {
      s.briefing = 0;
      app_search_music();
      set_game_active();
      return;
    }
    briefing_draw();
    draw_message(MSG_BRIEFING);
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
  if (s.level_loaded) game_render();
  if (s.playback || !s.game_active) {
    draw_message(MSG_NOT_ACTIVE_1);
    draw_message(MSG_NOT_ACTIVE_2);
  }
  // Menu input: one event a pass.
  JX_MENU* menu = landshell::current_menu(s.menus);
  const JX_PLAYER* pl = s.player_block;
  // Buttons 3 and 4 select only once Space was let go in the menu. The
  // attract sequence's movie behind the menu holds the ticks: the pass looks.
  if (flow().movie_playing && menu_shown()) menu_space_released();
  // With no game running, or a demo playing, and no menu up, the second argument is true; the
  // third lets Space select only after its release.
  const int32_t event = landshell::menu_event(pl, (!s.game_active || s.playback) && !menu_shown(), s.player.fire_released);
  // A tick event may be handled too, but it makes no sound. Escape can change whether a menu is
  // up, so the key map is chosen again.
  if (menu && jx_menu_process(menu, event) && event != JX_MENU_EVENT_TICK) {
    app_sound_play(SND_MENU, false);
    if (event == JX_MENU_EVENT_ESCAPE) app_set_key_map();
  }
  // Fetched anew because handling the event may have opened, closed or switched the menu; the old
  // pointer could draw the wrong one.
  menu = landshell::current_menu(s.menus);
  if (menu) jx_menu_draw(menu, s.main_font, s.screen, s.menu_pointer, 0, 64);
  if (s.menus.help_screen) help_screen_draw();
  gen_gl_swap_buffers();
}

void game_after_frame() {
  State& s = g_state;
  next_level();
  // The dead flag stays set, so the menu test is what keeps the music from being loaded again on
  // every frame once the menu is open.
  if (s.player.dead && !menu_shown()) {
    app_s3m_load("snd\\gameover.s3m");
    landshell::menu_open(s.menus, MENU_PRESS_A_KEY);
  }
}

}  // namespace vk
