// jx_flic: the FLI/FLC animation player.
//
// jx_flic_open reads the whole file into memory; each jx_flic_next_frame
// decodes the next frame into the record's 8-bit frame buffer (and palette)
// once the frame delay has passed, looping back to frame 1 after the last;
// jx_flic_to_bitmap puts the current frame into a PCX_BITMAP. The record
// belongs to the caller; open fills it, close releases what open made.
// Files are untrusted: a file under 128 bytes, a wrong magic or a size outside
// 1..32767 is refused; chunks and subchunks smaller than their headers end the
// frame's decoding, and every read, skip and run is held inside the file data,
// the frame's lines and the palette's 256 entries. Main thread only.
#pragma once
#include <cstdint>

#include "platform/types/jx_types.h"

struct JX_FLIC {
  int16_t x, y;  // added to the target bitmap's position by jx_flic_to_bitmap
  int16_t width, height;
  int32_t frame_size;  // width x height
  int16_t frame_count;
  int16_t current_frame;  // 0 nothing decoded yet, then 1..frame_count
  int16_t kind;           // 1 FLI, 2 FLC
  int16_t depth;          // 8
  int32_t delay;          // milliseconds between frames
  uint32_t last_tick;     // tick of the last decoding
  int16_t palette_changed;  // set by a colour chunk; the caller clears it
  JX_PALETTE* palette;
  int32_t data_start;  // offsets into data: first chunk, chunk to decode next, loop start
  int32_t next_chunk;
  int32_t loop_start;
  uint8_t* frame;     // width x height palette indexes
  uint8_t* data;      // the file from byte 128 on
  int32_t data_size;
  char* name;
};

enum { JX_FLIC_HEADER_SIZE = 128, JX_FLIC_MAX_SIDE = 32767 };

int jx_flic_open(JX_FLIC* flic, const char* name, int mode);  // mode 1 or 2; 1/0
void jx_flic_close(JX_FLIC* flic);
// 1 when a frame chunk was decoded; force 1 decodes whatever the delay.
int jx_flic_next_frame(JX_FLIC* flic, int force);
void jx_flic_clear(JX_FLIC* flic);
void jx_flic_rewind(JX_FLIC* flic);
// Mode 2 scales the frame to a bitmap of another size; otherwise a plain copy.
void jx_flic_to_bitmap(JX_FLIC* flic, PCX_BITMAP* bitmap, int mode);

// Opens from memory (a copy of `bytes` is kept): the same checks as a file.
int jx_flic_open_memory(JX_FLIC* flic, const uint8_t* bytes, int32_t size, const char* name);
// The tick source of the frame delays (null: the system tick count). For tests.
void jx_flic_set_clock(uint32_t (*clock)());
