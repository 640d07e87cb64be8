// Per-tick animation: animated bitmaps, moving cells, animated objects, and
// private animations of objects.
#include "tileworld/tw_anim.h"

#include <algorithm>

#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"

namespace {

// trunc(v) as a stored height, saturated (a path that runs away stays defined).
int16_t height_of(double v) {
  // Written as a negated comparison so that a NaN lands here too and becomes 0. In range, the cast
  // cuts towards zero: 12.9 gives 12 and -12.9 gives -12.
  if (!(v > -32768.0)) return v < 0 ? -32768 : 0;
  if (v >= 32767.0) return 32767;
  return int16_t(v);
}

void set_up(World_Cell* w, int16_t h) { w->up_near_left = w->up_far_left = w->up_near_right = w->up_far_right = h; }
void set_down(World_Cell* w, int16_t h) {
  w->down_near_left = w->down_far_left = w->down_near_right = w->down_far_right = h;
}

// The counter of a finished cycle: lowered when counting, mirrored to the owner.
void count_cycle(Anim_Bitmap& a) {
  // Only a positive count goes down, so a negative one repeats without end and 0 stays 0.
  if (a.repeat > 0) a.repeat--;
  if (a.owner >= 0 && a.owner < TW_OBJECTS) Object_EStuff[a.owner].repeat = a.repeat;
}

// The picture fields an animation frame carries.
void copy_picture(Sprite_Bitmap& to, const Sprite_Bitmap& from) {
  // Just the picture fields are copied; owns and driver of the target entry keep their values.
  to.height = from.height;
  to.width = from.width;
  to.pixels = from.pixels;
  to.option = from.option;
}
void copy_picture(Bitmap_Entry& to, const Bitmap_Entry& from) {
  to.offset = from.offset;
  to.transparent = from.transparent;
  to.blend = from.blend;
  to.bottom = from.bottom;
}
template <typename Entry>
void copy_entry(Entry* table, int32_t count, int16_t target, int16_t entry) {
  // An index outside the table leaves the picture as it was.
  if (entry >= 0 && entry < count && target >= 0 && target < count) copy_picture(table[target], table[entry]);
}

// The target entry takes the picture fields of frame entry `entry`.
void show_frame(const Anim_Bitmap& a, int16_t entry) {
  if (a.kind == TW_DRIVES_SPRITE_BITMAP)
    copy_entry(sprite_bitmap_index, sprite_bitmap_count, a.target, entry);
  else
    copy_entry(bitmap_index, bitmap_count, a.target, entry);
}

}  // namespace

void update_animated_bitmaps(double elapsed) {
  for (int32_t i = 0; animated_bitmap_index && i < animated_bitmap_count; i++) {
    Anim_Bitmap& a = animated_bitmap_index[i];
    if (!a.active) continue;
    a.countdown -= elapsed;
    // A countdown of exactly 0 still waits, and one call advances an animation by at most one
    // frame.
    if (a.countdown >= 0) continue;
    int32_t next = a.frame + (a.backward ? -1 : 1);
    if (next >= a.frame_count) {
      if (a.ping_pong) {
        a.backward = 1;
        // The end frame is not shown twice: four frames run 0 1 2 3 2 1 0. The cycle counts as
        // finished only when the way back passes frame 0.
        next = a.frame_count >= 2 ? a.frame_count - 2 : 0;
      } else {
        count_cycle(a);
        // Tested after count_cycle, so a count that has just reached 0 holds the last frame.
        next = a.repeat != 0 ? 0 : a.frame;
      }
    } else if (next < 0) {
      a.backward = 0;
      count_cycle(a);
      // A single frame has no frame 1 to turn back to.
      next = a.repeat != 0 && a.frame_count >= 2 ? 1 : 0;
    }
    a.frame = uint8_t(next);
    a.countdown = a.delays[next] - a.countdown;
    show_frame(a, a.frames[next]);
  }
}

void update_moving_cells(double elapsed) {
  for (int32_t i = 0; mov_cell_index && i < mov_cell_count; i++) {
    Moving_Cell& m = mov_cell_index[i];
    World_Cell* w = tw_cell(m.row, m.column);
    if (!w) continue;
    // TW_NO_VALUE in wait means the cell is moving. Otherwise it rests at its target until the
    // time runs below 0, then picks the next frame and moves from the following call on.
    if (m.wait != TW_NO_VALUE) {
      m.wait -= elapsed;
      if (m.wait < 0) {
        m.frame = uint8_t((m.frame + 1) % m.frame_count);
        m.wait = TW_NO_VALUE;
      }
      continue;
    }
    // The first call only places the cell at its starting heights; movement begins with the next
    // one.
    if (m.current == TW_NO_VALUE) {
      m.current = m.mode == 2 ? m.down : m.up;
      set_up(w, m.up);
      set_down(w, m.down);
      continue;
    }
    const double target = m.altitude[m.frame];
    // An elapsed time of 50 at speed 4 gives a step of 20. A step that would pass the target stops
    // on it and starts the wait.
    const double step = elapsed * m.speed[m.frame] * 0.1;
    double next;
    if (m.current > target) {
      next = m.current - step;
      if (next <= target) {
        next = target;
        m.wait = m.delay[m.frame];
      }
    } else {
      next = m.current + step;
      if (next >= target) {
        next = target;
        m.wait = m.delay[m.frame];
      }
    }
    w->tile = m.tile;
    if (m.mode == 0 || m.mode == 1) set_up(w, height_of(next));
    if (m.mode == 0 || m.mode == 2) {
      // In mode 0 the lower side follows at a fixed distance: with up 100 and down 60, a next of
      // 120 puts it at 80.
      const int32_t thickness = m.up - m.down;
      if (thickness < 0) fatal_error("The height of a moving cell is wrong!");
      set_down(w, height_of(next - thickness));
    }
    m.current = next;
  }
}

void update_animated_objects(double elapsed) {
  for (int32_t i = 0; Ani_Objects_Index && objects && i < ani_objects_count; i++) {
    Anim_Object& a = Ani_Objects_Index[i];
    if (a.object < 0 || a.object >= TW_OBJECTS) continue;
    if (a.wait != 0 && a.wait != TW_NO_VALUE) {
      a.wait -= elapsed;
      // Held at 0 so that the next call moves the object again.
      if (a.wait < 0) a.wait = 0;
      continue;
    }
    const World_Object& o = objects[a.object];
    double x, y, z;
    a.time_left -= elapsed;
    if (a.time_left <= 0) {
      // The delay belongs to the frame just finished, so it is read before the frame advances. The
      // object then jumps to the new frame's stored position, which removes any drift from the
      // steps, and waits there.
      a.wait = a.delay[a.frame];
      a.frame = uint8_t((a.frame + 1) % a.frame_count);
      a.time_left = a.duration[a.frame];
      x = a.x[a.frame];
      y = a.y[a.frame];
      z = a.z[a.frame];
    } else {
      x = o.x + elapsed * a.vx[a.frame];
      y = o.y + elapsed * a.vy[a.frame];
      z = o.z + elapsed * a.vz[a.frame];
    }
    position_object(a.object, x, y, z);
  }
}

void asign_animation_to_object(int32_t object, int32_t animation, int32_t repeat, int32_t first_frame) {
  if (!objects || !Object_EStuff || object < 0 || object >= TW_OBJECTS || animation < 0 ||
      animation >= animated_bitmap_count || animated_bitmap_index[animation].kind != TW_DRIVES_SPRITE_BITMAP ||
      first_frame < 0 || animated_bitmap_index[animation].frame_count == 0) {
    fatal_error("asign_animation_to_object: wrong animation %i or frame %i for object %i", animation, first_frame,
                object);
    return;
  }
  Object_Extra& extra = Object_EStuff[object];
  // An object takes its private pair of entries once, on the first call; later calls reuse them,
  // so the tables do not grow with each change of animation.
  if (extra.sprite_bitmap == -1) {
    if (sprite_bitmap_count >= TW_SPRITE_BITMAPS - 1) {
      fatal_error("Too many Sprite Bitmaps! ( asign_animation_to_object )");
      return tw_exit(1);
    }
    if (animated_bitmap_count >= TW_ANIM_BITMAPS - 1) {
      fatal_error("Too many animated Bitmaps! ( asign_animation_to_object )");
      return tw_exit(1);
    }
    extra.sprite_bitmap = int16_t(sprite_bitmap_count++);
    extra.anim_bitmap = int16_t(animated_bitmap_count++);
    sprite_bitmap_index[extra.sprite_bitmap] = Sprite_Bitmap{};
  }
  // A start past the animation's end (a game's fixed frame on a shorter
  // animation) shows its last frame.
  first_frame = std::min<int32_t>(first_frame, animated_bitmap_index[animation].frame_count - 1);
  extra.repeat = int16_t(repeat);
  Anim_Bitmap& a = animated_bitmap_index[extra.anim_bitmap];
  // The whole record is copied first; the fields set below must come after it or they would be
  // overwritten with those of the shared animation.
  a = animated_bitmap_index[animation];
  a.kind = TW_DRIVES_SPRITE_BITMAP;
  a.frame = uint8_t(first_frame);
  a.target = extra.sprite_bitmap;
  a.active = 1;
  a.backward = 0;
  a.repeat = int16_t(repeat);
  a.owner = int16_t(object);
  a.countdown = a.delays[first_frame];
  Sprite_Bitmap& own = sprite_bitmap_index[extra.sprite_bitmap];
  // Shows the first picture at once instead of leaving the entry as it was until the first frame
  // change.
  show_frame(a, a.frames[first_frame]);
  own.owns = 0;
  own.driver = extra.anim_bitmap;
  objects[object].sprite_bitmap = extra.sprite_bitmap;
}
