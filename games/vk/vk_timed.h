// vk_timed: VK's timed messages (message n of the messages file after a
// delay, for a while) and the three score messages that fade after two
// seconds while the score grows. The player's tick counts both down; the
// frame draws them. Both tables are zero at program start and reset at every
// level start. Main thread only.
#pragma once
#include <cstdint>

namespace vk {

enum { TIMED_MESSAGES = 21, SCORE_MESSAGES = 3, SCORE_TEXT = 16 };

struct TimedMessage {
  float display = 0;  // seconds
  float delay = 0;    // seconds before the display starts
};
struct ScoreMessage {
  char text[SCORE_TEXT] = {};
  float timer = 0;  // -1 empty
};
struct MessageTables {
  TimedMessage timed[TIMED_MESSAGES];
  ScoreMessage score[SCORE_MESSAGES];
};
MessageTables& message_tables();

void timed_messages_reset();
void score_messages_reset();
void timed_message(int32_t n, float display, float delay);
void timed_messages_update();
void timed_messages_draw();
// Adds the points to the player's score and shows "<translation> <points>".
void add_score(const char* phrase, int32_t points);
void score_messages_update(float step);
// Score message 0-2's text ("" when empty).
const char* score_message_text(int32_t n);

}  // namespace vk
