// tw_engine: the tile-world engine's services: the fatal-error box, named
// allocations, the forwarding entries to the game, and the line reader and
// tokenizer of its text files.
//
// Every error the engine and its games find is shown by fatal_error ("Error: "
// and the text in the platform's message box) with a request to close the
// main window; the caller then either goes on or ends the program through
// tw_exit. tw_exit goes through a replaceable hook (default: exit with the code
// given, never 0); a replaced hook may return, and every caller then unwinds
// safely and reports its failure value. The level loader's pauses go through a
// replaceable wait hook, which tests and fuzzers turn off.
// Main thread only.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "platform/io/jx_io.h"

#if defined(__GNUC__)
#define TW_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define TW_PRINTF(f, a)
#endif

// Shows "Error: " + the formatted text (cut at TW_ERROR_TEXT_SIZE bytes) and
// asks the main window to close; returns.
enum { TW_ERROR_TEXT_SIZE = 1024 };
void fatal_error(const char* format, ...) TW_PRINTF(1, 2);
void vfatal_error(const char* format, va_list args);

// Tracked allocation named `name`; null after "Can't allocate more memory".
void* named_malloc(int32_t size, const char* name);
// Test hook: named_malloc refuses blocks above `bytes` (0: no limit), so a
// fuzzer's huge worlds take the out-of-memory path instead of the machine's.
void tw_set_memory_limit(int32_t bytes);
int32_t tw_memory_limit();
// Frees through the memory manager; a null pointer is reported, not passed on.
void checked_free(void* p);
// Test hook: when on, checked_free keeps blocks of TW_REUSE_BYTES or more that
// named_malloc gave while it was on, and named_malloc hands back the smallest
// kept block that holds a request of that size or more (a fuzzer loads a
// level's half megabyte of tables thousands of times, and fresh large blocks
// cost the sanitizer page faults each). Under the address sanitizer a kept
// block is unreachable, and a block given again is reachable only up to the
// request's size. Kept blocks stay allocated in the memory manager, unnamed
// when given again; off frees them.
enum { TW_REUSE_BYTES = 16384 };
void tw_set_block_reuse(int on);

void engine_quit();  // asks the main window to close
// Hands the effect number to the routine the game installed (none: nothing).
typedef void (*TW_PLAY_SAMPLE)(int32_t effect);
void tw_set_play_sample(TW_PLAY_SAMPLE routine);
void engine_play_sample(int32_t effect);

// Ends the program after a fatal error. Null restores the default (exit).
typedef void (*TW_EXIT_HOOK)(int code);
void tw_set_exit_hook(TW_EXIT_HOOK hook);
void tw_exit(int code);
// Pauses the level loader so a message can be read. Null restores the default
// (sleeps); tests and fuzzers install one that returns at once.
typedef void (*TW_WAIT_HOOK)(int32_t milliseconds);
void tw_set_wait_hook(TW_WAIT_HOOK hook);
void tw_wait(int32_t milliseconds);

// The line reader of the engine's text files: one CR-terminated line into
// buffer (TW_LINE_SIZE bytes), bytes below 32 dropped. 0 for a line, 1 at the
// end of the file with nothing read. A line of more than TW_LINE_SIZE - 1
// bytes shows "ERROR : Line is too long! ( maximun 9999 )" and ends the
// program; 2 when the exit hook returns.
enum { TW_LINE_SIZE = 10000 };
enum { TW_LINE_READ = 0, TW_LINE_END = 1, TW_LINE_REFUSED = 2 };
int tw_read_line(JX_FILE* file, char* buffer);
// The same over the caller's buffer of `size` bytes (at least 2): a line of
// more than size - 1 bytes shows "ERROR : Line is too long! ( maximun N )"
// with N = size - 1 and ends the program.
int tw_read_line_sized(JX_FILE* file, char* buffer, int32_t size);
// The same lines, the file read a block at a time: for a reader that takes
// nothing else from the file between lines.
struct TW_LINE_READER {
  JX_FILE* file = nullptr;
  uint8_t block[65536];
  size_t pos = 0, len = 0;
  int32_t fills = 0;  // blocks read: at the end, 1 when the block holds the whole file
};
int tw_read_line_block(TW_LINE_READER* reader, char* buffer, int32_t size);
// The tokenizer (skip set, stop set, upper-case flag) over at most
// out_size - 1 bytes; returns the token's whole length, so out_size or more
// means it was cut.
int32_t tw_get_token(const char** cursor, char* out, int32_t out_size, const char* skip, const char* stop,
                     int upper);
