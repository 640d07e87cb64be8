// JXMOLTRA's levels file: the bytes as DATA\LEVELS.TXT (through a resource
// archive, the name the game opens), every level's wave text read to its end,
// then a few hundred ticks of the enemies of level 1 on the sample world under
// a fixed sequence of random numbers, and everything freed.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/io_fuzz_util.h"
#include "games/jxmoltra/moltra.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_level.h"
#include "tools/jxpack/jxpack_lib.h"
#include "tools/mkdata/mk_moltra.h"

namespace {

uint32_t g_state = 1;
int32_t fixed_rand() {
  g_state = g_state * 1103515245u + 12345u;
  return int32_t((g_state >> 16) & 0x7FFF);
}

// The sample world, loaded once from its own archive; the play objects made.
void load_world() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  std::vector<JXPACK_MEMBER> members;
  for (const mk::SetFile& f : mk::moltra_set())
    if (f.archived) {
      const std::string name = jxpack_member_name(f.path);
      members.push_back({name, name, f.bytes, 0x21});
    }
  static const std::string archive = io_fuzz::path("WORLD.DAT");
  if (!jxpack_write(archive, members, 0x5A, nullptr)) abort();
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
  if (Load_Level("level\\moltra.def", "level\\moltra.map", 1) != 0) abort();
  moltra::create_play_objects();
  moltra::set_play_field();
  jx_io_deinit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string archive = io_fuzz::path("LEVELS.DAT");
  tw_set_exit_hook([](int) {});
  tw_set_wait_hook([](int32_t) {});
  io_fuzz::start();
  load_world();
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
  moltra::player = moltra::Player{};
  moltra::player.ship_x = float(moltra::field.mx);
  moltra::player.ship_z = float(moltra::field.zb + 2.5);
  moltra::enemies = moltra::Enemies{};
  moltra::enemies.attack_time = 30;
  moltra::enemies.fire_interval = 50;
  moltra::state = moltra::Play{};
  moltra::start_waves(1);
  moltra::waves.next_group_clock = 0;
  for (int t = 0; t < 400; ++t) {
    moltra::update_enemies();
    moltra::update_ramp();
  }
  for (int16_t o : moltra::play.enemies) moltra::park_object(o);
  moltra::free_levels();
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
