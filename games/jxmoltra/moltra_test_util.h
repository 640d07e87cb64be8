// Fixture of the game's tests: the harness's module fixture with the engine's
// exit hook recorded and the game's levels, world and play objects freed.
#pragma once
#include <gtest/gtest.h>

#include "games/jxmoltra/moltra.h"
#include "tests/jx_harness.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_world.h"
#include "tools/mkdata/mk_moltra.h"

namespace moltra_test {

class FileTest : public jx_harness::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    tw_set_exit_hook(record_exit);
    tw_set_wait_hook([](int32_t) {});
    twshell::tws.game = &moltra::game();
  }
  void TearDown() override {
    moltra::free_levels();
    free_level();
    free_transparency_tables();
    moltra::play = moltra::PlayObjects{};
    twshell::tws.game = nullptr;
    tw_set_exit_hook(nullptr);
    tw_set_wait_hook(nullptr);
    ModuleTest::TearDown();
  }
};

}  // namespace moltra_test
