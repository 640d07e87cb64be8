// The bytes split into data\demos.dat and a recording D.DEM (the first byte
// is the list's length), then Demo_Init and the ticks of the demo it starts,
// drawing the rules' numbers and movement bytes until it finishes or 3000
// ticks have run. The title menu stays open, so movie entries are skipped.
// Then the same files again with JXMOLTRA's record: a recorded demo starts
// the sample world's level and every tick runs the game's rules, on a levels
// file whose waves and attacks come quickly, for at most 800 ticks.
#include "fuzz/moltra_fuzz_util.h"
#include "fuzz/tws_fuzz_util.h"
#include "tileworld/tw_pcx.h"

namespace {

using twshell::tws;

// The replay with JXMOLTRA's rules: its quick levels have the dives, beams and
// captures before this tick.
constexpr int kRulesTicks = 800;

// `line` with every `nth` of its numbers (counted from `first`) divided by `by`.
std::string divided(const std::string& line, int first, int nth, int by) {
  std::string out;
  size_t at = 0;
  for (int n = 0; at < line.size(); ++n) {
    const size_t end = std::min(line.find(' ', at), line.size());
    const std::string token = line.substr(at, end - at);
    out += (n ? " " : "") + (n >= first && (n - first) % nth == 0 ? std::to_string(std::stoi(token) / by) : token);
    at = end + 1;
  }
  return out;
}

// The sample levels file made quick: enemies of a group enter five times as
// often, a wave follows the last after a fifth of its delay, paths are flown
// four times and dives eight times as fast, and attacks start soon after the
// formation is full. A recording reaches the dives, the beam, a capture and
// the enemies' fire within a few hundred ticks.
std::string quick_levels() {
  std::vector<std::string> lines;
  // >N z x heading spawn-interval, then the frames.
  for (const std::string& l : mk::moltra_movement_lines()) lines.push_back(l[0] == '>' ? divided(l, 4, 1000, 5) : l);
  for (int level = 1; level <= 3; ++level)
    for (std::string l : mk::moltra_level_block(level)) {
      if (l[0] == '@') l = "@800";
      if (l[0] == '%') l = "%400";
      if (l[0] == '$') l = "$30";
      // ")movement forces delay ...": every third number a delay.
      if (l[0] == ')') l = ")" + divided(l.substr(1), 2, 3, 5);
      lines.push_back(l);
    }
  return mk::crlf(lines);
}

const std::string& moltra_archive() {
  static const std::string levels = quick_levels();
  static const std::string archive = moltra_fuzz::sample_archive("MOLTRA.DAT", nullptr, &levels);
  return archive;
}

// The sample world and levels file, loaded whenever a level view left none.
bool moltra_world() {
  const std::string& archive = moltra_archive();
  static const bool levels = [] {
    static JX_IO_INIT init{0, moltra_archive().c_str(), nullptr};
    jx_io_init(&init);
    moltra::Levels_Init();
    jx_io_deinit();
    return moltra::level_count > 1;
  }();
  if (!levels) abort();
  if (moltra::level_files_loaded()) return true;
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
  moltra_fuzz::small_screen();
  moltra::load_level_files("level\\moltra.def", "level\\moltra.map");
  jx_io_deinit();
  return moltra::level_files_loaded();
}

void moltra_replay(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  if (!moltra_world()) abort();
  tws_fuzz::start(files);
  tws.game = &moltra::game();
  moltra_fuzz::run_demos(
      [] {
        if (!tws.level_view) moltra::update_game();
        if (moltra::flow.life_lost) moltra::restart_life();
      },
      kRulesTicks);
  tws_fuzz::stop();
  // A level view left another world or none: the sample world comes back now,
  // so that the next input starts from it and this one frees what it made.
  if (!moltra_world()) abort();
}

}  // namespace

// The archive is made before the first input, outside its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  moltra_archive();
  tw_set_picture_cache(1);  // the archive's pictures never change
  tw_set_block_reuse(1);     // and a level's tables are the same sizes each time
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t list = data[0] < size - 1 ? data[0] : size - 1;
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"DATA\\DEMOS.DAT", std::vector<uint8_t>(data + 1, data + 1 + list)},
      {"D.DEM", std::vector<uint8_t>(data + 1 + list, data + size)}};
  tws_fuzz::start(files);
  moltra_fuzz::run_demos([] {
    volatile uint32_t mixed = moltra::demo.movement(0);
    mixed = mixed + uint32_t(moltra::demo.rand());
    moltra::demo.step();
  });
  tws_fuzz::stop();
  moltra_replay(files);
  // The names the input asked for and lacked: kept, each new one would look
  // like a leak to the fuzzer, which then runs the input again to be sure.
  os_file_test_forget_misses();
  return 0;
}
