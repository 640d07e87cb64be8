// The game's record for the program frame: the landscape games' rows, its
// preferences and hooks, and its music.
#include <cstdio>
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "games/common/jx_frame.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_demo.h"
#include "games/vk/vk_particle.h"
#include "games/vk/vk_player.h"
#include "games/vk/vk_timed.h"
#include "platform/font/jx_font.h"
#include "platform/menu/jx_menu.h"

namespace vk {

namespace {

jxframe::Flow g_flow;

bool g_inited = false;  // the game's init ran: the language callback may load its texts

void language() {
  if (g_inited) app_change_language(jxframe::language_abbreviation());
}

void init(int32_t, int32_t) {
  State& s = state();
  // The player's records start zeroed at every program start, so that two
  // runs in one process repeat.
  s.player = Player{};
  player_reset();
  message_tables() = MessageTables{};
  changing_objects() = ChangingObjects{};
  landshell::levels_reset_numbers();
  s.main_font = landshell::main_font();
  s.screen = &jxframe::screen();
  s.player_block = &jxframe::player();
  jxframe::SoundSettings& sound = jxframe::sound_settings();
  s.music_volume = &sound.music_volume;
  s.sound_volume = &sound.sound_volume;
  s.sound_effects = &sound.sound_effects;
  s.digital_music = &sound.digital_music;
  s.menus.font = s.main_font;
  // The current language's messages, menus and levels first: game_init
  // activates the main menu among them.
  app_change_language(jxframe::language_abbreviation());
  const JX_VIDEO_MODE& mode = jxframe::video_mode();
  game_init(jxframe::screen(), (mode.flags & JX_MODE_HARDWARE_GL) != 0, mode.texture_memory);
  app_set_key_map();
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
    init,     shutdown, tick,    nullptr, frame, nullptr, nullptr, game_after_frame, landshell::landscape_key_down,
    nullptr,  language, nullptr, app_show_help_menu, menu_shown,
};

}  // namespace

jxframe::Flow& flow() { return g_flow; }

// The preferences in the order they are written.
const jxframe::Preference* preference_rows() {
  Preferences& p = state().preferences;
  static jxframe::Preference rows[PREFERENCE_COUNT];
  rows[0] = {"Sky", &p.sky, 0, 1, 0, 1, true};
  rows[1] = {"Fog", &p.fog, 0, 1, 0, 1, true};
  rows[2] = {"Cross", &p.cross, 1, 1, 0, 3, true};
  rows[3] = {"View_distance", &p.view_distance, 0, 2, 0, 2, true};
  rows[4] = {"Shadows", &p.shadows, 1, 2, 0, 2, true};
  rows[5] = {"Mouse_sensitivity", &p.mouse_sensitivity, 2, 2, 0, 4, true};
  rows[6] = {"Game_Mode", &p.game_mode, 0, 0, 0, 1, true};
  rows[7] = {"Area", &p.area, 0, 0, 0, 2, true};
  rows[8] = {"Mission Level", &p.mission_level, 1, 1, INT32_MIN, INT32_MAX, false};
  rows[9] = {"Chopper_Type", &p.chopper_type, 0, 0, 0, 1, true};
  rows[10] = {"Gun_Type", &p.gun_type, 0, 0, 0, 3, true};
  rows[11] = {"Last_Avaliable_Mission", &p.last_available_mission, 3, 3, INT32_MIN, INT32_MAX, false};
  // Read, then always 0: recording never starts on its own.
  rows[12] = {"Demo_Save_Activated", &p.demo_save_activated, 0, 0, 0, 0, true};
  return rows;
}

const jxframe::Game& game() {
  static const jxframe::Game g = [] {
    jxframe::Game r{};
    landshell::landscape_rows(r);
    r.resource = "VK";
    r.profile = JX_PROFILE_VK;
    r.preferences = preference_rows();
    r.preference_count = PREFERENCE_COUNT;
    r.activate_after_start = true;
    r.refill_only_loaded = true;
    r.resize_keys_in_menu_only = true;
    r.songs = true;
    r.hooks = &kHooks;
    r.flow = &g_flow;
    r.setup_player = nullptr;
    r.state_hash = [] {
      const uint32_t h = player_state_hash(level_state_hash(jxframe::HASH_START));
      // The actors' tables last only while a level is loaded.
      return state().level_loaded ? particles_hash(enemies_hash(h)) : h;
    };
    r.effects_hash = nullptr;
    return r;
  }();
  return g;
}

void install_resources() { jxframe::install_resources("VK"); }

int main(int argc, char** argv) {
  install_resources();
  return jxframe::program_main(game(), argc, argv);
}

// ---- Music ----

void app_s3m_stop() {
  State& s = state();
  if (!s.music_loaded) return;
  jxframe::music_play_file(nullptr);
  s.music_loaded = 0;
}

// A loaded module plays at once only while DigitalMusic is on (the frame's song row).
void app_s3m_load(const char* file) {
  app_s3m_stop();
  if (!file || !*file) return;
  State& s = state();
  if (strlen(file) >= TEXT_BUFFER - 1) {
    gen_fatal_error("app_s3m_load: filename too long %s", file);
    return;
  }
  if (!jxframe::music_play_file(file)) return;
  snprintf(s.music_name, sizeof s.music_name, "%s", file);
  s.music_loaded = 1;
}

void app_search_music() {
  State& s = state();
  const char* file = s.search_music < 2 ? "snd\\srch1.s3m" : "snd\\srch2.s3m";
  if (!gen_string_equal(file, s.music_name)) app_s3m_load(file);
  s.search_music = uint8_t((s.search_music + 1) % 4);
}

const char* app_music_name() { return state().music_name; }

}  // namespace vk
