// Fixture of the rules' tests: the sample world, levels file and messages
// loaded as the level start loads them, the rules' random numbers from a
// fixed sequence, the samples played recorded, a key map, and the level
// started (flow.level 1, score 0, lives 3).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "games/jxmoltra/moltra_rules.h"
#include "games/jxmoltra/moltra_test_util.h"
#include "platform/base/jx_base.h"
#include "tests/jx_test_util.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_render.h"
#include "tileworld/tw_world.h"

namespace moltra_test {

using moltra::demo;
using moltra::flow;

// The rules' random numbers: `numbers` in turn, round and round.
inline std::vector<int32_t> numbers;
inline size_t drawn = 0;
inline int32_t fixed_rand() { return numbers.empty() ? 0 : numbers[drawn++ % numbers.size()]; }
inline bool never_used_up() { return false; }
inline std::vector<int32_t> samples;
// Times the sample was played.
inline size_t count(int32_t sample) { return size_t(std::count(samples.begin(), samples.end(), sample)); }

class Rules : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    numbers = {99};
    drawn = 0;
    samples.clear();
    saved_rand_ = moltra::rules_rand;
    saved_used_up_ = moltra::rules_rand_used_up;
    moltra::rules_rand = fixed_rand;
    moltra::rules_rand_used_up = never_used_up;
    tw_set_play_sample([](int32_t id) { samples.push_back(id); });
    jx_rand_seed(1);
    ASSERT_TRUE(mk::moltra_level().write(".", "level\\moltra.def", "level\\moltra.map"));
    ASSERT_TRUE(mk::write_file("DATA/TRANSP.TAB", mk::transp_tab(mk::render_tables())));
    jx_test::write_file("DATA/LEVELS.TXT", mk::moltra_levels_txt());
    jx_test::write_file("MESSAGES.TXT", mk::moltra_messages(0));
    twshell::Load_Game_Messages("MESSAGES.TXT");
    moltra::Levels_Init();
    screen_.assign(320 * 200, 0);
    tw_view.screen = screen_.data();
    set_viewport(199, 319);
    keys.assign(jxframe::KEY_MAP_SIZE, 0);
    twshell::State& s = twshell::tws;
    jxframe::attach_key_map(keys.data());
    flow.level = 1;
    flow.score = 0;
    flow.lives = 3;
    demo.playback = demo.recording = flow.paused = flow.menu_open = s.level_view = flow.life_lost = false;
    s.key_delay = 0;
    demo.movement_position = demo.rand_count = 0;
    moltra::player = moltra::Player{};
    moltra::enemies = moltra::Enemies{};
    moltra::state = moltra::Play{};
    moltra::camera = moltra::Camera{};
    moltra::bonus = moltra::Bonus{};
    moltra::cheat = 0;
    moltra::floor_mode = 1;
    moltra::start_level();
    ASSERT_TRUE(boxes().empty());
    ASSERT_TRUE(moltra::play.created);
  }
  void TearDown() override {
    moltra::unload_level_files();
    twshell::free_game_messages();
    jxframe::attach_key_map(nullptr);
    demo.playback = false;
    tw_set_play_sample(nullptr);
    moltra::rules_rand = saved_rand_;
    moltra::rules_rand_used_up = saved_used_up_;
    FileTest::TearDown();
  }
  // The level in play at once: no entry flight, no wave read.
  static void skip_entry() {
    moltra::player.entry = 0;
    moltra::camera.x = moltra::player.ship_x;
  }
  static void tick(int n = 1) {
    for (int i = 0; i < n; ++i) moltra::update_game();
  }
  // Ticks until `done` holds (at most `limit`); the tick it held at, or -1.
  template <typename F>
  static int run_until(F done, int limit = 5000) {
    for (int t = 1; t <= limit; ++t) {
      moltra::update_game();
      if (done()) return t;
    }
    return -1;
  }
  // Enemy object i of the pool as a `letter` in `state` at (x, z), counted in play.
  static int16_t enemy(int i, char letter, int16_t state, double x, double z) {
    const int16_t o = moltra::play.enemies[i];
    objects[o].sprite = int16_t(letter - 25);
    EXPECT_EQ(set_object_sprite(o), 1);
    for (int16_t& w : objects[o].words) w = 0;
    objects[o].words[moltra::W_STATE] = state;
    objects[o].words[moltra::W_LETTER] = letter;
    objects[o].words[moltra::W_ANIM] = -1;
    objects[o].words[moltra::W_HEADING] = -900;
    objects[o].color_block = 0;
    position_object(o, x, moltra::player.ship_y, z);
    ++moltra::enemies.in_play;
    return o;
  }
  // The sample's bonus stage.
  static int32_t bonus_level() {
    for (int32_t l = 1; l < moltra::level_count; ++l)
      if (moltra::levels[l].type == moltra::LEVEL_BONUS) return l;
    ADD_FAILURE() << "no bonus stage";
    return 1;
  }
  static int count_free(const int16_t* pool, int n) {
    int c = 0;
    for (int i = 0; i < n; ++i) c += moltra::object_free(pool[i]) ? 1 : 0;
    return c;
  }
  static int sparks_in_use() { return twshell::SPAWN_POOL - count_free(moltra::play.sparks.objects, twshell::SPAWN_POOL); }
  static std::vector<int16_t> in_use(const int16_t* pool, int n) {
    std::vector<int16_t> out;
    for (int i = 0; i < n; ++i)
      if (!moltra::object_free(pool[i])) out.push_back(pool[i]);
    return out;
  }
  std::vector<uint8_t> keys;

 private:
  std::vector<uint8_t> screen_;
  int32_t (*saved_rand_)() = nullptr;
  bool (*saved_used_up_)() = nullptr;
};

}  // namespace moltra_test
