// The VK attract sequence's sample files: the demo list, a picture, an FLC
// movie and two demo files, all made here from code.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_bytes.h"
#include "tools/mkdata/mk_tileworld.h"

namespace mk {

// DATA\DEMOS.INI, section "Demos": SND\TITLE.S3M, DEMOS\ATTRACT.PCX (4 s),
// DEMOS\ATTRACT.FLC (8 s), DEMOS\DEMO1.DAT (30 s) and DEMOS\DEMO2.DAT under
// the credits (9999998).
std::string vk_demos_ini();
// Snowy peaks at night with pines and a moon, 320 x 240.
Picture vk_attract_picture();
// The peaks panned along, the name flying in from the right (320 x 240).
Bytes vk_attract_movie();

// A demo record: the key mask held for `ticks` ticks (1 or more).
struct VkHold {
  int ticks;
  uint16_t keys;
};
// A demo file: level, record count, seed, then the run-length records
// {repeat, 0, mask}, a hold longer than 256 ticks split.
Bytes vk_demo_file(int32_t level, uint32_t seed, const std::vector<VkHold>& holds);
// The sample demos' walks (bits: 1 left, 2 right, 4 up, 8 down, 16 fire,
// 32 step): number 1 on level 1, number 2 on level 2 under the credits.
std::vector<VkHold> vk_demo_holds(int number);
int32_t vk_demo_level(int number);
uint32_t vk_demo_seed(int number);
Bytes vk_demo(int number);

}  // namespace mk
