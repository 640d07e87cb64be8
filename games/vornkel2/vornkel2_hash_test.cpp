// The state hash the shell's recorder writes after each tick: one script,
// one trace; what a replay cannot repeat stays out.
#include <cstdio>

#include "games/vornkel2/vornkel2_rules_test_util.h"

namespace {

using vornkel2::state;

// Walk, turn and jump through level 1, a hash a tick.
std::string run_level1() {
  jx_rand_seed(5);
  vornkel2::state().current_level = 1;
  vornkel2::start_game();
  state().briefing = 0;
  vornkel2::set_game_active();
  std::string trace;
  for (int t = 0; t < 800; t++) {
    for (int k : {vornkel2::SCAN_UP, vornkel2::SCAN_LEFT, vornkel2::SCAN_RIGHT, vornkel2::SCAN_SPACE})
      gen_keyb_set(k, 0);
    gen_keyb_set(vornkel2::SCAN_UP, t % 200 < 150);
    gen_keyb_set(vornkel2::SCAN_RIGHT, t % 200 >= 60 && t % 200 < 90);
    gen_keyb_set(vornkel2::SCAN_SPACE, t % 70 == 0);
    vornkel2::player_update();
    vornkel2::particles_update();
    char line[32];
    snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(vornkel2::state_hash()));
    trace += line;
  }
  vornkel2::level_free();
  return trace;
}

TEST_F(V2Test, TwoRunsOfOneScriptGiveOneTrace) {
  define(1, mk::v2_def_path(1), mk::v2_map_path(1));
  const std::string first = run_level1();
  const std::string second = run_level1();
  EXPECT_EQ(first, second);
  EXPECT_EQ(errors(), "");
  // The player moved: the hashes change along the way.
  EXPECT_NE(first.substr(0, 17), first.substr(first.size() - 17));
}

TEST_F(V2Test, TheHashLeavesOutTheToggles) {
  load_sample(1);
  vornkel2::set_game_active();
  tick(50);
  const uint64_t before = vornkel2::state_hash();
  state().preferences.sky = !state().preferences.sky;
  state().preferences.fog = !state().preferences.fog;
  state().invisible = 1;
  gen_obj_object o = object(vornkel2::player().object);
  o.red_factor = 0;
  gen_obj_set(__FILE__, __LINE__, vornkel2::player().object, &o);
  EXPECT_EQ(vornkel2::state_hash(), before);
  // A firework and its object are left out too; any other particle is not.
  landshell::Particle p{};
  p.delay = 1;
  landshell::particle_add(vornkel2::particles(), 18, p);
  EXPECT_EQ(vornkel2::state_hash(), before);
  landshell::particle_add(vornkel2::particles(), 15, p);
  EXPECT_NE(vornkel2::state_hash(), before);
}

}  // namespace
