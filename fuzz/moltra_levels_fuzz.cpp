// JXMOLTRA's levels file: the bytes as DATA\LEVELS.TXT (through a resource
// archive, the name the game opens), every level's wave text read to its end,
// a few hundred ticks of the enemies of level 1 on the sample world, then the
// first levels started and played for some hundred ticks of the whole tick
// (floor band, waves, weapons, a bonus result) under a movement script from
// the input's tail, all under a fixed sequence of random numbers, and
// everything freed.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/moltra_fuzz_util.h"

namespace {

uint32_t g_state = 1;
int32_t fixed_rand() {
  g_state = g_state * 1103515245u + 12345u;
  return int32_t((g_state >> 16) & 0x7FFF);
}

enum { kLevelsPlayed = 4, kTicksALevel = 150 };

const std::string& world_archive() {
  static const std::string archive = moltra_fuzz::sample_archive("WORLD.DAT");
  return archive;
}

// The sample world, loaded as the game loads it whenever it is not loaded.
bool load_world() {
  if (moltra::level_files_loaded()) return true;
  static JX_IO_INIT init{0, world_archive().c_str(), nullptr};
  jx_io_init(&init);
  moltra_fuzz::small_screen();
  moltra::load_level_files("level\\moltra.def", "level\\moltra.map");
  jx_io_deinit();
  return moltra::level_files_loaded() && moltra::play.created;
}

}  // namespace

// The archive is made before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  world_archive();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string archive = io_fuzz::path("LEVELS.DAT");
  moltra_fuzz::quiet_exits();
  io_fuzz::start();
  if (!load_world()) abort();
  const std::vector<uint8_t> bytes(data, data + size);
  if (!jxpack_write(archive, {{"DATA\\LEVELS.TXT", "DATA\\LEVELS.TXT", bytes, 0x3C}}, 0x5A, nullptr)) abort();
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
  moltra::Levels_Init();
  for (int32_t l = 1; l < moltra::level_count && l < moltra::LEVELS; ++l) {
    moltra::start_waves(l);
    for (int32_t n = 0; n < moltra::GROUPS && moltra::read_next_wave(); ++n) {
    }
  }
  g_state = 1;
  moltra::rules_rand = fixed_rand;
  moltra_fuzz::new_game(1);
  moltra::set_play_field();
  moltra::player.ship_x = float(moltra::field.mx);
  moltra::player.ship_z = float(moltra::field.zb + 2.5);
  moltra::enemies.attack_time = 30;
  moltra::enemies.fire_interval = 50;
  moltra::start_waves(1);
  moltra::waves.next_group_clock = 0;
  for (int t = 0; t < 400; ++t) {
    moltra::update_enemies();
    moltra::update_ramp();
  }
  // The whole tick, level by level, while the file holds up.
  for (int32_t l = 1; l < moltra::level_count && l <= kLevelsPlayed && os_msgbox_sink_log().empty(); ++l) {
    g_state = uint32_t(l);
    moltra_fuzz::new_game(l);
    moltra::start_level();
    moltra_fuzz::play(data, size, kTicksALevel);
  }
  for (int16_t o : moltra::play.enemies) moltra::park_object(o);
  moltra::free_levels();
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
