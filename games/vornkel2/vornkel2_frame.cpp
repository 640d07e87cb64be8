// The game's record for the program frame: the landscape games' rows, its
// preferences and hooks, and its entry points into the frame.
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

jxframe::Flow g_flow;

bool key_down(uint32_t vk) {
  if (landshell::landscape_key_down(vk)) return true;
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
  s.main_font = landshell::main_font();
  s.screen = &jxframe::screen();
  s.player_block = &jxframe::player();
  jxframe::SoundSettings& sound = jxframe::sound_settings();
  s.music_volume = &sound.music_volume;
  s.sound_volume = &sound.sound_volume;
  s.sound_effects = &sound.sound_effects;
  s.digital_music = &sound.digital_music;
  s.menus.font = s.main_font;
  app_set_key_map();
  // The current language's messages, menus and levels first: game_init
  // activates the main menu among them.
  app_change_language(jxframe::language_abbreviation());
  const JX_VIDEO_MODE& mode = jxframe::video_mode();
  game_init(jxframe::screen(), (mode.flags & JX_MODE_HARDWARE_GL) != 0, mode.texture_memory);
  jxframe::attach_key_map(gen_keyb_vector());
  // The attract sequence's list ([Application] DMOFile; none: no attract).
  char demos[TEXT_BUFFER] = {};
  jxframe::read_application("DMOFile", demos);
  if (demos[0]) demo_list_open(demos);
  g_inited = true;
}

void shutdown() {
  g_inited = false;
  jxframe::attach_key_map(nullptr);
  app_menus_free();
  demo_list_activate(0);
  demo_list_close();
  // The fonts' textures go while the engine still holds its texture table
  // (the frame's take-down ends the font module).
  landshell::main_font_free();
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

jxframe::Flow& flow() { return g_flow; }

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
    landshell::landscape_rows(r);
    r.resource = "VORNKEL2";
    r.profile = JX_PROFILE_MAIN;
    r.preferences = preference_rows();
    r.preference_count = 6;
    r.hooks = &kHooks;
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
