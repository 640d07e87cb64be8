/*
 * Keeps two tables in one shared object: numbered messages that wait out a delay and then show,
 * and the latest score lines, newest first. timed_message and add_score fill the slots, the update
 * functions count them down, and the drawing side reads what is left.
 */
#include "games/vk/vk_timed.h"

#include <cstdio>
#include <cstring>

#include "engine3d/gen_info.h"
#include "engine3d/gen_math.h"
#include "games/vk/vk.h"

namespace vk {

namespace {
MessageTables g_tables;
}

MessageTables& message_tables() { return g_tables; }

void timed_messages_reset() {
  for (TimedMessage& t : g_tables.timed) t = {};
}

void score_messages_reset() {
  for (ScoreMessage& m : g_tables.score) {
    m.text[0] = 0;
    m.timer = -1.0f;
  }
}

void timed_message(int32_t n, float display, float delay) {
  if (n < 0 || n >= TIMED_MESSAGES) {
    gen_fatal_error("timed_message: num message out of range %i", n);
    return;
  }
  // Replaces a message still waiting or showing under that number.
  g_tables.timed[n] = {display, delay};
}

void timed_messages_update() {
  for (TimedMessage& t : g_tables.timed) {
    gen_approach_value(&t.delay, 0.0f, 0.01f);
    // The display time is untouched while delay remains, so a delayed message still gets its full
    // time.
    if (t.delay <= 0) gen_approach_value(&t.display, 0.0f, 0.01f);
  }
}

void timed_messages_draw() {
  for (int32_t n = 0; n < TIMED_MESSAGES; ++n)
    if (g_tables.timed[n].display > 0 && g_tables.timed[n].delay <= 0) draw_message(n);
}

void add_score(const char* phrase, int32_t points) {
  // The points count even when the text proves too long to show.
  state().player.score += points;
  // A translation may be long: the text is built and measured in a buffer
  // of its own before it goes near a 16-character slot.
  char text[256];
  const int length = snprintf(text, sizeof text, "%s %i", gen_phrase_search(phrase ? phrase : ""), points);
  // snprintf returns the uncut length, so 15 characters pass and 16 do not.
  if (length < 0 || length > SCORE_TEXT - 1) {
    gen_fatal_error("add_score: message too long -> %s", text);
    return;
  }
  ScoreMessage* s = g_tables.score;
  // Oldest first, or the newest would fill every slot.
  s[2] = s[1];
  s[1] = s[0];
  memcpy(s[0].text, text, size_t(length) + 1);
  s[0].timer = 2.0f;
}

void score_messages_update(float step) {
  for (ScoreMessage& m : g_tables.score) {
    if (!(m.timer > 0)) continue;
    m.timer -= step;
    if (m.timer <= 0) m.text[0] = 0;
  }
}

const char* score_message_text(int32_t n) {
  if (n < 0 || n >= SCORE_MESSAGES) return "";
  return g_tables.score[n].text;
}

}  // namespace vk
