// Fixtures of the game's tests: the platform modules a test needs, the fatal
// boxes read from the message-box sink with the exit hook recorded, memory
// counted back to where it started; and a world loaded from the sample
// level with the play objects made, for the enemies' tests.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra.h"
#include "os/os_test.h"
#include "platform/error/jx_error.h"
#include "platform/io/jx_io.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"
#include "platform/str/jx_str.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_world.h"
#include "tools/mkdata/mk_moltra.h"

namespace moltra_test {

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    jx_error_init(&quiet_);
    jx_list_init(&quiet_);
    jx_mem_init(&mem_);
    jx_str_init(&quiet_);
    io_ = JX_IO_INIT{0, nullptr, "settings.ini"};
    jx_io_init(&io_);
    jx_io_get_ini_path();  // made once and kept
    base_ = jx_mem_get_used();
    exit_code_ref() = 0;
    tw_set_exit_hook([](int code) { exit_code_ref() = code; });
    tw_set_wait_hook([](int32_t) {});
    twshell::tws.game = &moltra::game();
    os_msgbox_sink_clear();
    std::filesystem::create_directories("DATA");
  }
  void TearDown() override {
    moltra::free_levels();
    free_level();
    free_transparency_tables();
    moltra::play = moltra::PlayObjects{};
    EXPECT_EQ(jx_mem_get_used(), base_) << "every block is freed";
    twshell::tws.game = nullptr;
    tw_set_exit_hook(nullptr);
    tw_set_wait_hook(nullptr);
    jx_io_deinit();
    jx_str_deinit();
    jx_mem_deinit();
    jx_list_deinit();
    jx_error_deinit();
  }
  // The box texts shown since the last call.
  static std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const OS_MSGBOX_ENTRY& e : os_msgbox_sink_log()) out.push_back(e.text);
    os_msgbox_sink_clear();
    return out;
  }
  static int exit_code() { return exit_code_ref(); }

 private:
  static int& exit_code_ref() {
    static int code = 0;
    return code;
  }
  JX_MODULE_INIT quiet_{0};
  JX_MEM_INIT mem_{0, 0};
  JX_IO_INIT io_{};
  int32_t base_ = 0;
};

}  // namespace moltra_test
