// mp3: the MP3 decoder: MPEG-1 and MPEG-2 audio Layer III files as a stream of
// PCM in the game's output format (8 or 16 bits, 1 or 2 channels, any rate),
// rendered on demand in any byte count.
//
// mp3_open reads the file through the file module (resource archive first)
// and keeps either the whole file in memory (MP3_MODE_MEMORY) or the open
// file; it allocates everything the stream needs, so mp3_render allocates
// nothing. The stream owns its source, the decoder's carried state and a
// buffer with the PCM of the last decoded frame; mp3_close releases them all.
// MPEG-2.5, free-format and Layer I streams are refused; a later unsupported
// frame, a read error or the end of the data ends the stream (silence, 0), or
// restarts it from the first frame when it loops (MP3_MODE_LOOP). A looping
// stream whose whole pass yields no output ends instead of looping.
//
// Threads: open and close on the main thread (the memory manager). One
// render at a time in the whole program: the per-granule work arrays are
// shared by all streams. A stream with the memory source may render on the
// timer thread; a file-source stream reads through the file module, which
// allows only reads there, so one that loops renders on the main thread.
#pragma once
#include <cstdint>

struct mp3_stream;

enum { MP3_MODE_MEMORY = 1, MP3_MODE_LOOP = 2 };

struct MP3_FORMAT {
  int32_t bits;      // 8 (unsigned) or 16 (signed)
  int32_t channels;  // 1 or 2, interleaved left first
  int32_t rate;      // Hz, 1..MP3_MAX_RATE
};

enum { MP3_MAX_RATE = 192000 };

// Statuses of the sources and of the frame search.
enum {
  MP3_OK = 0,
  MP3_READ_ERROR = 1,
  MP3_MPEG25 = 2,
  MP3_LAYER1 = 4,
  MP3_FREE_FORMAT = 16,
  MP3_END = 48,
};

// A stream at its first frame, or null: bad format, no file, no Layer III
// first frame, no memory (everything released).
mp3_stream* mp3_open(const char* name, int32_t mode, MP3_FORMAT format);
// Fills dst with exactly bytes bytes; 1 while the stream has data, 0 when it
// ended (the rest of dst is silence: 128 for 8 bits, 0 for 16).
int mp3_render(mp3_stream* s, void* dst, int32_t bytes);
void mp3_close(mp3_stream* s);  // null is ignored

void mp3_set_volume(mp3_stream* s, int32_t percent);  // not clamped
void mp3_set_pan(mp3_stream* s, int32_t pan);         // -100 left .. 100 right
void mp3_update_gains(mp3_stream* s);

// The 30-byte fields of an ID3v1 tag, not terminated; zeros without a tag.
const char* mp3_get_title(const mp3_stream* s);
const char* mp3_get_artist(const mp3_stream* s);
const char* mp3_get_album(const mp3_stream* s);
