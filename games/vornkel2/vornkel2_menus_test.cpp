// The menus' live states and actions on the sample set's menu file, as one table.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "games/landshell/lsh_test_util.h"
#include "games/vornkel2/vornkel2.h"
#include "platform/menu/jx_menu.h"
#include "tools/mkdata/mk_vornkel2.h"

namespace {

using vornkel2::state;

// Checks the menu callbacks against real menu, font and level files written from the mkdata
// samples. SetUp loads them and points the game state's volume and fullscreen pointers at members
// of the fixture, so a case can change a setting through state() and SetUp's values can be put
// back directly. The tests then call app_menu_item_state, app_menu_action and app_change_language
// themselves, with no key input or drawing, and read the results from the menu set. Items are
// named by the numeric ids of the menu file, which pins those numbers as well as the behaviour.
class Menus : public lsh_test::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_EQ(jx_font_init(&font_init_), 1);
    ASSERT_EQ(jx_menu_init(&menu_init_), 1);
    jx_font_deinit();
    const mk::Palette palette = mk::palette_spectrum();
    ASSERT_TRUE(mk::write_file("DATA/MAIN.FNT", mk::text_bytes(mk::vornkel2_font_ini("Main", "MAIN.PCX", 12, 16))));
    ASSERT_TRUE(mk::write_file("DATA/MAIN.PCX", mk::pcx_bytes(mk::vornkel2_font_sheet(2), palette)));
    ASSERT_TRUE(mk::write_file("DATA/MENU.ENG", mk::text_bytes(mk::vornkel2_menus(0))));
    ASSERT_TRUE(mk::write_file("DATA/LEVELS.ENG", mk::text_bytes(mk::vornkel2_levels(0))));
    // One load and free first: the tables the modules make once stay till they go.
    JX_MENU warm{};
    jx_menu_load(&warm, "DATA\\MENU.ENG", "Main Menu", nullptr, nullptr, nullptr, 0);
    jx_menu_free(&warm);
    rebase();
    ASSERT_EQ(jx_font_load(&font_, "DATA\\MAIN.FNT", 3), 1);
    // The reset comes before the pointers below are filled in, so it cannot undo them.
    vornkel2::reset_state();
    state().menus.font = &font_;
    state().music_volume = &music_;
    state().sound_volume = &sound_;
    state().fullscreen = &fullscreen_;
    landshell::init_levels_information(landshell::main_levels_format(), "DATA\\LEVELS.ENG");
    vornkel2::app_menus_register("DATA\\MENU.ENG");
    // A fault in the sample files stops the test here, before it can pass for a wrong menu state.
    ASSERT_EQ(errors(), "");
  }
  void TearDown() override {
    // The menu set points at font_, so the menus go while the font is still loaded.
    vornkel2::app_menus_free();
    landshell::free_levels_information();
    jx_font_free(&font_);
    jx_font_deinit();
    ShellTest::TearDown();
  }
  // The line of menu `menu` whose item id is `id`.
  static JX_MENU_LINE* line(int menu, int id) {
    // Searches by item id, so the cases do not depend on where a line stands in its menu. Gives
    // null when the id is absent, which the caller has to check.
    JX_MENU& m = state().menus.menus[menu];
    for (int i = 0; i < m.line_count; ++i)
      if (m.lines[i] && m.lines[i]->value == id) return m.lines[i];
    return nullptr;
  }
  static int current() { return state().menus.current; }
  static bool shown() { return vornkel2::menu_shown(); }
  static int current_line() { return state().menus.menus[current()].current_line; }

  JX_MODULE_INIT font_init_{0};
  JX_MENU_INIT menu_init_{0, 320, 240, nullptr};
  JX_FONT font_{};
  int32_t music_ = 75, sound_ = 75, fullscreen_ = 0;
};

// Each row changes one piece of state, refreshes one line and checks the option it picks. Volumes,
// fullscreen and the play flags are put back before each row; preferences are not, so a row that
// reads a preference sets it itself.
TEST_F(Menus, LiveStates) {
  struct Case {
    const char* name;
    int menu, id;
    std::function<void()> set;
    int option;
    const char* text;  // option 0's text afterwards (null: not checked)
  } cases[] = {
      {"music 75: the bar with its star at 6", 2, 3001, [] {}, 0, "MUSIC ------*---"},
      {"effects 5: the star at 0", 2, 3002, [] { *state().sound_volume = 5; }, 0, "EFFECTS *---------"},
      {"music silent", 2, 3001, [] { *state().music_volume = 0; }, 1, nullptr},
      {"music switched off", 2, 3001, [] { *state().music_volume = -2; }, 2, nullptr},
      {"music unavailable", 2, 3001, [] { *state().music_volume = -1; }, 3, nullptr},
      {"windowed", 2, 3003, [] {}, 1, nullptr},
      {"fullscreen", 2, 3003, [] { *state().fullscreen = 1; }, 0, nullptr},
      {"sky", 1, 2001, [] { state().preferences.sky = 1; }, 1, nullptr},
      {"fog", 1, 2002, [] { state().preferences.fog = 0; }, 0, nullptr},
      {"play outside a level", 0, 1001, [] {}, 0, nullptr},
      {"play in a running level", 0, 1001, [] { state().game_active = 1; }, 1, nullptr},
      {"play during a demo", 0, 1001, [] { state().game_active = state().playback = 1; }, 0, nullptr},
      {"the mission's name", 8, 12004, [] { state().preferences.mission_level = 2; }, 0, "The Falling Sky"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    music_ = sound_ = 75;
    fullscreen_ = 0;
    state().game_active = state().playback = 0;
    // Runs after the resets above, or they would wipe out the row's change.
    c.set();
    JX_MENU_LINE* l = line(c.menu, c.id);
    ASSERT_NE(l, nullptr);
    // No row expects -5, so a callback that leaves the option untouched fails the check below.
    l->current_option = -5;
    vornkel2::app_menu_item_state(l);
    EXPECT_EQ(l->current_option, c.option);
    if (c.text) {
      // Covers text built at run time: the volume bar, ten places wide with the star at place 6
      // for volume 75, and the mission name taken from the level record.
      EXPECT_STREQ(jx_menu_line_text(l), c.text);
    }
  }
}

// One long sequence in which later steps build on earlier ones: the current menu, the preferences
// and game_active carry over from step to step.
TEST_F(Menus, Actions) {
  // The line argument can be null because app_menu_action does not use it.
  auto act = [](int id, int event = JX_MENU_EVENT_SELECT) { vornkel2::app_menu_action(id, event, nullptr); };
  // Play outside a level: the Characters menu at Gender + 2.
  state().preferences.gender = 1;
  act(1001);
  EXPECT_EQ(current(), vornkel2::MENU_CHARACTERS);
  EXPECT_TRUE(shown());
  EXPECT_EQ(current_line(), 3);
  // A character: its gender, then the Missions menu at line 3, the mission line.
  act(14003);
  // Gender was 1 before, so the 0 shows that the character item wrote it.
  EXPECT_EQ(state().preferences.gender, 0);
  EXPECT_EQ(current(), vornkel2::MENU_MISSIONS);
  EXPECT_EQ(current_line(), 3);
  // Ties the fixed line number 3 in app_menu_action to the sample menu: if the mission line moved,
  // this would fail.
  EXPECT_EQ(state().menus.menus[current()].lines[3]->value, 12004);
  // With Last_Avaliable_Mission 3 the mission line offers 1, 2 and 3.
  state().preferences.mission_level = 1;
  state().preferences.last_available_mission = 3;
  std::string seen;
  // The level is noted before each step. Going right gives 1, 2, 3, 3, the last press being
  // refused at 3; going left gives 3, 2, 1, 1, stopping at 1. Joined, that is 12333211.
  for (int i = 0; i < 4; ++i) {
    seen += std::to_string(state().preferences.mission_level);
    act(12004, JX_MENU_EVENT_RIGHT);
  }
  for (int i = 0; i < 4; ++i) {
    seen += std::to_string(state().preferences.mission_level);
    act(12004, JX_MENU_EVENT_LEFT);
  }
  EXPECT_EQ(seen, "12333211");
  // Play in a running level asks through Quit Game.
  state().game_active = 1;
  act(1001);
  EXPECT_EQ(current(), vornkel2::MENU_QUIT_GAME);
  // Help sets the help screen; a back item opens the main menu and clears it.
  act(1004);
  EXPECT_EQ(current(), vornkel2::MENU_HELP);
  EXPECT_EQ(state().menus.help_screen, 1);
  act(13001);
  EXPECT_EQ(current(), vornkel2::MENU_MAIN);
  EXPECT_EQ(state().menus.help_screen, 0);
  for (int id : {1002, 1003, 1005, 1006}) {
    act(id);
    // The expected values are menu numbers, that is, places in MENU_SECTIONS: 1 Game Setup, 4
    // High-Scores, 2 Options, 3 Quit.
    EXPECT_EQ(current(), id == 1002 ? 1 : id == 1003 ? 4 : id == 1005 ? 2 : 3) << id;
  }
  for (int id : {2004, 3006, 4002, 5006, 6005, 7002, 13001, 14006}) {
    // Options is opened before each back item; otherwise the main menu left by the previous round
    // would satisfy the check by itself.
    act(1005);
    act(id);
    EXPECT_EQ(current(), vornkel2::MENU_MAIN) << id;
  }
  // Sky and Fog toggle.
  state().preferences.sky = 0;
  act(2001);
  act(2002);
  EXPECT_EQ(state().preferences.sky, 1);
  // Fog is not set beforehand, so this also relies on reset_state leaving it at 0.
  EXPECT_EQ(state().preferences.fog, 1);
  act(12008);
  EXPECT_EQ(current(), vornkel2::MENU_CHARACTERS);
}

// Switches to Spanish, back to English, then to a language with no files, checking after each what
// was replaced and what stayed.
TEST_F(Menus, ALanguageSwitchReloadsMenusMessagesAndLevels) {
  for (int i = 0; i < 2; ++i) {
    const std::string a = mk::vornkel2_language(i);
    ASSERT_TRUE(mk::write_file("DATA/MENU." + a, mk::text_bytes(mk::vornkel2_menus(i))));
    ASSERT_TRUE(mk::write_file("DATA/MESSAGES." + a, mk::text_bytes(mk::vornkel2_messages(i))));
    ASSERT_TRUE(mk::write_file("DATA/LEVELS." + a, mk::text_bytes(mk::vornkel2_levels(i))));
  }
  ASSERT_TRUE(mk::write_file("DATA/TEXTS.TXT", mk::text_bytes(mk::vornkel2_texts_txt())));
  // A menu other than the main one is opened first, so the checks after the switch can tell that
  // the reload kept both the current menu and its visibility.
  vornkel2::app_menu_action(1005, JX_MENU_EVENT_SELECT, nullptr);
  ASSERT_EQ(current(), vornkel2::MENU_OPTIONS);
  ASSERT_TRUE(shown());
  vornkel2::app_change_language("ESP");
  EXPECT_EQ(current(), vornkel2::MENU_OPTIONS);
  EXPECT_TRUE(shown());
  EXPECT_STREQ(jx_menu_line_text(state().menus.menus[vornkel2::MENU_OPTIONS].lines[0]), "OPCIONES");
  ASSERT_NE(state().messages, nullptr);
  // Message numbers start at 1 and the entries array at 0, hence the subtraction.
  EXPECT_STREQ(state().messages->entries[vornkel2::MSG_PAUSED - 1]->text, "PAUSA");
  ASSERT_NE(landshell::level_record(1), nullptr);
  EXPECT_STREQ(landshell::level_record(1)->name, "El Valle Verde");
  // A hidden menu stays hidden; a language without keys keeps what is loaded.
  jx_menu_activate(&state().menus.menus[vornkel2::MENU_OPTIONS], 0);
  vornkel2::app_change_language("ENG");
  EXPECT_FALSE(shown());
  EXPECT_STREQ(jx_menu_line_text(state().menus.menus[vornkel2::MENU_OPTIONS].lines[0]), "OPTIONS");
  vornkel2::app_change_language("XXX");
  // The English text from the previous switch is still there, so the failed switch did not drop
  // the loaded table.
  EXPECT_STREQ(state().messages->entries[vornkel2::MSG_PAUSED - 1]->text, "PAUSED");
  // Compares the whole error file: the levels file is the only one reported, and the absent menu
  // and messages files add no entry.
  EXPECT_EQ(errors(), entries({"init_levels_information: cant open file data\\levels.XXX"}));
  // TearDown does not free the messages, so the test that loaded them does, and clears the pointer
  // so that state() keeps no dangling one.
  landshell::messages_free(state().messages);
  state().messages = nullptr;
}

}  // namespace
