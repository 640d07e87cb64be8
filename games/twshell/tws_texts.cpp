// Game messages and credits.
#include <cstring>

#include "games/twshell/tws_shell.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "tileworld/tw_engine.h"

namespace twshell {

namespace {

// One numbered list of text lines: entry n (from 1) is a tracked copy.
struct TextList {
  // Slot 0 is never filled, because load_list raises count before it stores. Both lists use an
  // array of this size, so no capacity may exceed MAX_CREDITS + 1.
  char* lines[MAX_CREDITS + 1];
  int32_t count;
  int32_t capacity;  // numbers 1..capacity - 1 can be filled
};

TextList g_messages{{}, 0, MAX_MESSAGES};
TextList g_credits{{}, 0, MAX_CREDITS};

// The texts one list reports with.
struct ListTexts {
  const char* buffer_name;
  const char* no_buffer;
  const char* cannot_open;
  const char* no_memory;
  const char* too_many;
};

const ListTexts kMessageTexts{"aux buffer for load_game_messages", "Not enough memory for buffer in Load_Game_Messages()",
                              "Cant open messages.txt file", "Cant allocate memory for game_messages",
                              "Too many game messages !!"};
const ListTexts kCreditTexts{"aux buffer for credits", "Not enough memory for buffer in Load_Credits()",
                             "Cant open credits.txt file", "Cant allocate memory for game_credits",
                             "Too many credits messages !!"};

// An empty list passes through untouched. The capacity is kept, so the list can be filled again.
void free_list(TextList& list) {
  for (int32_t n = list.count; n >= 1; --n) {
    jx_mem_free(list.lines[n]);
    list.lines[n] = nullptr;
  }
  list.count = 0;
}

// Every line starting with '#' becomes the next entry (the rest of the line).
// A line past the list's capacity is fatal before anything of it is stored.
void load_list(TextList& list, const char* file_name, const ListTexts& t) {
  // The old entries go before the file is opened, so a failed load leaves the list empty rather
  // than holding the previous texts.
  free_list(list);
  char* line = static_cast<char*>(jx_mem_malloc(TEXT_LINE));
  if (!line) {
    fatal_error("%s", t.no_buffer);
    tw_exit(1);
    return;
  }
  jx_mem_name(line, t.buffer_name);
  JX_FILE* f = jx_io_fopen(file_name, "rb");
  if (!f) {
    jx_mem_free(line);
    fatal_error("%s", t.cannot_open);
    tw_exit(1);
    return;
  }
  // The loop only notes a failure. The file and the line buffer are then released before the
  // report, and entries stored up to that point stay in the list.
  const char* failure = nullptr;
  for (;;) {
    const int r = tw_read_line_sized(f, line, TEXT_LINE);
    if (r == TW_LINE_REFUSED) break;
    if (r == TW_LINE_END) break;
    // Other lines are skipped and take no number. A line holding only '#' becomes an empty entry
    // that still takes one.
    if (line[0] != '#') continue;
    // With a capacity of 5, the fourth entry passes (3 + 1 < 5) and the fifth is refused (4 + 1 >=
    // 5).
    if (list.count + 1 >= list.capacity) {
      failure = t.too_many;
      break;
    }
    const size_t n = strlen(line + 1);
    char* copy = static_cast<char*>(jx_mem_malloc(int32_t(n + 1)));
    if (!copy) {
      failure = t.no_memory;
      break;
    }
    memcpy(copy, line + 1, n + 1);
    jx_mem_name(copy, line);
    // Counted only once the copy is complete, so entries 1..count are always filled.
    list.lines[++list.count] = copy;
  }
  jx_io_fclose(f);
  jx_mem_free(line);
  if (failure) {
    fatal_error("%s", failure);
    tw_exit(1);
  }
}

// Never gives null: a number outside 1..count yields "", which draw_credits relies on when it asks
// for entry 0. The pointer holds until the list is freed or loaded again.
const char* entry(const TextList& list, int32_t n) {
  if (n < 1 || n > list.count || !list.lines[n]) return "";
  return list.lines[n];
}

}  // namespace

void Load_Game_Messages(const char* file_name) { load_list(g_messages, file_name, kMessageTexts); }
void free_game_messages() { free_list(g_messages); }
void Load_Credits(const char* file_name) { load_list(g_credits, file_name, kCreditTexts); }
void free_credits() { free_list(g_credits); }
const char* game_message(int32_t n) { return entry(g_messages, n); }
const char* game_credit(int32_t n) { return entry(g_credits, n); }
int32_t game_message_count() { return g_messages.count; }
int32_t game_credit_count() { return g_credits.count; }

}  // namespace twshell
