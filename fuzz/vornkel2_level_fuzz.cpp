// A VORNKEL2 level: the bytes split into a definition file and a map (two
// bytes give the definition's length, a third the level type), loaded by
// level_load as the game loads a level (no OpenGL: textures are made without
// pictures), its briefing drawn into an 8-bit virtual screen (by the first
// inputs: it is the same for all), then 500 ticks
// of the rules under a key script from the input's tail (fewer when an error
// halts the rules), and everything freed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_obj.h"
#include "engine3d/lnd_load.h"
#include "fuzz/io_fuzz_util.h"
#include "games/landshell/lsh_briefing.h"
#include "games/vornkel2/vornkel2_rules.h"
#include "games/vornkel2/vornkel2_rules_local.h"
#include "platform/base/jx_base.h"
#include "platform/bit/jx_bit.h"
#include "tools/mkdata/mk_vornkel2_levels.h"

namespace {

// The level's two files, each written only when an input's part differs
// from what the file holds (mutations often keep one part whole): the game
// only reads them.
struct Part {
  std::string path, held;
  bool written = false;

  void write(const uint8_t* data, size_t size) {
    if (written && held.size() == size && (size == 0 || memcmp(held.data(), data, size) == 0)) return;
    held.assign(reinterpret_cast<const char*>(data), size);
    io_fuzz::write(path, data, size);
    written = true;
  }
};
Part g_def, g_map;
uint8_t g_type = 0;
PCX_BITMAP g_screen{};

// The level asks for the loading screen and the briefing twice (both
// buffers): the briefing is drawn once an input, and only by the first few
// (libFuzzer counts no coverage of the very first): nothing in an input
// changes it, and it changes nothing the level reads.
bool g_briefed = false;
int g_briefings = 0;

void briefing(int) {
  if (g_briefed || g_briefings >= 3) return;
  g_briefed = true;
  ++g_briefings;
  landshell::Briefing b{};
  b.level = 1;
  b.help_level = 29;
  b.screen = &g_screen;
  landshell::briefing_draw(b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gen_set_exit_hook([](int) {});
  gen_set_close_request([] {});
  io_fuzz::start();
  // A level names the same absent pictures and models input after input, and
  // nothing else adds files where they are looked for.
  os_file_test_trust_misses(1);
  // The briefing is the same for every input: a picture of the game's width
  // but few lines, and a small screen, take it through the same decoding and
  // scaling at a fraction of the cost.
  const std::string picture = io_fuzz::path("BRIEF.PCX");
  const mk::Bytes brief = mk::v2_pcx(320, 6, [](int x, int y) -> uint8_t {
    if (x < 4 || y == 0) return 0xF5;
    return uint8_t((x / 5) * 29 + y * 11);
  });
  io_fuzz::write(picture, brief.data(), brief.size());
  const std::string levels = io_fuzz::path("LEVELS.ENG");
  const std::string text = "LEVEL 1\r\nNAME Fuzz\r\nBITMAP " + picture + "\r\nMESSAGE goal\r\n";
  io_fuzz::write(levels, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  landshell::init_levels_information(landshell::main_levels_format(), levels.c_str());
  const JX_RECT r{0, 0, 64, 48};
  if (!jx_bit_alloc(&g_screen, &r, 8)) abort();
  const gen_information info{1, 64, 0};
  lnd_init(&info);
  gen_keyb_init();
  g_def.path = io_fuzz::path("FUZZ.DEF");
  g_map.path = io_fuzz::path("FUZZ.MAP");
  vornkel2::Host host{};
  host.level = [](int32_t n) {
    return vornkel2::LevelInfo{n == 1, g_type, g_def.path.c_str(), g_map.path.c_str(), nullptr};
  };
  host.screen = briefing;
  vornkel2::set_host(host);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io_fuzz::start();
  gen_info_reset();
  const size_t head = size < 3 ? size : 3;
  const size_t wanted = size < 3 ? 0 : size_t(data[0] | data[1] << 8);
  g_type = size < 3 ? 0 : data[2] & 1;
  const size_t def_size = wanted < size - head ? wanted : size - head;
  g_def.write(data + head, def_size);
  g_map.write(data + head + def_size, size - head - def_size);
  // The key script: up to 64 bytes of the tail, one a tick, round and round.
  const size_t script = size - head < 64 ? size - head : 64;
  const uint8_t* keys = data + size - script;
  jx_rand_seed(7);
  g_briefed = false;
  vornkel2::State& s = vornkel2::state();
  s.current_level = 1;
  s.level_loaded = s.game_active = s.playback = 0;
  s.briefing = s.invisible = 0;
  vornkel2::start_game();
  vornkel2::set_game_active();
  static const int kScan[8] = {vornkel2::SCAN_LEFT, vornkel2::SCAN_RIGHT, vornkel2::SCAN_UP, vornkel2::SCAN_DOWN,
                               vornkel2::SCAN_SPACE, vornkel2::SCAN_CTRL, vornkel2::SCAN_SHIFT, vornkel2::SCAN_ENTER};
  for (int tick = 0; tick < 500 && s.level_loaded; tick++) {
    const uint8_t k = script ? keys[size_t(tick) % script] : 0;
    for (int b = 0; b < 8; b++) gen_keyb_set(kScan[b], (k >> b) & 1);
    vornkel2::player_update();
    vornkel2::particles_update();
    vornkel2::next_level();
    // A rules error halts the level until the window closes: nothing moves.
    if (vornkel2::rules_halted()) break;
  }
  vornkel2::level_free();
  lnd_texture_renames_free();
  os_msgbox_sink_clear();
  io_fuzz::error_log_closed();
  return 0;
}
