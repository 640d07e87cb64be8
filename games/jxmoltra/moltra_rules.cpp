// JXMOLTRA's level start and its tick: the entry and exit flights and the
// camera, extra lives, the bonus stage result, the player's death and the
// level's end. The ship's controls, weapons and bullets are moltra_weapons.cpp,
// the enemies moltra_waves.cpp. Every random decision draws through
// rules_rand; the death's explosion pieces draw from the standard generator.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "games/jxmoltra/moltra_rules.h"
#include "platform/base/jx_base.h"
#include "tileworld/tw_anim.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_object.h"
#include "tileworld/tw_world.h"

namespace moltra {

using twshell::tws;

const int32_t extra_lives[EXTRA_LIVES] = {15000,  30000,  50000,  75000,   100000, 200000,
                                          300000, 400000, 500000, 1000000, 5000000};
Camera camera;
Bonus bonus;
float credits_position = 99999;

namespace {

const char* const kDefinition = "level\\moltra.def";
const char* const kMap = "level\\moltra.map";
enum : uint8_t {
  kKeyFire = OS_SCAN_SPACE,
  kKeyJump = OS_SCAN_ENTER,
  kKeyLeft = OS_SCAN_LEFT,
  kKeyRight = OS_SCAN_RIGHT,
  kKeyUp = OS_SCAN_UP,
  kKeyDown = OS_SCAN_DOWN
};
enum : uint8_t { kKeyPause = OS_SCAN_P, kKeyRecord = OS_SCAN_S, kKeySkip = OS_SCAN_F5, kKeyNextWeapon = OS_SCAN_F6 };
enum : int32_t { kTunes = 7, kKeyDelay = 51, kHighestLevel = 49 };
enum : int32_t { kMsgEscaped = 49, kMsgBonusEnd = 50, kMsgAllShot = 52 };
constexpr float kLevelEndTicks = 75, kNotStarted = 9999;
constexpr double kPlayerY = -10;

double cell() { return tw_settings.cell_size; }
double rows() { return tw_settings.rows; }
bool flight() { return player.entry || player.finished; }

// The first threshold above the score, NO_EXTRA_LIFE past the last.
int32_t next_threshold(int32_t score) {
  for (int32_t t : extra_lives)
    if (t > score) return t;
  return NO_EXTRA_LIFE;
}

// The tick's movement byte: from the keys outside playback while alive (and
// recorded), the recorded one in playback.
uint8_t movement_byte() {
  const uint8_t* k = jxframe::keys();
  uint8_t live = 0;
  if (k && !demo.playback && !player.dead) {
    const struct {
      uint8_t key, bit;
    } kControls[] = {{kKeyUp, MOVE_UP},     {kKeyDown, MOVE_DOWN}, {kKeyLeft, MOVE_LEFT},
                     {kKeyRight, MOVE_RIGHT}, {kKeyFire, MOVE_FIRE}, {kKeyJump, MOVE_JUMP}};
    for (const auto& c : kControls)
      if (k[c.key]) live |= c.bit;
  }
  return demo.movement(live);
}

// A life for every threshold the score passes (one a threshold: the next
// threshold moves on at once, so points in consecutive ticks give no second
// life for the same one).
void extra_lives_step() {
  Player& p = player;
  const int32_t score = flow.score;
  if (score > p.last_score && !demo.playback) {
    if (score >= p.next_extra_life) {
      engine_play_sample(SAMPLE_EXTRA_LIFE);
      p.extra_life_timer = 80;
      flow.lives++;
      p.next_extra_life = next_threshold(score);
    }
  } else {
    p.next_extra_life = next_threshold(score);
  }
  p.last_score = score;
}

// Every enemy left is back in formation or riding its captor.
bool enemies_settled() {
  for (int16_t o : play.enemies) {
    if (object_free(o)) continue;
    const int16_t s = objects[o].words[W_STATE];
    if (s != IN_FORMATION && s != CAPTURED_RIDING) return false;
  }
  return true;
}

void level_end_step(double t) {
  Player& p = player;
  if (bonus_stage() || p.dead || enemies.in_play > 0 || !(enemies.all_entered || waves_done()) ||
      bullets_in_flight())
    return;
  if (p.level_end == kNotStarted) p.level_end = kLevelEndTicks;
  p.level_end = float(p.level_end - t);
  if (p.level_end <= 0 && p.jump_offset == 0 && p.rescue == RESCUE_NONE) finish_level();
}

// The wreck burns on: now and then a piece rises near it.
void death_piece() {
  const Player& p = player;
  const int32_t kind = jx_rand() % 5, size = 10 + jx_rand() % 6;
  const double x = p.explosion_x - 4 + jx_rand() % 9, y = p.explosion_y + jx_rand() % 5;
  const double z = p.explosion_z - 4 + jx_rand() % 9;
  twshell::spawn_object(play.sparks, kind, 2, size, 6, x, y, z, 0);
}

void death_step(double t) {
  Player& p = player;
  if (!p.dead) return;
  if (p.explosion && p.death_countdown > 70 && whole(p.death_countdown) % 5 == 0) death_piece();
  p.death_countdown = float(p.death_countdown - t);
  if (p.death_countdown > 0) return;
  if (!bullets_in_flight() && enemies_settled())
    flow.life_lost = true;
  else
    p.death_countdown = 5;
}

// The three lines of the bonus result; sets the points they promise.
void bonus_lines(char (&lines)[3][twshell::TEXT_LINE]) {
  snprintf(lines[0], sizeof lines[0], "%s", twshell::game_message(enemies.in_play > 0 ? kMsgEscaped : kMsgAllShot));
  if (enemies.in_play > 0) {
    bonus.points = int32_t(int64_t(bonus.kills) * 100);
    snprintf(lines[1], sizeof lines[1], "%iX100=%i", int(bonus.kills), int(bonus.points));
  } else {
    bonus.points = 10000;
    snprintf(lines[1], sizeof lines[1], "10000");
  }
  snprintf(lines[2], sizeof lines[2], "%s", twshell::game_message(kMsgBonusEnd));
}

// The next character of the result flies in; the one after the last adds the points.
void bonus_letter_step() {
  char lines[3][twshell::TEXT_LINE];
  bonus_lines(lines);
  int32_t total = 0;
  for (const auto& l : lines) total += int32_t(strlen(l));
  if (bonus.shown >= total) {
    add_score(bonus.points);
    engine_play_sample(SAMPLE_BONUS_SCORE);
    bonus.points = bonus.kills = 0;
    bonus.timer = 100;
    bonus.scored = 1;
    return;
  }
  int32_t line = 0, place = bonus.shown;
  while (place >= int32_t(strlen(lines[line]))) place -= int32_t(strlen(lines[line++]));
  const int32_t n = int32_t(strlen(lines[line]));
  // Characters past the letter slots are not drawn; their steps go on.
  if (bonus.shown < BONUS_LETTERS) {
    BonusLetter& l = bonus.letters[bonus.shown];
    l.character = lines[line][place];
    l.depth = 85;
    l.x = int16_t(87 - 7 * n + 14 * place);
    l.y = int16_t(33 + 16 * line);
  }
  engine_play_sample(SAMPLE_BONUS_LETTER);
  if (++bonus.shown == total && bonus.kills == 0) {
    bonus.timer = 100;
    bonus.scored = 1;
  }
}

void bonus_step(double t) {
  for (BonusLetter& l : bonus.letters)
    if (l.depth != -1) l.depth = std::max(0.0f, float(l.depth - t * 4));
  if (bonus.scored) {
    bonus.timer = float(bonus.timer - t);
    if (bonus.timer <= 0 && player.jump_offset == 0) finish_level();
    return;
  }
  bonus.letter_timer = float(bonus.letter_timer - t);
  if (bonus.letter_timer > 0) return;
  bonus.letter_timer = 6;
  bonus_letter_step();
}

// P pauses; S in the entry flight records from the flight's end.
void pause_and_record_keys() {
  const uint8_t* k = jxframe::keys();
  if (!k || demo.playback) return;
  if (k[kKeyPause] && tws.key_delay <= 0) {
    flow.paused = !flow.paused;
    tws.key_delay = kKeyDelay;
  }
  if (k[kKeyRecord] && player.entry) demo.start_recording();
}

// Steps 8 to 21 of the tick: outside the flights.
void play_step(double t) {
  Player& p = player;
  const uint8_t* k = jxframe::keys();
  if (k && k[kKeySkip] && !demo.playback && flow.level < 50) finish_level();
  const uint8_t move = movement_byte();
  p.fire_cooldown = std::max(0.0f, float(p.fire_cooldown - t));
  extra_lives_step();
  if (k && k[kKeyNextWeapon] && p.fire_cooldown <= 0) {
    p.fire_cooldown = 40;
    p.ammunition = 100;
    p.weapon = uint8_t(p.weapon >= 4 ? 0 : p.weapon + 1);
  }
  ship_tick(move);
  twshell::update_spawned_objects(play.sparks);
  update_enemies();
  update_ramp();
  level_end_step(t);
  death_step(t);
}

// The camera reached its target in a flight.
void flight_ends() {
  Player& p = player;
  if (p.entry) {
    p.entry = 0;
    waves.next_group_clock = 0;
    if (waves.counter == -1) {
      start_waves(state.level);
      enemies.phase = 0;
      demo.restart_counts();
      p.drop_timer = 125;
      p.drops_left = 3;
    }
  } else if (p.finished) {
    p.finished = 0;
    flow.level++;
    enemies.all_entered = 0;
    if (flow.level >= level_count) {
      flow.level = level_count;
      p.loop++;
    }
    p.keep_speed = 1;
    start_level();
  }
}

void camera_step(double t) {
  Player& p = player;
  const bool flying = flight();
  double target = flying ? camera.reference_x : p.ship_x;
  double speed = t * (flying ? 0.9 : 1.2);
  if (p.entry && target - camera.x < 10) speed = ((target - camera.x) * 0.06 + 0.3) * t;
  if (p.double_fighter) target += 2;
  if (p.rescue > RESCUE_TO_MIDDLE) speed = t * 0.125;
  camera.target = target;
  if (p.invulnerable > 0) p.invulnerable = std::max(0.0f, float(p.invulnerable - t));
  if (camera.x < target) {
    camera.x += speed;
    if (camera.x >= target) {
      camera.x = target;
      flight_ends();
    }
  } else if (camera.x > target) {
    // The entry's slowing speed is negative above the target: only its size counts.
    camera.x = std::max(target, camera.x - std::fabs(speed));
  }
  if (flying) p.x_velocity = std::min(9.0f, float(p.x_velocity + t * 2));
}

// Ship, shadows and the second ship with the banking frame; shots and
// bullets shaded by depth.
void place_ships() {
  const Player& p = player;
  // Looked up by name once for each set of the level's tables.
  static uint32_t looked_up_in = tw_level_serial - 1;
  static int anim = -1;
  if (looked_up_in != tw_level_serial) {
    char name[] = "PLAYER";
    anim = find_animated_sprite_bitmap(name);
    looked_up_in = tw_level_serial;
  }
  if (anim < 0) {
    fatal_error("Cant find animated sprite bitmap 'player'");
    tw_exit(1);
    return;
  }
  const double v = p.x_velocity;
  const int32_t frame = v < 0 ? 8 + whole(-v * 0.769) : v > 0 ? 8 - whole(v * 0.769) : 8;
  const bool second = p.double_fighter != 0;
  for (int16_t o : {play.ship, play.ship_shadow, play.second_ship, play.second_shadow})
    if (second || (o != play.second_ship && o != play.second_shadow)) asign_animation_to_object(o, anim, -1, frame);
  position_object(play.ship, p.ship_x, p.ship_y + p.jump_offset, p.ship_z);
  if (second)
    position_object(play.second_ship, p.ship_x + 4, p.ship_y + p.jump_offset, p.ship_z);
  else
    park_object(play.second_ship);
  const bool shadows = p.jumping && floor_mode != 0;
  for (int k = 0; k < 2; ++k) {
    const int16_t o = k ? play.second_shadow : play.ship_shadow;
    if (!shadows || (k && !second)) {
      park_object(o);
      continue;
    }
    objects[o].color_block = 0;
    objects[o].shade = 0;
    position_object(o, p.ship_x + 4 * k, p.ship_y, p.ship_z - 0.1);
  }
  for (const int16_t* pool : {play.bullets, play.shots}) {
    const int32_t count = pool == play.bullets ? BULLET_POOL : SHOT_POOL;
    for (int32_t i = 0; i < count; ++i)
      if (!object_free(pool[i])) objects[pool[i]].shade = uint8_t(std::clamp(whole(15 + objects[pool[i]].z * 2 / 3), 4, 15));
  }
}

uint32_t hash_value(uint32_t h, const void* p, size_t n) { return jxframe::hash_bytes(h, p, n); }
template <typename T>
uint32_t hash_of(uint32_t h, const T& v) {
  return hash_value(h, &v, sizeof v);
}

// An object in play: its sprite (unless it is left out), words and
// position; a free one only as free (what it held before does not count).
uint32_t hash_object(uint32_t h, int16_t o, bool sprite) {
  if (o < 0) return h;
  const uint8_t in_play = object_free(o) ? 0 : 1;
  h = hash_of(h, in_play);
  if (!in_play) return h;
  const World_Object& w = objects[o];
  if (sprite) h = hash_of(h, w.sprite);
  h = hash_value(h, w.words, sizeof w.words);
  for (double v : {w.x, w.y, w.z}) h = hash_of(h, v);
  return hash_of(h, w.color_block);
}

}  // namespace

void level_music_file(int64_t n, char* name, size_t size) {
  snprintf(name, size, "SND\\%c.s3m", char('1' + ((n - 1) % kTunes + kTunes) % kTunes));
}

bool bullets_in_flight() {
  for (int16_t b : play.bullets)
    if (!object_free(b)) return true;
  return false;
}

void start_level() {
  if (!level_files_loaded()) load_level_files(kDefinition, kMap);
  // A world that failed to load gave its box; nothing to start.
  if (!level_files_loaded() || !play.created || !objects) return;
  state.level = std::clamp(flow.level, int32_t(1), int32_t(kHighestLevel));
  set_play_field();
  twshell::park_objects(play.bullets, BULLET_POOL);
  twshell::park_objects(play.shots, SHOT_POOL);
  twshell::park_objects(play.sparks.objects, twshell::SPAWN_POOL);
  twshell::park_objects(play.enemies, ENEMY_POOL);
  Player& p = player;
  p.fire_cooldown = 0;
  if (p.keep_speed)
    p.keep_speed = 0;
  else
    p.x_velocity = 0;
  floor_dirty = true;
  p.finished = 0;
  camera.y = 14;
  camera.z = 125;
  camera.reference_x = field.mx - 1;
  p.entry = 1;
  camera.x = 22 * cell();
  p.level_end = kNotStarted;
  camera.tilt = 216;
  waves.counter = -1;
  jxframe::set_pending_ticks(0);
  const int64_t n = int64_t(state.level) + p.loop;
  if (!demo.playback) {
    char music[16];
    level_music_file(n, music, sizeof music);
    jxframe::music_play_file(music);
  }
  const Level& l = level();
  Enemies& e = enemies;
  e.fire_interval = e.fire_countdown = float(l.fire_interval);
  e.fire_chance = int32_t(std::min<int64_t>(2 * n + 20, 50));
  e.revenge_chance = n < 3 ? 0 : int32_t(std::min<int64_t>(2 * n + 15, 70));
  e.attacker_limit = n > 23 ? 5 : n > 13 ? 4 : n > 4 ? 3 : 2;
  e.max_attackers = float(e.attacker_limit);
  e.attack_time = float(l.attack_time);
  e.ramp_timer = 450;
  reset_player();
  bonus.kills = 0;
  bonus.timer = 0;
  p.captured = 0;
}

void reset_player() {
  Player& p = player;
  p.last_score = flow.score;
  p.next_extra_life = NO_EXTRA_LIFE;
  flow.life_lost = false;
  p.dead = p.jumping = 0;
  // A later capture is no explosion of this death.
  p.explosion = 0;
  p.ship_x = float(camera.reference_x);
  p.invulnerable = 0;
  p.jump_offset = 0;
  p.entry = 1;
  camera.x = 24 * cell();
  p.ship_y = float(kPlayerY);
  p.ship_z = float(cell() * (rows() - 4) + 2.5);
  enemies.fire_countdown = std::max(enemies.fire_interval, 35.0f);
  p.rescue = RESCUE_NONE;
  p.wave_destroyed_timer = 0;
}

void finish_level() {
  engine_play_sample(SAMPLE_WIN_LEVEL);
  player.finished = 1;
  camera.reference_x = 58 * cell();
}

void add_score(int32_t points) {
  const int64_t s = int64_t(flow.score) + points;
  flow.score = int32_t(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
}

void start_bonus_result() {
  bonus.timer = 99999;
  bonus.letter_timer = 10;
  for (BonusLetter& l : bonus.letters) l = BonusLetter{};
  bonus.shown = 0;
  bonus.scored = 0;
}

void update_game() {
  if (!objects || !play.created) return;
  const double t = state.time_step;
  update_animated_bitmaps(t * 3);
  update_moving_cells(t * 3);
  update_animated_objects(t * 3);
  if (stars && star_field)
    for (int32_t i = 0; i < STARS; ++i)
      if (star_field[i].active) star_field[i].depth = float(star_field[i].depth - t * 0.25);
  if (bonus_stage() && bonus.timer > 0) bonus_step(t);
  if (demo.playback && !flow.menu_open) twshell::scroll_credits(credits_position);
  if (floor_dirty) build_floor();
  pause_and_record_keys();
  if (!flight()) play_step(t);
  twshell::view_keys(camera.tilt, camera.y);
  demo.step();
  camera_step(t);
  place_ships();
}

uint32_t hash_rules(uint32_t h) {
  const Player& p = player;
  // Not the lives: a demo of the attract sequence plays on whatever the
  // shell holds, a recording started with a new game's.
  for (int32_t v : {flow.level, p.loop, flow.score, p.jumps, p.ammunition, p.last_score, p.next_extra_life,
                    p.drops_left, enemies.in_play, enemies.attacker_limit, enemies.fire_chance, enemies.revenge_chance,
                    bonus.kills, bonus.points, bonus.shown, waves.counter, int32_t(flow.life_lost),
                    demo.movement_position, demo.rand_count})
    h = hash_of(h, v);
  if (waves.counter >= 0) {
    for (int32_t v : {waves.group_count, waves.position, waves.enemy_count}) h = hash_of(h, v);
    h = hash_of(h, waves.next_group_clock);
  }
  for (uint8_t v : {p.weapon, p.jumping, p.dead, p.explosion, p.double_fighter, p.captured, p.rescue, p.entry,
                    p.finished, p.keep_speed, enemies.all_entered, bonus.scored})
    h = hash_of(h, v);
  for (float v : {p.fire_cooldown, p.jump_phase, p.jump_offset, p.x_velocity, p.ship_x, p.ship_y, p.ship_z,
                  p.invulnerable, p.death_countdown, p.level_end, p.drop_timer, p.wave_destroyed_timer,
                  enemies.attack_timer, enemies.attack_time, enemies.fire_interval, enemies.fire_countdown,
                  enemies.max_attackers, enemies.ramp_timer, bonus.timer, bonus.letter_timer})
    h = hash_of(h, v);
  for (double v : {camera.x, camera.y, camera.z, camera.reference_x, p.extra_life_timer, enemies.phase})
    h = hash_of(h, v);
  h = hash_of(h, camera.tilt);
  h = hash_value(h, enemies.reserved, sizeof enemies.reserved);
  // The reading of the waves counts once this level's began.
  for (int32_t g = 0; waves.counter >= 0 && waves.groups && g < waves.group_count && g < GROUPS; ++g) {
    const Group& gr = waves.groups[g];
    for (int32_t v : {int32_t(gr.movement), int32_t(gr.count), int32_t(gr.entered), int32_t(gr.mirrored)})
      h = hash_of(h, v);
    h = hash_of(h, gr.spawn_clock);
  }
  if (!objects || !play.created) return h;
  for (int16_t o : {play.ship, play.second_ship}) h = hash_object(h, o, true);
  for (int16_t o : play.enemies) h = hash_object(h, o, true);
  // The flame's picture is the standard generator's.
  for (int16_t o : play.shots) h = hash_object(h, o, objects[o].words[0] != 2);
  for (int16_t o : play.bullets) h = hash_object(h, o, true);
  return h;
}

uint32_t spawn_hash() {
  uint32_t h = jxframe::HASH_START;
  if (objects && play.created)
    for (int16_t o : play.sparks.objects) h = hash_object(h, o, true);
  for (int32_t i = 0; star_field && i < STARS; ++i) {
    const Star& s = star_field[i];
    h = hash_of(h, s.active);
    for (float v : {s.x, s.y, s.depth}) h = hash_of(h, v);
    h = hash_of(h, s.colour);
  }
  return h;
}

}  // namespace moltra
