// The game's record for the program frame: its rows (the resolutions, at
// most 15 ticks a pass, its keys and preferences) and hooks, and its entry
// points into the frame.
#include "engine3d/gen_keyb.h"
#include "games/common/jx_frame.h"
#include "games/landshell/lsh_shell.h"
#include "games/vornkel2/vornkel2.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "os/os_input.h"
#include "os/os_window.h"
#include "platform/dsp/jx_dsp.h"
#include "platform/font/jx_font.h"
#include "platform/menu/jx_menu.h"

namespace vornkel2 {

namespace {

JX_RESOLUTION kResolutions[] = {
    {320, 240, JX_RES_LOWRES}, {640, 480, JX_RES_HIGHRES}, {800, 600, 0}, {1024, 768, 0}, {0, 0, 0},
};

// The window keys other than the letters (which stop the chain: key_down).
const jxframe::WindowKey kWindowKeys[] = {
    {'0', 11}, {'1', 2}, {'2', 3}, {'3', 4}, {'4', 5}, {'5', 6}, {'6', 7}, {'7', 8}, {'8', 9}, {'9', 10},
    {VK_TAB, OS_SCAN_TAB}, {VK_ESCAPE, OS_SCAN_ESCAPE}, {VK_PRIOR, OS_SCAN_PAGE_UP}, {VK_NEXT, OS_SCAN_PAGE_DOWN},
    {VK_END, 79}, {VK_HOME, 71}, {VK_INSERT, 82}, {VK_DELETE, 83}, {VK_ADD, OS_SCAN_PAD_PLUS},
    {VK_SUBTRACT, OS_SCAN_PAD_MINUS}, {VK_OEM_COMMA, 51}, {VK_OEM_PERIOD, 52}, {VK_OEM_3, 41},
};
// A-Z.
const uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
const uint8_t kDecaying[] = {OS_SCAN_RIGHT, OS_SCAN_LEFT, OS_SCAN_UP, OS_SCAN_DOWN};
// Every entry but the arrows is cleared after a pass.
struct OneShot {
  uint8_t keys[252] = {};
  constexpr OneShot() {
    int n = 0;
    for (int k = 0; k < 256; ++k)
      if (k != OS_SCAN_RIGHT && k != OS_SCAN_LEFT && k != OS_SCAN_UP && k != OS_SCAN_DOWN) keys[n++] = uint8_t(k);
  }
};
constexpr OneShot kOneShot;

jxframe::Flow g_flow;
JX_FONT g_main_font{};

bool key_down(uint32_t vk) {
  uint8_t* k = jxframe::key_map();
  if (k && (os_get_async_key_state(VK_SHIFT) & 0x8000)) k[OS_SCAN_SHIFT] = 1;
  if (vk >= 'A' && vk <= 'Z') {
    if (k) k[kLetters[vk - 'A']] = 1;
    return true;  // a letter goes no further along the chain
  }
  if (vk == VK_F1) app_show_help_menu();
  return false;
}

void command(uint32_t id) {
  if (id == 41001) app_show_help_menu();
}

bool g_inited = false;  // the game's init ran: the language callback may load its texts

// The display loads the window menu before the game is up: the game's init
// loads the first language's texts itself.
void language() {
  if (g_inited) app_change_language(jxframe::language_abbreviation());
}

// The game's own init, then the current language's texts (the frame started
// the fonts, with the main font, and the menus).
void init(int32_t, int32_t) {
  State& s = state();
  s.main_font = &g_main_font;
  s.screen = &jxframe::screen();
  s.player_block = &jxframe::player();
  jxframe::SoundSettings& sound = jxframe::sound_settings();
  s.music_volume = &sound.music_volume;
  s.sound_volume = &sound.sound_volume;
  s.sound_effects = &sound.sound_effects;
  s.digital_music = &sound.digital_music;
  s.menus.font = &g_main_font;
  app_set_key_map();
  // The current language's messages, menus and levels first: game_init
  // activates the main menu among them.
  app_change_language(jxframe::language_abbreviation());
  const JX_VIDEO_MODE& mode = jxframe::video_mode();
  game_init(jxframe::screen(), (mode.flags & JX_MODE_HARDWARE_GL) != 0, mode.texture_memory);
  jxframe::attach_key_map(gen_keyb_vector());
  g_inited = true;
}

void shutdown() {
  g_inited = false;
  jxframe::attach_key_map(nullptr);
  app_menus_free();
  demo_list_activate(0);
  // The fonts' textures go while the engine still holds its texture table
  // (the frame's take-down ends the font module).
  jx_font_free(&g_main_font);
  game_deinit();
  reset_state();
}

void tick() { game_tick(); }
void frame() { game_frame(); }

const jxframe::Hooks kHooks = {
    init, shutdown, tick, nullptr, frame, nullptr, nullptr, game_after_frame, key_down, command, language, nullptr,
    app_show_help_menu,
};

}  // namespace

// The preferences, in the settings INI's order.
const jxframe::Preference* preference_rows() {
  Preferences& p = state().preferences;
  static jxframe::Preference rows[6];
  rows[0] = {"Sky", &p.sky, 0, 1, 0, 1, true};
  rows[1] = {"Fog", &p.fog, 0, 1, 0, 1, true};
  rows[2] = {"Mission Level", &p.mission_level, 1, 1, 1, HELP_LEVEL, true};
  rows[3] = {"Last_Avaliable_Mission", &p.last_available_mission, 3, 3, 1, HELP_LEVEL, true};
  rows[4] = {"Gender", &p.gender, 0, 0, 0, 1, true};
  // Read, then always 0: this game never starts recording on its own.
  rows[5] = {"Demo_Save_Activated", &p.demo_save_activated, 0, 0, 0, 0, true};
  return rows;
}

const jxframe::Game& game() {
  static const jxframe::Game g = [] {
    jxframe::Game r{};
    r.resource = "VORNKEL2";
    r.profile = JX_PROFILE_MAIN;
    r.pending_cap = 15;
    r.first_heap = 10485760;
    r.resolutions = kResolutions;
    r.design_width = landshell::DESIGN_WIDTH;
    r.design_height = landshell::DESIGN_HEIGHT;
    r.keep_aspect = 1;
    r.opengl = 1;
    r.effect_files = nullptr;  // the game's own table (app_sounds_load)
    r.effect_count = 0;
    r.preferences = preference_rows();
    r.preference_count = 6;
    r.window_keys = kWindowKeys;
    r.window_key_count = int32_t(sizeof kWindowKeys / sizeof kWindowKeys[0]);
    r.decaying_keys = kDecaying;
    r.decaying_count = 4;
    r.one_shot_keys = kOneShot.keys;
    r.one_shot_count = 252;
    // Button 1 (right Ctrl) and 4 (left Ctrl) set Ctrl, button 3 Space; button 2 nothing.
    const uint8_t buttons[jxframe::BUTTONS] = {OS_SCAN_CTRL, 0, OS_SCAN_SPACE, OS_SCAN_CTRL};
    for (int i = 0; i < jxframe::BUTTONS; ++i) r.button_keys[i] = r.button_keys_in_menu[i] = buttons[i];
    r.seed_from_ticks = true;
    r.letters_end_chain = true;
    r.needs_language = true;
    r.main_font = &g_main_font;
    r.start_menus = true;
    r.hooks = &kHooks;
    r.engine = &landshell::landscape_engine();
    r.flow = &g_flow;
    r.setup_player = nullptr;
    // The rules' state, folded to the trace's 32 bits.
    r.state_hash = [] {
      const uint64_t h = state_hash();
      return uint32_t(h ^ (h >> 32));
    };
    r.effects_hash = nullptr;
    return r;
  }();
  return g;
}

void install_resources() { jxframe::install_resources("VORNKEL2"); }

int main(int argc, char** argv) {
  install_resources();
  return jxframe::program_main(game(), argc, argv);
}

void game_after_frame() {
  State& s = state();
  next_level();
  PlayerView& p = s.player;
  if (p.dead && p.dying_timer <= 0 && p.restart_due) {
    player().restart_due = 0;
    p.restart_due = false;
    landshell::menu_open(s.menus, MENU_RESTART);
    // The menu's keys: Enter selects in it as in every other menu.
    app_set_key_map();
  }
}

void app_s3m_stop() {
  State& s = state();
  if (!s.music_loaded) return;
  s.music_loaded = 0;
  jxframe::music_play_file(nullptr);
}

void app_s3m_load(const char* file) {
  app_s3m_stop();
  if (!file || !*file) return;
  state().music_loaded = jxframe::music_play_file(file) != 0;
}

}  // namespace vornkel2
