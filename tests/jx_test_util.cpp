/*
 * File, shell and environment helpers that the tests share. The byte versions of reading and
 * writing go through the string ones, and need_programs passes what have_program finds to need,
 * which records a skip or a failure.
 */
#include "tests/jx_test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace jx_test {

std::string work_dir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string source_dir() {
  const char* s = getenv("JX_SOURCE_DIR");
  // An empty variable counts as unset.
  if (s && *s) return s;
  return JX_TEST_SOURCE_DIR;
}

std::string fixture(const std::string& relative) { return source_dir() + "/tests/fixtures/" + relative; }

std::string read_file(const std::string& path) {
  // A missing file raises nothing: the failed stream yields no bytes.
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& path) {
  struct stat st;
  // Directories count as existing too.
  return stat(path.c_str(), &st) == 0;
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  std::string s = read_file(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  write_file(path, std::string(bytes.begin(), bytes.end()));
}

int run(const std::string& command) {
  int rc = system(command.c_str());
  if (rc == -1) return -1;
  // A shell that did not exit normally, such as one ended by a signal, reports 128.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128;
}

bool have_program(const std::string& name) { return run("command -v " + name + " >/dev/null 2>&1") == 0; }

bool in_ci() {
  const char* ci = getenv("CI");
  return ci && strcmp(ci, "true") == 0;
}

// GTEST_SKIP returns from the function it stands in, which must be void, so it gets a lambda; the
// test itself goes on until its caller returns.
bool need(bool present, const std::string& what) {
  if (present) return true;
  if (in_ci())
    ADD_FAILURE() << "missing under CI: " << what << " (scripts/deps.sh --test installs it)";
  else
    [&] { GTEST_SKIP() << "missing: " << what; }();
  return false;
}

bool need_programs(std::initializer_list<const char*> names) {
  std::string missing;
  for (const char* n : names)
    if (!have_program(n)) missing += std::string(missing.empty() ? "" : " ") + n;
  return need(missing.empty(), "oracle programs " + missing);
}

}  // namespace jx_test
