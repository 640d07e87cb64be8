// The player's, the actors' and the recorder's parts of a level load: their
// code fills these in; until then they do nothing.
#include "games/vk/vk_level.h"

namespace vk {

void player_init() {}
void co_free() {}
void demo_saving_start() {}

}  // namespace vk
