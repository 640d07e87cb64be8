// A JXZARDEK level: the bytes split into level\Zardek.def and a map (see
// zardek_world_fuzz.h), loaded as the game loads a level, the player placed,
// then a few hundred ticks of the level's mechanisms with every door opened.
// The sample definition's pictures sit in a resource archive, so its names
// resolve; other names fail as missing files do.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/io_fuzz_util.h"
#include "games/jxzardek/zardek_rules.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_pcx.h"
#include "tools/jxpack/jxpack_lib.h"
#include "tools/mkdata/mk_zardek.h"

namespace {

const std::string& archive() {
  static const std::string path = [] {
    tw_set_exit_hook([](int) {});
    tw_set_wait_hook([](int32_t) {});
    tw_set_memory_limit(4 << 20);
    tw_set_picture_cache(1);  // the archive's pictures never change
    tw_set_block_reuse(1);     // and a level's tables are the same sizes each time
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

bool zk_ok() { return zardek::zk.level_loaded && objects && zardek::zk.player >= 0; }

// The rules under a movement script from the input's last bytes (each held
// for eight ticks: bits 0-5 right, left, up, fire, level skip, the view
// tilt), a frame drawn every tenth tick.
void play(const uint8_t* data, size_t size) {
  using twshell::tws;
  static uint8_t keys[jxframe::KEY_MAP_SIZE];
  static const uint8_t kEntries[] = {77, 75, 72, 57, 63, 78};
  zardek::LevelTable& t = zardek::level_table;
  t.sky[1] = 1;
  t.sky_width[1] = 500;
  t.sky_depth[1] = 80;
  t.sky_altitude[1] = 15;
  t.sky_height[1] = 33;
  t.sky_scroll_x[1] = 10;
  zardek::level_count = 2;
  jxframe::attach_key_map(keys);
  zardek::flow.level = 1;
  zardek::flow.lives = 3;
  zardek::flow.score = 0;
  zardek::flow.dying = zardek::flow.life_lost = zardek::demo.playback = zardek::flow.paused = false;
  tws.end_countdown = -1;
  const size_t script = size < 32 ? size : 32;
  for (int tick = 0; tick < 400 && zk_ok(); tick++) {
    memset(keys, 0, sizeof keys);
    const uint8_t move = script ? data[size - script + size_t(tick / 8) % script] : 0;
    for (int bit = 0; bit < 6; bit++)
      if (move & (1 << bit)) keys[kEntries[bit]] = bit < 3 ? 32 : 1;
    zardek::update_game();
    if (tick % 10 == 0 && zk_ok()) zardek::draw_frame();
    if (zardek::flow.life_lost) zardek::place_player();
  }
  jxframe::attach_key_map(nullptr);
}

}  // namespace

// The archive is made before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  archive();
  return 0;
}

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
  jxframe::set_time_step(0.3);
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
    play(data, size);
  }
  zardek::unload_level_files();
  free_background();
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
