// One tick of an actor's movement on the sloped play plane (the player and the
// stomped creatures), and the start of the player's death.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "games/jxzardek/zardek_rules.h"
#include "tileworld/tw_anim.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"

namespace zardek {

namespace {

// The height that stands for no floor; it is compared with ==, so it must match exactly.
constexpr double kNoWorld = -9999.0;

// The magnitude less the losses, kept within 0..500, with its sign back.
int16_t slowed(int32_t speed, int32_t loss) {
  // Losses can stop a speed but not turn it round: -120 less 18 gives -102, and 5 less 8 gives 0.
  int32_t m = std::abs(speed) - loss;
  m = m < 0 ? 0 : m > 500 ? 500 : m;
  return int16_t(speed < 0 ? -m : m);
}

// A floor probe that stops the actor: above `limit`, outside the world or no floor.
bool blocked(double x, double z, double limit) {
  const double f = get_floor_height(x, z);
  return f > limit || f == kNoWorld || has_no_floor(x, z);
}

}  // namespace

int has_no_floor(double x, double z) {
  if (!world || !tiles) return 1;
  const double s = tw_settings.cell_size;
  if (!(s > 0)) return 1;
  const double column = std::floor(x / s), row = std::floor(z / s);
  // Written as a negated test so that a NaN position also counts as outside, before the casts to
  // int32_t.
  if (!(column >= 0 && column < world_columns && row >= 0 && row < world_rows)) return 1;
  const World_Cell* c = tw_cell(int32_t(row), int32_t(column));
  if (!c || c->tile <= 0 || c->tile >= TW_TILES) return 1;
  return tiles[c->tile].up < 0 ? 1 : 0;
}

// Words 0 and 1 hold the sideways and upward speed, 2 the facing, 3 the footing (0 air, 1 floor, 2
// skidding), 4 the animation phase and 5 the ticks of lift left.
void move_actor(int32_t object, int32_t friction, bool sounds) {
  if (!objects || !sprites || object < 0 || object >= TW_OBJECTS) return;
  World_Object& o = objects[object];
  Words w(o);
  // y + z stays constant on the sloped plane, so every change of z below fixes y as well.
  const double plane = double(zk.start_y) + double(zk.start_z);
  const int32_t h = sprites[1].width / 2;

  const bool skidding = w[3] == 2 && w[0] != 0;
  if (w[5] > 0) {
    w[5]--;
    w[4] = int16_t(w[4] + 35);
    w[1] = int16_t(w[1] + 20);
  } else {
    w[1] = int16_t(w[1] - 10);
  }
  w[0] = slowed(w[0], (skidding ? 8 : 0) + friction);
  w[1] = slowed(w[1], (skidding ? 8 : 0) + friction);

  double x = o.x + w[0] * 0.001;
  double z = o.z - w[1] * 0.0005;
  double y = plane - z;
  w[3] = 0;
  if (w[1] > 0) {
    for (const double probe : {x - h, x, x + h})
      if (blocked(probe, z, y)) {
        // Something overhead: the climb becomes a fall and this tick's rise is dropped.
        w[1] = int16_t(-std::abs(int32_t(w[1])));
        z = o.z;
        y = plane - z;
        break;
      }
  } else {
    for (const double probe : {x - h / 2, x, x + h / 2}) {
      const double f = get_floor_height(probe, z);
      // With y at 10, a floor from 9 to just under 15 catches the actor, which then stands 1 above
      // it.
      if (f >= y - 1 && f < y + 5) {
        w[1] = 0;
        w[3] = skidding ? 2 : 1;
        y = f + 1;
        z = plane - y;
        break;
      }
    }
  }
  const double lead = w[0] < 0 ? x - h : x + h;
  // A step of up to a quarter of the actor's height is no obstacle.
  const bool bump = blocked(lead, z, y + o.height / 4.0);
  if (bump) {
    w[0] = int16_t(-w[0]);
    x = o.x;
    if (skidding) w[3] = 1;
  }
  if ((w[3] != 0 || bump) && w[0] != 0) w[2] = w[0] < 0 ? 0 : 1;
  position_object(int16_t(object), x, plane - z, z);

  // At the top speed of 500 this adds 27 a tick, so a step sounds about every 60 ticks.
  if (w[3] == 1) w[4] = int16_t(w[4] + int32_t(std::abs(int32_t(w[0])) * 0.00054054 * 100));
  while (w[4] >= 1600) {
    if (sounds && w[3] == 1) engine_play_sample(18);
    if (sounds && w[3] == 0) engine_play_sample(16);
    w[4] = int16_t(w[4] - 1600);
  }
}

int find_by_name(int (*find)(char* name), const char* name) {
  // A local copy, because the finders take a writable name; longer names are cut to fit.
  char upper[TW_NAME_SIZE];
  snprintf(upper, sizeof upper, "%s", name);
  return find(upper);
}

void animate_object_by_name(int32_t object, const char* name, int32_t repeat, int32_t first_frame) {
  const int animation = find_by_name(find_animated_sprite_bitmap, name);
  if (animation < 0) {
    fail("Cant find the animated sprite %s", name);
    return;
  }
  asign_animation_to_object(object, animation, repeat, first_frame);
}

void kill_player() {
  // Once dying is set, further calls do nothing, so the sound and animation start once per death.
  if (flow.dying || zk.invulnerable || !objects || !sprites || zk.player < 0) return;
  engine_play_sample(10);
  flow.dying = true;
  zk.death_stage = 1;
  animate_object_by_name(zk.player, "player_die1", 1, 0);
  animate_object_by_name(zk.player_shadow, "player_die1", 1, 0);
  World_Object& p = objects[zk.player];
  p.height = sprites[1].height;
  p.width = sprites[1].width;
  p.blend = 0;
}

}  // namespace zardek
