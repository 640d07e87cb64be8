/*
 * Turns each mission's text into waves of enemies paced by a timer, and raises skeletons while the
 * player stands on the graveyard texture at night. On each tick missions_update looks at the enemy
 * count, rewards a finished mission, and calls mission_stages_update for the next wave or a
 * reinforcement. The text, its read cursor, the waves left and both timers live in the shared
 * Player, so missions_reset has to put them back before a level starts.
 */
#include "games/vk/vk_mission.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "engine3d/lnd_map.h"
#include "games/landshell/lsh_shell.h"
#include "games/vk/vk.h"
#include "games/vk/vk_actors.h"
#include "games/vk/vk_enemy.h"
#include "games/vk/vk_weather.h"

namespace vk {

namespace {

void timed(int32_t n, float seconds) {
  if (actor_hooks().timed_message) actor_hooks().timed_message(n, seconds, 0);
}

// The next wave's numbers from the cursor: spaces and brackets skipped, the
// wave runs to the next closing bracket. Stays inside the text.
int32_t read_wave(Player& m, int32_t* out, int32_t cap) {
  const char* s = m.stages_text;
  int32_t c = m.stages_cursor;
  while (c < STAGES_TEXT - 1 && s[c] && (s[c] == ' ' || s[c] == '[' || s[c] == ']')) c++;
  int32_t n = 0;
  while (c < STAGES_TEXT - 1 && s[c] && s[c] != ']') {
    if (s[c] == ' ') {
      c++;
      continue;
    }
    // A decimal number (anything else reads as 0 and is skipped past).
    int32_t v = 0;
    bool digits = false;
    while (c < STAGES_TEXT - 1 && s[c] >= '0' && s[c] <= '9') {
      // Growth stops at six digits, 999999 at most, so a long run of digits cannot overflow.
      if (v < 100000) v = v * 10 + (s[c] - '0');
      c++;
      digits = true;
    }
    // Without this step a stray character would hold the cursor in place and the loop would never
    // end.
    if (!digits) c++;
    if (n < cap) out[n++] = v;
  }
  if (c < STAGES_TEXT - 1 && s[c] == ']') c++;
  m.stages_cursor = c;
  return n;
}

int32_t count_waves(const char* s) {
  int32_t n = 0;
  for (int32_t i = 0; i < STAGES_TEXT && s[i]; i++) n += s[i] == '[';
  return n;
}
}  // namespace

void missions_reset() {
  Player& m = state().player;
  m.mission_number = -1;
  // Below zero, so the empty field at the start is not taken for a finished mission, which needs
  // exactly 0.
  m.stages_left = -1;
  // Ten seconds short of the 30 that start a mission: at 0.01 a tick the first one begins after
  // about 1000 ticks.
  m.wave_timer = 20.0f;
  m.mission_complete = 0;
  m.save_point_mission = 0;
  std::memset(m.stages_text, 0, sizeof m.stages_text);
  m.stages_cursor = 0;
  m.graveyard_timer = 0;
}

int32_t mission_count() { return landshell::levels().mission_count; }
const char* mission_text(int32_t n) { return landshell::mission_text(n); }

void missions_update() {
  Player& m = state().player;
  if (enemy_count(-1) == 0) {
    if (m.stages_left == 0 && !m.mission_complete) {
      m.wave_timer = 0;
      m.mission_complete = 1;
      timed(MSG_LEVEL_FINISHED, 4.0f);
      if (actor_hooks().add_score) actor_hooks().add_score("MISSION", 1000);
      if (m.save_point_mission && !state().playback && !state().recording) app_s3m_load("snd\\dance.s3m");
      if (actor_hooks().mission_complete) actor_hooks().mission_complete(m.save_point_mission);
    }
    m.wave_timer += 0.01f;
    // The timer also ran while the wave was alive, so a wave that lasted over 1 s is followed at
    // once by the next.
    if ((m.stages_left <= 0 && m.wave_timer > 30.0f) || (m.stages_left > 0 && m.wave_timer > 1.0f)) {
      m.mission_complete = 0;
      mission_stages_update(true);
    }
  } else {
    m.wave_timer += 0.01f;
    if (m.wave_timer > 45.0f) mission_stages_update(false);
  }
}

void mission_stages_update(bool next) {
  Player& m = state().player;
  if (!next) {
    if (enemy_count(ENEMY_SKELETON) < 5 && enemy_count(ENEMY_GHOST) == 0) enemy_add(ENEMY_SKELETON, 0);
    m.wave_timer = 0;
    return;
  }
  // Lasts only when there are no missions, which puts the next try 20 s away; otherwise the end of
  // the function clears it.
  m.wave_timer = 10.0f;
  float spacing = 2.5f;
  if (m.stages_left <= 0) {
    const int32_t count = mission_count();
    if (count <= 0) return;  // no missions: none begins
    m.mission_number = std::min(m.mission_number + 1, count - 1);
    if (m.mission_number < 0) m.mission_number = 0;
    const char* text = mission_text(m.mission_number);
    if (!text) text = "";
    const size_t len = std::strlen(text);
    if (len >= 99) gen_fatal_error("stages for mission %i is too long", m.mission_number);
    std::memset(m.stages_text, 0, sizeof m.stages_text);
    std::memcpy(m.stages_text, text, len < 99 ? len : 99);
    char* star = std::strchr(m.stages_text, '*');
    m.save_point_mission = star != nullptr;
    // Blanked so that read_wave does not take it for enemy 0; this is done for the first star
    // only.
    if (star) *star = ' ';
    m.stages_left = count_waves(m.stages_text);
    m.stages_cursor = 0;
    timed(MSG_MISSION, 4.0f);
    spacing = 5.0f;
  }
  // The text "[1 8] [7]" counts 2, then 1 and 0 as its waves are read. A text without waves goes
  // to -1 and so never scores.
  m.stages_left -= 1;
  int32_t wave[STAGES_TEXT];
  const int32_t n = read_wave(m, wave, STAGES_TEXT);
  for (int32_t i = 0; i < n; i++) {
    if (wave[i] < 1 || wave[i] > 8) {
      gen_fatal_error("enemy number out of range in mission %i -> %i", m.mission_number, wave[i]);
      continue;
    }
    enemy_add(wave[i], float(i) + spacing);
  }
  m.wave_timer = 0;
}

void graveyard_update() {
  Player& m = state().player;
  const Player& w = state().player;
  const ActorHooks& hk = actor_hooks();
  const int32_t graveyard = hk.graveyard_texture ? hk.graveyard_texture() : -1;
  const lnd_map* map = state().map;
  bool on = false;
  if (w.night && !(hk.busy && hk.busy()) && enemy_count(ENEMY_GHOST) == 0 && map && graveyard >= 0) {
    const float cs = float(gen_global_var_get(2));
    const int32_t cx = int32_t(w.x / cs), cz = int32_t(w.z / cs);
    if (cx >= 0 && cz >= 0 && cx < map->width && cz < map->height) {
      const uint8_t* cell = map->cell + (size_t(cz) * size_t(map->width) + size_t(cx)) * LND_CELL_SIZE;
      // Bytes 1 and 2 of a cell hold its texture, low byte first, as a signed 16-bit number; a
      // negative one never matches.
      const int32_t texture = int16_t(uint16_t(cell[1] | (cell[2] << 8)));
      on = texture == graveyard;
    }
  }
  if (!on) {
    gen_approach_value(&m.graveyard_timer, 7.0f, 0.01f);
    return;
  }
  timed(20, 0.5f);
  if (hk.add_points) hk.add_points(1);
  gen_approach_value(&m.graveyard_timer, 10.0f, 0.01f);
  if (m.graveyard_timer >= 10.0f) {
    // From its rest at 7 the timer needs about 300 ticks, from here 1000. It restarts even when
    // five skeletons keep a new one from coming.
    m.graveyard_timer = 0;
    if (enemy_count(ENEMY_SKELETON) < 5) enemy_spawn_random(ENEMY_SKELETON, 0);
  }
}

}  // namespace vk
