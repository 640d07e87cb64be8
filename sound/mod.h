// mod: the S3M module player.
//
// mod_load_file reads a Scream Tracker 3 module and converts it into the
// player's own module format (a song record, instruments with 8-bit signed
// samples, and per pattern 32 channel tracks of delta-timed events); the
// player never looks at S3M data again. Loaded modules wait in 16 slots;
// mod_select makes one the current song, and mod_render plays it into PCM of
// the format set by mod_set_params, interleaving the song's sub-ticks with the
// mix so that song time follows the output sample clock.
//
// Ownership: a module is built inside a pool that the caller creates, names to
// mod_load_file and owns (mod_free gives the module back to it); the player
// only keeps pointers. The player keeps its own state (arrays, song state) in
// an internal pool made by mod_set_callbacks. Pools take their blocks from the
// platform memory manager. There is one player per process.
//
// Failures: functions that return uint8_t give 0 on success and 1 or 2 on a
// failure named per call; loaders return null. Nothing shows a message.
// mod_set_params takes -1, 0xFFFF or 255 as "keep" for a value.
//
// Threads: the player has no lock. The caller serialises every call (the
// sound module's lock). mod_render, mod_render_split and mod_advance may run
// on the timer thread: they never allocate and never call the memory manager.
// Every other call belongs to the main thread.
#pragma once
#include <cstddef>
#include <cstdint>

struct MOD_POOL;    // a chain of pool blocks (mod_local.h)
struct mod_module;  // a converted module (mod_local.h)

// Output format bits of mod_set_params.
enum : uint8_t {
  MOD_FORMAT_16BIT = 1,
  MOD_FORMAT_STEREO = 2,
  MOD_FORMAT_LINEAR = 4,     // interpolation bits 2-3: 0 none, 4 linear, 8 quadratic
  MOD_FORMAT_QUADRATIC = 8,
  MOD_FORMAT_SIGNED = 16,
  MOD_FORMAT_BIG_ENDIAN = 32,  // 16-bit samples high byte first
  MOD_FORMAT_SWAP = 64,        // right sample before left
};
// Play flags of mod_set_params.
enum : uint8_t { MOD_PLAY = 1, MOD_REPEAT = 2, MOD_LOOPED = 4 };
enum { MOD_SLOTS = 16, MOD_KEEP8 = 255, MOD_KEEP16 = 0xFFFF, MOD_KEEP_VOLUME = -1 };
enum { MOD_FULL_VOLUME = 0x20000 };

// Written by mod_get_params.
struct MOD_PARAMS {
  int32_t master_volume;  // 0x20000 full scale
  uint16_t rate;          // frames per second
  uint8_t format;         // MOD_FORMAT_* bits
  uint8_t play_flags;     // MOD_PLAY | MOD_REPEAT | MOD_LOOPED
  uint16_t order, row;
  uint16_t separation;    // 256 full width
  uint16_t balance;       // 0-256, 128 centre
};

// Callbacks: only the random callback is ever called (random waveforms).
typedef void* (*MOD_ALLOC_CALLBACK)(uint32_t size, uintptr_t context, void** raw, void** aligned);
typedef void (*MOD_FREE_CALLBACK)(void* address, uintptr_t context);
typedef void (*MOD_RANDOM_CALLBACK)(uint32_t* out);

// ---- Pools ----
MOD_POOL* mod_pool_create();  // null when the memory manager has nothing
// Aligned block (alignment a power of two) or null; `provisional` entries are
// released by mod_pool_rollback until mod_pool_commit.
void* mod_pool_alloc(MOD_POOL* pool, uint32_t size, uint32_t alignment, uint8_t provisional);
uint8_t mod_pool_free(MOD_POOL* pool, void* address);  // 1 freed, 0 not an entry of the pool
void mod_pool_commit(MOD_POOL* pool);
void mod_pool_rollback(MOD_POOL* pool);
uint8_t mod_pool_destroy(MOD_POOL* pool);  // 1 freed; 0 (nothing freed) while an entry is held

// ---- Set-up and shutdown ----
uint8_t mod_set_callbacks(MOD_ALLOC_CALLBACK alloc, uintptr_t alloc_context, MOD_FREE_CALLBACK free,
                          uintptr_t free_context, uintptr_t context3, uintptr_t context4,
                          MOD_RANDOM_CALLBACK random);  // 1: no internal pool
uint8_t mod_use_default_callbacks();
// Voices (1-256), sends per channel, step length in ms, mixing block in
// frames; 1 when the state arrays cannot be allocated. The games pass
// (16, 1, 1, 0, 0, 8, 360).
uint8_t mod_init(uint32_t voices, uint32_t sends, uint32_t ignored, uint32_t reserved1, uint32_t reserved2,
                 uint32_t step_ms, uint32_t block_frames);
void mod_arrays_free();
uint8_t mod_shutdown();  // the internal pool's destroy result

// ---- Modules ----
// Reads the file through the platform file module (archive first) and
// converts it; mode 0, 1 or 2 selects a compatibility variant (the games pass 2).
mod_module* mod_load_file(const char* path, uint8_t mode, MOD_POOL* pool);
// Converts an S3M image of `size` bytes; null for a damaged image or no memory,
// with the pool as it was.
mod_module* mod_convert_s3m(const uint8_t* image, uint32_t size, uint8_t mode, MOD_POOL* pool);
void mod_set_slot(uint32_t slot, mod_module* module);  // slots 0-15; others ignored
void mod_free(uint32_t slot, MOD_POOL* pool);          // stops it first when it is the current song

// ---- The current song ----
uint8_t mod_select(uint32_t slot);  // 1 empty slot, 2 no memory (nothing kept)
void mod_reset();
void mod_stop();
void mod_set_params(int32_t master_volume, uint16_t rate, uint8_t format, uint8_t play_flags, uint16_t order,
                    uint16_t row, uint16_t separation, uint16_t balance);
void mod_get_params(MOD_PARAMS* out);
void mod_mute_channel(uint32_t channel, uint8_t audible);  // 256: every channel

// ---- Output ----
void mod_render(void* buffer, uint32_t bytes);
void mod_render_split(void* left, void* right, uint32_t bytes);
void mod_advance(uint32_t bytes);  // as mod_render without output
void mod_fill_silence(void* buffer, uint32_t bytes);

// ---- Facilities no game calls ----
// Frames from the song's start to the current position (mode 0 scan
// sub-ticks, 1 full sub-ticks); 2 and -1 written when the song ends first.
uint8_t mod_scan_position(uint8_t mode, int32_t* out_frames);
// out[0] frames from the current position to the song's end or loop, out[1]
// mod_scan_position(0) of where it stopped.
uint8_t mod_get_song_length(int32_t* out);
uint8_t mod_get_length(int32_t* out);                  // the same, play flags kept
uint8_t mod_seek(uint8_t mode, int32_t* out_frames);  // mod_scan_position, play flags kept
// Starts a voice on 8-bit signed data outside any song: rate in Hz, volume and
// pan 0-128, flags' low byte (bit 4 loops). 1 when no voice exists.
uint8_t mod_play_sample(const int8_t* data, uint32_t rate, uint8_t volume, uint8_t pan, uint16_t flags,
                        uint32_t loop_start, uint32_t length, uint8_t* out_voice);
