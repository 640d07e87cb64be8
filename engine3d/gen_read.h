// gen_read: the bounded little-endian reader of the engine's binary loaders
// (MDL models, WBO meshes, the M3D listing).
//
// A file is read whole through the platform's file layer (archive first,
// then the disk) into a tracked block the reader owns until gen_reader_close.
// Every read past the end sets the sticky error flag and yields zeros, so a
// loader reads a header and tests the flag once, and checks a count against
// what is left (gen_read_fits) before it allocates for it. Main thread only.
#pragma once
#include <cstdint>

struct gen_reader {
  uint8_t* data;  // the file's bytes (tracked), null for an empty file
  int32_t size;
  int32_t pos;
  bool error;
};

// 1 when the file was read whole; 0 (nothing reported, nothing held) when it
// cannot be opened or read or is larger than 2 GB.
int gen_reader_open(gen_reader* r, const char* path);
void gen_reader_close(gen_reader* r);  // frees the bytes; safe twice

uint8_t gen_read_u8(gen_reader* r);
int16_t gen_read_i16(gen_reader* r);
uint16_t gen_read_u16(gen_reader* r);
int32_t gen_read_i32(gen_reader* r);
float gen_read_f32(gen_reader* r);
// Copies n bytes (zeros and the error past the end).
bool gen_read_bytes(gen_reader* r, void* out, int32_t n);
bool gen_read_skip(gen_reader* r, int32_t n);
int32_t gen_read_left(const gen_reader* r);
// True when count records of `size` bytes can still be read (count >= 0, no
// overflow); the loaders check every count from a file with it.
bool gen_read_fits(const gen_reader* r, int64_t count, int64_t size);
