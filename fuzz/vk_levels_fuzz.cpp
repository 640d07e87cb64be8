// Feeds arbitrary bytes to VK's levels-file reader under the VK profile:
// read, every phrase the rules look up searched, the levels' NAME and MESSAGE
// lines, the missions and the credits drawn into an 8-bit bitmap (as data,
// never as a format; the first few of them), read again without a free
// (refused), freed.
#include <cstddef>
#include <cstdint>

#include "fuzz/vornkel2_fuzz_util.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_mission.h"
#include "platform/base/jx_base.h"

namespace {

const char* const kPhrases[] = {"SAVED GAME", "EMPTY SLOT", "COIN", "SMALL COIN", "ALL COINS",
                                "MISSION",    "SECRET",     "BEE",  "SPIDER",     "VORN",
                                "ZARDEK",     "GHOST",      "SNAKE", "SKELETON",  "OWL"};

// At most this many level and mission texts and credits drawn an input: the
// drawing is the same code for every level, so more only repeats it.
constexpr int kTexts = 16, kCredits = 3;

void use_all(vornkel2_fuzz::Run& run) {
  const landshell::Levels& l = landshell::levels();
  const JX_RECT r = {0, 0, 160, 8};
  for (const char* p : kPhrases) jx_font_printf(&run.font, &run.screen, &r, 12, "%s", gen_phrase_search(p));
  int texts = kTexts;
  for (int32_t i = 0; i < l.count && l.records && texts > 0; ++i) {
    const landshell::LevelRecord& rec = l.records[i];
    if (rec.name && texts-- > 0) jx_font_printf(&run.font, &run.screen, &r, 12, "%s", rec.name);
    for (int32_t m = 0; m < rec.message_count && m < landshell::LEVEL_MESSAGES && texts-- > 0; ++m)
      jx_font_printf(&run.font, &run.screen, &r, 68, "%s", rec.messages[m]);
  }
  for (int32_t i = 0; i < l.mission_count; ++i) {
    const char* text = landshell::mission_text(i);  // every mission looked up
    if (texts-- > 0) jx_font_printf(&run.font, &run.screen, &r, 12, "%s", text);
  }
  landshell::credits().current = -2;
  for (int32_t c = 0; c <= l.credit_count; ++c) {
    if (c >= kCredits && c < l.credit_count) continue;  // the one past the end still tried
    landshell::credits().current = c;
    landshell::credits_draw(&run.font, &run.screen);
  }
}

// Every mission's waves read over an empty enemy table: enemies added
// (waiting, none shown up) and counted.
void play_missions() {
  const landshell::Levels& l = landshell::levels();
  for (int32_t i = 0; i < l.mission_count; ++i) {
    vk::enemies_reset();
    vk::missions_reset();
    vk::Player& m = vk::state().player;
    m.mission_number = i - 1;
    m.stages_left = 0;
    for (int wave = 0; wave < 100; ++wave) {
      vk::mission_stages_update(true);
      if (vk::enemy_count(-1) > vk::ENEMY_SLOTS) __builtin_trap();
      vk::enemies_reset();
      if (m.stages_left <= 0) break;
    }
  }
  vk::enemies_reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // The font module's test sources are written once by the newer build (this
  // one writes no 24-bit pictures).
  static const bool sources = [] {
    io_fuzz::start();
    font_fuzz::write_sources();
    return true;
  }();
  (void)sources;
  jx_profile_set(JX_PROFILE_VK);
  vornkel2_fuzz::Run run;
  const std::string path = io_fuzz::path("levels.eng");
  io_fuzz::write(path, data, size);
  landshell::levels_reset_numbers();
  landshell::init_levels_information(vk::levels_format(), path.c_str());
  use_all(run);
  play_missions();
  landshell::init_levels_information(vk::levels_format(), path.c_str());  // refused: nothing changes
  landshell::free_levels_information();
  io_fuzz::error_log_closed();
  return 0;
}
