/*
 * Tests the file layer by writing small archives and disk files to the working directory, starting
 * the module on them, and checking results, error rows and message boxes. `archive` builds the
 * bytes, `start` passes the name to jx_io_init, and jx_io_fopen then yields a JX_FILE whose
 * `entry` is nonzero for an archive member and 0 for a disk file. The fixture shuts the module
 * down after each test, so a test that starts it more than once calls jx_io_deinit in between.
 */
#include "platform/io/jx_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io_local.h"
#include "platform/io/jx_io_test_util.h"
#include "tests/jx_test_util.h"
#include "tools/jxpack/jxpack_lib.h"

using jx_io_test::archive;
using jx_io_test::boxes;
using jx_io_test::IoTest;
using jx_io_test::Member;

namespace {

// As 7 is odd, 256 bytes in a row hold every byte value once, including zero, CR and LF, so
// special treatment of one of them shows up. Seed 3 starts 3, 10, 17.
std::string pattern(size_t n, int seed) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += char((i * 7 + size_t(seed)) & 0xff);
  return s;
}

// Three members; the middle one is the subject, its neighbours show reads
// that would run past it.
void write_three(const std::string& blob) {
  // PRE fills offsets 0 to 49, so a 300-byte blob lies at 50 to 349 and POST starts at 350. The
  // three keys differ, so a byte fetched from a neighbour decodes wrongly even where the plain
  // values match.
  jx_test::write_file("RESOURCE.DAT", archive({{"PRE", "PRE2", pattern(50, 1), 0x11},
                                               {"DATA\\BLOB.BIN", "BLOB", blob, 0xA7},
                                               {"POST", "POST2", pattern(40, 2), 0x3C}},
                                              0x5D));
}

}  // namespace

// One script of operations run on the same bytes as a member and as a disk
// file gives the same results.
TEST_F(IoTest, MemberAndDiskFileAgreeOnOneScript) {
  std::string blob = pattern(300, 3);
  write_three(blob);
  jx_test::write_file("blob.bin", blob);
  ASSERT_EQ(start("RESOURCE.DAT"), 1);
  JX_FILE* m = jx_io_fopen("data\\blob.bin", "rb");
  JX_FILE* d = jx_io_fopen("blob.bin", "rb");
  ASSERT_NE(m, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_NE(m->entry, 0);
  EXPECT_EQ(d->entry, 0);
  // The disk file is the reference for the edge cases: a read at the end, items cut by the end (4
  // * 5 asked with 10 bytes left gives 2), seeks before the start (-1 from 0, -301 from the end),
  // seeks past the end (500), and 7, which is no seek origin.
  struct Op {
    char kind;  // r fread(a, b), c fgetc, s fseek(a, origin b), t ftell
    int a, b;
  } ops[] = {
      {'r', 1, 10}, {'t', 0, 0}, {'c', 0, 0},  {'r', 4, 5},     {'s', 0, 2},    {'t', 0, 0},  {'c', 0, 0},
      {'r', 1, 10}, {'s', -10, 2}, {'r', 4, 5}, {'t', 0, 0},    {'s', -5, 1},   {'c', 0, 0},  {'s', -1, 0},
      {'t', 0, 0},  {'s', 100, 1}, {'t', 0, 0}, {'s', 500, 0},  {'r', 1, 1},    {'c', 0, 0},  {'t', 0, 0},
      {'s', -301, 2}, {'t', 0, 0}, {'s', 0, 0}, {'r', 7, 100},  {'t', 0, 0},    {'s', 290, 0}, {'r', 3, 8},
      {'s', 3, 7},  {'t', 0, 0},
  };
  int step = 0;
  for (const Op& op : ops) {
    // The fills differ, so a byte that neither read stored cannot pass as equal. The largest
    // request, 7 * 100, fits in 1000 bytes.
    std::vector<char> bm(1000, 'm'), bd(1000, 'd');
    long rm = 0, rd = 0;
    switch (op.kind) {
      case 'r':
        rm = long(jx_io_fread(bm.data(), size_t(op.a), size_t(op.b), m));
        rd = long(jx_io_fread(bd.data(), size_t(op.a), size_t(op.b), d));
        // Compares whole items only. Reading 7-byte items from 300 bytes gives 42, so 294 bytes
        // are compared and the 6 left over are not.
        EXPECT_EQ(memcmp(bm.data(), bd.data(), size_t(rd * op.a)), 0) << "step " << step;
        break;
      case 'c': rm = jx_io_fgetc(m); rd = jx_io_fgetc(d); break;
      case 's': rm = jx_io_fseek(m, op.a, op.b); rd = jx_io_fseek(d, op.a, op.b); break;
      case 't': rm = jx_io_ftell(m); rd = jx_io_ftell(d); break;
    }
    EXPECT_EQ(rm, rd) << "step " << step << " op " << op.kind << " " << op.a << " " << op.b;
    // The position is compared after every operation, failed ones too, so the step that first
    // drifts is the one named.
    EXPECT_EQ(jx_io_ftell(m), jx_io_ftell(d)) << "step " << step;
    ++step;
  }
  jx_io_fclose(m);
  jx_io_fclose(d);
}

TEST_F(IoTest, MemberLinesAndEnd) {
  // The four lines end in CR LF, LF CR, a lone CR and a lone LF, 10 bytes in all. A two-byte pair
  // in either order counts as one line end.
  std::string lines = "a\r\nb\n\rc\rd\n";
  // With key 0x0D a CR is stored as 0 and an LF as 7, so line ends can be found only in
  // unscrambled bytes.
  jx_test::write_file("RESOURCE.DAT", archive({{"X", "", "zz", 1},
                                               {"L1", "", lines, 0x0D},  // key CR: scrambled line ends differ
                                               {"L2", "", lines.substr(0, lines.size() - 1), 0x42},
                                               {"Y", "", "\nq\n", 2}},
                                              9));
  ASSERT_EQ(start("RESOURCE.DAT"), 1);
  struct {
    const char* name;
    std::vector<std::string> want;
    long size;
  } cases[] = {{"l1", {"a", "b", "c", "d"}, long(lines.size())}, {"l2", {"a", "b", "c"}, long(lines.size() - 1)}};
  for (const auto& c : cases) {
    JX_FILE* f = jx_io_fopen(c.name, "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(jx_io_feof(f), 0);
    char buf[32];
    for (const std::string& w : c.want) {
      ASSERT_NE(jx_io_fgets(buf, sizeof buf, f), nullptr) << c.name;
      EXPECT_EQ(std::string(buf), w) << c.name;
    }
    // In L2 the unfinished "d" is still ahead here. A member's last line without a line end is not
    // returned, while a disk file's is, as "last" in DiskLinesAndEnd shows.
    EXPECT_EQ(jx_io_fgets(buf, sizeof buf, f), nullptr) << c.name;
    EXPECT_EQ(jx_io_feof(f), 16);
    jx_io_rewind(f);
    EXPECT_EQ(jx_io_ftell(f), 0);
    EXPECT_EQ(jx_io_fseek(f, 0, 2), 0);
    EXPECT_EQ(jx_io_ftell(f), c.size);
    EXPECT_EQ(jx_io_feof(f), 16);  // at the end before any read fails
    EXPECT_EQ(jx_io_fgetc(f), -1);
    jx_io_fclose(f);
  }
}

TEST_F(IoTest, DiskLinesAndEnd) {
  // Covers two CRs before an LF, both dropped from "y", an empty line between two LFs, and a last
  // line without an end.
  jx_test::write_file("t.txt", "x\r\ny\r\r\nz\n\nlast");
  ASSERT_EQ(start(nullptr), 1);
  // The upper-case name has to find the lower-case file on a case-sensitive disk.
  JX_FILE* f = jx_io_fopen("T.TXT", "rb");
  ASSERT_NE(f, nullptr);
  char buf[32];
  for (const char* w : {"x", "y", "z", "", "last"}) {
    ASSERT_NE(jx_io_fgets(buf, sizeof buf, f), nullptr);
    EXPECT_STREQ(buf, w);
  }
  EXPECT_EQ(jx_io_fgets(buf, sizeof buf, f), nullptr);
  EXPECT_EQ(jx_io_feof(f), 16);
  jx_io_fseek(f, 0, 2);
  EXPECT_EQ(jx_io_feof(f), 0);  // the disk's indicator: set only by a read at the end
  EXPECT_EQ(jx_io_fgetc(f), -1);
  EXPECT_EQ(jx_io_feof(f), 16);
  jx_io_fclose(f);
}

TEST_F(IoTest, BadArchivesAreRefusedWhole) {
  // The layout is 4 data bytes, a 17-byte table (two names of 2 bytes, three 32-bit numbers, the
  // key) and the 13-byte trailer: 34 bytes. The trailer starts at 21 with the magic, then table
  // offset at 25, count at 29 and table key at 33.
  std::string good = archive({{"A", "B", "data", 5}}, 0x77);
  std::string trailer = good.substr(good.size() - 13);
  std::string bad_magic = good;
  bad_magic[good.size() - 13] ^= 1;
  std::string past_table = good;
  // Byte 25 is the low byte of the table offset. It becomes 21, where the trailer starts, which is
  // the smallest offset that leaves no room for a table.
  past_table[good.size() - 9] = char(good.size() - 13);  // table offset not below size - 13
  std::string unterminated;          // one entry whose name never ends
  // With table offset 0 and key 0x10 all 20 bytes decode to 'Q', so a name scan meets no zero
  // before the trailer and must stop by itself.
  unterminated = std::string(20, char('Q' ^ 0x10));
  jx_io_test::put32(&unterminated, 0xBABEFACEu);
  jx_io_test::put32(&unterminated, 0);
  jx_io_test::put32(&unterminated, 1);
  unterminated += char(0x10);
  std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"wrong magic", bad_magic},
      {"table offset past the table", past_table},
      {"oversized count", archive({{"A", "B", "data", 5}}, 0x77, 1000)},
      {"huge count", archive({{"A", "B", "data", 5}}, 0x77, 0xFFFFFFFF)},
      {"unterminated name", unterminated},
      {"entry past the data", archive({{"A", "B", "data", 5}}, 0x77).replace(4 + 4, 1, 1, char(9 ^ 0x77))},
      {"second entry past the data", [] {
         // The data takes 8 bytes and the first entry 16, so the second entry starts at 24. Its
         // names take 3 bytes and its offset 4, which puts its size at 31. Key 0 lets the size be
         // written plainly; offset 4 plus size 5 ends at 9, one past the data.
         std::string a = archive({{"A", "", "abcd", 5}, {"C", "", "efgh", 6}}, 0);
         a[24 + 3 + 4] = 5;  // second entry's size 5: runs into the table
         return a;
       }()},
  };
  // Takes the last n bytes of a good trailer. At 9 the magic is gone; at 13 the trailer is
  // complete, but its table offset of 4 points beyond the zero bytes in front of it.
  for (size_t n = 9; n <= 13; ++n) cases.push_back({"short", trailer.substr(13 - n)});
  jx_test::write_file("plain.txt", "p");
  for (const auto& c : cases) {
    jx_test::write_file("RESOURCE.DAT", c.second);
    // Clearing the log for each case lets the count below demand exactly one box from this start.
    os_msgbox_sink_clear();
    EXPECT_EQ(start("RESOURCE.DAT"), 0) << c.first << " " << c.second.size();
    EXPECT_EQ(jx_error_pending_row(), 9) << c.first;
    EXPECT_EQ(boxes("Could not initialize the resource file"), 1) << c.first;
    JX_FILE* f = jx_io_fopen("plain.txt", "rb");  // the disk still works
    ASSERT_NE(f, nullptr) << c.first;
    EXPECT_EQ(f->entry, 0);
    jx_io_fclose(f);
    // Needed after a refused start too, so that the next case begins with the module down.
    jx_io_deinit();
  }
  // The untouched archive loads.
  jx_test::write_file("RESOURCE.DAT", good);
  EXPECT_EQ(start("RESOURCE.DAT"), 1);
}

// Both starts pass a verbose switch of 0, yet each shows a box that also names the file.
TEST_F(IoTest, MissingOrDamagedArchiveIsReportedWhateverTheSwitch) {
  EXPECT_EQ(start("NOPE.DAT", 0), 0);
  EXPECT_EQ(boxes("Could not open file"), 1);
  EXPECT_EQ(boxes("NOPE.DAT"), 1);
  jx_io_deinit();
  const std::string good = archive({{"A", "B", "data", 5}}, 0x77);
  // Half of the 34 bytes is 17: the data and part of the table remain, and the trailer is lost.
  jx_test::write_file("CUT.DAT", good.substr(0, good.size() / 2));
  os_msgbox_sink_clear();
  EXPECT_EQ(start("CUT.DAT", 0), 0);
  EXPECT_EQ(boxes("Could not initialize the resource file"), 1);
  EXPECT_EQ(boxes("CUT.DAT"), 1);
}

TEST_F(IoTest, MembersOpenByEitherNameBeforeTheDisk) {
  jx_test::write_file("RESOURCE.DAT", archive({{"Data\\Texts.txt", "texts", "member", 0x21}}, 1));
  mkdir("data", 0755);
  jx_test::write_file("data/TEXTS.TXT", "disk");
  jx_test::write_file("only.txt", "o");
  ASSERT_EQ(start("RESOURCE.DAT"), 1);
  // The full name in two spellings and the short name all reach the member, although
  // data/TEXTS.TXT exists on disk with other content.
  for (const char* name : {"DATA\\TEXTS.TXT", "data\\texts.txt", "TeXtS"}) {
    JX_FILE* f = jx_io_fopen(name, "rb");
    ASSERT_NE(f, nullptr) << name;
    char buf[16] = {};
    EXPECT_EQ(jx_io_fread(buf, 1, sizeof buf, f), 6u) << name;
    EXPECT_STREQ(buf, "member");
    // The record keeps the caller's spelling, not the name stored in the archive.
    EXPECT_STREQ(f->name, name);
    jx_io_fclose(f);
  }
  // The second argument selects where to look and the result says where the name was found: 1 for
  // the archive, 2 for the disk. The short name exists only in the archive, the full path in both.
  EXPECT_EQ(jx_io_exists("texts", 3), 1 | 0);
  EXPECT_EQ(jx_io_exists("DATA\\Texts.txt", 3), 1 | 2);
  EXPECT_EQ(jx_io_exists("ONLY.TXT", 3), 2);
  EXPECT_EQ(jx_io_exists("missing", 3), 0);
  EXPECT_EQ(jx_io_exists(nullptr, 3), 0);
  // Asking whether a file exists shows no box, even for a missing or null name; opening a missing
  // file, just below, does.
  EXPECT_EQ(os_msgbox_sink_log().size(), 0u);
  JX_FILE* f = jx_io_fopen("missing", "rb");
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(boxes("Could not open file"), 1);

  // Copy out of the archive: the bytes unscrambled.
  EXPECT_EQ(jx_io_copy_file("out\\..\\copy.bin", "data\\texts.txt", 1), 0);  // no folder "out"
  // The last argument picks the source to search: 1 takes the member here, 2 the disk file of the
  // same name, and 0 finds nothing and fails.
  EXPECT_EQ(jx_io_copy_file("copy.bin", "data\\texts.txt", 1), 1);
  EXPECT_EQ(jx_test::read_file("copy.bin"), "member");
  EXPECT_EQ(jx_io_copy_file("copy2.bin", "data\\texts.txt", 2), 1);  // disk first
  EXPECT_EQ(jx_test::read_file("copy2.bin"), "disk");
  EXPECT_EQ(jx_io_copy_file("copy3.bin", "texts", 0), 0);
  // A copy that fails to write keeps the older destination.
  os_file_test_fail_next_replace();
  // COPY2.BIN resolves to the existing copy2.bin. Had the failed copy touched it, "disk" would
  // have become "member" or a part of it.
  EXPECT_EQ(jx_io_copy_file("COPY2.BIN", "data\\texts.txt", 1), 0);
  EXPECT_EQ(jx_test::read_file("copy2.bin"), "disk");
}

// The folder is lower case and the file upper case on disk, while the request uses backslashes and
// the opposite cases, so each path part must be matched separately.
TEST_F(IoTest, PathsFromTheGamesResolveOnDisk) {
  mkdir("data", 0755);
  jx_test::write_file("data/TEXTS.TXT", "[Application]\r\n");
  ASSERT_EQ(start(nullptr), 1);
  JX_FILE* f = jx_io_fopen("DATA\\Texts.txt", "rb");
  ASSERT_NE(f, nullptr);
  char buf[32];
  EXPECT_STREQ(jx_io_fgets(buf, sizeof buf, f), "[Application]");
  jx_io_fclose(f);
}

// Opening a member for writing succeeds, and "w" does not empty it. The refusal comes at each
// write call, with -1 and a box, although the verbose switch is 0.
TEST_F(IoTest, MemberWritesAreRefusedInTheMainBuild) {
  std::string bytes = archive({{"INI", "", "[S]\r\nk=1\r\n", 0x44}, {"NEXT", "", "n", 1}}, 2);
  jx_test::write_file("RESOURCE.DAT", bytes);
  ASSERT_EQ(start("RESOURCE.DAT", 0), 1);
  for (const char* mode : {"w", "wb", "w+", "a", "r+b"}) {
    JX_FILE* f = jx_io_fopen("ini", mode);
    ASSERT_NE(f, nullptr) << mode;
    EXPECT_NE(f->mode & JX_IO_MODE_WRITE, 0) << mode;
    os_msgbox_sink_clear();
    EXPECT_EQ(jx_io_fwrite("xx", 1, 2, f), -1);
    EXPECT_EQ(jx_io_fputc('x', f), -1);
    EXPECT_EQ(jx_io_fputs("x", f), -1);
    EXPECT_EQ(boxes("Attempting to write into the resource"), 3) << mode;
    jx_io_fclose(f);
  }
  // Compares the whole archive, so a change to a neighbour, the table or the trailer would be
  // caught as well.
  EXPECT_EQ(jx_test::read_file("RESOURCE.DAT"), bytes);
}

TEST_F(IoTest, MemberWritesStayInsideTheMemberInTheFourthGame) {
  // The profile is chosen before the start. Under it a member accepts writes, even when opened
  // with "rb" as below.
  jx_profile_set(JX_PROFILE_VK);
  jx_test::write_file("RESOURCE.DAT", archive({{"SAVE", "", "0123456789", 0x44}, {"NEXT", "", "next", 1}}, 2));
  ASSERT_EQ(start("RESOURCE.DAT", 0), 1);
  JX_FILE* f = jx_io_fopen("save", "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  // Reads and writes share one position: 3 after this read, 5 after "ab", 6 after 'c', 7 after
  // reading '6', 9 after "de". One byte of the 10 is then left.
  EXPECT_EQ(jx_io_fread(buf, 1, 3, f), 3u);
  EXPECT_EQ(jx_io_fwrite("ab", 1, 2, f), 2);
  EXPECT_EQ(jx_io_fputc('c', f), 'c');
  EXPECT_EQ(jx_io_fgetc(f), '6');
  EXPECT_EQ(jx_io_fputs("de", f), 1);
  EXPECT_EQ(jx_io_fputs("toolong", f), -1);  // would pass the member's end
  // A 3-byte item does not fit in the one byte left, so nothing is written. The next call asks for
  // three 1-byte items and stores the one that fits.
  EXPECT_EQ(jx_io_fwrite("XYZ", 3, 1, f), 0);
  EXPECT_EQ(jx_io_fwrite("X", 1, 3, f), 1);  // one byte left
  EXPECT_EQ(jx_error_pending_row(), 2);
  jx_io_fclose(f);
  f = jx_io_fopen("SAVE", "rb");
  ASSERT_NE(f, nullptr);
  memset(buf, 0, sizeof buf);
  EXPECT_EQ(jx_io_fread(buf, 1, sizeof buf, f), 10u);
  EXPECT_STREQ(buf, "012abc6deX");
  jx_io_fclose(f);
  f = jx_io_fopen("next", "rb");
  // The neighbour starts right behind SAVE, so it would show any byte written past the member's
  // end.
  memset(buf, 0, sizeof buf);
  EXPECT_EQ(jx_io_fread(buf, 1, sizeof buf, f), 4u);
  EXPECT_STREQ(buf, "next");
  jx_io_fclose(f);
  // Stored scrambled with the member's key.
  std::string raw = jx_test::read_file("RESOURCE.DAT");
  // SAVE is the first member, so its byte 3 is also byte 3 of the file.
  EXPECT_EQ(raw[3], char('a' ^ 0x44));
}

TEST_F(IoTest, ModesCountersAndDirectoryParts) {
  jx_test::write_file("forty.bin", std::string(40, 'x'));
  jx_test::write_file("eight.bin", std::string(8, 'y'));
  ASSERT_EQ(start(nullptr), 1);
  // The counter belongs to the module, not to a file: 40 bytes from the first file and 8 from the
  // second add up to 48.
  jx_io_set_bytes_read(0);
  char buf[64];
  JX_FILE* f = jx_io_fopen("forty.bin", "rb");
  EXPECT_EQ(jx_io_fread(buf, 4, 10, f), 10u);
  EXPECT_EQ(jx_io_get_bytes_read(), 40u);
  jx_io_fclose(f);
  f = jx_io_fopen("eight.bin", "rb");
  // Ten 4-byte items are asked of an 8-byte file; the result counts the 2 whole items.
  EXPECT_EQ(jx_io_fread(buf, 4, 10, f), 2u);
  EXPECT_EQ(jx_io_get_bytes_read(), 48u);
  EXPECT_EQ(jx_io_flush(f), -1);
  EXPECT_EQ(jx_error_pending_row(), 19);
  jx_io_fclose(f);

  // Bit 1 stands for reading and 2 for writing. A plus adds the missing bit to "r" and "w", but
  // "a+" stays write-only. "wb" comes first because it creates mode.tmp for the "rb" that follows.
  struct {
    const char* mode;
    int bits;
  } modes[] = {{"wb", 2}, {"rb", 1}, {"r+b", 3}, {"r+t", 3}, {"w+", 3}, {"a+", 2}, {"ab", 2}};
  for (const auto& m : modes) {
    f = jx_io_fopen("mode.tmp", m.mode);
    ASSERT_NE(f, nullptr) << m.mode;
    EXPECT_EQ(f->mode, m.bits) << m.mode;
    jx_io_fclose(f);
  }
  f = jx_io_fopen("mode.tmp", "rb");
  // An unknown mode leaves no bits set, so the file is no longer readable and jx_io_fgetc gives 0
  // rather than the -1 it gives at the end of a file.
  jx_io_parse_mode(f, "x");
  EXPECT_EQ(f->mode, 0);
  EXPECT_EQ(jx_error_pending_row(), 18);
  EXPECT_EQ(jx_io_fgetc(f), 0);
  EXPECT_EQ(jx_error_pending_row(), 20);
  jx_io_fclose(f);

  // The result is the length of the directory part with its last separator or colon. "data\" has 5
  // characters and needs 6 with the terminator, so size 10 works and size 5 gives -1. A separator
  // at the very start counts as no directory.
  struct {
    const char* path;
    int size;
    int result;
    const char* dir;
  } dirs[] = {
      {"data\\levels.en", 10, 5, "data\\"}, {"data\\levels.en", 5, -1, ""}, {"c:file", 10, 2, "c:"},
      {"file", 10, 0, ""},                  {"\\file", 10, 0, ""},          {"a/b\\c/d", 10, 6, "a/b\\c/"},
  };
  for (const auto& d : dirs) {
    // The old text proves that the output is emptied when there is no directory or it does not
    // fit.
    char out[16] = "junk";
    EXPECT_EQ(jx_io_fgetdir(d.path, out, d.size), d.result) << d.path;
    EXPECT_STREQ(out, d.dir) << d.path;
  }
  // Row 17 comes from the one entry that was too small; the entries after it succeed and leave it
  // pending.
  EXPECT_EQ(jx_error_pending_row(), 17);
  EXPECT_EQ(jx_io_fgetdir(nullptr, buf, 10), 0);
}

TEST_F(IoTest, CurrentDirectoryAndSettingsPath) {
  ASSERT_EQ(start(nullptr, 1, "Game.ini"), 1);
  char cwd[260];
  jx_io_get_current_dir(cwd, sizeof cwd);
  // The directory ends in a backslash, so a file name can be appended directly.
  EXPECT_EQ(std::string(cwd), jx_test::work_dir() + "\\");
  EXPECT_EQ(std::string(jx_io_get_ini_path()), jx_test::work_dir() + "\\Game.ini");
  char small[8] = "junk";
  jx_io_get_current_dir(small, sizeof small);  // never cut
  EXPECT_STREQ(small, "");
  EXPECT_EQ(jx_error_pending_row(), 17);
  jx_io_deinit();
  EXPECT_STREQ(jx_io_get_ini_path(), "Game.ini");  // bare once the module is down
}

// Once the module is down the caller may drop its record: the settings name
// and the switch live on as copies (the memory manager's shutdown writes its
// statistics after the file module's).
TEST_F(IoTest, AfterDeinitTheRecordIsNoLongerRead) {
  // The name sits in a local array so that it can be overwritten after the shutdown; a kept
  // pointer would then read "Other.ini".
  char name[16] = "Game.ini";
  ASSERT_EQ(start(nullptr, 1, name), 1);
  jx_io_deinit();
  io_ = JX_IO_INIT{0, nullptr, nullptr};
  snprintf(name, sizeof name, "%s", "Other.ini");
  EXPECT_STREQ(jx_io_get_ini_path(), "Game.ini");
  os_msgbox_sink_clear();
  // The box appears only if the verbose switch of 1 was copied, because the record now holds 0.
  jx_io_raise(JX_IO_ERR_NOT_CLOSED);
  EXPECT_EQ(boxes("One or more files were not closed"), 1);
  // A new start takes the new record.
  ASSERT_EQ(start(nullptr, 0, nullptr), 1);
  jx_io_deinit();
  EXPECT_EQ(jx_io_get_ini_path(), nullptr);
}

TEST_F(IoTest, LongNamesAreRefusedNotCut) {
  std::string name(300, 'A');
  // Cutting the 300 characters to 263 would produce exactly this member's name and open the wrong
  // file, so the refusal of the long name is a real check.
  jx_test::write_file("RESOURCE.DAT", archive({{name.substr(0, 263), "", "x", 1}}, 1));
  ASSERT_EQ(start("RESOURCE.DAT"), 1);
  EXPECT_EQ(jx_io_fopen(name.c_str(), "rb"), nullptr);
  EXPECT_EQ(jx_error_pending_row(), 17);
  JX_FILE* f = jx_io_fopen(name.substr(0, 263).c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->entry, 0);
  jx_io_fclose(f);
}

TEST_F(IoTest, DeinitClosesAndReportsFilesLeftOpen) {
  jx_test::write_file("a.txt", "a");
  jx_test::write_file("b.txt", "b");
  ASSERT_EQ(start(nullptr), 1);
  ASSERT_NE(jx_io_fopen("a.txt", "rb"), nullptr);
  ASSERT_NE(jx_io_fopen("b.txt", "rb"), nullptr);
  // Files left open do not make the shutdown fail; it still returns 1.
  EXPECT_EQ(jx_io_deinit(), 1);
  EXPECT_EQ(boxes("One or more files were not closed"), 1);
  auto log = os_msgbox_sink_log();
  // One general box comes first, then one for each file in the order of opening.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].caption, "File I/O Info");
  EXPECT_EQ(log[1].text, "Name: 'a.txt' File not closed.");
  EXPECT_EQ(log[2].text, "Name: 'b.txt' File not closed.");
}

TEST_F(IoTest, PackerArchivesReadBack) {
  mkdir("src", 0755);
  mkdir("src/data", 0755);
  jx_test::write_file("src/data/Texts.txt", "[Application]\r\nFNTFile=x\r\n");
  // The explicit length is needed because the data starts with a zero byte, which would end a
  // plain C string at once.
  jx_test::write_file("src/levels.en", std::string("\0\1\2\n\r", 5));
  std::vector<JXPACK_MEMBER> members;
  std::string error;
  // An empty file list takes the whole folder. Names come back in upper case with backslashes, the
  // form the games ask for.
  ASSERT_TRUE(jxpack_collect("src", {}, &members, &error)) << error;
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0].first, "DATA\\TEXTS.TXT");
  EXPECT_NE(members[0].key, members[1].key);
  ASSERT_TRUE(jxpack_write("PACK.DAT", members, 0x6B, &error)) << error;
  ASSERT_EQ(start("pack.dat"), 1);
  char buf[32];
  // The settings reader goes through the same lookup, so it finds the section inside the archive.
  EXPECT_EQ(jx_io_ini_read_string("Application", "FNTFile", buf, sizeof buf, "DATA\\Texts.txt"), 1);
  EXPECT_STREQ(buf, "x");
  JX_FILE* f = jx_io_fopen("levels.en", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->entry, 0);
  EXPECT_EQ(jx_io_fread(buf, 1, sizeof buf, f), 5u);
  EXPECT_EQ(memcmp(buf, "\0\1\2\n\r", 5), 0);
  jx_io_fclose(f);
  jx_io_deinit();

  // The command line packs the files it is given.
  // The tool sits beside the test program in the build tree.
  std::string tool = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tools/jxpack/jxpack";
  ASSERT_TRUE(jx_test::file_exists(tool)) << tool;
  ASSERT_EQ(jx_test::run(tool + " RESOURCE.DAT src data/Texts.txt >/dev/null"), 0);
  ASSERT_EQ(start("RESOURCE.DAT"), 1);
  EXPECT_EQ(jx_io_exists("DATA\\TEXTS.TXT", 1), 1);
  // Mask 1 asks the archive alone. levels.en was not on the command line, so it must be absent
  // although it lies in the source folder.
  EXPECT_EQ(jx_io_exists("LEVELS.EN", 1), 0);
}

TEST_F(IoTest, AFailedCloseStillFreesTheRecord) {
  ASSERT_EQ(start(nullptr), 1);
  // On Linux this device opens normally but fails every write with "no space left". The short text
  // stays in the stream's buffer, so the error appears only at the close.
  JX_FILE* f = jx_io_fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_GE(jx_io_fputs("buffered", f), 0);
  EXPECT_NE(jx_io_fclose(f), 0);  // the flush at close finds the device full
  EXPECT_EQ(jx_error_pending_row(), 4);
  os_msgbox_sink_clear();
  jx_io_deinit();
  EXPECT_EQ(os_msgbox_sink_log().size(), 0u);  // nothing left open
}

TEST_F(IoTest, TheFourthGameKnowsRowsUpToTwenty) {
  const int32_t verbose = 1;
  for (JX_PROFILE profile : {JX_PROFILE_MAIN, JX_PROFILE_VK}) {
    jx_profile_set(profile);
    ASSERT_EQ(start(nullptr, 0), 1);
    os_msgbox_sink_clear();
    // The module was started with its switch at 0, so the raise is given a separate switch of 1 to
    // make the box appear.
    jx_error_raise(g_io.module, 20, &verbose);
    jx_error_raise(g_io.module, 21, &verbose);
    EXPECT_EQ(boxes("This file is open in WRITE_ONLY"), 1);
    // Row 21 exists only in the main profile's table; the other profile must show nothing for it.
    EXPECT_EQ(boxes("Passed a NULL filename"), profile == JX_PROFILE_VK ? 0 : 1);
    jx_io_deinit();
  }
}

// The engines' line reader: lines end at CR, control bytes are dropped but
// counted, and the same bytes read alike from the disk and from a member.
TEST_F(IoTest, ReadLineEndsOnDiskAndInTheArchive) {
  using Lines = std::vector<std::pair<int32_t, std::string>>;
  // In "AB\rCD\r" the byte after the first CR is read to look for an LF, put back, and read again:
  // 4 bytes, then 3, make 7 from a 6-byte file. With an 8-byte buffer 7 characters fit, and the
  // eighth ends the call with an error.
  struct Case {
    const char* what;
    std::string bytes;
    Lines lines;
    int32_t read;  // bytes taken: one read again after a lone CR counts twice
  } cases[] = {
      {"CR LF", "AB\r\nCD\r\n", {{2, "AB"}, {2, "CD"}, {-1, ""}}, 8},
      {"last line without CR", "AB\r\nCD", {{2, "AB"}, {2, "CD"}, {-1, ""}}, 6},
      {"lone CR keeps the next byte", "AB\rCD\r", {{2, "AB"}, {2, "CD"}, {-1, ""}}, 7},
      {"empty lines", "\r\n\r\nX", {{0, ""}, {0, ""}, {1, "X"}, {-1, ""}}, 5},
      {"LF only reads as one line", "AB\nCD\n", {{6, "ABCD"}, {-1, ""}}, 6},
      {"tab dropped but counted", "A\tB\r\n", {{3, "AB"}, {-1, ""}}, 5},
      {"empty file", "", {{-1, ""}}, 0},
      {"seven bytes fit", "ABCDEFG\r\n", {{7, "ABCDEFG"}, {-1, ""}}, 9},
      {"past the buffer", "ABCDEFGH\r\nX", {{JX_IO_LINE_TOO_LONG, "ABCDEFG"}}, 8},
  };
  // The lines, then the count of bytes read.
  auto read_all = [](const char* name) {
    Lines out;
    jx_io_set_bytes_read(0);
    JX_FILE* f = jx_io_fopen(name, "rb");
    char buffer[8];
    // The guard bounds the loop if the reader never reports the end. A failed open leaves only the
    // byte count, which then fails the comparison.
    for (int guard = 0; f && guard < 10; guard++) {
      int32_t n = jx_io_read_line(f, buffer, sizeof buffer);
      out.emplace_back(n, buffer);
      if (n < 0) break;
    }
    if (f) jx_io_fclose(f);
    out.emplace_back(int32_t(jx_io_get_bytes_read()), "bytes read");
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jx_test::write_file("lines.txt", c.bytes);
    jx_test::write_file("RESOURCE.DAT", archive({{"LINES.TXT", "L", c.bytes, 0x5A}}, 0x33));
    Lines want = c.lines;
    want.emplace_back(c.read, "bytes read");
    // The module is down here, so the name can only mean the disk file. After the start below, the
    // member of the same name wins.
    EXPECT_EQ(read_all("lines.txt"), want);
    ASSERT_EQ(start("RESOURCE.DAT"), 1);
    EXPECT_EQ(read_all("LINES.TXT"), want);
    jx_io_deinit();
  }
}

// Member names are upper-cased eight bytes at a time: every byte value, at
// every place in such a word, turns as the single-byte rule turns it.
TEST_F(IoTest, MemberNamesUpperCaseEveryByteValue) {
  std::vector<Member> members;
  std::vector<std::string> expected;
  // Each of the 8 shifts moves the run of values by one place, so every value meets every position
  // in a word. Values 1 to 255 are split into runs of 64, giving 32 members; zero is left out
  // because it ends a name.
  for (int shift = 0; shift < 8; ++shift)
    for (int first = 1; first < 256; first += 64) {
      std::string name(size_t(shift), 'q');
      for (int b = first; b < first + 64 && b < 256; ++b) name += char(b);
      // The longest name so far has 7 + 64 = 71 bytes, so 72 pads them all to nine full words.
      name.resize(72, 'm');
      std::string up = name;
      // Only the ASCII letters a to z change; bytes from 0x80 up stay as they are.
      for (char& c : up) c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
      // The second name starts 3 bytes later, so its bytes fall on other places in the words than
      // in the first.
      members.push_back({name, name.substr(3), "x", 0x42});
      expected.push_back(up);
    }
  jx_test::write_file("RESOURCE.DAT", archive(members, 0x19));
  ASSERT_EQ(start("RESOURCE.DAT"), 1);
  ASSERT_EQ(g_io.entry_count, int32_t(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(std::string(g_io.entries[i].first), expected[i]) << i;
    EXPECT_EQ(std::string(g_io.entries[i].second), expected[i].substr(3)) << i;
  }
}
