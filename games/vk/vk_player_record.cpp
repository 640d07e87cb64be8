/*
 * Converts the in-memory player to its packed saved form and back. Writing and reading walk the
 * same table, which pairs each stored offset with the member's place in the struct, so the two
 * directions cannot drift apart. Four-byte values pass through helpers that fix the byte order,
 * while single bytes and the text are copied as they are. Checks at compile time hold the table to
 * the saved layout, and reading ends by bringing the text and its cursor into range.
 */
#include "games/vk/vk_player_record.h"

#include <cstring>

namespace vk {

// offsetof takes the member's place from the compiler, so padding in Player can change without
// touching the stored form. The width and kind must suit the member's type, because the copy sizes
// follow from them.
#define F(stored, width, kind, member) {stored, width, kind, offsetof(Player, member)}
// Changing a row's width or place moves the rows after it and makes existing saves unreadable.
// Single bytes push later fields to odd offsets: level_finished at 0x7D takes one byte, so the
// next float starts at 0x7E.
constexpr PlayerField PLAYER_FIELDS[] = {
    F(0x00, 4, FIELD_I32, body_object),
    F(0x04, 4, FIELD_I32, reserved_04),
    F(0x08, 4, FIELD_I32, weapon_object),
    F(0x0C, 4, FIELD_I32, projectile_object),
    F(0x10, 4, FIELD_F32, eye_height),
    F(0x14, 4, FIELD_F32, x),
    F(0x18, 4, FIELD_F32, y),
    F(0x1C, 4, FIELD_F32, z),
    F(0x20, 4, FIELD_F32, start[0]),
    F(0x24, 4, FIELD_F32, start[1]),
    F(0x28, 4, FIELD_F32, start[2]),
    F(0x2C, 4, FIELD_F32, pitch),
    F(0x30, 4, FIELD_F32, heading),
    F(0x34, 4, FIELD_F32, roll),
    F(0x38, 4, FIELD_F32, last_step[0]),
    F(0x3C, 4, FIELD_F32, last_step[1]),
    F(0x40, 4, FIELD_F32, walking_speed),
    F(0x44, 4, FIELD_F32, speed_unit),
    F(0x48, 4, FIELD_F32, energy),
    F(0x4C, 4, FIELD_F32, turn_rate),
    F(0x50, 4, FIELD_F32, turn_rate_limit),
    F(0x54, 4, FIELD_F32, turn_acceleration),
    F(0x58, 4, FIELD_F32, pitch_rate),
    F(0x5C, 4, FIELD_F32, pitch_rate_limit),
    F(0x60, 4, FIELD_F32, pitch_acceleration),
    F(0x64, 4, FIELD_I32, drawing),
    F(0x68, 4, FIELD_I32, aiming),
    F(0x6C, 4, FIELD_I32, spare_flag),
    F(0x70, 4, FIELD_F32, weapon_drop),
    F(0x74, 4, FIELD_F32, reload_delay),
    F(0x78, 4, FIELD_F32, sway_phase),
    F(0x7C, 1, FIELD_BYTE, reserved_7c),
    F(0x7D, 1, FIELD_BYTE, level_finished),
    F(0x7E, 4, FIELD_F32, level_finished_countdown),
    F(0x82, 1, FIELD_BYTE, mission_complete),
    F(0x83, 1, FIELD_BYTE, dead),
    F(0x84, 4, FIELD_I32, reserved_84),
    F(0x88, 4, FIELD_I32, camera_number),
    F(0x8C, 4, FIELD_I32, camera_found),
    F(0x90, 4, FIELD_I32, reserved_90),
    F(0x94, 4, FIELD_F32, camera_distance),
    F(0x98, 1, FIELD_BYTE, invulnerable),
    F(0x99, 4, FIELD_F32, toggle_delay),
    F(0x9D, 4, FIELD_I32, action),
    F(0xA1, 4, FIELD_F32, camera_yaw_offset),
    F(0xA5, 4, FIELD_F32, hurt_protection),
    F(0xA9, 4, FIELD_I32, mission_number),
    F(0xAD, 4, FIELD_I32, stages_left),
    F(0xB1, 4, FIELD_F32, height_above_ground),
    F(0xB5, 4, FIELD_F32, wave_timer),
    F(0xB9, 4, FIELD_I32, coins_left),
    F(0xBD, 4, FIELD_F32, time_of_day),
    F(0xC1, 1, FIELD_BYTE, raining),
    F(0xC2, 1, FIELD_BYTE, rain_next),
    F(0xC3, 4, FIELD_F32, rain_strength),
    F(0xC7, 1, FIELD_BYTE, night),
    F(0xC8, 4, FIELD_F32, lightning_flash),
    F(0xCC, 4, FIELD_F32, thunder_timer),
    F(0xD0, 4, FIELD_I32, precipitation_counter),
    F(0xD4, 4, FIELD_F32, speed_bonus),
    F(0xD8, 1, FIELD_BYTE, draw_sound_due),
    F(0xD9, 4, FIELD_F32, graveyard_timer),
    F(0xDD, 4, FIELD_I32, score),
    F(0xE1, 1, FIELD_BYTE, fire_released),
    F(0xE2, 4, FIELD_F32, ambient_sound_timer),
    F(0xE6, 4, FIELD_I32, tick_counter),
    F(0xEA, STAGES_TEXT, FIELD_TEXT, stages_text),
    F(0x14E, 4, FIELD_I32, stages_cursor),
    F(0x152, 4, FIELD_F32, mouse_turn),
    F(0x156, 4, FIELD_F32, mouse_pitch),
    F(0x15A, 1, FIELD_BYTE, save_point_mission),
    F(0x15B, 1, FIELD_BYTE, search_music_counter),
};
#undef F
// The header declares the table without a length, so code that includes it needs this count to
// walk the rows.
const size_t PLAYER_FIELD_COUNT = sizeof PLAYER_FIELDS / sizeof PLAYER_FIELDS[0];

namespace {

// Every stored offset follows the one before it with no gap, widths match
// the members, and the last field ends at the record's size.
constexpr bool fields_packed() {
  size_t at = 0;
  for (const PlayerField& f : PLAYER_FIELDS) {
    if (f.stored != at) return false;
    if (f.kind == FIELD_BYTE && f.width != 1) return false;
    if ((f.kind == FIELD_I32 || f.kind == FIELD_F32) && f.width != 4) return false;
    at += f.width;
  }
  return at == PLAYER_RECORD_SIZE;
}
static_assert(fields_packed(), "the stored player record: 348 bytes, every field at its offset");
static_assert(sizeof PLAYER_FIELDS / sizeof PLAYER_FIELDS[0] == 72, "one row a stored field");
// These rows pin the layout where single bytes or the text shift it. The text starts at 0xEA and
// takes 100 bytes, which puts the cursor at 0x14E.
static_assert(PLAYER_FIELDS[33].stored == 0x7E && PLAYER_FIELDS[42].stored == 0x99 &&
                  PLAYER_FIELDS[45].stored == 0xA5 && PLAYER_FIELDS[66].stored == 0xEA &&
                  PLAYER_FIELDS[67].stored == 0x14E && PLAYER_FIELDS[71].stored == PLAYER_OFFSET_SEARCH_MUSIC,
              "the odd offsets");

// Low byte first on any host: 123456 is 0x0001E240 and is stored as 40 E2 01 00.
void put32(uint8_t* out, uint32_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v >> 16);
  out[3] = uint8_t(v >> 24);
}
uint32_t get32(const uint8_t* in) {
  return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

}  // namespace

// The rows cover the record without gaps, so every byte of out is overwritten, including the text
// bytes after its terminator. The caller must supply all 348 bytes, as the array size in the
// parameter is not enforced.
void player_record_write(const Player& p, uint8_t out[PLAYER_RECORD_SIZE]) {
  const auto* base = reinterpret_cast<const uint8_t*>(&p);
  for (const PlayerField& f : PLAYER_FIELDS) {
    const uint8_t* member = base + f.natural;
    uint8_t* dst = out + f.stored;
    if (f.kind == FIELD_BYTE || f.kind == FIELD_TEXT) {
      memcpy(dst, member, f.width);
    } else {
      // One path serves integers and floats, because memcpy carries the bits over without
      // converting the value.
      uint32_t v;
      memcpy(&v, member, 4);
      put32(dst, v);
    }
  }
}

void player_record_read(const uint8_t in[PLAYER_RECORD_SIZE], Player& p) {
  auto* base = reinterpret_cast<uint8_t*>(&p);
  for (const PlayerField& f : PLAYER_FIELDS) {
    uint8_t* member = base + f.natural;
    const uint8_t* src = in + f.stored;
    if (f.kind == FIELD_BYTE || f.kind == FIELD_TEXT) {
      memcpy(member, src, f.width);
    } else {
      const uint32_t v = get32(src);
      memcpy(member, &v, 4);
    }
  }
  // The loop copies stored bytes unchecked, so these corrections must come after it. A full text
  // loses its last character to the terminator.
  p.stages_text[STAGES_TEXT - 1] = 0;
  if (p.stages_cursor < 0) p.stages_cursor = 0;
  // The highest cursor, 99, lands on that terminator, so it still indexes inside the text.
  if (p.stages_cursor > STAGES_TEXT - 1) p.stages_cursor = STAGES_TEXT - 1;
}

}  // namespace vk
