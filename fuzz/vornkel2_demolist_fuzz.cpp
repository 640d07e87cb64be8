// The bytes as VORNKEL2's demo list (section "Demos"): loaded, stepped
// through its items on a clock of its own (the names resolve to small fixed
// files: a picture, a movie, two demos), under the menu for a while,
// activated off and on, each recorded demo ended as if its steps ran out,
// and freed. No OpenGL: the movie's frames are stepped, not drawn.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/io_fuzz_util.h"
#include "games/common/jx_demo.h"
#include "games/landshell/lsh_attract.h"
#include "platform/bit/jx_bit.h"
#include "platform/io/jx_io.h"
#include "tools/mkdata/mk_flic.h"
#include "tools/mkdata/mk_tileworld.h"
#include "tools/mkdata/mk_vornkel2_demos.h"

namespace {

uint32_t g_now = 0;
bool g_menu = false, g_movie = false;
PCX_BITMAP* g_screen = nullptr;
landshell::DemoList* g_list = nullptr;

void fixed_files() {
  static bool written = false;
  if (written) return;
  written = true;
  std::filesystem::create_directories(io_fuzz::path("DEMOS"));
  std::filesystem::create_directories(io_fuzz::path("SND"));
  const mk::Bytes pcx = mk::pcx_bytes(mk::picture_fn(40, 30, [](int x, int y) { return uint8_t(x + y); }));
  io_fuzz::write(io_fuzz::path("DEMOS/ATTRACT.PCX"), pcx.data(), pcx.size());
  const mk::Bytes flc = mk::flic_sample(true, 16, 12, 3);
  io_fuzz::write(io_fuzz::path("DEMOS/ATTRACT.FLC"), flc.data(), flc.size());
  for (int level : {1, 2}) {
    const mk::Bytes demo = mk::vornkel2_demo_file(level, {4, 4, 16}, {1, 2});
    io_fuzz::write(io_fuzz::path(level == 1 ? "DEMOS/DEMO1.DAT" : "DEMOS/DEMO2.DAT"), demo.data(), demo.size());
  }
  io_fuzz::write(io_fuzz::path("SND/TITLE.S3M"), pcx.data(), 16);
}

landshell::AttractHooks hooks() {
  landshell::AttractHooks h{};
  h.now = [] { return g_now; };
  h.menu_shown = [] { return g_menu; };
  // The game's recorder reads the file whole.
  h.demo_start = [](const char* file, bool) {
    jxframe::DemoFile d;
    jxframe::DemoRecorder::load_file(file, jxframe::DemoSizes{40000, 20000, true}, &d);
  };
  h.screen = [] { return g_screen; };
  h.movie_playing = &g_movie;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  // The file module, fresh each input (no font: the list draws no text).
  io_fuzz::start();
  static JX_IO_INIT io{0, nullptr, nullptr};
  jx_io_init(&io);
  fixed_files();
  // The lists name absent files input after input, all looked for in the
  // private folder, where nothing else adds any.
  os_file_test_trust_misses(1);
  static PCX_BITMAP screen = [] {
    PCX_BITMAP b{};
    const JX_RECT r = {0, 0, 160, 120};
    if (!jx_bit_alloc(&b, &r, 8)) abort();
    return b;
  }();
  g_screen = &screen;
  const std::string path = io_fuzz::path("DEMOS.INI");
  io_fuzz::write(path, data, size);
  char home[4096];
  if (!getcwd(home, sizeof home) || chdir(io_fuzz::path("").c_str()) != 0) abort();
  g_now = 0xFFFFF000u;  // the clock wraps on the way
  g_menu = g_movie = false;
  g_list = landshell::demo_list_load("DEMOS.INI", "Demos", hooks());
  // 64 updates, a fifth of a second apart (items pass, the clock wraps).
  for (int i = 0; i < 64 && g_list; ++i) {
    g_now += 211;
    g_menu = i >= 24 && i < 34;
    if (i == 40) landshell::demo_list_activate(g_list, false);
    if (i == 41) landshell::demo_list_activate(g_list, true);
    if (i % 7 == 0) landshell::demo_list_end_item(g_list);
    landshell::demo_list_update(g_list);
  }
  landshell::demo_list_free(g_list);
  g_list = nullptr;
  if (chdir(home) != 0) abort();
  jx_io_deinit();
  os_msgbox_sink_clear();
  return 0;
}
