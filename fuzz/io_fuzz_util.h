// Shared set-up of the file module's fuzz targets: a private working folder,
// the message-box sink, fresh module registrations each run.
#pragma once
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine3d/gen_info.h"
#include "os/os_file.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/error/jx_error.h"
#include "platform/list/jx_list.h"
#include "platform/str/jx_str.h"

namespace io_fuzz {

// The fuzzer keeps its own working folder (it writes its corpus there), so the
// files go to a private folder by absolute path: under $JX_FUZZ_TMPDIR when set
// (scripts/fuzz.sh gives each target a folder it removes however the target
// ends), else in memory where the system has such a folder, since a disk's file
// system may flush a file rewritten per input. The fuzzer's exit removes it.
// When that folder is the working folder, as fuzz.sh runs the targets, the
// private folder is named relative to it: every open resolves each component
// of its path with a system call or two, and an absolute path has five or six.
// A target that changes its working folder names files by whole_path.
struct Folder {
  std::string dir, whole;
  ~Folder() {
    std::error_code e;
    std::filesystem::remove_all(whole, e);
    if (std::filesystem::is_directory("error.txt", e)) std::filesystem::remove("error.txt", e);
  }
};

inline const Folder& folder() {
  static const Folder f = [] {
    std::error_code e;
    const char* given = getenv("JX_FUZZ_TMPDIR");
    const std::filesystem::path base = given && *given                                 ? std::filesystem::path(given)
                                       : std::filesystem::is_directory("/dev/shm", e) ? std::filesystem::path("/dev/shm")
                                                                                      : std::filesystem::temp_directory_path();
    const bool here = given && *given && std::filesystem::equivalent(base, std::filesystem::current_path(e), e);
    std::string tmpl = here ? std::string("jxfuzz.XXXXXX") : (base / "jxfuzz.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) abort();
    os_msgbox_sink_enable(1);
    return Folder{tmpl, std::filesystem::absolute(tmpl).string()};
  }();
  return f;
}

inline std::string path(const char* name) { return folder().dir + "/" + name; }
inline std::string whole_path(const char* name) { return folder().whole + "/" + name; }

// Now and then (at every call of the first few, which a target's set-up may
// take, then at every 256th) the folder is also looked up by its whole path,
// so the resolver's walk down a whole path is reached as it was before the
// names were relative.
inline void whole_paths_now_and_then() {
  static unsigned calls = 0;
  if (calls++ >= 16 && calls % 256 != 0) return;
  os_file_exists(folder().whole.c_str());
}

inline void start() {
  os_file_test_sync(0);  // a file written per input need not reach the disk
  whole_paths_now_and_then();
  static JX_MODULE_INIT quiet{0};
  jx_error_init(&quiet);
  jx_list_init(&quiet);
  jx_str_init(&quiet);
  os_msgbox_sink_clear();
}

// The engines' fatal-error log: each entry opens, writes and closes error.txt
// in the working folder, and a broken level gives thousands of entries an
// input. Called after an input: once inputs have written the file (two, as
// libFuzzer counts no coverage of the very first), later entries go to a sink
// that drops them unformatted, with no file opened.
inline void error_log_closed() {
  static int written = 0;
  std::error_code e;
  if (!std::filesystem::is_regular_file("error.txt", e) || ++written < 3) return;
  std::filesystem::remove("error.txt", e);
  gen_set_error_sink(gen_error_drop);
}

inline void write(const std::string& name, const uint8_t* data, size_t size) {
  whole_paths_now_and_then();
  FILE* f = fopen(name.c_str(), "wb");
  if (!f) abort();
  if (size) fwrite(data, 1, size, f);
  fclose(f);
}

}  // namespace io_fuzz
