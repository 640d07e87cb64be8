// The level's entry points; the level code fills them in.
#include "games/vk/vk.h"

namespace vk {

void level_load(const char*, const char*) {}
void level_free() {}
void briefing_draw() {}
void help_screen_draw() {}

}  // namespace vk
