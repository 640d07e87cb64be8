// os_sound: the sound device: buffers of PCM that the layer mixes onto one
// SDL audio device.
//
// One device is open at a time (os_sound_open). It reports its capabilities
// and has a primary buffer whose format (8-bit unsigned or 16-bit signed, mono
// or stereo, 44100, 22050 or 11025 Hz) is the format the mix is made in; SDL
// converts that to whatever the hardware takes. Secondary buffers hold PCM of
// any of those sample formats at any rate in a ring with a play cursor. SDL's
// audio callback mixes every playing buffer (converted to the primary format
// and rate, scaled by its volume and pan) and moves the play cursors: a buffer
// played once stops at its end with its cursor back at 0, a looping one wraps.
// Lock hands out the bytes of a range of the ring as up to two regions (the
// second when the range wraps past the end); they are the caller's to write
// until unlock, and the caller keeps away from the part the cursor is about to
// play, as with any ring shared with a device.
//
// The caller owns the device from open to close and each buffer from create
// to release; closing the device releases the buffers still held (their
// handles die with it). Calls return OS_SOUND_OK (0) or a negative
// OS_SOUND_ERR_* code.
//
// Threads: any thread may call; the state shared with SDL's callback thread is
// under the layer's own lock. Test hooks (capabilities, refused rates, failing
// steps, a manual clock that mixes on the test's thread) are in os_test.h.
#pragma once
#include <cstdint>

struct OS_WINDOW;
struct OS_SOUND;         // the device
struct OS_SOUND_BUFFER;  // a primary or secondary buffer of the device

enum : int32_t {
  OS_SOUND_OK = 0,
  OS_SOUND_ERR_GENERIC = -1,
  OS_SOUND_ERR_INVALID_PARAM = -2,  // a null handle, a range outside the buffer
  OS_SOUND_ERR_BAD_FORMAT = -3,     // a format the device does not take
  OS_SOUND_ERR_NO_MEMORY = -4,
  OS_SOUND_ERR_NO_DRIVER = -5,      // no audio device at all
  OS_SOUND_ERR_ALLOCATED = -6,      // a device is already open
  OS_SOUND_ERR_BUFFER_LOST = -7,    // restore the buffer, then write it again
  OS_SOUND_ERR_CONTROL_UNAVAIL = -8,  // volume, pan or frequency without its control flag
  OS_SOUND_ERR_INVALID_CALL = -9,   // not for this kind of buffer
};

// A PCM wave format (tag 1): the fields of the wave files' format chunk.
struct OS_WAVE_FORMAT {
  uint16_t tag;
  uint16_t channels;         // 1 or 2
  uint32_t rate;             // frames per second
  uint32_t bytes_per_second;
  uint16_t block_align;      // channels x bits / 8
  uint16_t bits;             // 8 (unsigned) or 16 (signed)
  uint16_t extra_size;
};
enum : uint16_t { OS_WAVE_FORMAT_PCM = 1 };

// Capabilities of the device.
enum : uint32_t {
  OS_SOUND_CAPS_PRIMARY_MONO = 0x1,
  OS_SOUND_CAPS_PRIMARY_STEREO = 0x2,
  OS_SOUND_CAPS_PRIMARY_8BIT = 0x4,
  OS_SOUND_CAPS_PRIMARY_16BIT = 0x8,
};
struct OS_SOUND_CAPS {
  uint32_t flags;
  uint32_t min_rate, max_rate;  // of the primary buffer
};

// Cooperative levels (kept; the layer shares the device with nobody).
enum : uint32_t { OS_SOUND_NORMAL = 1, OS_SOUND_PRIORITY = 2, OS_SOUND_EXCLUSIVE = 3 };

// Buffer description flags.
enum : uint32_t {
  OS_SOUND_BUF_PRIMARY = 0x1,
  OS_SOUND_BUF_STATIC = 0x2,
  OS_SOUND_BUF_CTRL_FREQUENCY = 0x20,
  OS_SOUND_BUF_CTRL_PAN = 0x40,
  OS_SOUND_BUF_CTRL_VOLUME = 0x80,
};
struct OS_SOUND_BUFFER_DESC {
  uint32_t flags;
  uint32_t bytes;                // secondary: the ring's size; primary: 0
  const OS_WAVE_FORMAT* format;  // secondary: copied; primary: null
};

enum : uint32_t { OS_SOUND_PLAY_LOOPING = 0x1 };                    // play flags
enum : uint32_t { OS_SOUND_LOCK_ENTIRE = 0x2 };                     // lock flags
enum : uint32_t { OS_SOUND_PLAYING = 0x1, OS_SOUND_LOST = 0x2, OS_SOUND_LOOPING = 0x4 };  // status
enum : int32_t { OS_SOUND_VOLUME_MIN = -10000, OS_SOUND_VOLUME_MAX = 0 };  // 1/100 dB
enum : int32_t { OS_SOUND_PAN_LEFT = -10000, OS_SOUND_PAN_RIGHT = 10000 };  // attenuation of the far side

// The device: OS_SOUND_ERR_NO_DRIVER when there is no audio device.
int32_t os_sound_open(OS_SOUND** out);
int32_t os_sound_close(OS_SOUND* device);  // releases the buffers still held
int32_t os_sound_set_cooperative_level(OS_SOUND* device, OS_WINDOW* window, uint32_t level);
int32_t os_sound_get_caps(OS_SOUND* device, OS_SOUND_CAPS* caps);

// A buffer of the device. Secondary buffers are refused (BAD_FORMAT) for bits
// other than 8 or 16, channels other than 1 or 2, rate 0 or a block align that
// is not channels x bits / 8, and (INVALID_PARAM) for size 0. Their bytes start
// as zeros.
int32_t os_sound_buffer_create(OS_SOUND* device, const OS_SOUND_BUFFER_DESC* desc, OS_SOUND_BUFFER** out);
int32_t os_sound_buffer_release(OS_SOUND_BUFFER* buffer);
// Primary buffer only: the mix's format (the rates above; bits and channels
// within the capabilities).
int32_t os_sound_buffer_set_format(OS_SOUND_BUFFER* buffer, const OS_WAVE_FORMAT* format);
int32_t os_sound_buffer_get_format(OS_SOUND_BUFFER* buffer, OS_WAVE_FORMAT* format);

// Secondary buffers: `bytes` at `offset` (the whole ring with LOCK_ENTIRE) as
// two regions; the second is null (size 0) unless the range wraps.
int32_t os_sound_buffer_lock(OS_SOUND_BUFFER* buffer, uint32_t offset, uint32_t bytes, void** part1,
                             uint32_t* bytes1, void** part2, uint32_t* bytes2, uint32_t flags);
int32_t os_sound_buffer_unlock(OS_SOUND_BUFFER* buffer, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);
// Plays from the cursor, once or looping; playing again only changes the flag.
int32_t os_sound_buffer_play(OS_SOUND_BUFFER* buffer, uint32_t flags);
int32_t os_sound_buffer_stop(OS_SOUND_BUFFER* buffer);  // the cursor stays where it stopped
// Cursor in bytes (a whole frame), 0..size-1.
int32_t os_sound_buffer_set_position(OS_SOUND_BUFFER* buffer, uint32_t offset);
// Play cursor and write cursor (where it is safe to write from), in bytes.
int32_t os_sound_buffer_get_position(OS_SOUND_BUFFER* buffer, uint32_t* play, uint32_t* write);
int32_t os_sound_buffer_get_status(OS_SOUND_BUFFER* buffer, uint32_t* status);
int32_t os_sound_buffer_set_volume(OS_SOUND_BUFFER* buffer, int32_t volume);  // -10000..0
int32_t os_sound_buffer_get_volume(OS_SOUND_BUFFER* buffer, int32_t* volume);
int32_t os_sound_buffer_set_pan(OS_SOUND_BUFFER* buffer, int32_t pan);  // -10000..10000
int32_t os_sound_buffer_get_pan(OS_SOUND_BUFFER* buffer, int32_t* pan);
// Plays the samples at `rate` frames a second; 0 goes back to the format's rate.
int32_t os_sound_buffer_set_frequency(OS_SOUND_BUFFER* buffer, uint32_t rate);
// A lost buffer (its memory taken back) refuses lock and play until restored;
// its bytes must then be written again.
int32_t os_sound_buffer_restore(OS_SOUND_BUFFER* buffer);
