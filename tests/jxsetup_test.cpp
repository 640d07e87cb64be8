// The display setup tool, driven through its library in the test's working
// folder (the sink answers its dialog), and the built program run once.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "os/os_file.h"
#include "os/os_test.h"
#include "tests/jx_test_util.h"
#include "tools/jxsetup/jxsetup_lib.h"

namespace {

using jx_test::read_file;
using jx_test::write_file;

// Every file below the working folder and its bytes.
std::map<std::string, std::string> folder() {
  // The path is taken relative to ".", so the keys read "data/game.ini" without a leading "./".
  // Directories themselves are not listed, so an empty one does not show in a comparison.
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator("."))
    if (e.is_regular_file()) out[e.path().lexically_relative(".").string()] = read_file(e.path().string());
  return out;
}

// The drivers a card choice copies, each with bytes of its own (and a zero byte).
void write_drivers() {
  std::filesystem::create_directory("OGLDrivr");
  // The length 14 counts 7 letters, the zero byte and 6 more letters. Without it the string would
  // end at the zero, and a copy that stopped there would go unnoticed.
  write_file("OGLDrivr/mesa3dfx.dll", std::string("voodoo2\0driver", 14));
  write_file("OGLDrivr/Banshee.dll", "banshee driver");
  write_file("OGLDrivr/OpenGL.dll", "software driver");
}

// The tool on a command line, after the test changed files behind the
// os layer's back.
int setup(const char* line) {
  os_file_cache_clear();
  return setup_main(line);
}

// The boxes and dialogs the run showed: "dialog:<caption>" or "box:<text>".
std::vector<std::string> shown() {
  std::vector<std::string> out;
  for (const OS_MSGBOX_ENTRY& e : os_msgbox_sink_log()) {
    // An entry with a dialog name is a dialog; the others are plain boxes, whose caption and type
    // are checked here so that the tests need to compare only the text.
    if (!e.dialog.empty()) {
      out.push_back("dialog:" + e.caption);
    } else {
      EXPECT_EQ(e.caption, "Setup");
      EXPECT_EQ(e.type, uint32_t(OS_MB_OK));
      out.push_back("box:" + e.text);
    }
  }
  return out;
}

const char kCompleted[] = "box:Setup completed. You can now play the game.";
const char kAborted[] = "box:Setup aborted. You will need to complete this setup before you can play the game.";

// A settings file with LF lines, a section whose name starts like [Display]'s
// and a key whose name starts like Resolution.
const char kGameIni[] =
    "[DisplayModes]\nFullscreen=0\n\n[Display]\nResolutionX=1\nResolution=800x600x32\nWindowPosition=1,2,3,4\n\n"
    "[Sound]\nMusic=1\n";
// The expected file after a card choice: line ends become CR LF, Resolution is replaced where it
// stands, and the two keys that were absent go in before the section's closing blank line. The
// Fullscreen of [DisplayModes] and the ResolutionX key stay as they were, which shows that names
// are matched whole.
std::string game_ini_after(const char* resolution) {
  return std::string("[DisplayModes]\r\nFullscreen=0\r\n\r\n[Display]\r\nResolutionX=1\r\nResolution=") + resolution +
         "\r\nWindowPosition=1,2,3,4\r\nFullscreen=1\r\nFullPosition=0,0,640,480\r\n\r\n[Sound]\r\nMusic=1\r\n";
}

TEST(JxSetup, TheDialogIsTheOpenGLSetupTemplate) {
  EXPECT_EQ(setup("/Setup Display"), 0);  // no answer: Exit
  const auto log = os_msgbox_sink_log();
  // The two entries are the dialog and the box that follows it.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].dialog, "OpenGLSetup");
  EXPECT_EQ(log[0].caption, "Setup");
  ASSERT_EQ(log[0].texts.size(), 3u);
  // The three text controls are numbered 43001 to 43003 in order.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(log[0].texts[size_t(i)].first, 43001 + i);
  const std::vector<std::pair<int, std::string>> buttons = {{42000, "3Dfx &Voodoo2"},
                                                            {42010, "3Dfx &Banshee"},
                                                            {42020, "&Other 3D card"},
                                                            {42030, "&Software Mode"},
                                                            {2, "&Exit"}};
  EXPECT_EQ(log[0].buttons, buttons);
}

// The three cards that copy a driver differ only in the file they take and in the resolution:
// software mode asks for 320x240, the other two for 640x480.
TEST(JxSetup, EachCardCopiesItsDriverAndWritesTheDisplayKeys) {
  struct Case {
    int button;
    const char* driver;
    const char* resolution;
  };
  const Case cases[] = {
      {SETUP_ID_VOODOO2, "OGLDrivr/mesa3dfx.dll", "640x480x16"},
      {SETUP_ID_BANSHEE, "OGLDrivr/Banshee.dll", "640x480x16"},
      {SETUP_ID_SOFTWARE, "OGLDrivr/OpenGL.dll", "320x240x16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Each round rebuilds the same starting folder, with an older driver in place, so the result
    // cannot come from the round before.
    std::filesystem::remove_all("OGLDrivr");
    write_drivers();
    write_file("OpenGL32.dll", "an older driver");
    write_file("game.ini", kGameIni);
    os_msgbox_sink_clear();
    os_msgbox_sink_answer(c.button);
    // The name comes upper-cased from the command line and finds game.ini.
    EXPECT_EQ(setup("/INIFILE=game.ini /Setup Display"), 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"dialog:Setup", kCompleted}));
    // The copied bytes are compared whole, including the zero byte in the Voodoo2 driver.
    EXPECT_EQ(read_file("OpenGL32.dll"), read_file(c.driver));
    EXPECT_EQ(read_file("game.ini"), game_ini_after(c.resolution));
    auto files = folder();
    EXPECT_EQ(files.size(), 5u);  // three drivers, OpenGL32.dll, game.ini: no backup, no GAME.INI
  }
}

// Two runs of the same button. The first has an OpenGL32.dll, which moves over the .lld already
// there; the second has none, so the existing .lld must survive. Both end in the completion box.
TEST(JxSetup, OtherCardPutsTheDriverAsideAndWithoutOneChangesNothing) {
  write_file("OpenGL32.dll", "copied driver");
  write_file("OpenGL32.lld", "driver put aside before");
  os_msgbox_sink_answer(SETUP_ID_OTHER);
  setup("/Setup Display");
  EXPECT_EQ(shown(), (std::vector<std::string>{"dialog:Setup", kCompleted}));
  // Comparing the whole folder also proves that no INI file appears when the command line names
  // none.
  EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"OpenGL32.lld", "copied driver"}}));

  std::filesystem::remove("OpenGL32.lld");
  write_file("OpenGL32.lld", "kept");
  os_msgbox_sink_clear();
  os_msgbox_sink_answer(SETUP_ID_OTHER);
  setup("/INIFILE=game.ini /Setup Display");
  EXPECT_EQ(shown(), (std::vector<std::string>{"dialog:Setup", kCompleted}));
  EXPECT_EQ(read_file("OpenGL32.lld"), "kept");
  EXPECT_FALSE(jx_test::file_exists("OpenGL32.dll"));
  // The INI named did not exist: it is made under the upper-cased name.
  EXPECT_EQ(read_file("GAME.INI"), "[Display]\r\nFullscreen=1\r\nResolution=640x480x16\r\nFullPosition=0,0,640,480\r\n");
}

// The file ends in the middle of a line, so A=1 must first get its line end; a blank line and the
// new section follow. The two options also stand in the opposite order from the other tests.
TEST(JxSetup, AnINIWithoutTheSectionGetsItAppendedWithoutABox) {
  write_file("game.ini", "[Other]\r\nA=1");  // and no line end at the end
  os_msgbox_sink_answer(SETUP_ID_VOODOO2);
  setup("/Setup Display /INIFILE=game.ini");
  EXPECT_EQ(shown(), (std::vector<std::string>{"dialog:Setup", kCompleted}));
  EXPECT_EQ(read_file("game.ini"),
            "[Other]\r\nA=1\r\n\r\n[Display]\r\nFullscreen=1\r\nResolution=640x480x16\r\nFullPosition=0,0,640,480\r\n");
  EXPECT_FALSE(jx_test::file_exists("OpenGL32.dll"));  // no driver to copy: silent
}

TEST(JxSetup, ExitShowsTheAbortBoxAndWritesNothing) {
  write_drivers();
  write_file("game.ini", kGameIni);
  // The snapshot holds names and bytes, so a new, missing or altered file fails the comparison.
  const auto before = folder();
  setup("/INIFILE=game.ini /Setup Display");
  EXPECT_EQ(shown(), (std::vector<std::string>{"dialog:Setup", kAborted}));
  EXPECT_EQ(folder(), before);

  // Through JXSetup.ini (no Name: the caption is "Setup").
  write_file("JXSetup.ini", "[Application]\r\nINIFile=game.ini\r\nNbSection=1\r\nSection_01=Display\r\n");
  // Taken again because JXSetup.ini is now part of the folder.
  const auto with_setup_ini = folder();
  os_msgbox_sink_clear();
  // The first run left the dialog unanswered; this one presses Exit explicitly, and both must end
  // alike.
  os_msgbox_sink_answer(SETUP_ID_EXIT);
  setup("");
  EXPECT_EQ(shown(), (std::vector<std::string>{"dialog:Setup", kAborted}));
  EXPECT_EQ(folder(), with_setup_ini);
}

// Text in front of /Setup becomes the caption, with its trailing space: "Vornkel 2 /setup ..."
// shows "Vornkel 2 ". An empty line gives "Setup " with a space, while a line that starts with
// /Setup gives "Setup". A line without the full /Setup Display shows only the error box, never the
// dialog, and returns 2. Options match in either case, and the backslash path in mixed case
// reaches data/game.ini.
TEST(JxSetup, TheCommandLineNamesTheCaptionAndTheINI) {
  struct Case {
    const char* line;
    std::vector<std::string> shown;
    const char* written;  // the file that gets the display keys, or null
    int exit_code;
  };
  const std::string invalid = "box:Setup aborted. Valid parameters are '/Setup Display' and '/INIFILE=<filename>'";
  const Case cases[] = {
      {"", {"dialog:Setup ", kCompleted}, nullptr, 0},
      {"/Setup Display", {"dialog:Setup", kCompleted}, nullptr, 0},
      {"Vornkel 2 /setup display /inifile=Data\\Game.ini  ", {"dialog:Vornkel 2 ", kCompleted}, "data/game.ini", 0},
      {"/INIFILE=game.ini", {invalid}, nullptr, 2},
      {"/Setup Displa", {invalid}, nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::filesystem::remove_all("data");
    std::filesystem::create_directory("data");
    // The file exists but is empty, so the rows that do not name it can prove it untouched.
    write_file("data/game.ini", "");
    os_msgbox_sink_clear();
    os_msgbox_sink_answer(SETUP_ID_VOODOO2);
    EXPECT_EQ(setup(c.line), c.exit_code);
    EXPECT_EQ(shown(), c.shown);
    std::map<std::string, std::string> expect = {{"data/game.ini", ""}};
    // The section is appended after a blank line even though the file had no text, hence the
    // leading CR LF.
    if (c.written) expect[c.written] = "\r\n[Display]\r\nFullscreen=1\r\nResolution=640x480x16\r\nFullPosition=0,0,640,480\r\n";
    EXPECT_EQ(folder(), expect);
  }
  // Room for 15 characters and the terminator: "/INIFILE=a.ini" takes 14 and the space after it
  // the last one, so /Setup and Display are dropped. The program name in argv[0] is not copied,
  // and a count of 1 therefore gives an empty line.
  char line[16];
  const char* argv[] = {"jxsetup", "/INIFILE=a.ini", "/Setup", "Display"};
  setup_command_line(4, argv, line, sizeof line);
  EXPECT_STREQ(line, "/INIFILE=a.ini ");  // cut to the buffer
  setup_command_line(1, argv, line, sizeof line);
  EXPECT_STREQ(line, "");
}

// JXSetup.ini (CR LF lines) copying one section's keys from its soft or hard copy.
const char kSetupIni[] =
    "[Application]\r\nName=Game Setup\r\nINIFile=game.ini\r\nNbSection=3\r\nSection_01=Display\r\n"
    "Section_03=Missing\r\n\r\n"
    "[Display]\r\nNbKey=3\r\nKey_01=Resolution\r\nKey_03=Fullscreen\r\n\r\n"
    "[Display_hard]\r\nResolution=640x480x16\r\n\r\n"
    "[Display_soft]\r\nResolution=320x240x16\r\nFullscreen=0\r\n";

// The setup file has deliberate gaps. Key_02 and Section_02 are counted but not named, and each
// brings a box; Section_03 names a section that does not exist, which passes silently because it
// lists no keys. Banshee reads [Display_hard], which lacks Fullscreen and so brings one box more;
// software mode reads [Display_soft], which has both keys.
TEST(JxSetup, JXSetupIniCopiesTheSoftOrHardKeysAndReportsWhatIsMissing) {
  struct Case {
    int button;
    std::vector<std::string> shown;
    const char* ini;
  };
  const Case cases[] = {
      {SETUP_ID_BANSHEE,
       {"dialog:Game Setup", "box:Setup error. Can't find key [Display]Key_02",
        "box:Setup error. Can't find key [Display_hard]Fullscreen'",
        "box:Setup error. Can't find section 'Section_02'", kCompleted},
       "[Display]\r\nResolution=640x480x16\r\nWindowed=0\r\n"},
      {SETUP_ID_SOFTWARE,
       {"dialog:Game Setup", "box:Setup error. Can't find key [Display]Key_02",
        "box:Setup error. Can't find section 'Section_02'", kCompleted},
       "[Display]\r\nResolution=320x240x16\r\nWindowed=0\r\nFullscreen=0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    write_file("JXSetup.ini", kSetupIni);
    // Windowed is not in the key list and must come through unchanged. Resolution is replaced in
    // place, while Fullscreen, new to the file, goes after Windowed.
    write_file("game.ini", "[Display]\nResolution=1\nWindowed=0\n");
    os_msgbox_sink_clear();
    os_msgbox_sink_answer(c.button);
    EXPECT_EQ(setup("/INIFILE=other.ini"), 0);  // JXSetup.ini wins over the command line
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(read_file("game.ini"), c.ini);
    EXPECT_FALSE(jx_test::file_exists("other.ini"));
  }
}

// Names carry two digits, so counts far above 99, even one too large for an int, must end the loop
// at 99. Only Section_99 exists, which leaves 98 missing sections before it and 99 missing keys
// inside it.
TEST(JxSetup, ListCountsStopAtTheLastTwoDigitName) {
  write_file("JXSetup.ini",
             "[Application]\r\nINIFile=game.ini\r\nNbSection=2147483647\r\nSection_99=S\r\n"
             "[S]\r\nNbKey=99999999999\r\n");
  os_msgbox_sink_answer(SETUP_ID_OTHER);
  setup("");
  const auto log = shown();
  ASSERT_EQ(log.size(), 1u + 98u + 99u + 1u);  // the dialog, Section_01..98, Key_01..99, completed
  EXPECT_EQ(log[98], "box:Setup error. Can't find section 'Section_98'");
  // The dialog is entry 0 and the sections fill 1 to 98, so Key_01 is entry 99 and Key_99 is entry
  // 197.
  EXPECT_EQ(log[99 + 98], "box:Setup error. Can't find key [S]Key_99");
  // No listed key had a value, so nothing was written.
  EXPECT_FALSE(jx_test::file_exists("game.ini"));
}

TEST(JxSetup, AFailedWriteKeepsTheOldFileAndTheCompletionBoxFollows) {
  write_file("JXSetup.ini",
             "[Application]\r\nINIFile=game.ini\r\nNbSection=1\r\nSection_01=Display\r\n"
             "[Display]\r\nNbKey=1\r\nKey_01=Resolution\r\n[Display_hard]\r\nResolution=640x480x16\r\n");
  write_file("game.ini", "[Display]\nResolution=1\n");
  write_file("OpenGL32.dll", "old");
  os_file_test_fail_next_replace();
  os_msgbox_sink_answer(SETUP_ID_OTHER);  // puts the driver aside: the INI's is the one write
  setup("");
  EXPECT_EQ(shown(), (std::vector<std::string>{"dialog:Setup", kCompleted}));
  // The LF line ends show that this is the old file; a rewrite would have turned them into CR LF.
  EXPECT_EQ(read_file("game.ini"), "[Display]\nResolution=1\n");
  EXPECT_EQ(read_file("OpenGL32.lld"), "old");

  // The driver copy is the first write of a card choice: OpenGL32.dll stays.
  write_drivers();
  write_file("OpenGL32.dll", "old");
  os_msgbox_sink_clear();
  os_file_test_fail_next_replace();
  os_msgbox_sink_answer(SETUP_ID_VOODOO2);
  setup("");
  EXPECT_EQ(shown(), (std::vector<std::string>{"dialog:Setup", kCompleted}));
  EXPECT_EQ(read_file("OpenGL32.dll"), "old");
  // The failure was used up by the driver copy, so the INI write that follows it goes through.
  EXPECT_EQ(read_file("game.ini"), "[Display]\r\nResolution=640x480x16\r\n");
  // The seven are the three drivers, OpenGL32.dll, OpenGL32.lld, game.ini and JXSetup.ini.
  EXPECT_EQ(folder().size(), 7u);  // no temporary file left
}

TEST(JxSetupIni, TheReaderMatchesWholeNamesAndReadsLongLinesInPieces) {
  // A line is read in pieces of 254 characters, so a filler of exactly that length makes the text
  // behind it start a new piece. "Hidden=2" is then found as a key and "[Next]" as a section
  // header. "Long=" uses 5 characters of its piece, which leaves 249 of the 300 letters.
  const std::string filler254(254, 'f');
  write_file("a.ini",
             "[DisplayX]\nResolution=wrong\n[Display]\nResolutionX=wrong\nResolution=640x480\r\n"
             "Long=" + std::string(300, 'a') + "\r\n" +
             filler254 + "Hidden=2\r\n" + filler254 + "[Next]\r\nAfter=3\r\n");
  struct Case {
    const char* section;
    const char* key;
    int size;
    std::string value;
  };
  const Case cases[] = {
      {"Display", "Resolution", 256, "640x480"},
      {"Display", "Long", 512, std::string(249, 'a')},  // the first 254-character piece less "Long="
      {"Display", "Hidden", 256, "2"},                  // a piece of a long line is a line
      {"Display", "After", 256, ""},                    // a piece starting with '[' ends the section
      {"Next", "After", 256, "3"},
      {"Display", "Resolution", 4, "640"},
      {"Display", "Missing", 256, ""},
      {"Missing", "Resolution", 256, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    char buf[512];
    // Filled with x so that an untouched or unterminated buffer shows up in the comparison.
    memset(buf, 'x', sizeof buf);
    // The return value is the length stored, not the length in the file: size 4 takes "640" plus
    // the terminator and returns 3.
    EXPECT_EQ(setup_ini_read_string(c.section, c.key, buf, c.size, "A.INI"), int(c.value.size()));
    EXPECT_EQ(std::string(buf), c.value);
  }
  // A missing file must still empty the buffer, hence the x in it beforehand.
  char buf[8] = "x";
  EXPECT_EQ(setup_ini_read_string("Display", "Resolution", buf, 8, "none.ini"), 0);
  EXPECT_STREQ(buf, "");

  write_file("n.ini", "[N]\nA= 12abc\nB=-7\nC=99999999999\nD=x\nE=-99999999999\n");
  // Leading spaces are skipped and reading stops at the first character that is no digit, so "
  // 12abc" is 12. Values out of range are held at the int limits, and text or a missing key gives
  // 0.
  const std::pair<const char*, int> numbers[] = {{"A", 12}, {"B", -7}, {"C", INT_MAX}, {"D", 0}, {"E", INT_MIN}, {"F", 0}};
  for (const auto& [key, value] : numbers) EXPECT_EQ(setup_ini_read_int("N", key, "n.ini"), value) << key;
}

// A new key goes in before the first blank line of its section or before the next header: in the
// [SX] row K=v follows L=1, although M=2 still comes after the blank line. A missing file starts
// directly with the header, but an empty one gets a blank line first. K=t under [T] and K=1 under
// [SX] are left alone.
TEST(JxSetupIni, TheWriterPutsTheKeyInItsSectionAndKeepsTheRest) {
  struct Case {
    const char* before;  // null: no file
    const char* after;
  };
  const Case cases[] = {
      {nullptr, "[S]\r\nK=v\r\n"},
      {"", "\r\n[S]\r\nK=v\r\n"},
      {"[S]\nK=old\nL=1\n", "[S]\r\nK=v\r\nL=1\r\n"},
      {"[S]\r\nKX=1\r\n[T]\r\nK=t\r\n", "[S]\r\nKX=1\r\nK=v\r\n[T]\r\nK=t\r\n"},
      {"[SX]\nK=1\n\n[S]\n;note\nL=1\n\nM=2", "[SX]\r\nK=1\r\n\r\n[S]\r\n;note\r\nL=1\r\nK=v\r\n\r\nM=2\r\n"},
      {"[S]", "[S]\r\nK=v\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "(none)");
    std::filesystem::remove("w.ini");
    if (c.before) write_file("w.ini", c.before);
    os_file_cache_clear();
    EXPECT_EQ(setup_ini_write("S", "K", "v", "w.ini"), 1);
    EXPECT_EQ(read_file("w.ini"), c.after);
  }
  // A directory holds the name, so the write cannot succeed and must report 0.
  std::filesystem::create_directory("dir.ini");
  EXPECT_EQ(setup_ini_write("S", "K", "v", "dir.ini"), 0);
}

TEST(JxSetupProgram, AHeadlessRunAnswersExitAndWritesNothing) {
  write_drivers();
  write_file("game.ini", kGameIni);
  const auto before = folder();
  const std::string program = JXSETUP_PROGRAM;
  // The variable set in front of the command applies to the program alone, which runs as its own
  // process and does not share this test's sink. The quotes keep a path with spaces in one piece.
  EXPECT_EQ(jx_test::run("JX_MSGBOX_SINK=1 '" + program + "' /INIFILE=game.ini /Setup Display"), 0);
  EXPECT_EQ(folder(), before);
  // /Setup without Display is not a valid line.
  EXPECT_EQ(jx_test::run("JX_MSGBOX_SINK=1 '" + program + "' /Setup"), 2);
}

}  // namespace
