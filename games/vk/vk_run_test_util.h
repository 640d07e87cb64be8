// The program run in-process on a copy of its sample set, with hooks a test
// wraps (each wrapper calls the game's own, which `wrap` is handed first).
#pragma once

#include <functional>
#include <string>

#include "games/vk/vk.h"
#include "tests/jx_harness.h"

namespace vk_run {

inline jx_harness::Result run(const std::string& folder, const jx_harness::Script& script,
                              const std::function<void(jxframe::Hooks&)>& wrap,
                              const std::function<void()>& edit = nullptr) {
  vk::install_resources();
  static jxframe::Hooks hooks;
  static jxframe::Game game;
  game = vk::game();
  hooks = *game.hooks;
  wrap(hooks);
  game.hooks = &hooks;
  jx_profile_set(JX_PROFILE_VK);
  const std::string dir = jx_harness::sample(VK_DATA, folder, edit);
  return jx_harness::run_in_process([] { return jxframe::run(game, jxframe::RunOptions{true}, ""); }, dir, script);
}

}  // namespace vk_run
