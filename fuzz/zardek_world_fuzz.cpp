// A JXZARDEK level: the bytes split into level\Zardek.def and a map (see
// zardek_world_fuzz.h), loaded as the game loads a level, the player placed,
// then a few hundred ticks of the level's mechanisms with every door opened.
// The sample definition's pictures sit in a resource archive, so its names
// resolve; other names fail as missing files do.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/io_fuzz_util.h"
#include "games/jxzardek/zardek_world.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tools/jxpack/jxpack_lib.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

const std::string& archive() {
  static const std::string path = [] {
    tw_set_exit_hook([](int) {});
    tw_set_wait_hook([](int32_t) {});
    tw_set_memory_limit(4 << 20);
    const mk::Level level = mk::zardek_level(1);
    std::vector<JXPACK_MEMBER> members;
    auto add = [&members](const std::string& name, const mk::Bytes& bytes) {
      const std::string member = jxpack_member_name(name);
      members.push_back({member, member, bytes, jxpack_key_for(member)});
    };
    for (const auto& [name, picture] : level.pictures) add(name, mk::pcx_bytes(picture));
    add("DATA\\TRANSP.TAB", mk::transp_tab(mk::zardek_tables(mk::palette_spectrum())));
    const std::string p = io_fuzz::path("ZARDEK.DAT");
    if (!jxpack_write(p, members, 0x5A, nullptr)) abort();
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zardek::zk;
  static const std::string def = io_fuzz::path("ZARDEK.DEF"), map = io_fuzz::path("LEVEL.MAP");
  const std::string& pack = archive();
  io_fuzz::start();
  static JX_IO_INIT init{0, pack.c_str(), nullptr};
  jx_io_init(&init);
  static uint8_t screen[64 * 48];
  tw_view.screen = screen;
  tw_view.max_x = 63;
  tw_view.max_y = 47;
  const size_t n = size < 2 ? 0 : size_t(data[0] | data[1] << 8);
  const size_t def_size = size < 2 ? 0 : n < size - 2 ? n : size - 2;
  io_fuzz::write(def, data + (size < 2 ? size : 2), def_size);
  io_fuzz::write(map, data + (size < 2 ? size : 2) + def_size, size - (size < 2 ? size : 2) - def_size);
  zk = zardek::State{};
  twshell::tws.time_step = 0.3;
  jx_rand_seed(7);
  if (zardek::load_level_files(def.c_str(), map.c_str()) && zardek::place_player()) {
    for (zardek::DoorKind& k : zk.doors) k.moving = 1;
    for (int tick = 0; tick < 300; tick++) {
      if (!zardek::animate_water(0.5)) break;
      zardek::spawn_lava_bubbles();
      zardek::update_doors();
      zardek::update_elevators();
      zardek::update_spawned_objects();
      if (tick % 50 == 0) {
        const World_Object& p = objects[zk.player];
        zardek::add_points_with_text(250, p.x, p.y, p.z);
        zardek::spawn_burst(zk.player);
        zardek::spawn_object(tick % 7, 1 + tick % 3, 20, tick % 2 ? 15 : 120, p.x, p.y, p.z, tick % 3 - 1);
      }
    }
  }
  zardek::unload_level_files();
  free_background();
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
