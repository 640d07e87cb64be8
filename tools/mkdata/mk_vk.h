// The VK sample set: its texts, fonts, palette, splash, sounds, music and
// levels file, all made here from code. Text files end their lines in CR LF.
#pragma once
#include <vector>

#include "tools/mkdata/mk_zardek.h"

namespace mk {

std::vector<SetFile> vk_set();

}  // namespace mk
