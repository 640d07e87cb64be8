// Feeds arbitrary bytes to the main game's levels-file reader: read, the
// levels' NAME and MESSAGE lines and the credits drawn into an 8-bit bitmap
// (as data, never as a format; the first few of them), freed, read again
// (not drawn again). The engine's error log is a file for the first inputs only.
#include <cstddef>
#include <cstdint>

#include "fuzz/vornkel2_fuzz_util.h"
#include "games/landshell/lsh_shell.h"

namespace {

// At most this many level texts and credits drawn an input: the drawing is
// the same code for every level, so more only repeats it.
constexpr int kTexts = 40, kCredits = 6;

void draw_all(vornkel2_fuzz::Run& run) {
  const landshell::Levels& l = landshell::levels();
  const JX_RECT r = {0, 0, 160, 8};
  int texts = kTexts;
  for (int32_t i = 0; i < l.count && l.records && texts > 0; ++i) {
    const landshell::LevelRecord& rec = l.records[i];
    if (rec.name && texts-- > 0) jx_font_printf(&run.font, &run.screen, &r, 12, "%s", rec.name);
    for (int32_t m = 0; m < rec.message_count && m < landshell::LEVEL_MESSAGES && texts-- > 0; ++m)
      jx_font_printf(&run.font, &run.screen, &r, 68, "%s", rec.messages[m]);
  }
  landshell::credits().current = -2;
  for (int32_t c = 0; c <= l.credit_count; ++c) {
    if (c >= kCredits && c < l.credit_count) continue;  // the one past the end still tried
    landshell::credits().current = c;
    landshell::credits_draw(&run.font, &run.screen);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  vornkel2_fuzz::Run run;
  const std::string path = io_fuzz::path("levels.eng");
  io_fuzz::write(path, data, size);
  for (int pass = 0; pass < 2; ++pass) {
    landshell::init_levels_information(landshell::main_levels_format(), path.c_str());
    if (pass == 0) draw_all(run);  // the second read draws nothing the first did not
    landshell::free_levels_information();
  }
  io_fuzz::error_log_closed();
  return 0;
}
