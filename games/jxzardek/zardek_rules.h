// JXZARDEK's rules: actor movement on the sloped play plane, the player's
// death, the tick (update_game in zardek.h) and the picture (draw_frame),
// the sky and the HUD.
//
// Actors keep y + z = start y + start z, so moving up also moves away from
// the camera and the side view shows a platform level. Speeds are the
// actor's game words (WORD_SPEED_X, ...). The rules draw their random numbers
// through demo_rand (replayed in demos) except the lava bubbles and the
// sparks, which use the project's generator directly. Missing pictures and
// sprites are fatal (fatal_error, then tw_exit); when the exit hook returns
// the routine stops there. Main thread only.
#pragma once
#include <cstdint>
#include <cstring>

#include "games/jxzardek/zardek.h"
#include "games/jxzardek/zardek_world.h"

namespace zardek {

// ---- Actors ----

// A working copy of an object's game words, written back when the copy goes
// out of scope: a routine edits the copy and the object changes once.
class Words {
 public:
  explicit Words(World_Object& object) : object_(object) { memcpy(words_, &object.words, sizeof words_); }
  ~Words() { memcpy(&object_.words, words_, sizeof words_); }
  Words(const Words&) = delete;
  Words& operator=(const Words&) = delete;
  int16_t& operator[](int i) { return words_[i]; }
  int16_t* data() { return words_; }

 private:
  World_Object& object_;
  int16_t words_[8];
};

// One tick of movement of `object` (the player: friction 0 with sounds;
// husks: friction 0, later 1, silent): gravity or wing beats, friction,
// ceilings, landing on floors up to 4 units above the feet, bumping off
// walls, the step phase and its footstep (18) and wing (16) sounds.
void move_actor(int32_t object, int32_t friction, bool sounds);
// 1 when (x, z) lies outside the world, on tile 0 or on a tile without an
// up-face bitmap.
int has_no_floor(double x, double z);
// Starts the player's death (sample 10, "player_die1" on the player and its
// second object) unless the player is dying or invulnerable.
void kill_player();
// The named animated sprite on `object` (fatal "Cant find the animated sprite %s").
void animate_object_by_name(int32_t object, const char* name, int32_t repeat, int32_t first_frame);
// An engine lookup (find_sprite_bitmap, ...) of a name it may upper-case, the
// caller's text kept as it is.
int find_by_name(int (*find)(char* name), const char* name);

// ---- Picture ----

// The sky sprite `name` (256 x 256, else fatal) over the 0 pixels of the top
// `rows` rows of `pixels` (rows `width` apart): each row a plane further away,
// scrolled by the texel offsets.
void draw_sky(uint8_t* pixels, const char* name, double offset_x, double offset_z, int32_t rows, int32_t width,
              double width_scale, double depth_scale, double altitude);
// Score, enemies left, lives and the fire-ready sign at the places the level's
// sprites 294-298 give (fatal when 294, 296 or 298 is not defined).
void draw_hud();
// Game message 41 ("please wait"), presented at once.
void show_wait_message();

}  // namespace zardek
