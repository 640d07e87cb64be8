// The flow on its own, with a recording game record: the demo recorder and its
// files, the attract list, the high-score table and name entry, the screen
// states' Escape and game over, and the title menu's pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/twshell/tws_local.h"
#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_test_util.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

using twshell::tws;

// What the record's hooks were asked to do, in order.
std::vector<std::string> g_calls;
// The hooks, the tests and the code under test all share these two objects through the game
// record, so a test can set a state directly and read the result back.
jxframe::Flow g_flow;
jxframe::DemoRecorder g_demo{twshell::DEMO_SIZES, twshell::DEMO_SERVICES};

// The level is logged with the call, so the log shows which recording or new game was started and
// not just that one was.
void start_level() { g_calls.push_back("start " + std::to_string(g_flow.level)); }
void restart_life() { g_calls.push_back("restart"); }
void load_level(const char* d, const char* m) { g_calls.push_back(std::string("load ") + d + " " + m); }
void unload_level() { g_calls.push_back("unload"); }
// The log holds the menu state at the moment of the call, so it also checks that menu_open is
// changed before the hook runs.
void menu_changed() { g_calls.push_back(g_flow.menu_open ? "menu open" : "menu closed"); }
int32_t option_message(int32_t item) { return item == 1 ? 35 : 37; }
void option_enter(int32_t item) { g_calls.push_back("option " + std::to_string(item)); }

// The hooks not set here stay null because of the empty initialiser, so each pass also runs the
// flow's null tests for play_texts, end_texts, late_texts and new_game.
twshell::Game make_game() {
  twshell::Game g{};
  g.frame.flow = &g_flow;
  g.demo = &g_demo;
  g.samples = {3, 4, 5, 6, 7, 8};
  g.new_game_tick = true;
  g.start_level = start_level;
  g.restart_life = restart_life;
  g.load_level_files = load_level;
  g.unload_level_files = unload_level;
  g.menu_changed = menu_changed;
  g.option_message = option_message;
  g.option_enter = option_enter;
  return g;
}
const twshell::Game kGame = make_game();

// Gives each test a fresh shell state, a game record with logging hooks, an empty key map and
// loaded messages. Tests drive the flow by writing key entries and calling its functions with a
// chosen elapsed time, so no real clock or keyboard is involved.
class Flow : public TwTest {
 protected:
  // The attached key map points into this vector, so its storage must not move. Clearing it with
  // assign at the same size keeps the storage in place.
  std::vector<uint8_t> keys = std::vector<uint8_t>(jxframe::KEY_MAP_SIZE, 0);
  void SetUp() override {
    TwTest::SetUp();
    // The global is destroyed and built again in place, which puts each field back to its default
    // while references to it stay good. The game pointer must be set after this, or it would be
    // wiped.
    tws.~State();
    new (&tws) twshell::State();
    tws.game = &kGame;
    g_flow = jxframe::Flow{};
    g_demo.reset();
    jxframe::set_pending_ticks(0);
    jxframe::attach_key_map(keys.data());
    // The tables must exist before a test writes to movement_table or rand_table by index.
    g_demo.allocate();
    g_calls.clear();
    std::filesystem::create_directories("LEVEL");
    std::filesystem::create_directories("data");
    jx_test::write_file("MESSAGES.ENG", mk::zardek_messages(0));
    twshell::Load_Game_Messages("MESSAGES.ENG");
  }
  void TearDown() override {
    g_demo.free();
    twshell::free_high_scores();
    twshell::free_game_messages();
    // The key map is detached here because the keys vector dies with the fixture and the global
    // pointer would outlive it.
    jxframe::attach_key_map(nullptr);
    tws.game = nullptr;
    TwTest::TearDown();
  }
  // Puts down one key and lifts all others. The value is 1 because the flow tests for exactly 1,
  // not for any nonzero entry.
  void press(int entry) {
    keys.assign(keys.size(), 0);
    keys[size_t(entry)] = 1;
  }
  // One pass of the flow with nothing held afterwards.
  void pass(double elapsed = 1) {
    // The screen state runs before the game-end check, so a game over found in one pass has its
    // first tick counted off in the next.
    twshell::update_screen_state(elapsed);
    twshell::update_key_delay(elapsed);
    twshell::check_game_end(elapsed);
    keys.assign(keys.size(), 0);
  }
};

// Packs words low byte first, whatever the host's byte order. The cast to unsigned makes the shift
// well defined for negative words: -1 becomes four FF bytes.
std::string le(std::initializer_list<int32_t> words) {
  std::string s;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) s.push_back(char(uint32_t(w) >> (8 * i)));
  return s;
}

// A .DEM file's bytes: header, movement bytes, numbers.
std::string dem(int32_t level, const std::string& moves, std::vector<int32_t> rands) {
  // The header is three words, 12 bytes. Level 1 with moves "abc" and two numbers gives 12 + 3 + 8
  // = 23 bytes.
  std::string s = le({level, int32_t(moves.size()), int32_t(rands.size())}) + moves;
  for (int32_t r : rands) s += le({r});
  return s;
}

// Covers a level below 10 and one above it, since the file name is built from two separate digits:
// 7 gives 07 and 12 gives 12.
TEST_F(Flow, RecordingsAreWrittenWithExactBytesAndReadBack) {
  struct Case {
    int32_t level;
    const char* file;
  } cases[] = {{7, "LEVEL/LEVEL07.DEM"}, {12, "LEVEL/LEVEL12.DEM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    g_flow.level = c.level;
    g_demo.recording = true;
    g_demo.movement_position = 3;
    g_demo.movement_table[0] = 1, g_demo.movement_table[1] = 2, g_demo.movement_table[2] = 40;
    g_demo.rand_count = 2;
    g_demo.rand_table[0] = 5, g_demo.rand_table[1] = 32767;
    twshell::write_recording();
    // Writing also ends the recording, so a later Escape does not write the file again.
    EXPECT_FALSE(g_demo.recording);
    const std::string bytes = jx_test::read_file(c.file);
    // The length 3 is passed explicitly and 0x28 is the 40 stored above. The whole file is
    // compared, so a change in field order or width shows up.
    EXPECT_EQ(bytes, dem(c.level, std::string("\x01\x02\x28", 3), {5, 32767}));
    // Played back through the demo list.
    jx_test::write_file("data/demos.dat", std::string("#") + (c.level == 7 ? "LEVEL\\LEVEL07.DEM" : "LEVEL\\LEVEL12.DEM") + "\r\n");
    // The level and one table byte are spoilt first, so the values checked below can only have
    // come from the file.
    g_flow.level = 0;
    g_demo.movement_table[2] = 0;
    twshell::Demo_Init();
    EXPECT_EQ(g_flow.level, c.level);
    EXPECT_EQ(g_demo.demo_length, 3);
    EXPECT_EQ(g_demo.demo_rands, 2);
    EXPECT_EQ(g_demo.movement_table[2], 40);
    EXPECT_EQ(g_demo.rand_table[1], 32767);
    EXPECT_TRUE(g_demo.playback);
    // The replay positions start at 0, while demo_length and demo_rands keep the counts 3 and 2
    // from the file.
    EXPECT_EQ(g_demo.rand_count, 0);
    EXPECT_EQ(g_demo.movement_position, 0);
  }
  EXPECT_TRUE(boxes().empty());
  // A failed write keeps the old file and is fatal.
  os_file_test_fail_next_replace();
  // Level 7 is used again because its file exists from the first case, and the empty recording
  // makes old and new content differ in size.
  g_flow.level = 7;
  g_demo.movement_position = 0;
  g_demo.rand_count = 0;
  twshell::write_recording();
  EXPECT_EQ(boxes(), (std::vector<std::string>{"Error: Cant create demo save file!"}));
  // The first recording has 12 + 3 + 2 * 4 = 23 bytes; the empty one would have left 12.
  EXPECT_EQ(jx_test::read_file("LEVEL/LEVEL07.DEM").size(), 23u);
}

// The cases sit on both sides of the limits: levels 1 to 49, at most 20000 movement bytes and
// 10000 numbers, each number from 0 to 32767. Everything at its maximum still loads, and one step
// past a limit names the file in a fatal message.
TEST_F(Flow, BadDemoListsAndRecordingsAreRefused) {
  const std::string ok_dem = dem(1, "abc", {1, 2});
  const std::string long_name(26, 'N');
  struct Case {
    const char* name;
    // The list and the recording vary separately, so a list error is met with a good D.DEM present
    // and a recording error with a good list.
    std::string list;  // data/demos.dat ("-": none)
    std::string dem;   // D.DEM
    const char* box;   // "" for none
  } cases[] = {
      {"a good list", "; comment\r\n#D.DEM\r\n", ok_dem, ""},
      {"no list", "-", ok_dem, "Error: Cant open demo file"},
      {"comments only", "; one\r\nx two\r\n\r\n", ok_dem, "Error: There should be at least 1 demo is demos.dat!"},
      {"a short view line", "$25\r\n", ok_dem, "Error: Bad entry in data\\demos.dat: $25"},
      {"a view name too long", "$250 " + long_name + "\r\n", ok_dem,
       nullptr},
      {"a movie name too long", "@" + std::string(54, 'M') + "\r\n", ok_dem, nullptr},
      {"no recording", "#NONE.DEM\r\n", ok_dem, "Error: Cant open demo file"},
      {"a short header", "#D.DEM\r\n", ok_dem.substr(0, 11), "Error: Bad demo file: D.DEM"},
      {"moves below 0", "#D.DEM\r\n", le({1, -1, 0}), "Error: Bad demo file: D.DEM"},
      {"moves past the table", "#D.DEM\r\n", le({1, 20001, 0}) + std::string(20001, '\0'),
       "Error: Bad demo file: D.DEM"},
      {"numbers past the table", "#D.DEM\r\n", le({1, 0, 10001}) + std::string(40004, '\0'),
       "Error: Bad demo file: D.DEM"},
      {"level 0", "#D.DEM\r\n", dem(0, "", {}), "Error: Bad demo file: D.DEM"},
      {"level 50", "#D.DEM\r\n", dem(50, "", {}), "Error: Bad demo file: D.DEM"},
      {"a number past 32767", "#D.DEM\r\n", dem(1, "", {32768}), "Error: Bad demo file: D.DEM"},
      {"a negative number", "#D.DEM\r\n", dem(1, "", {-1}), "Error: Bad demo file: D.DEM"},
      {"shorter than its counts", "#D.DEM\r\n", ok_dem.substr(0, ok_dem.size() - 1), "Error: Bad demo file: D.DEM"},
      {"the largest", "#D.DEM\r\n", dem(49, std::string(20000, 'x'), std::vector<int32_t>(10000, 32767)), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os_msgbox_sink_clear();
    std::filesystem::remove("data/demos.dat");
    if (c.list != "-") jx_test::write_file("data/demos.dat", c.list);
    jx_test::write_file("D.DEM", c.dem);
    // A successful read advances the position, so it is set back to make each case begin at entry
    // 0.
    tws.demo_position = 0;
    twshell::Demo_Init();
    if (!c.box) {
      ASSERT_EQ(boxes().size(), 1u);
      // A null box means that only the start of the message is compared, because the refused
      // entry's long name follows it.
      EXPECT_EQ(boxes()[0].rfind("Error: Bad entry in data\\demos.dat: ", 0), 0u) << boxes()[0];
    } else if (!*c.box) {
      EXPECT_TRUE(boxes().empty()) << boxes().front();
    } else {
      EXPECT_EQ(boxes(), (std::vector<std::string>{c.box}));
    }
  }
}

TEST_F(Flow, TheListPlaysItsEntriesInTurn) {
  jx_test::write_file("A.DEM", dem(3, "ab", {}));
  jx_test::write_file("B.DEM", dem(4, "ab", {}));
  jx_test::write_file("data/demos.dat", "; demos\r\n#A.DEM\r\n$250 LEVEL\\WMENU\r\nnot an entry\r\n#B.DEM\r\n");
  // Four calls on three entries: the fourth finds the position past the end and takes entry 0
  // again, which gives the second "start 3". Comments and lines without a known first character do
  // not count as positions.
  for (int i = 0; i < 4; ++i) twshell::Demo_Init();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"start 3", "unload", "load LEVEL\\WMENU.def LEVEL\\WMENU.map",
                                                "unload", "start 4", "start 3"}));
  EXPECT_TRUE(boxes().empty());
  // The view: 250 ticks of the level's background, then the next entry.
  g_calls.clear();
  // The position is the index of the entry to play next, so 1 picks the view.
  tws.demo_position = 1;
  twshell::Demo_Init();
  EXPECT_TRUE(tws.level_view);
  EXPECT_TRUE(tws.background_kept);
  EXPECT_FLOAT_EQ(tws.level_view_timer, 250);
  EXPECT_STREQ(tws.level_def, "LEVEL\\WMENU.def");
  // Each pass takes one tick off, so 249 passes leave 1 of the 250. The log still holds only the
  // unload and load of the view.
  for (int t = 0; t < 249; ++t) pass();
  EXPECT_EQ(g_calls.size(), 2u);
  // The 250th pass brings the timer to 0 and starts B.DEM within the same call.
  pass();
  EXPECT_EQ(g_calls.back(), "start 4");
  EXPECT_FALSE(tws.level_view);
}

TEST_F(Flow, AMovieUnderTheMenuIsSkipped) {
  jx_test::write_file("A.DEM", dem(3, "ab", {}));
  jx_test::write_file("data/demos.dat", "#A.DEM\r\n@GFX\\INTRO.FLC\r\n");
  g_flow.menu_open = true;
  twshell::Demo_Init();
  // The second call reads the movie, skips it because the menu is open, wraps to entry 0 and
  // starts A.DEM again. This is the first wrap of that call, so it is allowed.
  twshell::Demo_Init();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"start 3", "start 3"}));
  // A list of movies alone waits a tick and tries again.
  jx_test::write_file("data/demos.dat", "@GFX\\INTRO.FLC\r\n");
  // The movie is read and skipped once; reading it again is the second wrap, which stops the loop
  // with a one-tick timer. Without that limit the call would never return.
  twshell::Demo_Init();
  EXPECT_FLOAT_EQ(tws.level_view_timer, 1);
  EXPECT_TRUE(boxes().empty());
}

// ---- High scores ----

std::string score_file(std::vector<std::pair<int32_t, std::string>> entries) {
  std::string s;
  for (auto& [score, name] : entries) {
    s += le({score});
    // A name takes four bytes, padded with zeros, so an entry is 8 bytes and a table of ten is 80.
    std::string n = name;
    n.resize(4, '\0');
    s += n;
  }
  return s;
}

// The score must beat a place outright to take it: 60 ties with the fifth and gets none, while 65
// takes index 4. Without a file the table is ten times 100, so 100 fails and 101 comes first.
TEST_F(Flow, AScoreEntersOnlyTheTopFiveAboveATie) {
  // 1000, 90, 80, 70, 60, then 50 ...: 55 would be sixth.
  const std::string table = score_file({{1000, "ABC"}, {90, "B"}, {80, "C"}, {70, "D"}, {60, "E"}, {50, "F"},
                                        {40, "G"}, {30, "H"}, {20, "I"}, {10, "J"}});
  struct Case {
    int32_t score;
    bool with_table;  // else the defaults (no file)
    int32_t rank;     // -1: none
  } cases[] = {{100, false, -1}, {101, false, 0}, {55, true, -1}, {60, true, -1}, {65, true, 4}, {2000, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    std::filesystem::remove("highscor.dat");
    if (c.with_table) jx_test::write_file("highscor.dat", table);
    g_flow.score = c.score;
    EXPECT_EQ(twshell::start_name_entry(), c.rank >= 0);
    EXPECT_EQ(twshell::name_entry_rank(), c.rank);
    if (c.rank >= 0) {
      EXPECT_EQ(twshell::high_score(c.rank), c.score);
      EXPECT_STREQ(twshell::high_score_name(c.rank), "AAA");
      // The rest moved down one place; the last is lost.
      if (c.with_table) {
        // Both ranked scores push the old ninth entry, 20, into the last place and drop the 10.
        EXPECT_EQ(twshell::high_score(9), 20);
      }
    }
    // The table and the entry flag are cleared so that a score entered by one case is not in the
    // table of the next.
    twshell::free_high_scores();
    tws.name_entry = false;
  }
  EXPECT_TRUE(boxes().empty());
}

// Walks through the name with one key a step. The cursor goes from 0 to 3, where 0 to 2 are the
// letters and 3 is the end sign; it stops there, and Down on the end sign leaves the name alone.
TEST_F(Flow, NameEntryLettersCycleBothWays) {
  std::filesystem::remove("highscor.dat");
  // 500 beats the default 100s, so the name being edited is at rank 0.
  g_flow.score = 500;
  ASSERT_TRUE(twshell::start_name_entry());
  // From A: Down gives the blank, Down again '=', Up gives the blank back.
  const struct {
    // Keyboard scan codes: 72 is Up, 80 Down, 75 Left, 77 Right, 57 Space and 28 Enter.
    int entry;
    const char* name;
    int32_t cursor;
  } keys_in_turn[] = {
      {80, " AA", 0}, {80, "=AA", 0}, {72, " AA", 0}, {72, "AAA", 0}, {57, "AAA", 1}, {72, "ABA", 1},
      {77, "ABA", 2}, {77, "ABA", 3}, {77, "ABA", 3}, {80, "ABA", 3}, {75, "ABA", 2}, {75, "ABA", 1},
      {77, "ABA", 2}, {28, "ABA", 3},
  };
  for (const auto& s : keys_in_turn) {
    SCOPED_TRACE(std::to_string(s.entry) + " to " + s.name);
    // Cleared before each step, so a delay left by the previous key cannot swallow this one.
    tws.key_delay = 0;
    press(s.entry);
    EXPECT_FALSE(twshell::run_name_entry(1));
    EXPECT_STREQ(twshell::high_score_name(0), s.name);
    EXPECT_EQ(twshell::name_entry_cursor(), s.cursor);
  }
  // Enter on the end sign saves the table and ends the entry.
  tws.key_delay = 0;
  press(28);
  EXPECT_TRUE(twshell::run_name_entry(1));
  EXPECT_EQ(twshell::name_entry_rank(), -1);
  EXPECT_FALSE(tws.name_entry);
  const std::string saved = jx_test::read_file("highscor.dat");
  ASSERT_EQ(saved.size(), 80u);
  // The new entry comes first and the old first entry follows it, which shows that the table was
  // shifted and not overwritten.
  EXPECT_EQ(saved.substr(0, 16), le({500}) + std::string("ABA\0", 4) + le({100}) + std::string("AAA\0", 4));
  // Loaded back: the same ten entries.
  twshell::load_high_scores();
  EXPECT_EQ(twshell::high_score(0), 500);
  EXPECT_STREQ(twshell::high_score_name(0), "ABA");
  for (int i = 1; i < 10; ++i) EXPECT_EQ(twshell::high_score(i), 100);
  // A key delay holds the keys back.
  g_flow.score = 600;
  // 600 beats the saved 500, so a new "AAA" is at rank 0. Had the Up press counted, its first
  // letter would have become B.
  ASSERT_TRUE(twshell::start_name_entry());
  tws.key_delay = 5;
  press(72);
  twshell::run_name_entry(1);
  EXPECT_STREQ(twshell::high_score_name(0), "AAA");
  EXPECT_TRUE(boxes().empty());
}

// Whole entries replace the defaults from the top and the rest stay. Seven bytes are less than one
// entry and change nothing, two entries leave the last place at 100, and a name with no terminator
// is cut to three letters.
TEST_F(Flow, HighScoreFilesShortOrOddKeepTheDefaults) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t first, second, last;
    const char* first_name;
  } cases[] = {
      {"7 bytes", std::string("\x05\x00\x00\x00xyz", 7), 100, 100, 100, "AAA"},
      {"two entries", score_file({{300, "XYZ"}, {200, "Q"}}), 300, 200, 100, "XYZ"},
      {"no terminators", std::string(80, 'K'), 0x4b4b4b4b, 0x4b4b4b4b, 0x4b4b4b4b, "KKK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jx_test::write_file("highscor.dat", c.bytes);
    twshell::load_high_scores();
    EXPECT_EQ(twshell::high_score(0), c.first);
    EXPECT_EQ(twshell::high_score(1), c.second);
    EXPECT_EQ(twshell::high_score(9), c.last);
    EXPECT_STREQ(twshell::high_score_name(0), c.first_name);
  }
  // A failed save keeps the old file and is fatal.
  const std::string before = jx_test::read_file("highscor.dat");
  os_file_test_fail_next_replace();
  twshell::save_high_scores();
  EXPECT_EQ(boxes(), (std::vector<std::string>{"Error: Cant create hi_score file"}));
  // The failed save must leave the old table complete, not shortened or half written.
  EXPECT_EQ(jx_test::read_file("highscor.dat"), before);
}

// ---- Screen states and the title menu ----

TEST_F(Flow, EscapeOpensTheMenuOutsideTheCountdowns) {
  // Escape is tried once in each state that can block it. An end countdown of -1 stands for none
  // running, since the flow only tests for values above 0.
  struct Case {
    const char* name;
    double game_over, end;
    bool name_entry, opens;
  } cases[] = {
      {"in play", 0, -1, false, true},
      {"game over", 150, -1, false, false},
      {"end of the game", 0, 3000, false, false},
      {"name entry", 0, -1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_calls.clear();
    g_flow.menu_open = g_flow.paused = false;
    tws.key_delay = 0;
    tws.game_over_countdown = c.game_over;
    tws.end_countdown = c.end;
    tws.name_entry = c.name_entry;
    press(1);
    twshell::check_game_end(1);
    EXPECT_EQ(g_flow.menu_open, c.opens);
    EXPECT_EQ(g_flow.paused, c.opens);  // outside playback the game pauses
    // The key entry is cleared even when the menu stays closed, so the press cannot open it once
    // the countdown is over.
    EXPECT_EQ(keys[1], 0);
    EXPECT_EQ(tws.key_delay, c.opens ? 51 : 0);
    if (c.opens) {
      EXPECT_EQ(g_calls, (std::vector<std::string>{"menu open"}));
    }
  }
  // While recording, the recording is written.
  tws.end_countdown = -1;
  // The last case left name_entry set, which would block the Escape tried next.
  tws.game_over_countdown = 0;
  tws.name_entry = false;
  g_flow.menu_open = false;
  tws.key_delay = 0;
  g_demo.recording = true;
  g_flow.level = 3;
  press(1);
  twshell::check_game_end(1);
  EXPECT_FALSE(g_demo.recording);
  // Nothing was recorded since the reset, so the file is a header with two zero counts.
  EXPECT_EQ(jx_test::read_file("LEVEL/LEVEL03.DEM"), dem(3, "", {}));
}

// Space is not Escape, yet it opens the menu because playback turns any new key into Escape. The
// menu then closes after 1000 idle ticks.
TEST_F(Flow, AKeyInADemoOpensTheMenuAndAnIdleMenuClosesItself) {
  jx_test::write_file("A.DEM", dem(3, std::string(5000, '\0'), {}));
  jx_test::write_file("data/demos.dat", "#A.DEM\r\n");
  twshell::Demo_Init();
  twshell::start_attract_mode();
  press(57);
  twshell::check_game_end(1);
  ASSERT_TRUE(g_flow.menu_open);
  EXPECT_FALSE(g_flow.paused);  // the demo plays on under the menu
  keys.assign(keys.size(), 0);
  // This loop makes 999 passes, so one idle tick is left and the menu must still be open. The next
  // pass closes it.
  for (int t = 1; t < 1000; ++t) pass();
  EXPECT_TRUE(g_flow.menu_open);
  pass();
  EXPECT_FALSE(g_flow.menu_open);
  // "start 3" appears once: opening and closing the menu must not restart the demo.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"start 3", "menu open", "menu closed"}));
}

// Each step sets a page and item, presses one key and checks where the menu ends up. The options
// page runs over items 1 to 3 and the main page over 0 to 5, both wrapping, and leaving a page
// puts the cursor on a fixed main item.
TEST_F(Flow, TheMenuPagesMoveByTheirKeys) {
  struct Step {
    int32_t page, item;  // before
    int entry;
    int32_t page_after, item_after;
  } steps[] = {
      {twshell::PAGE_OPTIONS, 1, 72, twshell::PAGE_OPTIONS, 3},  // Up from the first wraps to the last
      {twshell::PAGE_OPTIONS, 3, 80, twshell::PAGE_OPTIONS, 1},
      {twshell::PAGE_OPTIONS, 0, 80, twshell::PAGE_OPTIONS, 2},  // item 0 is kept to 1 first
      {twshell::PAGE_SCORES, 0, 57, twshell::PAGE_MAIN, 2},      // any key leaves the table
      {twshell::PAGE_SCORES, 0, 1, twshell::PAGE_MAIN, 2},
      {twshell::PAGE_OPTIONS, 2, 1, twshell::PAGE_MAIN, 1},
      {twshell::PAGE_SOUND, 3, 1, twshell::PAGE_MAIN, 0},
      {twshell::PAGE_MAIN, 1, 28, twshell::PAGE_OPTIONS, 0},  // kept to 1 by the next pass
      {twshell::PAGE_MAIN, 2, 28, twshell::PAGE_SCORES, 2},
      {twshell::PAGE_MAIN, 4, 57, twshell::PAGE_SOUND, 0},
      {twshell::PAGE_MAIN, 5, 28, twshell::PAGE_QUIT, 5},
      {twshell::PAGE_QUIT, 5, 28, twshell::PAGE_MAIN, 5},
      {twshell::PAGE_QUIT, 4, 80, twshell::PAGE_QUIT, 5},
      {twshell::PAGE_END_GAME, 5, 28, twshell::PAGE_MAIN, 0},
      {twshell::PAGE_OPTIONS, 3, 28, twshell::PAGE_MAIN, 1},
      {twshell::PAGE_SOUND, 5, 28, twshell::PAGE_MAIN, 4},
      {twshell::PAGE_MAIN, 5, 80, twshell::PAGE_MAIN, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.page) + "/" + std::to_string(s.item) + " key " + std::to_string(s.entry));
    g_flow.menu_open = true;
    tws.menu_page = s.page;
    tws.menu_item = s.item;
    tws.key_delay = 0;
    press(s.entry);
    // The menu is run directly, not through pass, so check_game_end cannot take the Escape entry
    // first.
    twshell::run_title_menu(1);
    EXPECT_TRUE(g_flow.menu_open);
    EXPECT_EQ(tws.menu_page, s.page_after);
    EXPECT_EQ(tws.menu_item, s.item_after);
  }
  // Escape on page 0 closes the menu and ends the pause; a key delay holds keys back.
  tws.menu_page = twshell::PAGE_MAIN;
  g_flow.paused = true;
  tws.key_delay = 3;
  press(1);
  twshell::run_title_menu(1);
  EXPECT_TRUE(g_flow.menu_open);
  tws.key_delay = 0;
  // The key is not pressed again, so this also checks that the held-back call left the Escape
  // entry in place.
  twshell::run_title_menu(1);
  EXPECT_FALSE(g_flow.menu_open);
  EXPECT_FALSE(g_flow.paused);
  // The options lines go to the game.
  g_calls.clear();
  g_flow.menu_open = true;
  // Only items 1 and 2 reach the game's hook; Enter on item 3 goes back to the main page, as the
  // steps above check.
  for (int item : {1, 2}) {
    tws.menu_page = twshell::PAGE_OPTIONS;
    tws.menu_item = item;
    tws.key_delay = 0;
    press(28);
    twshell::run_title_menu(1);
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"option 1", "option 2"}));
  EXPECT_TRUE(boxes().empty());
}

// Enter adds 10 and wraps from 100 to 0, while Left and Right move by 10 and stop at 0 and 100.
// Item 0 is the music volume and item 1 the sound volume.
TEST_F(Flow, VolumeLinesStepAndWrap) {
  struct Step {
    int32_t item, volume;
    int entry;
    int32_t after;
  } steps[] = {
      {0, 100, 28, 0}, {0, 90, 28, 100}, {1, 0, 28, 10}, {0, 100, 77, 100}, {0, 0, 75, 0},
      {1, 50, 75, 40}, {1, 50, 77, 60},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.volume) + " key " + std::to_string(s.entry));
    g_flow.menu_open = true;
    tws.menu_page = twshell::PAGE_SOUND;
    tws.menu_item = s.item;
    (s.item == 0 ? jxframe::sound_settings().music_volume : jxframe::sound_settings().sound_volume) = s.volume;
    tws.key_delay = 0;
    press(s.entry);
    twshell::run_title_menu(1);
    EXPECT_EQ(s.item == 0 ? jxframe::sound_settings().music_volume : jxframe::sound_settings().sound_volume, s.after);
    // The delay is set even when the volume is already at its limit and does not change.
    EXPECT_EQ(tws.key_delay, 17);
  }
}

// The expected marks fit volume / 10 - 1, rounded down and kept within the dashes: 35 gives 3 - 1
// = 2, the third dash, and 5 gives the first. With three dashes, 100 is held to the last one.
TEST_F(Flow, TheVolumeBarMarksItsVolumeInACopy) {
  struct Case {
    const char* message;
    int32_t volume;
    const char* line;
  } cases[] = {
      {"MUSIC ----------", 100, "MUSIC ---------*"}, {"MUSIC ----------", 5, "MUSIC *---------"},
      {"MUSIC ----------", 11, "MUSIC *---------"},  {"MUSIC ----------", 35, "MUSIC --*-------"},
      {"M --- X", 100, "M --* X"},  // bounded to the bar
      {"M-", 70, "M*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " at " + std::to_string(c.volume));
    EXPECT_EQ(jxframe::volume_bar(c.message, c.volume), c.line);
  }
  // A message with no dash has no bar to mark, and the result is empty, not the unchanged text.
  EXPECT_EQ(jxframe::volume_bar("NO BAR", 50), "");
}

// playback_keeps_lives matters only during playback: with it set, 0 lives in a demo just restart,
// but a real game on its last life still ends.
TEST_F(Flow, ALostLifeRestartsOrEndsTheGame) {
  struct Case {
    int32_t lives;
    bool playback, keeps;
    int32_t lives_after;
    bool game_over;
  } cases[] = {
      {2, false, false, 1, false},
      {1, false, false, 0, true},
      {0, true, false, -1, true},  // the second game's demos count lives too
      {0, true, true, 0, false},   // the third's do not
      {1, false, true, 0, true},
  };
  // A copy is changed because kGame is const and shared by the other tests.
  twshell::Game keeps = kGame;
  keeps.playback_keeps_lives = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lives) + (c.playback ? " in a demo" : "") + (c.keeps ? " keeping" : ""));
    tws.game = c.keeps ? &keeps : &kGame;
    g_calls.clear();
    g_flow.lives = c.lives;
    g_demo.playback = c.playback;
    g_flow.paused = false;
    tws.game_over_countdown = 0;
    g_flow.life_lost = g_flow.dying = true;
    twshell::check_game_end(1);
    EXPECT_FALSE(g_flow.life_lost);
    EXPECT_FALSE(g_flow.dying);
    EXPECT_EQ(g_flow.lives, c.lives_after);
    EXPECT_EQ(tws.game_over_countdown, c.game_over ? 150 : 0);
    EXPECT_EQ(g_flow.paused, c.game_over);
    // At game over menu_changed is called with the menu still closed, hence "menu closed";
    // restart_life is not called then.
    EXPECT_EQ(g_calls, (std::vector<std::string>{c.game_over ? "menu closed" : "restart"}));
  }
  // The copy ends with this function, so the pointer is moved off it before TearDown runs.
  tws.game = &kGame;
}

TEST_F(Flow, AGameOverWithoutARankReturnsToTheDemosUnderTheMenu) {
  jx_test::write_file("A.DEM", dem(3, "ab", {}));
  jx_test::write_file("data/demos.dat", "#A.DEM\r\n");
  g_flow.score = 50;  // below the default table
  g_flow.lives = 1;
  g_flow.life_lost = true;
  // The loss is found at the end of this pass, after the screen state has run, so the countdown is
  // still at its full 150.
  pass();
  ASSERT_EQ(tws.game_over_countdown, 150);
  // 149 passes leave one tick, and the next pass ends the countdown. 50 earns no rank, so the flow
  // goes straight back to the demos.
  for (int t = 0; t < 149; ++t) pass();
  EXPECT_FALSE(g_flow.menu_open);
  pass();
  EXPECT_TRUE(g_flow.menu_open);
  EXPECT_EQ(tws.menu_page, twshell::PAGE_MAIN);
  EXPECT_TRUE(g_demo.playback);
  EXPECT_FALSE(g_flow.paused);
  // The menu opens before the demo starts, the order that lets Demo_Init skip movies.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"menu closed", "menu open", "start 3"}));
  // Start game: a new game from level 1 with three lives.
  tws.key_delay = 0;
  tws.menu_item = 0;
  g_flow.score = 77;
  press(28);
  // The menu runs inside the screen state, so this single pass goes from Enter to a started level.
  pass();
  EXPECT_FALSE(g_flow.menu_open);
  EXPECT_FALSE(g_demo.playback);
  EXPECT_EQ(g_flow.score, 0);
  EXPECT_EQ(g_flow.lives, 3);
  EXPECT_EQ(g_calls.back(), "start 1");
  // make_game sets new_game_tick, so the new game leaves one tick pending.
  EXPECT_EQ(jxframe::pending_ticks(), 1);
}

TEST_F(Flow, AGameOverWithARankTakesTheName) {
  jx_test::write_file("A.DEM", dem(3, "ab", {}));
  jx_test::write_file("data/demos.dat", "#A.DEM\r\n");
  std::filesystem::remove("highscor.dat");
  g_flow.score = 5000;
  // With 1 tick left the first pass ends the countdown at once. Name entry then sets it back to 1,
  // and it stays there while the name is typed.
  tws.game_over_countdown = 1;
  pass();
  EXPECT_TRUE(tws.name_entry);
  EXPECT_EQ(tws.game_over_countdown, 1);
  // Enter four times: three letters and the end sign.
  for (int i = 0; i < 4; ++i) {
    tws.key_delay = 0;
    press(28);
    pass();
  }
  EXPECT_FALSE(tws.name_entry);
  EXPECT_TRUE(g_flow.menu_open);
  // The first 8 bytes are one entry, the new score with its untouched starting name.
  EXPECT_EQ(jx_test::read_file("highscor.dat").substr(0, 8), le({5000}) + std::string("AAA\0", 4));
}

}  // namespace
