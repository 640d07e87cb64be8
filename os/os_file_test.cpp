#include "os/os_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tests/jx_test_util.h"

namespace {

std::string resolve(const char* path) {
  char out[512];
  EXPECT_EQ(os_file_resolve(path, out, sizeof out), 1) << path;
  return out;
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

TEST(OsFile, RefusesWhatDoesNotFit) {
  char out[8] = "keep";
  EXPECT_EQ(os_file_resolve("longer\\than\\eight", out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(os_file_resolve(nullptr, out, sizeof out), 0);
  EXPECT_EQ(os_fopen(nullptr, "rb"), nullptr);
}
