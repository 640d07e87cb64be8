// The VK sample models, made of boxes from code: the posing helper the
// level files share, and the actors' models (the eight enemy kinds, the
// weapon and its projectile) with the animation numbers the game's rules
// drive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/mk_mdl.h"

namespace mk {

// An entry of the spectrum palette: hue 0 (grey) to 15, brightness 1 to 15.
uint8_t vk_colour(int hue, int level);

// A box in world units (y up), of one colour.
struct VkBox {
  float x0, y0, z0, x1, y1, z1;
  uint8_t colour;
};

// A named pose: the same boxes moved. Frames sharing a name prefix form one
// animation of the model (stand1, stand2 ...), in the order they come, so
// the order of the prefixes gives the animation numbers.
struct VkPose {
  std::string name;
  std::vector<VkBox> boxes;
};

// Every pose must have the first pose's count of boxes; `unit` is the
// model's grid step (coordinates must lie within 127 units of it).
Mdl vk_posed_model(const std::vector<VkPose>& poses, float unit);

struct VkModel {
  const char* name;
  Mdl mdl;
};

// Enemies (forward is +z: an enemy moves along its heading that way), the
// weapon and the projectile (forward -z, as the player's figure). Their
// animations:
//   BEEMDL 0 wings; SPIDERMDL 0 legs; VORNMDL 0 one jump; ZARDEKMDL 0 wings;
//   GHOSTMDL 0 drifting; SNAKEMDL 0 resting, 1 striking (spits at 0.45);
//   SKELETONMDL 0 standing, 1 walking, 2 striking, 3 collapsing;
//   OWLMDL 0 wings; BOW 0 the string drawn; BOLT still.
std::vector<VkModel> vk_actor_models();

}  // namespace mk
