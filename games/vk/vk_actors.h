// vk_actors: what the actors (particles, shots, enemies, missions, weather,
// positional sounds) call back into the player's side. They read the player
// record (state().player) directly; these hooks default to the player's own
// functions and a test may replace them. A null hook does nothing. Main
// thread only.
#pragma once
#include <cstdint>

namespace vk {

struct ActorHooks {
  void (*damage)(float amount);
  void (*add_score)(const char* phrase, int32_t points);
  void (*add_points)(int32_t points);  // the score alone, no message
  int32_t (*co_add)(int32_t object);
  int32_t (*co_count)(int32_t type);
  void (*timed_message)(int32_t n, float seconds, float delay);
  // The mission's end on the player's side: drawing and aiming end; for a
  // save-point mission the victory animation starts.
  void (*mission_complete)(bool save_point);
  bool (*busy)();
  int32_t (*graveyard_texture)();  // -1 when the level has none
};
ActorHooks& actor_hooks();
void actor_hooks_reset();

}  // namespace vk
