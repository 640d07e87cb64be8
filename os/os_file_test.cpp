#include "os/os_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "os/os_test.h"
#include "tests/jx_test_util.h"

namespace {

std::string resolve(const char* path) {
  char out[512];
  EXPECT_EQ(os_file_resolve(path, out, sizeof out), 1) << path;
  return out;
}

// The names in a folder, sorted; a stray temporary file shows here.
std::vector<std::string> names_in(const char* dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const char* path) {
  struct stat st {};
  stat(path, &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(OsFile, ResolvesComponentsWithoutRegardToCase) {
  mkdir("data", 0755);
  mkdir("data/Levels", 0755);
  jx_test::write_file("data/TEXTS.TXT", "x");
  jx_test::write_file("data/Levels/One.def", "y");
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"DATA\\Texts.txt", "data/TEXTS.TXT"},
      {"data/texts.TXT", "data/TEXTS.TXT"},
      {"Data\\LEVELS\\one.DEF", "data/Levels/One.def"},
      {".\\DATA\\\\texts.txt", "./data/TEXTS.TXT"},
      {"DATA\\New.txt", "data/New.txt"},          // missing: kept as given
      {"Nope\\DATA\\x", "Nope/DATA/x"},           // nothing below a missing folder is matched
      {"data\\levels\\..\\TEXTS.txt", "data/Levels/../TEXTS.TXT"},
      // Names that exist as given come back as given, in the same form.
      {"data/Levels/One.def", "data/Levels/One.def"},
      {".\\data\\\\Levels\\", "./data/Levels/"},
      {"data/Levels/../TEXTS.TXT", "data/Levels/../TEXTS.TXT"},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(c.in), c.out) << c.in;
  std::string abs = jx_test::work_dir() + "\\DATA\\texts.txt";
  EXPECT_EQ(resolve(abs.c_str()), jx_test::work_dir() + "/data/TEXTS.TXT");

  FILE* f = os_fopen("DATA\\Texts.txt", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(fgetc(f), 'x');
  fclose(f);
}

TEST(OsFile, ExactNameWinsThenByteOrder) {
  jx_test::write_file("A.TXT", "1");
  jx_test::write_file("a.txt", "2");
  EXPECT_EQ(resolve("a.txt"), "a.txt");
  EXPECT_EQ(resolve("A.TXT"), "A.TXT");
  EXPECT_EQ(resolve("a.TXT"), "A.TXT");
}

TEST(OsFile, CreationAndRenameReuseAnExistingName) {
  jx_test::write_file("README.txt", "old");
  FILE* f = os_fopen("readme.TXT", "wb");
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  fclose(f);
  EXPECT_EQ(jx_test::read_file("README.txt"), "new");
  EXPECT_FALSE(jx_test::file_exists("readme.TXT"));

  jx_test::write_file("Target.INI", "t");
  jx_test::write_file("source.tmp", "s");
  EXPECT_EQ(os_rename("SOURCE.TMP", "target.ini"), 0);
  EXPECT_EQ(jx_test::read_file("Target.INI"), "s");
  EXPECT_FALSE(jx_test::file_exists("source.tmp"));
  EXPECT_FALSE(jx_test::file_exists("target.ini"));
  EXPECT_EQ(os_remove("TARGET.ini"), 0);
  EXPECT_FALSE(jx_test::file_exists("Target.INI"));
  EXPECT_EQ(os_remove("TARGET.ini"), -1);
}

TEST(OsFile, ListingFollowsChangesMadeBehindTheLayer) {
  mkdir("dir", 0755);
  EXPECT_EQ(resolve("DIR\\FILE.TXT"), "dir/FILE.TXT");
  jx_test::write_file("dir/file.txt", "a");  // same time stamp granularity may hide it
  EXPECT_EQ(resolve("DIR\\FILE.TXT"), "dir/file.txt");
  EXPECT_EQ(os_file_exists("dir\\FILE.txt"), 1);
  remove("dir/file.txt");
  jx_test::write_file("dir/File.Txt", "b");
  EXPECT_EQ(resolve("DIR\\FILE.TXT"), "dir/File.Txt");
  EXPECT_EQ(os_file_exists("dir"), 0);  // a folder is no file
}

// A path asked for again while it is missing must still be found once it is
// made, in whatever case, and whichever of its names was missing.
TEST(OsFile, MissingPathsAreFoundOnceMade) {
  os_file_test_trust_listings(1);
  mkdir("sub", 0755);
  // Past the clock's step, so the changes below give the folders new times.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  struct {
    const char* asked;
    const char* while_missing;  // what it resolves to before it is made
    const char* made_dir;       // made first when not null
    const char* made;
  } cases[] = {
      {"sub\\Later.TXT", "sub/Later.TXT", nullptr, "sub/later.txt"},
      {"sub/Exact.txt", "sub/Exact.txt", nullptr, "sub/Exact.txt"},
      {"Gone\\X.PCX", "Gone/X.PCX", "gone", "gone/x.pcx"},
  };
  for (const auto& c : cases) {
    for (int ask = 0; ask < 3; ask++) {
      EXPECT_EQ(os_fopen(c.asked, "rb"), nullptr) << c.asked;
      EXPECT_EQ(os_file_exists(c.asked), 0) << c.asked;
      EXPECT_EQ(resolve(c.asked), c.while_missing);
    }
  }
  for (const auto& c : cases) {
    if (c.made_dir) mkdir(c.made_dir, 0755);
    jx_test::write_file(c.made, "m");
    EXPECT_EQ(resolve(c.asked), c.made) << c.asked;
    FILE* f = os_fopen(c.asked, "rb");
    EXPECT_NE(f, nullptr) << c.asked;
    if (f) {
      EXPECT_EQ(fgetc(f), 'm');
      fclose(f);
    }
  }
  os_file_test_trust_listings(0);
}

// Trusted, a miss outlives a file made behind the layer, but not a write in
// its folder through the layer.
TEST(OsFile, TrustedMissesLastUntilTheLayerWritesThere) {
  os_file_test_trust_listings(1);
  os_file_test_trust_misses(1);
  mkdir("kept", 0755);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(os_fopen("kept\\A.TXT", "rb"), nullptr);
  jx_test::write_file("kept/a.txt", "a");
  EXPECT_EQ(os_fopen("kept\\A.TXT", "rb"), nullptr);
  EXPECT_EQ(os_file_exists("kept\\A.TXT"), 0);
  FILE* w = os_fopen("kept/b.txt", "wb");
  ASSERT_NE(w, nullptr);
  fclose(w);
  FILE* f = os_fopen("kept\\A.TXT", "rb");
  EXPECT_NE(f, nullptr);
  if (f) fclose(f);
  os_file_test_trust_misses(0);
  os_file_test_trust_listings(0);
}

TEST(OsFile, RefusesWhatDoesNotFit) {
  char out[8] = "keep";
  EXPECT_EQ(os_file_resolve("longer\\than\\eight", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(os_file_resolve(nullptr, out, sizeof out), 0);
  EXPECT_EQ(os_fopen(nullptr, "rb"), nullptr);
}

TEST(OsFile, CreateNewRefusesAnExistingNameInAnyCase) {
  mkdir("data", 0755);
  EXPECT_EQ(os_file_create_new("DATA\\Snap0000.tga"), 1);
  EXPECT_EQ(jx_test::read_file("data/Snap0000.tga"), "");
  EXPECT_EQ(os_file_create_new("data/snap0000.TGA"), 0);
  EXPECT_EQ(os_file_create_new("DATA\\Snap0000.tga"), 0);
  EXPECT_EQ(os_file_create_new("missing\\Snap0000.tga"), -1);
  EXPECT_EQ(names_in("data"), std::vector<std::string>{"Snap0000.tga"});
}

TEST(OsFile, ReplaceWritesBesideTheTargetAndRenamesOnCommit) {
  mkdir("data", 0755);
  jx_test::write_file("data/Setup.INI", "old");
  chmod("data/Setup.INI", 0600);
  FILE* f = os_file_replace_open("DATA\\setup.ini");
  ASSERT_NE(f, nullptr);
  fputs("new", f);
  fflush(f);
  // Until the commit the old file stands, and the new one is a separate file.
  EXPECT_EQ(jx_test::read_file("data/Setup.INI"), "old");
  EXPECT_EQ(names_in("data").size(), 2u);
  EXPECT_EQ(os_file_replace_commit(f), 1);
  EXPECT_EQ(jx_test::read_file("data/Setup.INI"), "new");
  EXPECT_EQ(mode_of("data/Setup.INI"), 0600u);
  EXPECT_EQ(names_in("data"), std::vector<std::string>{"Setup.INI"});

  // A new file gets the caller's name; the listing sees it at once.
  EXPECT_EQ(os_file_replace("DATA\\Scores.dat", "abc", 3), 1);
  EXPECT_EQ(jx_test::read_file("data/Scores.dat"), "abc");
  EXPECT_EQ(os_file_exists("data\\SCORES.DAT"), 1);
  EXPECT_EQ(os_file_replace("data/empty.dat", nullptr, 0), 1);
  EXPECT_EQ(jx_test::read_file("data/empty.dat"), "");
}

TEST(OsFile, FailedOrAbortedReplaceKeepsTheOldFile) {
  jx_test::write_file("Setup.ini", "old");
  FILE* f = os_file_replace_open("SETUP.INI");
  ASSERT_NE(f, nullptr);
  fputs("half", f);
  os_file_replace_abort(f);
  EXPECT_EQ(jx_test::read_file("Setup.ini"), "old");
  EXPECT_EQ(names_in("."), std::vector<std::string>{"Setup.ini"});

  os_file_test_fail_next_replace();
  EXPECT_EQ(os_file_replace("setup.ini", "new", 3), 0);
  EXPECT_EQ(jx_test::read_file("Setup.ini"), "old");
  EXPECT_EQ(names_in("."), std::vector<std::string>{"Setup.ini"});
  // The hook fails one write only; no file of the name yet fails the same way.
  os_file_test_fail_next_replace();
  EXPECT_EQ(os_file_replace("Fresh.ini", "x", 1), 0);
  EXPECT_FALSE(jx_test::file_exists("Fresh.ini"));
  EXPECT_EQ(os_file_replace("setup.ini", "new", 3), 1);
  EXPECT_EQ(jx_test::read_file("Setup.ini"), "new");

  // A stream that is not a replacement is refused, not closed.
  FILE* plain = os_fopen("plain.txt", "wb");
  EXPECT_EQ(os_file_replace_commit(plain), 0);
  EXPECT_EQ(fclose(plain), 0);
  EXPECT_EQ(os_file_replace_commit(nullptr), 0);
  os_file_replace_abort(nullptr);
}

TEST(OsFile, ReplaceFollowsALinkAndRefusesWhatIsNoFile) {
  mkdir("real", 0755);
  jx_test::write_file("real/game.ini", "old");
  ASSERT_EQ(symlink("real/game.ini", "Game.ini"), 0);
  EXPECT_EQ(os_file_replace("GAME.INI", "new", 3), 1);
  struct stat st;
  ASSERT_EQ(lstat("Game.ini", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(jx_test::read_file("real/game.ini"), "new");
  EXPECT_EQ(names_in("real"), std::vector<std::string>{"game.ini"});

  mkdir("folder", 0755);
  EXPECT_EQ(os_file_replace_open("folder"), nullptr);
  EXPECT_EQ(os_file_replace_open("/dev/null"), nullptr);
  EXPECT_EQ(os_file_replace_open("missing/x.ini"), nullptr);
  ASSERT_EQ(symlink("nowhere", "dangling"), 0);
  EXPECT_EQ(os_file_replace_open("dangling"), nullptr);
  EXPECT_EQ(os_file_replace_open(nullptr), nullptr);
}
