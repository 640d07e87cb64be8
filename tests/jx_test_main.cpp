// Test entry point: a fresh working folder per test, the message-box sink on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"

namespace {

class WorkFolder : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    char buf[4096];
    home_ = getcwd(buf, sizeof buf) ? buf : "/";
    std::string tmpl = (std::filesystem::temp_directory_path() / "jxtest.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) abort();
    dir_ = tmpl;
    if (chdir(dir_.c_str()) != 0) abort();
    setenv("JX_RUNTIME_DIR", dir_.c_str(), 1);
    os_msgbox_sink_enable(1);
    jx_profile_set(JX_PROFILE_MAIN);
  }
  void OnTestEnd(const testing::TestInfo& info) override {
    if (chdir(home_.c_str()) != 0) abort();
    // Keep the folder of a failed test for a look; remove the others.
    if (info.result() && info.result()->Passed() && !getenv("JX_KEEP_TEST_DIRS")) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    } else {
      fprintf(stderr, "test folder kept: %s\n", dir_.c_str());
    }
  }

 private:
  std::string home_, dir_;
};

}  // namespace

int main(int argc, char** argv) {
  // Headless unless the caller chose otherwise.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // No shader cache from earlier runs: each test's OpenGL work is its own,
  // and the cache's writer thread, still ending at exit, can stop the leak
  // checker of the sanitizer builds.
  setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new WorkFolder);
  return RUN_ALL_TESTS();
}
