// vk_actors: what the actors (particles, shots, enemies, missions, weather,
// positional sounds) read of the player and call back into it. The player
// module keeps the values current at the start of each tick and installs
// the hooks; a hook left null does nothing. Main thread only.
#pragma once
#include <cstdint>

namespace vk {

struct ActorWorld {
  float x = 0, y = 0, z = 0;  // the player's position
  float heading = 0, pitch = 0;
  int32_t camera = 0;          // the view's camera number (0: the eye)
  bool level_finished = false;
  bool busy = false;           // the graveyard's "not busy"
  int32_t body_object = -1;    // the player's body object
  void (*damage)(float amount) = nullptr;
  void (*add_score)(const char* phrase, int32_t points) = nullptr;
  void (*add_points)(int32_t points) = nullptr;  // the score alone, no message
  void (*co_add)(int32_t object) = nullptr;
  int32_t (*co_count)(int32_t type) = nullptr;
  void (*timed_message)(int32_t n, float seconds, float delay) = nullptr;
  // The mission end on the player's side: drawing and aiming end; for a
  // save-point mission the victory animation starts.
  void (*mission_complete)(bool save_point) = nullptr;
  // The graveyard texture's number, -1 when the level has none.
  int32_t graveyard_texture = -1;
};
ActorWorld& actor_world();
void actor_world_reset();

}  // namespace vk
