// The recorder's part of a level load: its code fills this in; until then
// it does nothing.
#include "games/vk/vk_level.h"

namespace vk {

void demo_saving_start() {}

}  // namespace vk
