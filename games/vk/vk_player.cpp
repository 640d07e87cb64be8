// The player record's level start, the live keys, the player's part of the
// state hash.
#include "games/vk/vk_player.h"

#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_keyb.h"
#include "engine3d/gen_tex.h"
#include "games/common/jx_frame.h"
#include "games/vk/vk.h"
#include "games/vk/vk_co.h"
#include "games/vk/vk_level.h"
#include "games/vk/vk_map.h"
#include "games/vk/vk_timed.h"
#include "platform/input/jx_input.h"
#include "platform/io/jx_io.h"

namespace vk {

namespace {

const char* const kFile = "player";

// Indexed by action. An action without a row in kFrames has a record that player_init initialises
// but gives no frames.
Animation g_animations[PLAYER_ANIMATIONS];
int32_t g_graveyard = -1;
JX_FILE* g_saved_game = nullptr;

struct FrameRow {
  int32_t action;
  AnimationFrame frame;
};
// Frames are appended to their action's record in table order, so the order of rows sharing an
// action matters. The dying rows form one run: the first ends at 0.99 and the second takes up from
// there with half the last value, 0.003 against 0.006.
const FrameRow kFrames[] = {
    {ACTION_STEP, {0, 0.0f, 1.0f, 0.018f}},
    {ACTION_STEP_BACK, {0, 0.0f, 1.0f, 0.011f}},
    {ACTION_VICTORY, {4, 0.0f, 0.99f, 0.000833f}},
    {ACTION_DYING, {2, 0.0f, 0.99f, 0.006f}},
    {ACTION_DYING, {2, 0.99f, 0.999999f, 0.003f}},
    {ACTION_FAST_STEP, {3, 0.0f, 1.0f, 0.02f}},
    {ACTION_FAST_STEP_BACK, {3, 0.0f, 1.0f, 0.013f}},
};

// The saved game's object list, then the record: objects come back with
// their saved type, position and values.
void read_saved_game(JX_FILE* f) {
  Player& p = state().player;
  for (;;) {
    uint8_t tag_bytes[4];
    if (jx_io_fread(tag_bytes, 1, 4, f) != 4) break;
    // Assembled low byte first, so the result does not depend on the machine's byte order: bytes
    // 1, 0, 0, 0 give tag 1. Tag 1 announces an object record and tag 0 ends the list, as does a
    // short read.
    const uint32_t tag = uint32_t(tag_bytes[0]) | uint32_t(tag_bytes[1]) << 8 | uint32_t(tag_bytes[2]) << 16 |
                         uint32_t(tag_bytes[3]) << 24;
    if (tag == 0) break;
    if (tag != 1) gen_fatal_error("player_init: weird error while loading saved game");
    uint8_t bytes[GEN_OBJ_RECORD_SIZE];
    if (jx_io_fread(bytes, 1, GEN_OBJ_RECORD_SIZE, f) != GEN_OBJ_RECORD_SIZE) break;
    gen_obj_object o{};
    gen_obj_object_read(bytes, &o);
    gen_obj_type t{};
    // Checked only after the whole record has been consumed, so skipping an object leaves the file
    // at the next tag.
    if (!gen_obj_get_type(o.type, &t) || !t.defined) {
      gen_fatal_error("player_init: saved object of undefined type %i skipped", int(o.type));
      continue;
    }
    // The type and the zero position are placeholders: the call is needed for a free object
    // number, and the saved values then overwrite them.
    const int32_t n = gen_obj_create(kFile, __LINE__, OBJ_PLAYER_START, 0, 0, 0);
    gen_obj_object made{};
    if (n < 0 || !gen_obj_get(n, &made)) continue;
    // The list position belongs to the object just created, not to the one that was saved, so it
    // must survive the overwrite.
    o.list_position = made.list_position;
    gen_obj_set(n, &o);
  }
  // Read into a local buffer first: a short file leaves the player record as it was.
  uint8_t record[PLAYER_RECORD_SIZE];
  if (jx_io_fread(record, 1, PLAYER_RECORD_SIZE, f) == PLAYER_RECORD_SIZE) player_record_read(record, p);
}

// Copies object numbers, coin count and start pose from the level and the map build, so both must
// be ready beforehand. Fields not assigned here, such as hurt_protection, carry over from the
// previous level in ordinary play.
void new_level() {
  Player& p = state().player;
  // A demo replays from the state it was recorded from: the kept fields
  // start as at program start.
  if (state().playback || state().recording) p = Player{};
  const Level& l = level();
  const MapBuild& b = map_build();
  p.body_object = l.body_object;
  p.weapon_object = b.weapon_object;
  p.projectile_object = b.projectile_object;
  p.coins_left = b.coins_left;
  p.start[0] = l.start_x;
  p.start[1] = l.start_y;
  p.start[2] = l.start_z;
  p.pitch = l.pitch;
  p.heading = l.heading;
  p.roll = l.roll;
  p.eye_height = 68.0f;
  p.x = p.start[0];
  p.y = p.start[1];
  p.z = p.start[2];
  p.last_step[0] = p.last_step[1] = 0;
  p.walking_speed = 0;
  p.speed_unit = 2.3f;
  p.energy = 1.0f;
  p.turn_rate = 0;
  p.turn_rate_limit = 0.025f;
  p.turn_acceleration = 0.00025f;
  p.pitch_rate = 0;
  p.pitch_rate_limit = 0.025f;
  p.pitch_acceleration = 0.00025f;
  p.drawing = 0;
  p.aiming = 0;
  p.level_finished = 0;
  p.mission_complete = 0;
  p.dead = 0;
  p.camera_number = 1;
  p.camera_distance = 350.0f;
  p.invulnerable = 0;
  p.action = ACTION_NONE;
  p.camera_yaw_offset = 0;
  p.mission_number = -1;
  p.stages_left = -1;
  p.height_above_ground = 0;
  p.wave_timer = 20.0f;
  p.time_of_day = 0.25f;
  p.raining = p.rain_next = 0;
  p.rain_strength = 0;
  p.night = 0;
  p.lightning_flash = 0;
  p.thunder_timer = 2.0f;
  p.precipitation_counter = 0;
  p.speed_bonus = 0;
  p.graveyard_timer = 5.0f;
  p.score = 0;
  p.fire_released = 0;
  p.ambient_sound_timer = 2.0f;
  p.tick_counter = 0;
  p.mouse_turn = p.mouse_pitch = 0;
  p.search_music_counter = 0;
}

}  // namespace

Animation* player_animations() { return g_animations; }
int32_t graveyard_texture() { return g_graveyard; }
JX_FILE*& saved_game_file() { return g_saved_game; }

void player_reset() {
  for (Animation& a : g_animations) a = Animation{};
  g_graveyard = -1;
  g_saved_game = nullptr;
}

void player_init() {
  State& s = state();
  Player& p = s.player;
  // This runs at each level start, so the records are initialised again before the rows are added
  // to them.
  for (Animation& a : g_animations) animation_init(&a);
  for (const FrameRow& r : kFrames) animation_add_frame(&g_animations[r.action], r.frame);
  timed_messages_reset();
  score_messages_reset();
  g_graveyard = gen_tex_seek("GRASS2");
  if (g_graveyard < 0) gen_fatal_error("cant find cementery texture");
  // Set ahead of both routes; on a load, whatever the saved record restores replaces these values.
  s.pause = 0;
  p.fire_released = 0;
  p.mouse_turn = p.mouse_pitch = 0;
  p.invulnerable = 0;
  // Loading needs the flag and an open file together; with either one absent the level starts
  // afresh.
  if (s.loading_saved_game && g_saved_game) {
    read_saved_game(g_saved_game);
    jx_io_fclose(g_saved_game);
    g_saved_game = nullptr;
    s.loading_saved_game = 0;
  } else {
    new_level();
  }
  // Must follow both routes, because loading a game creates objects of its own.
  co_init_from_map();
}

// True during the two actions that take the player out of play; player_damage ignores hits while
// it holds.
bool player_is_busy() {
  const int32_t a = state().player.action;
  return a == ACTION_VICTORY || a == ACTION_DYING;
}

// Each part is chained into the hash of the one before, so the order of the parts is as much a
// part of the result as their values.
uint32_t player_state_hash(uint32_t hash) {
  uint8_t record[PLAYER_RECORD_SIZE];
  player_record_write(state().player, record);
  // Cleared in the local copy only; the live counter keeps its value.
  record[PLAYER_OFFSET_SEARCH_MUSIC] = 0;  // the menus move it
  hash = jxframe::hash_bytes(hash, record, sizeof record);
  const MessageTables& t = message_tables();
  for (const TimedMessage& m : t.timed) {
    // Structures go in field by field, which keeps padding bytes, whose content is not defined,
    // out of the hash.
    hash = jxframe::hash_bytes(hash, &m.display, 4);
    hash = jxframe::hash_bytes(hash, &m.delay, 4);
  }
  for (const ScoreMessage& m : t.score) {
    // The whole buffer counts, including what an earlier, longer message left behind the
    // terminator.
    hash = jxframe::hash_bytes(hash, m.text, sizeof m.text);
    hash = jxframe::hash_bytes(hash, &m.timer, 4);
  }
  for (const Animation& a : g_animations) {
    const int32_t words[3] = {a.active, a.frame_count, a.current};
    hash = jxframe::hash_bytes(hash, words, sizeof words);
    hash = jxframe::hash_bytes(hash, &a.speed, 4);
    hash = jxframe::hash_bytes(hash, &a.position, 4);
    hash = jxframe::hash_bytes(hash, a.frames, sizeof a.frames);
  }
  const ChangingObjects& c = changing_objects();
  // Released slots below the count are mixed in too, with their in_use value telling them apart.
  for (int32_t i = 0; i < c.count; ++i) {
    const int32_t words[2] = {c.records[i].in_use, c.records[i].object};
    hash = jxframe::hash_bytes(hash, words, sizeof words);
  }
  return hash;
}

}  // namespace vk
