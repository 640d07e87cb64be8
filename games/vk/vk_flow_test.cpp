// The game in-process on its sample set: the menus' states and actions as one
// table (with the sound module up), the search music, the explosion rule,
// Space held into a menu, F1, a language switch and a failed high-score write.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/gen_info.h"
#include "games/landshell/lsh_test_util.h"
#include "games/vk/vk.h"
#include "games/vk/vk_run_test_util.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "platform/dsp/jx_dsp_modes.h"
#include "platform/menu/jx_menu.h"
#include "sound/jx_snd.h"
#include "tests/jx_test_util.h"

namespace {

namespace h = jx_harness;
using vk::state;

JX_MENU_LINE* line(int menu, int id) {
  JX_MENU& m = state().menus.menus[menu];
  for (int i = 0; i < m.line_count; ++i)
    if (m.lines[i] && m.lines[i]->value == id) return m.lines[i];
  return nullptr;
}
void act(int id, int event = JX_MENU_EVENT_SELECT) { vk::app_menu_action(id, event, line(state().menus.current, id)); }
int current() { return state().menus.current; }

// Runs the sample set with `check` called once right after the game's init
// (the sound module, menus and levels file are up), then closes.
void run_after_init(const char* folder, void (*check)(), int exit_code = 0) {
  static void (*init)(int32_t, int32_t);
  static void (*checked)();
  checked = check;
  const h::Result r = vk_run::run(folder, h::Script().command(500, 40005), [](jxframe::Hooks& hooks) {
    init = hooks.init;
    hooks.init = [](int32_t c, int32_t r) {
      init(c, r);
      checked();
    };
  });
  EXPECT_EQ(r.exit_code, exit_code);
}

TEST(VkFlow, MenuStatesAndActions) {
  run_after_init("actions", [] {
    int32_t& music = *state().music_volume;
    int32_t& sound = *state().sound_volume;
    // The volume bar: its star for 5, 75 and 100.
    struct Bar {
      int32_t volume;
      const char* text;
    } bars[] = {{5, "MUSIC *---------"}, {75, "MUSIC ------*---"}, {100, "MUSIC ---------*"}};
    for (const Bar& b : bars) {
      music = b.volume;
      JX_MENU_LINE* l = line(vk::MENU_OPTIONS, vk::ITEM_MUSIC_VOLUME);
      ASSERT_NE(l, nullptr);
      vk::app_menu_item_state(l);
      EXPECT_EQ(l->current_option, 0);
      EXPECT_STREQ(jx_menu_line_text(l), b.text);
    }
    // Volumes: 100 with right stays, 0 with left stays; effects switched off come back on by left.
    vk::app_menu_action(vk::ITEM_MUSIC_VOLUME, JX_MENU_EVENT_RIGHT, nullptr);
    EXPECT_EQ(music, 100);
    music = 0;
    vk::app_menu_action(vk::ITEM_MUSIC_VOLUME, JX_MENU_EVENT_LEFT, nullptr);
    EXPECT_EQ(music, 0);
    jx_snd_toggle_effects();
    ASSERT_EQ(sound, -2);
    ASSERT_EQ(*state().sound_effects, 0);
    const int32_t music_on = *state().digital_music;
    vk::app_menu_action(vk::ITEM_SOUND_VOLUME, JX_MENU_EVENT_LEFT, nullptr);
    EXPECT_EQ(*state().sound_effects, 1);
    EXPECT_EQ(sound, 75);
    EXPECT_EQ(*state().digital_music, music_on);

    vk::Preferences& p = state().preferences;
    struct Step {
      const char* name;
      int32_t* value;
      int32_t before;
      int id, event;
      int32_t after;
    } steps[] = {
        {"Area 0 with left", &p.area, 0, vk::ITEM_AREA, JX_MENU_EVENT_LEFT, 2},
        {"Area 2 with right", &p.area, 2, vk::ITEM_AREA, JX_MENU_EVENT_RIGHT, 0},
        {"Area 1 with select", &p.area, 1, vk::ITEM_AREA, JX_MENU_EVENT_SELECT, 2},
        {"Gun_Type 3 with right", &p.gun_type, 3, vk::ITEM_GUN, JX_MENU_EVENT_RIGHT, 0},
        {"Gun_Type 0 with left", &p.gun_type, 0, vk::ITEM_GUN, JX_MENU_EVENT_LEFT, 3},
        {"Chopper_Type toggles", &p.chopper_type, 1, vk::ITEM_CHOPPER, JX_MENU_EVENT_SELECT, 0},
        {"View_distance 2 back to 0", &p.view_distance, 2, vk::ITEM_VIEW_DISTANCE, JX_MENU_EVENT_SELECT, 0},
        {"Shadows 1 to 2", &p.shadows, 1, vk::ITEM_SHADOWS, JX_MENU_EVENT_SELECT, 2},
        {"Cross 3 back to 0", &p.cross, 3, vk::ITEM_CROSS, JX_MENU_EVENT_SELECT, 0},
        {"Mouse_sensitivity 4 back to 0", &p.mouse_sensitivity, 4, vk::ITEM_MOUSE, JX_MENU_EVENT_SELECT, 0},
        {"Sky toggles", &p.sky, 0, vk::ITEM_SKY, JX_MENU_EVENT_SELECT, 1},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      *s.value = s.before;
      vk::app_menu_action(s.id, s.event, nullptr);
      EXPECT_EQ(*s.value, s.after);
      // The line shows the new value where the menu has a state for it.
      if (JX_MENU_LINE* l = line(vk::MENU_GAME_SETUP, s.id)) {
        vk::app_menu_item_state(l);
        EXPECT_EQ(l->current_option, s.after);
      }
    }

    // 1001 during a demo playback: Saved Games in load mode, Game_Mode 1.
    state().game_active = state().playback = 1;
    p.game_mode = 0;
    act(vk::ITEM_PLAY);
    EXPECT_EQ(current(), vk::MENU_SAVED_GAMES);
    EXPECT_TRUE(vk::menu_shown());
    EXPECT_EQ(state().save_mode, 0);
    EXPECT_EQ(p.game_mode, 1);
    JX_MENU_LINE* title = line(vk::MENU_SAVED_GAMES, vk::ITEM_SLOTS_TITLE);
    ASSERT_NE(title, nullptr);
    vk::app_menu_item_state(title);
    EXPECT_EQ(title->current_option, 1);
    // An empty slot does not load.
    act(vk::ITEM_SLOT_1);
    EXPECT_EQ(current(), vk::MENU_SAVED_GAMES);
    EXPECT_EQ(state().loading_saved_game, 0);
    // The game running: 1001 asks through Quit Game.
    state().playback = 0;
    act(vk::ITEM_PLAY);
    EXPECT_EQ(current(), vk::MENU_QUIT_GAME);
    state().game_active = 0;

    // Past level 49, or an undefined level: the game ends with the main menu.
    for (int32_t level : {int32_t(vk::HELP_LEVEL), 3}) {
      SCOPED_TRACE(level);
      vk::app_menu_action(1003, JX_MENU_EVENT_SELECT, nullptr);
      state().current_level = level;
      state().player.level_finished = true;
      state().player.level_finished_countdown = 0;
      vk::next_level();
      EXPECT_FALSE(state().player.level_finished);
      EXPECT_EQ(current(), vk::MENU_MAIN);
      EXPECT_TRUE(vk::menu_shown());
      EXPECT_EQ(p.last_available_mission, 3);
    }
    // A countdown still running waits.
    state().current_level = 1;
    state().player.level_finished = true;
    state().player.level_finished_countdown = 0.5f;
    vk::next_level();
    EXPECT_EQ(state().current_level, 1);
    state().player.level_finished = false;

    // Game over with a lower score than every rank: back to the main menu,
    // where the attract sequence's music takes over from the game-over
    // music; with a good one the name entry.
    state().player.score = 10;
    act(vk::ITEM_GAME_OVER);
    EXPECT_EQ(current(), vk::MENU_MAIN);
    EXPECT_STREQ(vk::app_music_name(), "SND\\TITLE.S3M");
    state().player.score = 30000;
    act(vk::ITEM_GAME_OVER);
    EXPECT_EQ(current(), vk::MENU_ENTER_HIGH_SCORE);
    char row[64];
    ASSERT_TRUE(vk::high_score_row(2, row, sizeof row));
    EXPECT_STREQ(row, "2     PLAYER  30000");
    act(vk::ITEM_NAME_ENTRY, JX_MENU_EVENT_ESCAPE);
    EXPECT_EQ(current(), vk::MENU_HIGH_SCORES);
    for (int id : {2004, 3006, 4002, 5006, 6005, 7002, 9007, 12009, 13001}) {
      act(1004);
      act(id);
      EXPECT_EQ(current(), vk::MENU_MAIN) << id;
      EXPECT_EQ(state().menus.help_screen, 0) << id;
    }
    // A save point won: Saved Games in save mode with the search music; the
    // first line then plays on and leaves save mode.
    state().player.fire_released = true;
    vk::app_open_save_menu();
    EXPECT_EQ(current(), vk::MENU_SAVED_GAMES);
    EXPECT_TRUE(vk::menu_shown());
    EXPECT_EQ(state().save_mode, 1);
    EXPECT_FALSE(state().player.fire_released);
    EXPECT_STREQ(vk::app_music_name(), "snd\\srch1.s3m");
    vk::app_menu_item_state(title);
    EXPECT_EQ(title->current_option, 0);
    act(vk::ITEM_SLOTS_NEW);
    EXPECT_EQ(state().save_mode, 0);
    EXPECT_EQ(current(), vk::MENU_MAIN);
    EXPECT_FALSE(vk::menu_shown());
    // In load mode the same line opens Missions.
    act(vk::ITEM_SLOTS_NEW);
    EXPECT_EQ(current(), vk::MENU_MISSIONS);
    // Back to play: menu 0 current and hidden.
    act(vk::ITEM_BACK_TO_PLAY);
    EXPECT_EQ(current(), vk::MENU_MAIN);
    EXPECT_FALSE(vk::menu_shown());
    EXPECT_EQ(vk::app_menu_action(99999, JX_MENU_EVENT_SELECT, nullptr), 1);
  });
}

// Four calls from the start: srch1 loaded, kept, srch2 loaded, kept. Each
// file goes after it loaded, so loading it again would leave no music.
TEST(VkFlow, SearchMusic) {
  run_after_init("search", [] {
    struct Call {
      const char* name;
      const char* remove;
    } calls[] = {{"snd\\srch1.s3m", "SND/SRCH1.S3M"},
                 {"snd\\srch1.s3m", nullptr},
                 {"snd\\srch2.s3m", "SND/SRCH2.S3M"},
                 {"snd\\srch2.s3m", nullptr}};
    for (const Call& c : calls) {
      vk::app_search_music();
      EXPECT_STREQ(vk::app_music_name(), c.name);
      EXPECT_EQ(state().music_loaded, 1);
      if (c.remove) {
        ASSERT_EQ(std::remove(c.remove), 0);
      }
    }
    EXPECT_EQ(state().search_music, 0);
    // A name of 50 characters is refused through the fatal error (the run then ends with 1).
    gen_info_reset();
    vk::app_s3m_load(std::string(50, 'a').c_str());
    EXPECT_EQ(state().music_loaded, 0);
    EXPECT_NE(jx_test::read_file("error.txt").find("app_s3m_load: filename too long " + std::string(50, 'a')),
              std::string::npos);
  }, 1);
}

// Explosion 8 asked for while 7 plays is dropped; 7 alone plays.
TEST(VkFlow, ExplosionsNeverOverlap) {
  run_after_init("explosions", [] {
    vk::app_sound_play(vk::SND_EXPLOSION_1, true);
    ASSERT_TRUE(vk::app_sound_is_playing(vk::SND_EXPLOSION_1));
    vk::app_sound_play(vk::SND_EXPLOSION_2, false);
    EXPECT_FALSE(vk::app_sound_is_playing(vk::SND_EXPLOSION_2));
    vk::app_sound_stop(vk::SND_EXPLOSION_1);
    vk::app_sound_play(vk::SND_EXPLOSION_2, true);
    EXPECT_TRUE(vk::app_sound_is_playing(vk::SND_EXPLOSION_2));
    vk::app_sounds_stop_all();
    EXPECT_FALSE(vk::app_sound_is_playing(vk::SND_EXPLOSION_2));
    // Ids without a file or outside the table do nothing.
    vk::app_sound_play(45, false);
    vk::app_sound_play(51, false);
    EXPECT_FALSE(vk::app_sound_is_playing(45));
  });
}

// Space on the briefing: the search music and sound 1, the game active; a
// dead player after a pass: the game-over music and "Press a key".
TEST(VkFlow, BriefingLeftAndDeath) {
  run_after_init("briefing", [] {
    vk::State& s = state();
    s.briefing = 1;
    jxframe::key_map()[57] = 1;
    vk::game_frame();
    jxframe::key_map()[57] = 0;
    EXPECT_EQ(s.briefing, 0);
    EXPECT_EQ(s.game_active, 1);
    EXPECT_STREQ(vk::app_music_name(), "snd\\srch1.s3m");
    EXPECT_EQ(s.search_music, 1);
    s.game_active = 0;
    s.player.dead = true;
    vk::game_after_frame();
    EXPECT_STREQ(vk::app_music_name(), "snd\\gameover.s3m");
    EXPECT_EQ(current(), vk::MENU_PRESS_A_KEY);
    EXPECT_TRUE(vk::menu_shown());
    // The menu's item: the game ends (the player no longer dead) and, with a
    // score of 0, the main menu.
    act(vk::ITEM_GAME_OVER);
    EXPECT_FALSE(s.player.dead);
    EXPECT_EQ(current(), vk::MENU_MAIN);
  });
}

// While a menu is shown only message 1 is drawn (the text goes to the
// OpenGL picture: read back).
TEST(VkFlow, OnlyMessageOneUnderAMenu) {
  run_after_init("messages", [] {
    const int w = state().screen->line_width, h = state().screen->line_count;
    auto drawn = [&](int n) {
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
      vk::draw_message(n);
      std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
      glReadBuffer(GL_BACK);
      glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] || rgba[i + 1] || rgba[i + 2]) return true;
      return false;
    };
    state().player.score = 1234;
    landshell::menu_open(state().menus, vk::MENU_OPTIONS);
    ASSERT_TRUE(vk::menu_shown());
    EXPECT_TRUE(drawn(vk::MSG_LOADING));
    for (int n : {int(vk::MSG_SCORE), int(vk::MSG_ENERGY), int(vk::MSG_PAUSED), 20}) EXPECT_FALSE(drawn(n)) << n;
    act(vk::ITEM_BACK_TO_PLAY);
    ASSERT_FALSE(vk::menu_shown());
    for (int n : {int(vk::MSG_SCORE), int(vk::MSG_ENERGY), int(vk::MSG_PAUSED), 20}) EXPECT_TRUE(drawn(n)) << n;
    EXPECT_FALSE(drawn(21));
  });
}

// What the game shows after each pass, with the virtual time.
struct Pass {
  uint32_t at;
  int menu;
  bool shown, help;
  int16_t width;  // the virtual screen's
};
std::vector<Pass>& passes() {
  static std::vector<Pass> p;
  return p;
}
h::Result run_recording(const char* folder, const h::Script& script) {
  passes().clear();
  static void (*after)();
  return vk_run::run(folder, script, [](jxframe::Hooks& hooks) {
    after = hooks.after_frame;
    hooks.after_frame = [] {
      after();
      passes().push_back({os_tick_count(), state().menus.current, vk::menu_shown(), state().menus.help_screen != 0,
                          state().screen->line_width});
    };
  });
}
// The last pass before `at`.
Pass seen_before(uint32_t at) {
  Pass last{};
  for (const Pass& p : passes())
    if (p.at < at) last = p;
  return last;
}

// Space held while its press opens the menu: the menu takes it as select
// only after it was let go once.
TEST(VkFlow, SpaceHeldIntoAMenuIsNotTakenUntilReleased) {
  const h::Result r =
      run_recording("space", h::Script().press(300, h::KEY_SPACE, 1500).press(2300, h::KEY_SPACE).command(3000, 40005));
  EXPECT_EQ(r.exit_code, 0);
  const Pass held = seen_before(1790);
  EXPECT_EQ(held.menu, vk::MENU_MAIN);
  EXPECT_TRUE(held.shown);
  const Pass released = seen_before(2290);
  EXPECT_EQ(released.menu, vk::MENU_MAIN);
  const Pass pressed = seen_before(2990);
  EXPECT_EQ(pressed.menu, vk::MENU_SAVED_GAMES);
  EXPECT_TRUE(pressed.shown);
}

TEST(VkFlow, F1OpensTheHelpMenu) {
  const h::Result r = run_recording("help", h::Script().press(400, h::KEY_F1).command(1000, 40005));
  EXPECT_EQ(r.exit_code, 0);
  const Pass before = seen_before(390);
  EXPECT_FALSE(before.shown);
  const Pass after = seen_before(990);
  EXPECT_EQ(after.menu, vk::MENU_HELP);
  EXPECT_TRUE(after.shown);
  EXPECT_TRUE(after.help);
}

// Fullscreen at 640 x 480 with the design size: key 2 in play (no menu
// shown) leaves the window alone, though as any key it then brings up the
// main menu; with the menu shown the display procedure widens the screen.
TEST(VkFlow, KeysOneToFourResizeOnlyWithAMenuShown) {
  enum { KEY_2 = 3 };
  const h::Result r = run_recording("digits", h::Script()
                                                  .command(100, JX_CMD_HIGHRES)
                                                  .command(200, JX_CMD_DEFAULT_SIZE)
                                                  .press(400, KEY_2)
                                                  .press(1200, KEY_2)
                                                  .command(1600, 40005));
  EXPECT_EQ(r.exit_code, 0);
  const Pass before = seen_before(390), in_play = seen_before(1190), after = seen_before(1590);
  EXPECT_FALSE(before.shown);
  EXPECT_EQ(in_play.width, before.width);
  EXPECT_TRUE(in_play.shown);
  EXPECT_EQ(after.width, before.width + 12);
}

// The second language from the window menu: its menus, messages and levels
// file (with its phrases); the menu shown stays shown.
TEST(VkFlow, ALanguageSwitchReloadsMenusMessagesAndLevels) {
  static std::vector<std::string> seen;
  seen.clear();
  static void (*after)();
  const h::Result r = vk_run::run("language",
                                  h::Script().press(300, h::KEY_SPACE).command(700, 50301).command(1200, 40005),
                                  [](jxframe::Hooks& hooks) {
                                    after = hooks.after_frame;
                                    hooks.after_frame = [] {
                                      after();
                                      const landshell::LevelRecord* l = landshell::level_record(1);
                                      const landshell::Message* m =
                                          state().messages ? state().messages->entries[vk::MSG_PAUSED - 1] : nullptr;
                                      seen.push_back(std::string(jx_menu_line_text(
                                                         state().menus.menus[vk::MENU_MAIN].lines[1])) +
                                                     "|" + (m ? m->text : "") + "|" + (l ? l->name : "") + "|" +
                                                     gen_phrase_search("SAVED GAME") + "|" +
                                                     (vk::menu_shown() ? "shown" : "hidden"));
                                    };
                                  });
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "PLAY|PAUSED|The Quiet Forest|SAVED GAME|shown"), seen.end());
  EXPECT_EQ(seen.back(), "JUGAR|PAUSA|El Bosque Tranquilo|PARTIDA|shown");
}

// A failed high-score write at the end keeps the old file whole.
TEST(VkFlow, AFailedHighScoreWriteKeepsTheOldBytes) {
  static void (*shutdown)();
  const h::Result r = vk_run::run("scores_fail", h::Script().command(400, 40005), [](jxframe::Hooks& hooks) {
    shutdown = hooks.shutdown;
    hooks.shutdown = [] {
      // A new score, so that a write would change the file; then its replace fails.
      vk::high_scores_insert(state().scores, 99999);
      os_file_test_fail_next_replace();
      shutdown();
    };
  });
  EXPECT_EQ(r.exit_code, 0);
  for (const std::string& n : h::names_in("scores_fail")) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
  EXPECT_EQ(jx_test::read_file("scores_fail/SCORES.INI"), jx_test::read_file(std::string(VK_DATA) + "/SCORES.INI"));
  EXPECT_EQ(h::box_texts(r).size(), 1u);
}

}  // namespace
