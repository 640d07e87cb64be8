// The volume line's bar and its steps.
#include <gtest/gtest.h>

#include <string>

#include "games/landshell/lsh_shell.h"

namespace {

TEST(VolumeBar, TheStarMarksTheVolumeInsideTheBar) {
  struct Case {
    const char* text;
    int32_t volume;
    const char* shown;
  } cases[] = {
      {"MUSIC ----------", 75, "MUSIC ------*---"},
      {"MUSIC ----------", 5, "MUSIC *---------"},
      {"MUSIC ----------", 10, "MUSIC *---------"},
      {"MUSIC ----------", 100, "MUSIC ---------*"},
      {"MUSIC --*-------", 40, "MUSIC ---*------"},  // the old mark goes
      {"VOL.---", 100, "VOL.--*"},                   // a three-character bar after a '.'
      {"EFFECTS ---", 75, "EFFECTS --*"},
      {"NOBAR", 50, "NOBA*"},                         // without a blank the whole text is the bar
      {"TRAILING ", 50, "TRAILING "},                 // an empty bar is left alone
      {"", 50, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.volume));
    std::string text = c.text;
    landshell::volume_bar(text.data(), c.volume);
    EXPECT_EQ(text, c.shown);
  }
}

int g_toggles = 0;
int toggle() { return ++g_toggles; }
int32_t g_set = -99;
void set(int32_t v) { g_set = v; }

TEST(VolumeBar, StepsAndOptions) {
  struct Case {
    int32_t volume, event, after, toggles;
  } cases[] = {
      {70, JX_MENU_EVENT_SELECT, 80, 0}, {70, JX_MENU_EVENT_RIGHT, 80, 0}, {100, JX_MENU_EVENT_RIGHT, 100, 0},
      {70, JX_MENU_EVENT_LEFT, 60, 0},   {0, JX_MENU_EVENT_LEFT, 0, 0},    {-2, JX_MENU_EVENT_LEFT, -2, 1},
      {-2, JX_MENU_EVENT_RIGHT, -2, 1},  {70, JX_MENU_EVENT_UP, 70, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.volume) + " event " + std::to_string(c.event));
    int32_t v = c.volume;
    g_toggles = 0;
    g_set = -99;
    landshell::volume_action(&v, c.event, toggle, set);
    EXPECT_EQ(v, c.after);
    EXPECT_EQ(g_toggles, c.toggles);
    EXPECT_EQ(g_set, c.event == JX_MENU_EVENT_UP ? -99 : c.after);
  }
  EXPECT_EQ(landshell::volume_option(75), 0);
  EXPECT_EQ(landshell::volume_option(0), 1);
  EXPECT_EQ(landshell::volume_option(-2), 2);
  EXPECT_EQ(landshell::volume_option(-1), 3);
}

}  // namespace

// F1 and Help Topics open the set's own help menu (the fourth game's is 11
// of 13) shown, and the help screen over it.
TEST(MenuSet, HelpOpensTheSetsHelpMenu) {
  for (const int32_t help : {4, 11}) {
    landshell::MenuSet set{};
    set.count = 13;
    set.help_menu = help;
    landshell::menu_help(set);
    EXPECT_EQ(set.current, help);
    EXPECT_TRUE(landshell::current_menu_shown(set));
    EXPECT_EQ(set.help_screen, 1);
    landshell::menu_back(set);
    EXPECT_EQ(set.current, 0);
    EXPECT_EQ(set.help_screen, 0);
  }
}
