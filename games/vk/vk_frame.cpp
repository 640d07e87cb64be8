// The program: VK's record for the shared frame.
#include "games/vk/vk.h"

namespace vk {

int main(int, char**) { return 1; }

}  // namespace vk
