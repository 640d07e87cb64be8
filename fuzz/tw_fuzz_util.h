// Shared set-up of the tile-world fuzz targets: the exit and wait hooks off,
// a memory limit so huge worlds take the out-of-memory path, the message-box
// sink on, and the fixed world of the fixture builder (pictures, F.DEF,
// F.MAP) in a resource archive, so the names a file gives resolve whatever the
// fuzzer's working folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/io_fuzz_util.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_anim.h"
#include "tileworld/tw_back.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_level.h"
#include "tileworld/tw_object.h"
#include "tools/jxpack/jxpack_lib.h"
#include "tools/mkdata/mk_tileworld.h"

namespace tw_fuzz {

inline void start() {
  static const std::string archive = [] {
    tw_set_exit_hook([](int) {});
    tw_set_wait_hook([](int32_t) {});
    tw_set_memory_limit(4 << 20);
    const mk::Level level = mk::fuzz_level();
    std::vector<JXPACK_MEMBER> members;
    auto add = [&members](const std::string& name, const mk::Bytes& bytes) {
      members.push_back({name, name, bytes, jxpack_key_for(name)});
    };
    for (const auto& [name, picture] : level.pictures) add(name, mk::pcx_bytes(picture));
    const std::string def = level.def.text();
    add("F.DEF", mk::Bytes(def.begin(), def.end()));
    add("F.MAP", level.map.bytes());
    const std::string path = io_fuzz::path("TILEWORLD.DAT");
    if (!jxpack_write(path, members, 0x5A, nullptr)) abort();
    return path;
  }();
  io_fuzz::start();
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
}

// Runs the loaded level a few ticks and asks it for floor heights.
inline void play() {
  for (int tick = 0; tick < 8; tick++) {
    update_animated_bitmaps(3.0);
    update_moving_cells(3.0);
    update_animated_objects(3.0);
  }
  volatile double sum = 0;
  for (double z = -12; z < 100; z += 7.5)
    for (double x = -12; x < 100; x += 7.5) sum = sum + get_floor_height(x, z);
}

inline void stop() {
  free_level();
  free_background();
  free_transparency_tables();
  jx_io_deinit();
  os_msgbox_sink_clear();
}

}  // namespace tw_fuzz
