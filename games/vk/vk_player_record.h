// vk_player_record: the player record of VK, one game-wide instance (the
// game state's `player`), and its stored form.
//
// In memory the record is a natural struct, so that the rules can hand its
// floats by address to gen_approach_value. Saved games hold it as 348
// packed little-endian bytes; player_record_write and player_record_read
// move it field by field through one table of offsets. The stages cursor is
// an offset into the stages text (0..99), never an address, in memory and
// stored. Fields marked "kept" keep their value across level starts; the
// record is zero at program start.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vk {

enum { PLAYER_RECORD_SIZE = 348, STAGES_TEXT = 100 };

// Player actions (the animation in progress).
enum PlayerAction : int32_t {
  ACTION_NONE = -1,
  ACTION_STEP = 0,
  ACTION_STEP_BACK = 1,
  ACTION_VICTORY = 2,
  ACTION_DYING = 3,
  ACTION_FAST_STEP = 4,
  ACTION_FAST_STEP_BACK = 5,
  PLAYER_ANIMATIONS = 6,
};

struct Player {
  int32_t body_object = 0;
  int32_t reserved_04 = 0;
  int32_t weapon_object = 0;
  int32_t projectile_object = 0;
  float eye_height = 0;
  float x = 0, y = 0, z = 0;  // the feet
  float start[3] = {0, 0, 0};
  float pitch = 0, heading = 0, roll = 0;
  float last_step[2] = {0, 0};
  float walking_speed = 0;
  float speed_unit = 0;
  float energy = 0;
  float turn_rate = 0, turn_rate_limit = 0, turn_acceleration = 0;
  float pitch_rate = 0, pitch_rate_limit = 0, pitch_acceleration = 0;
  int32_t drawing = 0;
  int32_t aiming = 0;
  int32_t spare_flag = 0;           // kept
  float weapon_drop = 0;            // kept
  float reload_delay = 0;           // kept
  float sway_phase = 0;             // kept
  uint8_t reserved_7c = 0;
  uint8_t level_finished = 0;
  float level_finished_countdown = 0;  // kept
  uint8_t mission_complete = 0;
  uint8_t dead = 0;
  int32_t reserved_84 = 0;
  int32_t camera_number = 0;
  int32_t camera_found = 0;  // kept
  int32_t reserved_90 = 0;
  float camera_distance = 0;
  uint8_t invulnerable = 0;
  float toggle_delay = 0;  // kept, ticks
  int32_t action = 0;
  float camera_yaw_offset = 0;
  float hurt_protection = 0;  // kept
  int32_t mission_number = 0;
  int32_t stages_left = 0;
  float height_above_ground = 0;
  float wave_timer = 0;
  int32_t coins_left = 0;
  float time_of_day = 0;
  uint8_t raining = 0;
  uint8_t rain_next = 0;
  float rain_strength = 0;
  uint8_t night = 0;
  float lightning_flash = 0;
  float thunder_timer = 0;
  int32_t precipitation_counter = 0;
  float speed_bonus = 0;
  uint8_t draw_sound_due = 0;  // kept
  float graveyard_timer = 0;
  int32_t score = 0;
  uint8_t fire_released = 0;
  float ambient_sound_timer = 0;
  int32_t tick_counter = 0;
  char stages_text[STAGES_TEXT] = {};  // kept
  int32_t stages_cursor = 0;           // kept, 0..99
  float mouse_turn = 0, mouse_pitch = 0;
  uint8_t save_point_mission = 0;  // kept
  uint8_t search_music_counter = 0;
};

// The stored form's field table: one row a field, in stored order.
struct PlayerField {
  uint16_t stored;   // offset in the 348 bytes
  uint8_t width;     // 1, 4 or STAGES_TEXT
  uint8_t kind;      // PlayerFieldKind
  size_t natural;    // offsetof in Player
};
enum PlayerFieldKind : uint8_t { FIELD_BYTE, FIELD_I32, FIELD_F32, FIELD_TEXT };
extern const PlayerField PLAYER_FIELDS[];
extern const size_t PLAYER_FIELD_COUNT;
enum { PLAYER_OFFSET_SEARCH_MUSIC = 0x15B };

void player_record_write(const Player& p, uint8_t out[PLAYER_RECORD_SIZE]);
// The stages cursor is held to 0..99 and the stages text ends in a zero.
void player_record_read(const uint8_t in[PLAYER_RECORD_SIZE], Player& p);

}  // namespace vk
