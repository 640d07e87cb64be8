// Shared by JXMOLTRA's fuzz targets: the whole sample set in one resource
// archive (so the game's fixed names resolve), a small engine screen, and
// the rules played under a movement script taken from the input's tail.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/io_fuzz_util.h"
#include "games/jxmoltra/moltra.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"
#include "tools/jxpack/jxpack_lib.h"
#include "tools/mkdata/mk_moltra.h"

namespace moltra_fuzz {

// What the cached files of `name` start with, whatever the build.
inline std::string cache_stem(const char* name) {
  std::error_code e;
  return std::filesystem::read_symlink("/proc/self/exe", e).filename().string() + "-" + name + "@";
}

// Where this build of the program keeps what it made for `name`: beside the
// program, stamped with its time and size, so a rebuild makes it anew.
inline std::filesystem::path cache_path(const char* name) {
  std::error_code e;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", e);
  if (e) return {};
  const auto time = std::filesystem::last_write_time(exe, e).time_since_epoch().count();
  const auto size = std::filesystem::file_size(exe, e);
  if (e) return {};
  return exe.parent_path() / "fuzz-cache" / (cache_stem(name) + std::to_string(time) + "_" + std::to_string(size));
}

// The archive of every file of the sample set (pictures as the sample makes
// them, or `picture` for every picture name when given; the levels file
// `levels` when given). Making the set takes seconds under the sanitizers and
// each fuzzing run starts afresh, so the archive is kept for the next run of
// the same build.
inline std::string sample_archive(const char* name, const mk::Bytes* picture = nullptr,
                                  const std::string* levels = nullptr) {
  namespace fs = std::filesystem;
  const std::string archive = io_fuzz::path(name);
  const fs::path cache = cache_path(name);
  std::error_code e;
  if (!cache.empty() && fs::is_regular_file(cache, e) && fs::copy_file(cache, archive, fs::copy_options::overwrite_existing, e))
    return archive;
  std::vector<JXPACK_MEMBER> members;
  for (const mk::SetFile& f : mk::moltra_set()) {
    const bool pcx = f.path.size() > 4 && f.path.compare(f.path.size() - 4, 4, ".PCX") == 0;
    const std::string member = jxpack_member_name(f.path);
    const mk::Bytes bytes = picture && pcx                          ? *picture
                            : levels && f.path == "DATA\\LEVELS.TXT" ? mk::Bytes(levels->begin(), levels->end())
                                                                     : f.bytes;
    members.push_back({member, member, bytes, jxpack_key_for(member)});
  }
  if (!jxpack_write(archive, members, 0x5A, nullptr)) abort();
  if (!cache.empty()) {
    // Runs side by side may make it at once: each writes its own file, then
    // renames it into place.
    fs::create_directories(cache.parent_path(), e);
    // Those of earlier builds go.
    const std::string stem = cache_stem(name);
    for (const fs::directory_entry& d : fs::directory_iterator(cache.parent_path(), e))
      if (d.path().filename().string().rfind(stem, 0) == 0) fs::remove(d.path(), e);
    const fs::path temp = cache.string() + "." + std::to_string(getpid());
    if (fs::copy_file(archive, temp, fs::copy_options::overwrite_existing, e)) fs::rename(temp, cache, e);
    if (e) fs::remove(temp, e);
  }
  return archive;
}

// A fatal error returns to the caller; waits end at once.
inline void quiet_exits() {
  tw_set_exit_hook([](int) {});
  tw_set_wait_hook([](int32_t) {});
}

// The engine's screen the level loading sets its viewport from.
inline void small_screen() {
  static uint8_t screen[64 * 48];
  tw_view.screen = screen;
  tw_view.max_x = 63;
  tw_view.max_y = 47;
}

// `ticks` ticks of the rules with a key map driven by the last 32 bytes of
// the input, each byte held for 8 ticks: bits 0-6 right, left, fire, jump,
// F6, level skip, view tilt. The entry flight is cut short after 40 ticks; a
// lost life restarts as the flow restarts it.
inline void play(const uint8_t* data, size_t size, int ticks) {
  using twshell::tws;
  static uint8_t keys[jxframe::KEY_MAP_SIZE];
  static const uint8_t kEntries[] = {77, 75, 57, 28, 64, 63, 78};
  uint8_t* before = jxframe::key_map();
  jxframe::attach_key_map(keys);
  const size_t script = size < 32 ? size : 32;
  for (int tick = 0; tick < ticks && moltra::play.created && os_msgbox_sink_log().empty(); ++tick) {
    memset(keys, 0, sizeof keys);
    const uint8_t move = script ? data[size - script + size_t(tick / 8) % script] : 0;
    for (int bit = 0; bit < 7; ++bit)
      if (move & (1 << bit)) keys[kEntries[bit]] = bit < 2 ? 32 : 1;
    if (tick % 40 == 39 && moltra::player.entry) moltra::camera.x = moltra::camera.reference_x - 0.01;
    moltra::update_game();
    if (moltra::flow.life_lost) moltra::restart_life();
    moltra::flow.paused = false;
  }
  jxframe::attach_key_map(before);
}

// The demo list's entries from Demo_Init on, `tick` once a tick, until a
// demo finishes, a box shows or `ticks` ticks have run (the title menu open,
// so movies are skipped); with the demo tables and a key map in place.
template <typename Tick>
inline void run_demos(Tick tick, int ticks = 3000) {
  using twshell::tws;
  uint8_t keys[jxframe::KEY_MAP_SIZE] = {};
  jxframe::attach_key_map(keys);
  moltra::demo.allocate();
  moltra::flow.menu_open = true;
  twshell::Demo_Init();
  for (int n = 0; n < ticks && !moltra::demo.finished && os_msgbox_sink_log().empty(); ++n) tick();
  if (moltra::demo.finished && os_msgbox_sink_log().empty()) twshell::Demo_Init();
  moltra::demo.free();
  jxframe::attach_key_map(nullptr);
}

// A game's first values, as a new game has them.
inline void new_game(int32_t level) {
  using twshell::tws;
  moltra::flow.level = level;
  moltra::flow.score = 0;
  moltra::flow.lives = 3;
  moltra::flow.life_lost = moltra::demo.playback = moltra::flow.paused = moltra::demo.recording = false;
  moltra::player = moltra::Player{};
  moltra::enemies = moltra::Enemies{};
  moltra::bonus = moltra::Bonus{};
  moltra::camera = moltra::Camera{};
  moltra::state = moltra::Play{};
}

}  // namespace moltra_fuzz
