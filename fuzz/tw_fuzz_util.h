// Shared set-up of the tile-world fuzz targets: the exit and wait hooks off,
// a memory limit so huge worlds take the out-of-memory path (1 MB: a bigger
// world only costs time; the fixed one and the default 100 x 100 fit), the message-box
// sink on, and the fixed world of the fixture builder (pictures, F.DEF,
// F.MAP, five transparency tables FUZZ.TAB) in a resource archive, so the
// names a file gives resolve whatever the fuzzer's working folder. A loaded
// level is played a few ticks and drawn from a few cameras.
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
#include "tileworld/tw_pcx.h"
#include "tileworld/tw_render.h"
#include "tools/jxpack/jxpack_lib.h"
#include "tools/mkdata/mk_tileworld.h"

namespace tw_fuzz {

inline void start() {
  static const std::string archive = [] {
    tw_set_exit_hook([](int) {});
    tw_set_wait_hook([](int32_t) {});
    tw_set_memory_limit(1 << 20);
    tw_set_picture_cache(1);  // the archive's pictures never change
    tw_set_block_reuse(1);     // and a level's tables are the same sizes each time
    const mk::Level level = mk::fuzz_level();
    std::vector<JXPACK_MEMBER> members;
    auto add = [&members](const std::string& name, const mk::Bytes& bytes) {
      members.push_back({name, name, bytes, jxpack_key_for(name)});
    };
    for (const auto& [name, picture] : level.pictures) add(name, mk::pcx_bytes(picture));
    const std::string def = level.def.text();
    add("F.DEF", mk::Bytes(def.begin(), def.end()));
    add("F.MAP", level.map.bytes());
    std::vector<mk::Table> tables;
    for (int k = 1; k <= 5; k++) tables.push_back(mk::table_fn([k](int a, int b) { return uint8_t(a * k + b); }));
    add("FUZZ.TAB", mk::transp_tab(tables));
    const std::string path = io_fuzz::path("TILEWORLD.DAT");
    if (!jxpack_write(path, members, 0x5A, nullptr)) abort();
    return path;
  }();
  // A definition's settings outlive its level: each input starts from the
  // defaults, so what it does does not hang on the input before it.
  tw_settings = TW_SETTINGS{};
  io_fuzz::start();
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
}

// Draws the loaded level into a small screen from cameras inside, at the
// edges of and outside the world, with shading and edge smoothing on.
inline void render() {
  static uint8_t screen[64 * 48];
  tw_view.screen = screen;
  set_viewport(47, 63);
  load_transparency_tables("FUZZ.TAB");
  init_3d_engine();
  tw_shading.cells = tw_shading.objects = tw_shading.smoothing = 1;
  tw_shading.start = 2;
  const double s = tw_settings.cell_size, w = world_columns * s, d = world_rows * s;
  const double cameras[][3] = {{w / 2, 6, d}, {w / 3, 30, d / 2 + 3}, {s / 2, -10, s * 1.5}, {-w, 0, 2 * d}};
  for (const auto& c : cameras) render_world(c[0], c[1], c[2], 0);
  tw_view.shift = 40;
  render_world(w / 2, 15, d + 7, 1);
  tw_view.shift = 0;
  close_3d_engine();
}

// Runs the loaded level a few ticks, asks it for floor heights and draws it.
inline void play() {
  for (int tick = 0; tick < 8; tick++) {
    update_animated_bitmaps(3.0);
    update_moving_cells(3.0);
    update_animated_objects(3.0);
  }
  volatile double sum = 0;
  for (double z = -12; z < 100; z += 7.5)
    for (double x = -12; x < 100; x += 7.5) sum = sum + get_floor_height(x, z);
  render();
}

inline void stop() {
  free_level();
  free_background();
  free_transparency_tables();
  jx_io_deinit();
  os_msgbox_sink_clear();
}

}  // namespace tw_fuzz
