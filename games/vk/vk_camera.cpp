// The camera views: the engine's camera around the player, once a tick.
#include <cmath>

#include "engine3d/gen_info.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_player.h"

namespace vk {

void camera_update() {
  Player& p = state().player;
  if (p.camera_number < 0 || p.camera_number >= CAMERAS) {
    gen_fatal_error("wrong camera number : %i", p.camera_number);
    p.camera_number = 1;
  }
  // One pass over cameras 1-10 at most: with none defined the view keeps
  // the camera where it was.
  const landshell::CameraRecord* c = landshell::camera_record(p.camera_number);
  for (int32_t tries = 0; !c && tries < CAMERAS - 1; ++tries) {
    // Numbers run from 1 up to CAMERAS - 1 and then wrap to 1. The number found is stored in the
    // player, so the next tick starts from it and needs no search.
    p.camera_number = p.camera_number + 1 > CAMERAS - 1 ? 1 : p.camera_number + 1;
    p.camera_found = p.camera_number;
    c = landshell::camera_record(p.camera_number);
  }
  if (!c) return;
  float a = c->distance_angle_x, b = c->distance_angle_y;
  // Bits 1 and 2 make the orbit angles follow the player; without them the record's angles are
  // fixed in the world. Bits 4, 8 and 16 do the same below for the view angles.
  if (c->properties & 1) a += p.pitch;
  if (c->properties & 2) b += p.heading;
  b -= p.camera_yaw_offset;
  const float d = p.camera_distance;
  // The camera sits on a sphere of radius d around the player's eye point. With a and b both 0 it
  // stands at z + d at eye height; a larger a lifts it while cos(a) draws it in horizontally.
  const float cx = p.x - std::sin(b) * d * std::cos(a);
  float cy = p.y + p.eye_height + std::sin(a) * d;
  const float cz = p.z + std::cos(b) * d * std::cos(a);
  float ax = c->angle_x, ay = c->angle_y, az = 0;
  if (c->properties & 4) ax += p.pitch;
  if (c->properties & 8) ay += p.heading;
  if (c->properties & 16) az += p.roll;
  const float ground = ground_height(state().map, cx, cz);
  if (cy < ground + 10.0f) cy = ground + 10.0f;
  gen_global_var_set(LNDVAR_CAMERA_X, cx);
  gen_global_var_set(LNDVAR_CAMERA_Y, cy);
  gen_global_var_set(LNDVAR_CAMERA_Z, cz);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_X, ax);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_Y, ay);
  gen_global_var_set(LNDVAR_CAMERA_ANGLE_Z, az);
}

}  // namespace vk
