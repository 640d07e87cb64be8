#include "games/vk/vk_anim.h"

#include "engine3d/gen_info.h"

namespace vk {

void animation_init(Animation* a) {
  a->active = 0;
  a->frame_count = 0;
  a->speed = 1.0f;
  // Nothing of the last level's run stays: a level starts the same after
  // any earlier one, so a demo replays with its recording's state hashes.
  a->position = 0;
  a->current = 0;
}

void animation_add_frame(Animation* a, const AnimationFrame& f) {
  if (a->frame_count < 0 || a->frame_count >= ANIMATION_FRAMES) {
    gen_fatal_error("animation_add_frame: too many frames %i", a->frame_count);
    return;
  }
  a->frames[a->frame_count++] = f;
}

void animation_start(Animation* a) {
  a->active = 1;
  a->position = 0;
  a->current = 0;
}

int32_t animation_update(Animation* a, gen_obj_object* object) {
  if (!a->active || a->current < 0 || a->current >= a->frame_count) {
    gen_fatal_error("animation_update: animation has not been inited");
    return 0;
  }
  const AnimationFrame* f = &a->frames[a->current];
  a->position += a->speed * f->rate;
  if (a->position >= 1.0f) {
    object->animation_phase = f->to;
    a->position = 0;
    a->current++;
    if (a->current >= a->frame_count) {
      a->active = 0;
      return 1;
    }
    f = &a->frames[a->current];
  }
  object->animation = int16_t(f->animation);
  object->animation_phase = f->from + (f->to - f->from) * a->position;
  return 0;
}

}  // namespace vk
