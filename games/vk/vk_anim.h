// vk_anim: a small sequencer that plays a model object through up to four
// stretches of its model's animations, one after the other, at a rate per
// update. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"

namespace vk {

enum { ANIMATION_FRAMES = 4 };

struct AnimationFrame {
  int32_t animation = 0;  // only its low 16 bits reach the object
  float from = 0, to = 0;
  float rate = 0;  // share of the stretch per update
};
struct Animation {
  uint8_t active = 0;
  int32_t frame_count = 0;
  float speed = 0;
  float position = 0;  // 0..1 within the current frame
  int32_t current = 0;
  AnimationFrame frames[ANIMATION_FRAMES] = {};
};

void animation_init(Animation* a);
void animation_add_frame(Animation* a, const AnimationFrame& f);
void animation_start(Animation* a);
// 1 when the animation has just ended; the object changes in place.
int32_t animation_update(Animation* a, gen_obj_object* object);

}  // namespace vk
