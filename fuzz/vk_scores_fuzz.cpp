// Feeds arbitrary bytes to VK's high-score table as its INI file: read, a
// score entered, the name edited by every menu event, the five rows drawn
// (as data, never as a format), written back. (Reading the written file
// again reached nothing the first read does not.)
#include <cstddef>
#include <cstdint>

#include "fuzz/vornkel2_fuzz_util.h"
#include "games/vk/vk.h"
#include "platform/base/jx_base.h"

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
  vk::reset_state();
  const std::string path = io_fuzz::path("SCORES.INI");
  io_fuzz::write(path, data, size);
  vk::State& s = vk::state();
  s.scores = vk::high_scores_read(path.c_str(), "High-Scores");
  // The score from the input's last bytes, so that every rank is reached.
  uint32_t bits = 0;
  for (size_t i = size > 4 ? size - 4 : 0; i < size; ++i) bits = bits * 256 + data[i];
  const int32_t score = int32_t(bits);
  if (vk::high_score_enter(score)) {
    const int32_t events[] = {JX_MENU_EVENT_UP,    JX_MENU_EVENT_DOWN,   JX_MENU_EVENT_DOWN,  JX_MENU_EVENT_RIGHT,
                              JX_MENU_EVENT_UP,    JX_MENU_EVENT_LEFT,   JX_MENU_EVENT_RIGHT, JX_MENU_EVENT_RIGHT,
                              JX_MENU_EVENT_SELECT, JX_MENU_EVENT_SELECT, JX_MENU_EVENT_ESCAPE};
    for (int32_t e : events) vk::name_entry_event(e);
  }
  const JX_RECT r = {0, 0, 160, 8};
  char row[1024];
  for (int32_t n = 1; n <= 5; ++n)
    if (vk::high_score_row(n, row, sizeof row)) jx_font_printf(&run.font, &run.screen, &r, 12, "%s", row);
  vk::high_scores_write(s.scores, path.c_str(), "High-Scores");
  vk::high_scores_free(s.scores);
  vk::reset_state();
  return 0;
}
