// Shared set-up of the shell's fuzz targets: the exit hook returns, the
// message-box sink is on, and the files of one input are packed into a
// resource archive the file module reads first, so the game's fixed names
// (data\demos.dat, highscor.dat) resolve whatever the fuzzer's working folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/io_fuzz_util.h"
#include "os/os_test.h"
#include "games/twshell/tws_local.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_engine.h"
#include "tools/jxpack/jxpack_lib.h"

namespace tws_fuzz {

// The game record the flow runs with: no level, no menu hooks.
inline const twshell::Game& game() {
  static jxframe::Flow flow;
  static jxframe::DemoRecorder demo{twshell::DEMO_SIZES, twshell::DEMO_SERVICES};
  static const twshell::Game g = [] {
    twshell::Game r{};
    r.frame.flow = &flow;
    r.demo = &demo;
    return r;
  }();
  return g;
}

// Packs `files` (name, bytes) into the input's archive and starts the modules
// and the shell's state on it.
inline void start(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  static const bool once = [] {
    tw_set_exit_hook([](int) {});
    tw_set_wait_hook([](int32_t) {});
    os_file_test_sync(0);  // a table saved per input need not reach the disk
    return true;
  }();
  (void)once;
  // By its whole path: tws_hiscore_fuzz works inside the private folder.
  static const std::string archive = io_fuzz::whole_path("SHELL.DAT");
  // The archive is only read: the same files a second time need no new one.
  static std::vector<std::pair<std::string, std::vector<uint8_t>>> written;
  if (files != written || !std::filesystem::exists(archive)) {
    std::vector<JXPACK_MEMBER> members;
    for (const auto& [name, bytes] : files) members.push_back({name, name, bytes, jxpack_key_for(name)});
    if (!jxpack_write(archive, members, 0x5A, nullptr)) abort();
    written = files;
  }
  io_fuzz::start();
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
  twshell::tws.~State();
  new (&twshell::tws) twshell::State();
  twshell::tws.game = &game();
  *game().frame.flow = jxframe::Flow{};
  game().demo->reset();
}

inline void stop() {
  jx_io_deinit();
  os_msgbox_sink_clear();
}

}  // namespace tws_fuzz
