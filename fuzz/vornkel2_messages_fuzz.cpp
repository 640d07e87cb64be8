// Feeds arbitrary bytes to the main game's messages loader: loaded, messages
// 1-12 drawn with their formatted values (a number for 6 and 7, a text for
// 10), freed.
#include <cstddef>
#include <cstdint>

#include "fuzz/vornkel2_fuzz_util.h"
#include "games/landshell/lsh_shell.h"

namespace {

bool g_menu = false;
bool menu_shown() { return g_menu; }
landshell::MessageValue value(int32_t n) {
  landshell::MessageValue v;
  if (n == 6 || n == 7) v = {landshell::MessageValue::INTEGER, n == 6 ? 3 : -2147483647 - 1, nullptr};
  if (n == 10) v = {landshell::MessageValue::TEXT, 0, "%s%n%d The Green Valley"};
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  vornkel2_fuzz::Run run;
  const std::string path = io_fuzz::path("messages.eng");
  io_fuzz::write(path, data, size);
  landshell::MessageList* list = landshell::messages_load(path.c_str());
  const landshell::MessageContext context{&run.font, &run.screen, menu_shown, value};
  for (int pass = 0; pass < 2; ++pass) {
    g_menu = pass == 1;
    for (int32_t n = 0; n <= 13; ++n) landshell::message_draw(list, n, context);
  }
  landshell::messages_free(list);
  return 0;
}
