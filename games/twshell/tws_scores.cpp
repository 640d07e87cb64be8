// The high-score table: highscor.dat, the top five drawn on the title menu's
// page and in the name entry, and the name typed with the arrow keys.
#include <cstdio>
#include <cstring>

#include "games/twshell/tws_local.h"
#include "os/os_file.h"
#include "platform/io/jx_io.h"
#include "tileworld/tw_engine.h"
#include "tileworld/tw_render.h"

namespace twshell {

namespace {

const char* const kScoreFile = "highscor.dat";
// The order is the one Up and Down step through, with the blank first.
const char kLetters[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ.,;!@#$%&*()+-=";
// A file record is 8 bytes: the score in four, the name in three and a zero. kEndSign is the
// cursor position after the three letters.
enum { kNameBuffer = 100, kNameBytes = 4, kFileSize = HIGH_SCORES * 8, kDefaultScore = 100, kEndSign = 3 };
constexpr float kBlinkTicks = 10;

// The table owns the name buffers from load_high_scores until free_high_scores; moving entries
// moves the pointers with them.
struct HighScore {
  int32_t score;
  char* name;  // kNameBuffer bytes, "hi score name"
};
HighScore g_table[HIGH_SCORES];
bool g_loaded = false;

// The name entry.
int32_t g_rank = -1, g_cursor = 0;
bool g_blink = false;
float g_blink_timer = kBlinkTicks;

// Each byte is widened to unsigned before its shift, so a high top byte doesn't overflow a signed
// int. The bytes E8 03 00 00 give 1000.
int32_t le32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The letter after (step +1) or before (-1) `c` in the list; a character not
// in the list counts as the blank.
char next_letter(char c, int step) {
  const int count = int(sizeof kLetters) - 1;
  // strchr would find the closing zero of the list for a zero character, so that case is kept
  // apart and counts as the blank.
  const char* at = c ? strchr(kLetters, c) : nullptr;
  const int i = at ? int(at - kLetters) : 0;
  // Adding count keeps the sum from going negative. The list has 42 characters: one step back from
  // the blank is (0 - 1 + 42) % 42 = 41, the equals sign, and one step on from there is the blank
  // again.
  return kLetters[(i + step + count) % count];
}

void draw(const char* text, double x, double y, int32_t block, double height, double width, double step) {
  draw_text(text, x, y, block, 15, 0, height, width, 0, 0, step);
}

}  // namespace

void load_high_scores() {
  // Frees a table still loaded, so loading twice doesn't leak its names.
  free_high_scores();
  // Set before the names are allocated, so that free_high_scores also releases a table whose
  // loading stopped halfway.
  g_loaded = true;
  for (HighScore& e : g_table) {
    e.score = kDefaultScore;
    e.name = static_cast<char*>(named_malloc(kNameBuffer, "hi score name"));
    if (!e.name) {
      fatal_error("Not enough memory for hi_score_name");
      tw_exit(1);
      return;
    }
    memset(e.name, 0, kNameBuffer);
    memcpy(e.name, "AAA", 3);
  }
  JX_FILE* f = jx_io_fopen(kScoreFile, "rb");
  // Without a file the table keeps its defaults, AAA with 100 points in each entry.
  if (!f) return;
  uint8_t bytes[kFileSize] = {};
  // If 20 bytes are read, entries 0 and 1 come from the file; the 4 bytes left over are not a
  // whole record and are ignored.
  const size_t size = jx_io_fread(bytes, 1, sizeof bytes, f);
  jx_io_fclose(f);
  // A short file keeps the defaults of the entries it lacks; a name always
  // ends after its three characters.
  for (size_t i = 0; i < HIGH_SCORES && (i + 1) * 8 <= size; ++i) {
    g_table[i].score = le32(&bytes[8 * i]);
    memcpy(g_table[i].name, &bytes[8 * i + 4], 3);
    g_table[i].name[3] = 0;
  }
}

void save_high_scores() {
  uint8_t bytes[kFileSize] = {};
  for (size_t i = 0; i < HIGH_SCORES; ++i) {
    const uint32_t s = uint32_t(g_table[i].score);
    // Written low byte first, the order le32 reads, whatever the byte order of the machine.
    for (size_t b = 0; b < 4; ++b) bytes[8 * i + b] = uint8_t(s >> (8 * b));
    // At most three characters are copied, so the zeroed eighth byte of the record stays as the
    // end of the name.
    if (g_table[i].name) strncpy(reinterpret_cast<char*>(&bytes[8 * i + 4]), g_table[i].name, 3);
  }
  if (!os_file_replace(kScoreFile, bytes, sizeof bytes)) {
    fatal_error("Cant create hi_score file");
    tw_exit(1);
  }
}

void free_high_scores() {
  if (!g_loaded) return;
  g_loaded = false;
  for (HighScore& e : g_table) {
    if (e.name) checked_free(e.name);
    // A null pointer here keeps a later load that fails halfway from leaving freed names in the
    // table.
    e.name = nullptr;
  }
}

int32_t high_score(int32_t i) { return g_loaded && i >= 0 && i < HIGH_SCORES ? g_table[i].score : 0; }
const char* high_score_name(int32_t i) {
  return g_loaded && i >= 0 && i < HIGH_SCORES && g_table[i].name ? g_table[i].name : "";
}
int32_t name_entry_rank() { return g_rank; }
int32_t name_entry_cursor() { return g_cursor; }

void draw_high_scores() {
  const char* title = game_message(18);
  const int32_t n = int32_t(strlen(title));
  // A title of 11 letters would take 11 * 12 = 132, more than 127, so w becomes 125 / 11 + 2 = 13
  // and the letters advance by 11.
  const int32_t w = n * 12 > 127 ? 125 / n + 2 : 14;
  draw(title, 81 - double(w - 2) * n / 2, 2, 0, 14, w, w - 2);
  for (int32_t i = 0; i < SHOWN_SCORES; ++i) {
    const double y = 23 + 19 * i;
    // The entry being named is highlighted, or the first one when no name is being entered.
    const int32_t block = i == (g_rank >= 0 ? g_rank : 0) ? 0 : 7;
    char text[16];
    snprintf(text, sizeof text, "%d", int(i + 1));
    draw(text, 10, y, block, 15, 11, 9);
    snprintf(text, sizeof text, "%d", int(high_score(i)));
    // Ends the score at x = 151: four digits start at 151 - 36 = 115.
    draw(text, 151 - 9.0 * double(strlen(text)), y, block, 15, 11, 9);
    draw(high_score_name(i), 38, y, block, 15, 11, 9);
    // The end sign stays visible while a letter is edited and blinks once the cursor is on it.
    if (i == g_rank && (g_cursor != kEndSign || g_blink))
      draw(game_message(34), 66, y, g_cursor == kEndSign ? 0 : 7, 15, 5, 4);
  }
}

bool start_name_entry() {
  g_rank = -1;
  load_high_scores();
  if (jxframe::fatal()) return false;
  // The first shown entry with a strictly lower score gives the rank, so a tie goes below the
  // older entry. With 500, 300, 100, 100, 100 a score of 300 gets rank 2.
  int32_t rank = -1;
  for (int32_t i = 0; i < SHOWN_SCORES && rank < 0; ++i)
    if (g_table[i].score < flow().score) rank = i;
  if (rank < 0) {
    free_high_scores();
    return false;
  }
  // The last entry's name buffer moves up to the new entry.
  char* last = g_table[HIGH_SCORES - 1].name;
  // Moves from the bottom up, so each entry is copied before it is overwritten. Afterwards two
  // entries share one name pointer until the new entry gets the spare buffer.
  for (int32_t i = HIGH_SCORES - 1; i > rank; --i) g_table[i] = g_table[i - 1];
  g_table[rank].score = flow().score;
  g_table[rank].name = last;
  memset(last, 0, kNameBuffer);
  memcpy(last, "AAA", 3);
  g_rank = rank;
  g_cursor = 0;
  g_blink = false;
  g_blink_timer = kBlinkTicks;
  tws.name_entry = true;
  jxframe::music_play_file("SND\\HISCORE.S3M");
  return true;
}

// Handles the keys, then draws the table and the blink. The table stays loaded when the entry
// ends; a later load or free releases it.
bool run_name_entry(double elapsed) {
  const FlowSamples& s = tws.game->samples;
  uint8_t* k = jxframe::key_map();
  bool ended = false;
  if (k && tws.key_delay <= 0 && g_rank >= 0) {
    char* name = g_table[g_rank].name;
    // On the end sign Up and Down do nothing.
    if ((k[OS_SCAN_UP] || k[OS_SCAN_DOWN]) && g_cursor != kEndSign) {
      name[g_cursor] = next_letter(name[g_cursor], k[OS_SCAN_UP] ? 1 : -1);
      jxframe::play_sample(s.letter);
      tws.key_delay = 17;
    } else if (k[OS_SCAN_SPACE] == 1 || k[OS_SCAN_ENTER] == 1) {
      jxframe::play_sample(s.name);
      // From the first letter, three presses bring the cursor to the end sign and the fourth saves
      // the table.
      if (++g_cursor > kEndSign) {
        save_high_scores();
        ended = true;
      }
      tws.key_delay = 51;
    } else if (k[OS_SCAN_LEFT] && g_cursor > 0) {
      g_cursor--;
      jxframe::play_sample(s.name);
      tws.key_delay = 34;
    } else if (k[OS_SCAN_RIGHT] && g_cursor < kEndSign) {
      g_cursor++;
      jxframe::play_sample(s.name);
      tws.key_delay = 34;
    }
  }
  draw_high_scores();
  if (g_blink && g_rank >= 0) {
    // Matches the name drawn at x = 38 with steps of 9; the dashes lie 10 above and 10 below its
    // row.
    const double x = 38 + 9 * g_cursor;
    draw("-", x, 13 + 19 * g_rank, 0, 15, 11, 9);
    draw("-", x, 33 + 19 * g_rank, 0, 15, 11, 9);
  }
  g_blink_timer -= float(elapsed);
  // The upper bound also restarts the timer if a negative elapsed time pushed it past its full
  // length.
  if (g_blink_timer <= 0 || g_blink_timer > kBlinkTicks) {
    g_blink = !g_blink;
    g_blink_timer = kBlinkTicks;
  }
  if (ended) {
    // Reset only after drawing, so the last frame still highlights the new entry.
    g_rank = -1;
    tws.name_entry = false;
  }
  return ended;
}

}  // namespace twshell
