/*
 * Tests for reading and writing INI files, run against real files in the working directory and
 * against members of a resource archive. Tests built on the fixture prepare their files, call
 * `start` to bring the module up, then compare return values, exact file bytes and captured
 * message boxes. The box log and the byte and replacement counters carry on across calls, so a
 * test clears them or takes a starting value just before the step it measures. The rewrite test
 * needs no running module: it compares two text functions directly on generated input.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io.h"
#include "platform/io/jx_io_local.h"
#include "platform/io/jx_io_test_util.h"
#include "platform/mem/jx_mem.h"
#include "tests/jx_test_util.h"

using jx_io_test::archive;
using jx_io_test::boxes;
using jx_io_test::IoTest;

namespace {

// Counts regular files directly in the current directory; folders and their contents are not
// counted. The callers expect exactly 1, so the directory must hold nothing but the INI file under
// test, and a stray temporary or backup raises the count.
int files_in_work_dir() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) n += e.is_regular_file() ? 1 : 0;
  return n;
}

}  // namespace

// Writes compared byte for byte: the system's files end their lines in CR LF.
TEST_F(IoTest, IniWritesGiveTheExpectedBytes) {
  const bool kMissing = true;
  // The rows fix where new text goes. A new key follows the last line of its section that is not
  // blank: with x=1, a blank line and [B], z=3 lands before the blank line. A new section is set
  // off by one blank line. A key matches by its whole name, so writing Sky passes over SkyColor.
  struct {
    const char* what;
    bool missing;
    std::string before;
    const char *section, *key, *value;
    std::string after;
  } cases[] = {
      {"new file", kMissing, "", "Display", "Fullscreen", "1", "[Display]\r\nFullscreen=1\r\n"},
      {"new section", false, "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
      {"new section after a last line without end", false, "[A]\r\nx=1", "B", "k", "v",
       "[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n"},
      {"inserted key", false, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "A", "z", "3",
       "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
      {"inserted before the next header", false, "[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "A", "z", "3",
       "[A]\r\nx=1\r\nz=3\r\n[B]\r\ny=2\r\n"},
      {"inserted at the end", false, "[A]\r\nx=1", "A", "z", "3", "[A]\r\nx=1\r\nz=3\r\n"},
      {"replaced key", false, "[S]\r\nSkyColor=1\r\nSky=0\r\n\r\n[T]\r\nSky=7\r\n", "S", "Sky", "12",
       "[S]\r\nSkyColor=1\r\nSky=12\r\n\r\n[T]\r\nSky=7\r\n"},
      {"LF lines become CR LF", false, "; note\n[S]\nk=1\n", "S", "k", "2", "; note\r\n[S]\r\nk=2\r\n"},
      {"second section of the name untouched", false, "[S]\r\na=1\r\n[S]\r\nk=1\r\n", "S", "k", "2",
       "[S]\r\na=1\r\nk=2\r\n[S]\r\nk=1\r\n"},
  };
  ASSERT_EQ(start(nullptr, 0), 1);
  for (const auto& c : cases) {
    // A row marked missing starts with no file at all, which is a different case from a file that
    // exists with no content.
    if (!c.missing) jx_test::write_file("t.ini", c.before);
    EXPECT_EQ(jx_io_ini_write_string(c.section, c.key, c.value, "t.ini"), 1) << c.what;
    EXPECT_EQ(jx_test::read_file("t.ini"), c.after) << c.what;
    EXPECT_EQ(files_in_work_dir(), 1) << c.what;  // no backup or temporary left
    // Removing the file after each row keeps a missing row valid wherever it stands in the table.
    std::filesystem::remove("t.ini");
  }
  // With only a header present, both numbers are appended in call order. The float is written with
  // six decimals, so 0.5 becomes 0.500000.
  jx_test::write_file("t.ini", "[N]\r\n");
  EXPECT_EQ(jx_io_ini_write_int("N", "i", -42, "t.ini"), 1);
  EXPECT_EQ(jx_io_ini_write_float("N", "f", 0.5f, "t.ini"), 1);
  EXPECT_EQ(jx_test::read_file("t.ini"), "[N]\r\ni=-42\r\nf=0.500000\r\n");
}

// File names match without regard to case, also where the file system tells cases apart: writing
// to Settings.ini must change SETTINGS.INI. The file count of 1 shows that no second file appeared
// beside it. The later steps make the write fail at two different stages and expect the old bytes
// each time.
TEST_F(IoTest, IniRewriteLandsOnTheExistingNameAndNeverLosesTheFile) {
  jx_test::write_file("SETTINGS.INI", "[Display]\r\nFullscreen=0\r\n");
  ASSERT_EQ(start(nullptr, 0), 1);
  EXPECT_EQ(jx_io_ini_write_string("Display", "Fullscreen", "1", "Settings.ini"), 1);
  EXPECT_EQ(jx_test::read_file("SETTINGS.INI"), "[Display]\r\nFullscreen=1\r\n");
  EXPECT_EQ(files_in_work_dir(), 1);

  // A write that fails half way leaves the old file as it was.
  std::string big(4000, 'v');
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit small = old;
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // limit again. The 4000-character value cannot fit in 1024 bytes, so the write breaks off part
  // way.
  small.rlim_cur = 1024;
  // Going over the file size limit raises SIGXFSZ, which by default ends the process. While it is
  // ignored, the write call returns an error instead, and that is the path under test.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  int r = jx_io_ini_write_string("Display", "Big", big.c_str(), "settings.ini");
  // The limit goes back before the signal handler and before any check, because it applies to
  // every file this process writes, not just the INI.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(jx_test::read_file("SETTINGS.INI"), "[Display]\r\nFullscreen=1\r\n");
  EXPECT_EQ(files_in_work_dir(), 1);
  // This covers the later stage: the new text may be complete, but putting it in place of the old
  // file fails.
  os_file_test_fail_next_replace();
  EXPECT_EQ(jx_io_ini_write_string("Display", "Fullscreen", "0", "settings.ini"), 0);
  EXPECT_EQ(jx_test::read_file("SETTINGS.INI"), "[Display]\r\nFullscreen=1\r\n");
  EXPECT_EQ(files_in_work_dir(), 1);
  EXPECT_EQ(jx_io_ini_write_string("S", "k", "v", "nofolder\\x.ini"), 0);
}

// Pins the lookup rules and return values of the read functions. A string read returns the number
// of characters stored, so a key with an empty value and a missing key both give 0. The typed
// reads return that same count and hand the number back through the pointer.
TEST_F(IoTest, IniReads) {
  std::string sixty(60, 'x');
  jx_test::write_file("r.ini", "[S]\r\nSkyColor=1\r\nSky=0\r\nk = 3\r\nnum= 42 \r\nf=2.5\r\nlong=" + sixty +
                                   "\r\nempty=\r\n[S]\r\ndup=1\r\n[T]\r\nSky=9\r\n");
  ASSERT_EQ(start(nullptr, 1), 1);
  // Section names are case sensitive, and the equals sign must follow the key directly, so "k = 3"
  // is not found as k. Blanks after the equals sign belong to the value: " 42 " has length 4. The
  // key dup stands only in the second [S], which is not searched.
  struct {
    const char *section, *key;
    int result;
    const char* value;
  } cases[] = {
      {"S", "Sky", 1, "0"},       {"S", "SkyColor", 1, "1"}, {"T", "Sky", 1, "9"},  {"S", "k", 0, ""},
      {"S", "num", 4, " 42 "},    {"S", "empty", 0, ""},     {"S", "dup", 0, ""},   {"s", "Sky", 0, ""},
      {"U", "Sky", 0, ""},
  };
  char buf[64];
  for (const auto& c : cases) {
    EXPECT_EQ(jx_io_ini_read_string(c.section, c.key, buf, sizeof buf, "r.ini"), c.result) << c.key;
    // The buffer is shared by all rows, so an empty result here also shows that a failed read
    // clears it: the row for k follows one that left "9" behind.
    EXPECT_STREQ(buf, c.value) << c.key;
  }
  int i = 7;
  EXPECT_EQ(jx_io_ini_read_int("S", "num", &i, "r.ini"), 4);
  EXPECT_EQ(i, 42);
  // A missing key sets the integer to 0, overwriting the 42 from the read before.
  EXPECT_EQ(jx_io_ini_read_int("S", "none", &i, "r.ini"), 0);
  EXPECT_EQ(i, 0);
  float f = 1.0f;
  EXPECT_EQ(jx_io_ini_read_float("S", "f", &f, "r.ini"), 3);
  EXPECT_EQ(f, 2.5f);
  // The float read differs from the integer read: on a missing key the caller's variable keeps its
  // value, here 2.5.
  EXPECT_EQ(jx_io_ini_read_float("S", "none", &f, "r.ini"), 0);
  EXPECT_EQ(f, 2.5f);

  os_msgbox_sink_clear();
  char small[50];
  // The 60-character value is cut to 49 so that the terminating NUL fits in 50 bytes. The result
  // is the count stored, not the full length, and the cut is reported in one box.
  EXPECT_EQ(jx_io_ini_read_string("S", "long", small, sizeof small, "r.ini"), 49);
  EXPECT_EQ(std::string(small), sixty.substr(0, 49));
  EXPECT_EQ(boxes("greater than the size of the buffer"), 1);

  // Quiet mode: a missing key shows no box and is reported by the flag.
  os_msgbox_sink_clear();
  // Quiet mode is set with a null name, as it belongs to the module and not to one file.
  EXPECT_EQ(jx_io_ini_set_mode(nullptr, JX_INI_QUIET_ON), 1);
  EXPECT_EQ(jx_io_ini_read_string("S", "none", buf, sizeof buf, "r.ini"), 0);
  EXPECT_EQ(jx_io_ini_read_failed(1), 1);
  EXPECT_EQ(jx_io_ini_read_failed(2), 0);
  EXPECT_EQ(boxes("Can't find the key"), 0);
  EXPECT_EQ(jx_io_ini_read_string("S", "Sky", buf, sizeof buf, "r.ini"), 1);
  EXPECT_EQ(jx_io_ini_read_failed(1), 0);
  // Flipping turns quiet mode off again, so the next missing key shows its box.
  EXPECT_EQ(jx_io_ini_set_mode(nullptr, JX_INI_QUIET_FLIP), 1);
  EXPECT_EQ(jx_io_ini_read_string("S", "none", buf, sizeof buf, "r.ini"), 0);
  EXPECT_EQ(boxes("Can't find the key"), 1);
  // A file that cannot be opened sets the failure flag as well, and does so with quiet mode off.
  EXPECT_EQ(jx_io_ini_read_string("S", "Sky", buf, sizeof buf, "missing.ini"), 0);
  EXPECT_EQ(jx_io_ini_read_failed(1), 1);
}

// A kept-open file continues its search from where the last read stopped and goes back when the
// key lies earlier. The byte counter tells the two apart from a fresh read of the file for every
// key.
TEST_F(IoTest, KeptOpenFilesReadOnceAndWrapAround) {
  std::string text = "[A]\r\nk1=1\r\nk2=2\r\nk3=3\r\nk4=4\r\n[B]\r\nb=5\r\nx=9\r\n";
  jx_test::write_file("font.ini", text);
  ASSERT_EQ(start(nullptr, 1), 1);
  ASSERT_EQ(jx_io_ini_set_mode("font.ini", JX_INI_KEEP_OPEN), 1);
  char buf[16];
  jx_io_set_bytes_read(0);
  for (const char* k : {"k1", "k2", "k3", "k4"}) {
    EXPECT_EQ(jx_io_ini_read_string("A", k, buf, sizeof buf, "font.ini"), 1);
    // Each value equals the digit in its key's name, so k3 must give '3'.
    EXPECT_EQ(buf[0], k[1]);
  }
  EXPECT_EQ(jx_io_ini_read_string("B", "x", buf, sizeof buf, "font.ini"), 1);
  EXPECT_EQ(jx_io_get_bytes_read(), text.size());  // in file order the file is read once
  // Backward order makes each key lie before the current position, so every one of these searches
  // has to wrap.
  for (const char* k : {"k4", "k3", "k2", "k1"}) {
    EXPECT_EQ(jx_io_ini_read_string("A", k, buf, sizeof buf, "font.ini"), 1) << k;
    EXPECT_EQ(buf[0], k[1]);
  }
  // A failed search must not leave the file inside the next section.
  EXPECT_EQ(jx_io_ini_read_string("A", "nokey", buf, sizeof buf, "font.ini"), 0);
  // The key x exists only in [B]. If the failed search for nokey had left the position there, this
  // read would wrongly find 9.
  EXPECT_EQ(jx_io_ini_read_string("A", "x", buf, sizeof buf, "font.ini"), 0);
  EXPECT_EQ(jx_io_ini_read_string("A", "k2", buf, sizeof buf, "font.ini"), 1);

  os_msgbox_sink_clear();
  // Opening twice, closing twice and opening without a name are each refused with their own error
  // row: 22, 23 and 21.
  EXPECT_EQ(jx_io_ini_set_mode("font.ini", JX_INI_KEEP_OPEN), 0);
  EXPECT_EQ(jx_error_pending_row(), 22);
  EXPECT_EQ(jx_io_ini_set_mode("font.ini", JX_INI_KEEP_CLOSE), 1);
  EXPECT_EQ(jx_io_ini_set_mode("font.ini", JX_INI_KEEP_CLOSE), 0);
  EXPECT_EQ(jx_error_pending_row(), 23);
  EXPECT_EQ(jx_io_ini_set_mode(nullptr, JX_INI_KEEP_OPEN), 0);
  EXPECT_EQ(jx_error_pending_row(), 21);
  EXPECT_EQ(jx_io_ini_set_mode("font.ini", 9), 0);
  // A file still kept open at deinit is closed and reported like any other.
  ASSERT_EQ(jx_io_ini_set_mode("font.ini", JX_INI_KEEP_OPEN), 1);
  os_msgbox_sink_clear();
  jx_io_deinit();
  EXPECT_EQ(boxes("Name: 'font.ini' File not closed."), 1);
}

// An INI file stored as an archive member can be changed only in place and only under the second
// profile. The member is found whatever the case of the requested name.
TEST_F(IoTest, IniInsideTheArchive) {
  std::string ini = "[Display]\r\nFullscreen=0\r\nName=ab\r\n";
  std::string bytes = archive({{"DATA\\TEXTS.TXT", "", ini, 0x5A}}, 0x33);
  for (JX_PROFILE profile : {JX_PROFILE_MAIN, JX_PROFILE_VK}) {
    jx_profile_set(profile);
    // The archive is written afresh for each profile, so a change made in one round cannot carry
    // over to the next.
    jx_test::write_file("RESOURCE.DAT", bytes);
    ASSERT_EQ(start("RESOURCE.DAT", 0), 1);
    os_msgbox_sink_clear();
    int want = profile == JX_PROFILE_VK ? 1 : 0;  // only the fourth game writes into members
    EXPECT_EQ(jx_io_ini_write_string("Display", "Fullscreen", "1", "data\\texts.txt"), want);
    EXPECT_EQ(boxes("Attempting to write into the resource"), 1 - want);
    // A replacement must have the same length as the old value: "0" to "1" fits, "ab" to "abc"
    // would need one more byte. A key that is absent cannot be added either.
    EXPECT_EQ(jx_io_ini_replace("Display", "Name", "abc", "data\\texts.txt"), 0);  // other length
    EXPECT_EQ(jx_io_ini_replace("Display", "None", "1", "data\\texts.txt"), 0);
    char buf[8];
    EXPECT_EQ(jx_io_ini_read_string("Display", "Fullscreen", buf, sizeof buf, "DATA\\TEXTS.TXT"), 1);
    EXPECT_STREQ(buf, want ? "1" : "0");
    // Writing to a member must not fall back to creating a folder or file of that name on disk.
    EXPECT_FALSE(jx_test::file_exists("data"));
    // The older build keeps no INI file open.
    EXPECT_EQ(jx_io_ini_set_mode("DATA\\TEXTS.TXT", JX_INI_KEEP_OPEN), 1 - want);
    // Where keeping the file open succeeded, it is closed here; otherwise shutting down would
    // report it as not closed.
    if (!want) jx_io_ini_set_mode("DATA\\TEXTS.TXT", JX_INI_KEEP_CLOSE);
    jx_io_deinit();
  }
}

TEST_F(IoTest, MemoryStatisticsGoToTheSettingsIni) {
  jx_test::write_file("game.ini", "[Display]\r\nFullscreen=1\r\n");
  JX_MEM_INIT mem{0, 0};
  ASSERT_EQ(jx_mem_init(&mem), 1);
  ASSERT_EQ(start(nullptr, 0, "game.ini"), 1);
  void* p = jx_mem_malloc(100);
  jx_mem_free(p);
  // The order matters: the file module stops first, and the memory module then writes its figures
  // while stopping. That works because the INI name is kept as a copy after the file module has
  // shut down.
  jx_io_deinit();
  jx_mem_deinit();
  std::string ini = jx_test::read_file("game.ini");
  const char* keys[] = {"TotalRAM", "FreeRAM", "UsedRAM", "MaxNumberAlloc",
                        "NumberAlloc", "TotalSizeHeap", "MaxUsedHeap", "UsedHeap"};
  // Searching backward from position 0 is a test for a prefix: the existing section must come
  // first, unchanged, followed by the new one.
  ASSERT_EQ(ini.rfind("[Display]\r\nFullscreen=1\r\n\r\n[System]\r\n", 0), 0u) << ini;
  size_t at = 0;
  for (const char* k : keys) {
    // Starting the search text with a line end stops UsedHeap from matching inside MaxUsedHeap.
    // Each search begins after the previous match, so the order of the keys is checked too.
    size_t next = ini.find(std::string("\r\n") + k + "=", at);
    ASSERT_NE(next, std::string::npos) << k;
    at = next + 1;
  }
  EXPECT_NE(ini.find("\r\nNumberAlloc=0\r\n"), std::string::npos);

  // Figures above 2 GiB are clamped to the int32 range.
  JX_MEM_STATS s{};
  s.total_ram = 8ull << 30;
  // 3 GiB is 3221225472, which fits in 32 unsigned bits but would turn into -1073741824 as an
  // int32. The expected figure is 2147483647.
  s.free_ram = 3ull << 30;
  s.used_ram = 1234;
  s.used_heap = 55;
  jx_io_write_mem_stats(&s);
  ini = jx_test::read_file("game.ini");
  for (const char* line : {"TotalRAM=2147483647\r\n", "FreeRAM=2147483647\r\n", "UsedRAM=1234\r\n", "UsedHeap=55\r\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line;
}

// A discarded batch, nested or not, writes nothing; while writes are held
// every write counts as done and none reaches the file.
TEST_F(IoTest, ADiscardedBatchAndHeldWritesLeaveTheFileAlone) {
  const std::string before = "[Display]\r\nFullscreen=0\r\n";
  jx_test::write_file("game.ini", before);
  ASSERT_EQ(start(nullptr, 0), 1);
  const int replaces = os_file_test_replace_count();
  ASSERT_EQ(jx_io_ini_batch_begin("game.ini"), 1);
  jx_io_ini_write_int("Display", "Fullscreen", 1, "game.ini");
  // This second begin makes the batch two levels deep. A discard for another file leaves it alone,
  // while one discard for this file drops both levels, so the commit after it finds nothing open.
  jx_io_ini_batch_begin("game.ini");
  EXPECT_EQ(jx_io_ini_batch_discard("other.ini"), 0);
  EXPECT_EQ(jx_io_ini_batch_discard("game.ini"), 1);
  EXPECT_EQ(jx_io_ini_batch_commit("game.ini"), 0);  // none open any more
  jx_io_ini_hold_writes(1);
  EXPECT_EQ(jx_io_ini_write_int("Sound", "MusicVolume", 70, "game.ini"), 1);
  jx_io_ini_batch_begin("game.ini");
  jx_io_ini_write_int("Display", "Fullscreen", 1, "game.ini");
  EXPECT_EQ(jx_io_ini_batch_commit("game.ini"), 1);
  jx_io_ini_hold_writes(0);
  EXPECT_EQ(os_file_test_replace_count(), replaces);
  EXPECT_EQ(jx_test::read_file("game.ini"), before);
  // Only Fullscreen changes here, and no [Sound] section turns up. Writes made while held are
  // therefore dropped, not saved for later.
  EXPECT_EQ(jx_io_ini_write_int("Display", "Fullscreen", 1, "game.ini"), 1);
  EXPECT_EQ(jx_test::read_file("game.ini"), "[Display]\r\nFullscreen=1\r\n");
}

// A batch writes every key of one file in one replacement: all land, or on a
// failure none does, and the failure is shown once, naming the file.
TEST_F(IoTest, IniBatchWritesTheFileOnceAndAFailureKeepsEveryOldKey) {
  const std::string before = "; kept\r\n[Display]\r\nFullscreen=1\r\nResolution=640x480x16\r\n\r\n[Sound]\r\nMusicVolume=50\r\n";
  jx_test::write_file("game.ini", before);
  ASSERT_EQ(start(nullptr, 0), 1);
  os_msgbox_sink_clear();

  const int replaces = os_file_test_replace_count();
  ASSERT_EQ(jx_io_ini_batch_begin("game.ini"), 1);
  EXPECT_EQ(jx_io_ini_write_int("Display", "Fullscreen", 0, "game.ini"), 1);
  EXPECT_EQ(jx_io_ini_batch_begin("game.ini"), 1);  // nested: the outer commit writes
  EXPECT_EQ(jx_io_ini_write_string("Display", "Resolution", "1024x768x32", "game.ini"), 1);
  // The inner commit reports success but only closes its own level; the file still has its old
  // bytes until the outer commit.
  EXPECT_EQ(jx_io_ini_batch_commit("game.ini"), 1);
  EXPECT_EQ(jx_test::read_file("game.ini"), before);
  EXPECT_EQ(jx_io_ini_batch_begin("other.ini"), 0);  // one file at a time
  EXPECT_EQ(jx_io_ini_write_int("Sound", "MusicVolume", 70, "game.ini"), 1);
  EXPECT_EQ(jx_io_ini_write_int("Sound", "SoundVolume", 20, "game.ini"), 1);    // new key
  EXPECT_EQ(jx_io_ini_write_string("System", "Renderer", "soft", "game.ini"), 1);  // new section
  EXPECT_EQ(jx_io_ini_batch_commit("game.ini"), 1);
  // Five key writes in two nested levels cost a single replacement of the file.
  EXPECT_EQ(os_file_test_replace_count() - replaces, 1);
  const std::string after =
      "; kept\r\n[Display]\r\nFullscreen=0\r\nResolution=1024x768x32\r\n\r\n[Sound]\r\nMusicVolume=70\r\n"
      "SoundVolume=20\r\n\r\n[System]\r\nRenderer=soft\r\n";
  EXPECT_EQ(jx_test::read_file("game.ini"), after);
  EXPECT_EQ(jx_io_ini_batch_commit("game.ini"), 0);  // no batch open
  EXPECT_TRUE(os_msgbox_sink_log().empty());

  // Two failed writes of the file, one box; after a good write the next
  // failure is shown again.
  for (int round = 0; round < 2; ++round) {
    os_file_test_fail_next_replace();
    jx_io_ini_batch_begin("game.ini");
    jx_io_ini_write_int("Display", "Fullscreen", 1, "game.ini");
    jx_io_ini_write_int("Sound", "MusicVolume", 10, "game.ini");
    EXPECT_EQ(jx_io_ini_batch_commit("game.ini"), 0);
  }
  os_file_test_fail_next_replace();
  // A single write outside a batch shares the record of shown failures with the batches, so this
  // third failure adds no box.
  EXPECT_EQ(jx_io_ini_write_int("Sound", "MusicVolume", 10, "game.ini"), 0);
  EXPECT_EQ(jx_test::read_file("game.ini"), after);
  EXPECT_EQ(files_in_work_dir(), 1);
  ASSERT_EQ(os_msgbox_sink_log().size(), 1u);
  EXPECT_EQ(os_msgbox_sink_log()[0].caption, "Alert");
  EXPECT_EQ(os_msgbox_sink_log()[0].text, "In module File I/O \n\n Could not write to file\n\ngame.ini");
  // A successful write clears that record, which is why the next failure brings the log to two
  // boxes.
  EXPECT_EQ(jx_io_ini_write_int("Sound", "MusicVolume", 10, "game.ini"), 1);
  os_file_test_fail_next_replace();
  EXPECT_EQ(jx_io_ini_write_int("Sound", "MusicVolume", 11, "game.ini"), 0);
  EXPECT_EQ(os_msgbox_sink_log().size(), 2u);
  // A name without a file part (texts that name no settings file) is no file.
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_io_ini_write_int("S", "k", 1, ""), 0);
  EXPECT_EQ(jx_io_ini_write_int("S", "k", 1, "folder\\"), 0);
  EXPECT_TRUE(os_msgbox_sink_log().empty());
}

// A batch of many keys is set by editing the file's lines in place of
// rewriting the whole text for every key: the text must come out as the
// key-by-key rewrite makes it, whatever the old text's line ends, long lines,
// NULs, repeated sections and keys.
TEST(IniRewrite, ABatchGivesTheKeyByKeyText) {
  // The fixed seed gives the same texts on every run, so the round number in a failure message is
  // enough to reproduce it.
  std::mt19937 rng(7);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  // These lengths sit around the 254-character pieces in which lines are read: "k2=" with 250
  // characters and CR LF makes 255, one too many for a single piece.
  const std::string x250(250, 'x'), x253(253, 'y');
  const std::vector<std::string> bits = {"[A]", "[B]", "[A]x", "[", "k1=", "k2=", "k1", "=", "v", "\r\n", "\r\n",
                                         "\n", "\r", "\n\r", std::string(1, '\0'), x250, x253, "k2=" + x250};
  const std::vector<std::string> sections = {"A", "B", "C", "A]x"};
  const std::vector<std::string> keys = {"k1", "k2", "k3", "", "k=1", "[A]", "k1"};
  // Some values change the structure of the text. One with a line break adds a line. Under the key
  // "k=1", the text "k=1=" and 250 characters fill a piece of 254 exactly, so a following "[A]"
  // starts the next piece and looks like a header.
  const std::vector<std::string> values = {"1", "", "long" + x250, "a\r\nb", "c\nd", x250.substr(0, 244) + "\r",
                                           x250.substr(0, 245), x250 + "=q", x250 + "[A]", x250 + "\r\r"};
  for (int round = 0; round < 3000; ++round) {
    std::string old;
    for (int i = pick(20); i > 0; --i) old += bits[size_t(pick(int(bits.size())))];
    std::vector<JX_IO_STATE::IniKey> batch;
    for (int i = 1 + pick(12); i > 0; --i)
      batch.push_back({sections[size_t(pick(int(sections.size())))], keys[size_t(pick(int(keys.size())))],
                       values[size_t(pick(int(values.size())))]});
    // About one round in eight has no file, passed as null. That differs from an empty text, which
    // the generator also produces when it picks zero bits.
    const bool missing = pick(8) == 0;
    std::string want = old;
    bool exists = !missing;
    for (const auto& k : batch) {
      // Null is passed for the first key at most; after that, each call works on the text the one
      // before it returned.
      want = jx_io_ini_with_key(exists ? &want : nullptr, k.section.c_str(), k.key.c_str(), k.value.c_str());
      exists = true;
    }
    ASSERT_EQ(jx_io_ini_with_keys(missing ? nullptr : &old, batch), want) << "round " << round;
  }
}

// Reads inside a read scope come from the lines read once, and see the
// module's own writes; a file that could not be opened is tried again.
TEST_F(IoTest, ReadScopesSeeTheFileAndTheModulesWrites) {
  jx_test::write_file("s.ini", "[S]\r\na=1\r\nb=2\r\n[S]\r\nc=3\r\n[T]\r\na=9\r\n");
  ASSERT_EQ(start(nullptr, 1), 1);
  char buf[16];
  {
    JX_INI_READS reads("s.ini");
    ASSERT_TRUE(reads.on);
    jx_io_set_bytes_read(0);
    EXPECT_EQ(jx_io_ini_read_string("S", "b", buf, sizeof buf, "s.ini"), 1);
    EXPECT_STREQ(buf, "2");
    EXPECT_EQ(jx_io_ini_read_string("T", "a", buf, sizeof buf, "s.ini"), 1);
    EXPECT_STREQ(buf, "9");
    EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "s.ini"), 1);
    EXPECT_STREQ(buf, "1");
    // Taken after three reads that jump between sections and back, so any later rise would mean
    // the file was read again.
    const uint32_t once = jx_io_get_bytes_read();
    os_msgbox_sink_clear();
    EXPECT_EQ(jx_io_ini_read_string("S", "c", buf, sizeof buf, "s.ini"), 0);  // only the first section counts
    EXPECT_EQ(boxes("Can't find the key"), 1);
    EXPECT_EQ(jx_io_ini_read_string("U", "a", buf, sizeof buf, "s.ini"), 0);
    EXPECT_EQ(boxes("Can't find the section"), 1);
    EXPECT_EQ(jx_io_get_bytes_read(), once);  // read once
    // The module's own write makes the held lines out of date, so the next read in the scope loads
    // the file again and sees 5.
    EXPECT_EQ(jx_io_ini_write_string("S", "a", "5", "s.ini"), 1);
    EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "s.ini"), 1);
    EXPECT_STREQ(buf, "5");
    {
      JX_INI_READS nested("s.ini");
      // Plain fopen does not pass through the module, so its count of writes stays put. A nested
      // scope does not force a reload either, and the old value 5 is still returned.
      if (FILE* f = fopen("s.ini", "wb")) {  // written behind the module's back: the scope keeps its lines
        fputs("[S]\r\na=7\r\n", f);
        fclose(f);
      }
      EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "s.ini"), 1);
      EXPECT_STREQ(buf, "5");
    }
    JX_FILE* w = jx_io_fopen("other.txt", "wb");  // any open for writing has the lines read again
    jx_io_fclose(w);
    EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "s.ini"), 1);
    EXPECT_STREQ(buf, "7");
  }
  // Out of the scope every read opens the file.
  jx_test::write_file("s.ini", "[S]\r\na=8\r\n");
  EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "s.ini"), 1);
  EXPECT_STREQ(buf, "8");
  {
    // A file kept open inside a scope takes the scope's lines.
    JX_INI_READS reads("s.ini");
    EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "s.ini"), 1);
    const uint32_t once = jx_io_get_bytes_read();
    // The read just before has already loaded the scope's lines, so keeping the file open now
    // costs no further bytes.
    JX_INI_KEPT_OPEN kept("s.ini");
    ASSERT_TRUE(kept.on);
    EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "s.ini"), 1);
    EXPECT_STREQ(buf, "8");
    EXPECT_EQ(jx_io_get_bytes_read(), once);
  }
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "late.ini"), 0);
  // The number of boxes for a failed open outside a scope serves as the yardstick: a read inside a
  // scope must report the same failure just as often.
  const int plain = boxes("Could not open file");
  EXPECT_GE(plain, 1);
  JX_INI_READS reads("late.ini");
  os_msgbox_sink_clear();
  EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "late.ini"), 0);
  EXPECT_EQ(boxes("Could not open file"), plain);
  // The scope does not remember the failed open: once the file exists, the next read in the same
  // scope finds it.
  jx_test::write_file("late.ini", "[S]\r\na=4\r\n");
  EXPECT_EQ(jx_io_ini_read_string("S", "a", buf, sizeof buf, "late.ini"), 1);
  EXPECT_STREQ(buf, "4");
}
