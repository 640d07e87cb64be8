// The actors' and the recorder's parts of a level load: their
// code fills these in; until then they do nothing.
#include "games/vk/vk_level.h"

namespace vk {

void enemies_reset() {}
void particles_init() {}

}  // namespace vk
