/*
 * Mixes PCM ring buffers into one output stream, on SDL's callback thread or, under the manual
 * clock, on the thread that asks for a mix. Calls on an existing buffer go through with_buffer,
 * which takes the layer's lock and checks the handle against the open device's list before using
 * it. The mix holds the same lock, so a change lands between two mixes, never inside one. It sums
 * the playing buffers as floats, converts the sum to the output format and leaves behind the
 * cursors that the position calls read. Code that needs both locks takes sdl_lock first.
 */
#include "os/os_sound.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "os/os_test.h"

// A primary buffer leaves format, data and frames empty: its format is the device's primary field,
// and the mix skips it.
struct OS_SOUND_BUFFER {
  OS_SOUND* device;
  uint32_t flags;
  OS_WAVE_FORMAT format;
  std::vector<uint8_t> data;  // the ring (secondary buffers), read by the mix under the lock
  // What lock hands out: a copy of the ring, so that the caller writes no byte
  // the mix may be reading on SDL's thread; unlock copies the parts back.
  std::vector<uint8_t> staging;
  uint32_t frames;            // whole frames in the ring
  // The position is index + fraction / 2^32. At half the output rate, one output frame adds
  // 0x80000000 to fraction, so index moves on every second frame.
  uint32_t index, fraction;   // play cursor: frame and 32-bit fraction
  uint32_t frequency;         // 0: the format's rate
  int32_t volume, pan;
  bool playing, looping, lost;
};

struct OS_SOUND {
  OS_WAVE_FORMAT primary;     // the format the mix is made in
  // This can lag behind primary between a format change and the reopening in sdl_follow. The
  // callback mixes in this one, because it is the layout of the stream SDL hands it.
  OS_WAVE_FORMAT sdl_format;  // the format the SDL device was opened with
  SDL_AudioDeviceID sdl;      // 0 without an SDL device (manual clock)
  uint32_t sdl_period;        // frames of one callback
  // Records that one SDL_QuitSubSystem is owed at close. It stays false for a device opened under
  // the manual clock until sdl_follow starts the subsystem.
  bool sdl_audio;             // SDL's audio subsystem was started for it
  uint32_t level;
  std::vector<OS_SOUND_BUFFER*> buffers;
  // Kept between mixes so that the callback reuses its memory once it has grown to the size of a
  // period.
  std::vector<float> mix;     // scratch of one mix, output samples
};

namespace {

// The layer's lock guards every device and buffer field; SDL's callback takes
// it for each mix. Opening and closing SDL devices is serialised by a second
// lock that the callback never takes, so closing (which waits for the
// callback) never happens under the first.
struct Layer {
  std::mutex lock;
  std::mutex sdl_lock;
  std::condition_variable mixed;
  OS_SOUND* device = nullptr;
  // Keeps counting across devices and test resets, so a waiter must compare it with a value it
  // read itself, not with zero.
  uint64_t frames_mixed = 0;  // by SDL's callback
  // Test hooks.
  uint32_t caps = 0;  // 0: the real capabilities
  std::vector<uint32_t> refused_rates;
  int fail[OS_SOUND_STEP_COUNT] = {};
  bool manual = false;
  std::vector<uint8_t> capture;

  // A device still open when the process ends: its callback stops before the
  // lock and the signal it uses go.
  ~Layer() {
    // The id is taken out under the lock but closed after its release: closing waits for the
    // callback, which may itself be waiting for this lock.
    SDL_AudioDeviceID id = 0;
    {
      std::lock_guard<std::mutex> g(lock);
      if (device) std::swap(id, device->sdl);
    }
    if (id) SDL_CloseAudioDevice(id);
  }
};

Layer& layer() {
  // Built on first use, which C++ makes safe between threads, and destroyed at normal process
  // exit, when ~Layer closes a device left open.
  static Layer l;
  return l;
}

constexpr uint32_t kRealCaps = OS_SOUND_CAPS_PRIMARY_MONO | OS_SOUND_CAPS_PRIMARY_STEREO |
                               OS_SOUND_CAPS_PRIMARY_8BIT | OS_SOUND_CAPS_PRIMARY_16BIT;
// os_sound_get_caps reports the lowest and highest of these as literals, so a change here needs
// one there too.
constexpr uint32_t kPrimaryRates[] = {44100, 22050, 11025};

// A step a test made fail: consumes one failure. Under the layer's lock.
bool failing(Layer& l, OS_SOUND_STEP step) {
  // Callers validate their arguments and the buffer's state first, so a call that is refused
  // anyway does not use up a planned failure.
  if (l.fail[step] <= 0) return false;
  --l.fail[step];
  return true;
}

uint32_t caps_of(const Layer& l) { return l.caps ? l.caps : kRealCaps; }

// Derives the dependent fields, so they cannot disagree: 2 channels, 22050 Hz and 8 bits give a
// block align of 2 and 44100 bytes per second.
OS_WAVE_FORMAT pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t align = uint16_t(channels * bits / 8);
  return OS_WAVE_FORMAT{OS_WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Three fields are enough for formats built by pcm, which computes the others from them.
bool same_format(const OS_WAVE_FORMAT& a, const OS_WAVE_FORMAT& b) {
  return a.channels == b.channels && a.rate == b.rate && a.bits == b.bits;
}

// Passing this guarantees a nonzero rate and block align, which later divisions and cursor
// arithmetic rely on. 16-bit stereo, for instance, must have a block align of 4.
bool sample_format_ok(const OS_WAVE_FORMAT& f) {
  return (f.bits == 8 || f.bits == 16) && (f.channels == 1 || f.channels == 2) && f.rate != 0 &&
         f.block_align == f.channels * f.bits / 8;
}

bool primary_format_ok(const Layer& l, const OS_WAVE_FORMAT& f) {
  if (f.tag != OS_WAVE_FORMAT_PCM || !sample_format_ok(f)) return false;
  const uint32_t caps = caps_of(l);
  if (!(caps & (f.channels == 2 ? OS_SOUND_CAPS_PRIMARY_STEREO : OS_SOUND_CAPS_PRIMARY_MONO))) return false;
  if (!(caps & (f.bits == 16 ? OS_SOUND_CAPS_PRIMARY_16BIT : OS_SOUND_CAPS_PRIMARY_8BIT))) return false;
  if (std::find(std::begin(kPrimaryRates), std::end(kPrimaryRates), f.rate) == std::end(kPrimaryRates)) return false;
  return std::find(l.refused_rates.begin(), l.refused_rates.end(), f.rate) == l.refused_rates.end();
}

// Gain of an attenuation in 1/100 dB; -10000 is silence.
float gain_of(int32_t centibels) { return centibels <= OS_SOUND_VOLUME_MIN ? 0.0f : float(std::pow(10.0, centibels / 2000.0)); }

// Brings both sample sizes to the 16-bit scale: an 8-bit 128 becomes 0, 0 becomes -32768 and 255
// becomes 32512.
float sample_at(const OS_SOUND_BUFFER* b, uint32_t frame, int channel) {
  const uint8_t* p = b->data.data() + size_t(frame) * b->format.block_align;
  if (b->format.bits == 8) return (float(p[channel]) - 128.0f) * 256.0f;
  // Joining the bytes low first gives the same value on any host byte order and needs no
  // alignment; the cast to int16_t restores the sign.
  return float(int16_t(uint16_t(p[2 * channel] | p[2 * channel + 1] << 8)));
}

// Adds `frames` output frames of one playing buffer to the mix and moves its
// cursor: linear interpolation between neighbouring frames at the rate ratio.
void mix_buffer(OS_SOUND_BUFFER* b, const OS_WAVE_FORMAT& out, float* acc, uint32_t frames) {
  const uint64_t rate = b->frequency ? b->frequency : b->format.rate;
  // The step is a 32.32 fixed-point number of source frames per output frame. 44100 Hz into 22050
  // Hz gives 2 whole frames and no fraction; 11025 Hz gives 0 whole and a fraction of 0x80000000.
  const uint64_t step = (rate << 32) / out.rate;
  const uint32_t step_whole = uint32_t(step >> 32), step_fraction = uint32_t(step);
  // Attenuations in decibels add, so their gains multiply: a volume of -2000 (20 dB down) gives
  // 0.1, and a pan of 2000 on top leaves the left side at 0.01.
  const float base = gain_of(b->volume);
  // Pan turns down one side and never raises the other. At 10000 the left gain is 0 while the
  // right stays at base.
  const float left = base * gain_of(b->pan > 0 ? -b->pan : 0);
  const float right = base * gain_of(b->pan < 0 ? b->pan : 0);
  const int channels = b->format.channels;
  for (uint32_t i = 0; i < frames; ++i) {
    // The last frame has no neighbour after it: a looping buffer blends towards frame 0 for a
    // smooth wrap, a one-shot holds its own value, and neither reads past the ring.
    const uint32_t next = b->index + 1 < b->frames ? b->index + 1 : (b->looping ? 0 : b->index);
    const float t = float(b->fraction) * (1.0f / 4294967296.0f);
    float s[2] = {0.0f, 0.0f};
    for (int c = 0; c < channels; ++c) {
      const float s0 = sample_at(b, b->index, c);
      s[c] = b->fraction ? s0 + (sample_at(b, next, c) - s0) * t : s0;
    }
    if (channels == 1) s[1] = s[0];
    if (out.channels == 2) {
      acc[2 * i] += s[0] * left;
      acc[2 * i + 1] += s[1] * right;
    } else {
      // A mono output has no sides, so pan drops out and the two channels are averaged. A mono
      // source passes at its own level, since both entries of s are equal.
      acc[i] += (s[0] + s[1]) * 0.5f * base;
    }
    // The sum is 64 bits wide so that its upper half is the carry into index: 0x80000000 +
    // 0x80000000 leaves a fraction of 0 and moves index on by one frame.
    const uint64_t fraction = uint64_t(b->fraction) + step_fraction;
    uint64_t index = uint64_t(b->index) + step_whole + (fraction >> 32);
    b->fraction = uint32_t(fraction);
    if (index >= b->frames) {
      // A one-shot that ends inside the block adds nothing to the remaining output frames. The
      // rewind lets the next play start from the beginning.
      if (!b->looping) {
        b->playing = false;
        b->index = b->fraction = 0;
        return;
      }
      // A modulo rather than one subtraction, because a step can be longer than the ring: index 1
      // plus a step of 8 in a ring of 3 frames lands on 0.
      index %= b->frames;
    }
    b->index = uint32_t(index);
  }
}

// Mixes every playing buffer into `frames` frames of `out` at dst. Under the lock.
void mix(OS_SOUND* d, const OS_WAVE_FORMAT& out, uint8_t* dst, uint32_t frames) {
  std::vector<float>& acc = d->mix;
  // Starting from zeros makes the output silence when no buffer plays, and lets each buffer simply
  // add its share.
  acc.assign(size_t(frames) * out.channels, 0.0f);
  for (OS_SOUND_BUFFER* b : d->buffers)
    if (b->playing && !(b->flags & OS_SOUND_BUF_PRIMARY) && b->frames > 0) mix_buffer(b, out, acc.data(), frames);
  for (size_t i = 0; i < acc.size(); ++i) {
    // Clipping waits for the full sum, so loud buffers that cancel each other are not distorted on
    // the way. 30000 + 10000 ends as 32767.
    const float v = std::clamp(std::floor(acc[i] + 0.5f), -32768.0f, 32767.0f);
    if (out.bits == 16) {
      const uint16_t w = uint16_t(int16_t(v));
      // Low byte first, the order sdl_open asks for with AUDIO_S16LSB.
      dst[2 * i] = uint8_t(w);
      dst[2 * i + 1] = uint8_t(w >> 8);
    } else {
      // Back to unsigned with 128 as the centre. The clamp matters at the top: 32767 / 256 rounds
      // to 128, and 128 + 128 would not fit in a byte.
      dst[i] = uint8_t(std::clamp(std::floor(v / 256.0f + 0.5f) + 128.0f, 0.0f, 255.0f));
    }
  }
}

void sdl_callback(void* user, Uint8* stream, int len) {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  OS_SOUND* d = static_cast<OS_SOUND*>(user);
  // The stream must be filled even when there is nothing to mix. This covers a device not yet or
  // no longer registered, and the time between switching to the manual clock and closing SDL's
  // device; cursors stay put meanwhile.
  if (l.device != d || l.manual || d->sdl_format.block_align == 0) {
    // Silence is the midpoint 128 in unsigned 8-bit and 0 in signed 16-bit.
    memset(stream, d->sdl_format.bits == 8 ? 128 : 0, size_t(len));
    return;
  }
  const uint32_t frames = uint32_t(len) / d->sdl_format.block_align;
  mix(d, d->sdl_format, stream, frames);
  l.frames_mixed += frames;
  l.mixed.notify_all();
}

// Opens SDL's device in the format; 0 when it cannot. Under the SDL lock only.
SDL_AudioDeviceID sdl_open(OS_SOUND* d, const OS_WAVE_FORMAT& f, uint32_t* period) {
  SDL_AudioSpec want{}, have{};
  want.freq = int(f.rate);
  want.format = f.bits == 16 ? AUDIO_S16LSB : AUDIO_U8;
  want.channels = uint8_t(f.channels);
  // Doubling stops before it passes rate / 40: 22050 Hz has a limit of 551 and gets 512 frames,
  // 44100 Hz gets 1024, and 11025 Hz keeps 256.
  uint16_t samples = 256;  // about 25 ms: a power of two near rate / 40
  while (samples * 2u <= f.rate / 40) samples = uint16_t(samples * 2);
  want.samples = samples;
  want.callback = sdl_callback;
  // SDL keeps this raw pointer, so its device must be closed before d is deleted.
  want.userdata = d;
  // SDL converts to what the hardware takes: the callback sees this format.
  const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  *period = id ? have.samples : 0;
  return id;
}

// Makes the SDL device follow the primary format (or close, under the manual
// clock). Called without the layer's lock.
void sdl_follow(OS_SOUND* d) {
  Layer& l = layer();
  // Held to the end, so that no open, close or other follow can come between closing the old SDL
  // device and recording the new one.
  std::lock_guard<std::mutex> s(l.sdl_lock);
  OS_WAVE_FORMAT want;
  SDL_AudioDeviceID old;
  bool manual;
  {
    std::lock_guard<std::mutex> g(l.lock);
    // The caller has released the layer's lock by now, so another thread may have closed the
    // device. The pointer is only compared until this check passes.
    if (l.device != d) return;
    // Read here rather than passed in, so that after several quick changes the last follow to run
    // still applies the newest format.
    want = d->primary;
    old = d->sdl;
    manual = l.manual;
    if (manual ? !old : old && same_format(d->sdl_format, want)) return;
  }
  // Needed for a device opened under the manual clock, which has not started SDL's audio yet.
  if (!manual && !d->sdl_audio) d->sdl_audio = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (old) SDL_CloseAudioDevice(old);  // waits for a running callback
  SDL_AudioDeviceID id = 0;
  uint32_t period = 0;
  if (!manual && d->sdl_audio) id = sdl_open(d, want, &period);
  {
    std::lock_guard<std::mutex> g(l.lock);
    d->sdl = id;
    // A failed open leaves an empty format and a period of 0. The sound device stays usable, and
    // the next follow tries again because sdl is 0.
    d->sdl_format = id ? want : OS_WAVE_FORMAT{};
    d->sdl_period = period;
  }
  // SDL opens devices paused. Starting only after the fields are stored means the first callback
  // already finds its format.
  if (id) SDL_PauseAudioDevice(id, 0);
}

// Compares addresses without reading through b, so a handle that is no longer listed is refused
// rather than dereferenced.
OS_SOUND_BUFFER* find_buffer(OS_SOUND* d, const OS_SOUND_BUFFER* b) {
  if (!d || !b) return nullptr;
  auto it = std::find(d->buffers.begin(), d->buffers.end(), b);
  return it == d->buffers.end() ? nullptr : *it;
}

// Runs `fn` on a live buffer of the open device under the lock.
template <typename Fn>
int32_t with_buffer(OS_SOUND_BUFFER* b, Fn fn) {
  Layer& l = layer();
  // Held over both the lookup and fn, so no other thread can release the buffer in between. fn
  // must not call anything that takes this lock again, since std::mutex is not recursive.
  std::lock_guard<std::mutex> g(l.lock);
  if (!find_buffer(l.device, b)) return OS_SOUND_ERR_INVALID_PARAM;
  return fn(l, b);
}

bool secondary(const OS_SOUND_BUFFER* b) { return !(b->flags & OS_SOUND_BUF_PRIMARY); }

}  // namespace

// --- Device ------------------------------------------------------------------

int32_t os_sound_open(OS_SOUND** out) {
  if (!out) return OS_SOUND_ERR_INVALID_PARAM;
  *out = nullptr;
  Layer& l = layer();
  // Keeps a second open waiting, so the check for an existing device below still holds when the
  // new one is registered.
  std::lock_guard<std::mutex> s(l.sdl_lock);
  bool manual;
  {
    std::lock_guard<std::mutex> g(l.lock);
    if (l.device) return OS_SOUND_ERR_ALLOCATED;
    if (failing(l, OS_SOUND_STEP_OPEN)) return OS_SOUND_ERR_NO_DRIVER;
    manual = l.manual;
  }
  OS_SOUND* d = new (std::nothrow) OS_SOUND{};
  if (!d) return OS_SOUND_ERR_NO_MEMORY;
  d->primary = pcm(2, 22050, 8);
  if (!manual) {
    // A device that cannot be opened now is no device: probe it at once.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      delete d;
      return OS_SOUND_ERR_NO_DRIVER;
    }
    d->sdl_audio = true;
    uint32_t period = 0;
    d->sdl = sdl_open(d, d->primary, &period);
    if (!d->sdl) {
      // Pairs with the successful SDL_InitSubSystem above; after this point the matching call is
      // made at close.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      delete d;
      return OS_SOUND_ERR_NO_DRIVER;
    }
    d->sdl_format = d->primary;
    d->sdl_period = period;
  }
  {
    std::lock_guard<std::mutex> g(l.lock);
    // Registered only once its fields are complete, and before SDL starts, because the callback
    // writes silence for a device that is not registered.
    l.device = d;
  }
  if (d->sdl) SDL_PauseAudioDevice(d->sdl, 0);
  *out = d;
  return OS_SOUND_OK;
}

int32_t os_sound_close(OS_SOUND* d) {
  Layer& l = layer();
  std::lock_guard<std::mutex> s(l.sdl_lock);
  SDL_AudioDeviceID sdl;
  {
    std::lock_guard<std::mutex> g(l.lock);
    if (!d || l.device != d) return OS_SOUND_ERR_INVALID_PARAM;
    sdl = d->sdl;
    d->sdl = 0;
  }
  if (sdl) SDL_CloseAudioDevice(sdl);
  {
    std::lock_guard<std::mutex> g(l.lock);
    // From here with_buffer refuses every handle, and the callback has already stopped, so the
    // buffers and the device can be deleted without the lock.
    l.device = nullptr;
  }
  if (d->sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  for (OS_SOUND_BUFFER* b : d->buffers) delete b;
  delete d;
  return OS_SOUND_OK;
}

int32_t os_sound_set_cooperative_level(OS_SOUND* d, OS_WINDOW*, uint32_t level) {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  if (!d || l.device != d || level < OS_SOUND_NORMAL || level > OS_SOUND_EXCLUSIVE) return OS_SOUND_ERR_INVALID_PARAM;
  if (failing(l, OS_SOUND_STEP_COOPERATIVE_LEVEL)) return OS_SOUND_ERR_GENERIC;
  d->level = level;
  return OS_SOUND_OK;
}

int32_t os_sound_get_caps(OS_SOUND* d, OS_SOUND_CAPS* caps) {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  if (!d || l.device != d || !caps) return OS_SOUND_ERR_INVALID_PARAM;
  if (failing(l, OS_SOUND_STEP_CAPS)) return OS_SOUND_ERR_GENERIC;
  *caps = OS_SOUND_CAPS{caps_of(l), 11025, 44100};
  return OS_SOUND_OK;
}

// --- Buffers -----------------------------------------------------------------

int32_t os_sound_buffer_create(OS_SOUND* d, const OS_SOUND_BUFFER_DESC* desc, OS_SOUND_BUFFER** out) {
  if (!out) return OS_SOUND_ERR_INVALID_PARAM;
  *out = nullptr;
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  if (!d || l.device != d || !desc) return OS_SOUND_ERR_INVALID_PARAM;
  const bool primary = desc->flags & OS_SOUND_BUF_PRIMARY;
  if (primary) {
    // A primary buffer has no ring of its own, so a size or format in its description is an error
    // rather than ignored.
    if (desc->bytes != 0 || desc->format) return OS_SOUND_ERR_INVALID_PARAM;
    if (failing(l, OS_SOUND_STEP_PRIMARY)) return OS_SOUND_ERR_GENERIC;
  } else {
    if (!desc->format || !sample_format_ok(*desc->format)) return OS_SOUND_ERR_BAD_FORMAT;
    if (desc->bytes == 0) return OS_SOUND_ERR_INVALID_PARAM;
    if (failing(l, OS_SOUND_STEP_BUFFER)) return OS_SOUND_ERR_GENERIC;
  }
  OS_SOUND_BUFFER* b = new (std::nothrow) OS_SOUND_BUFFER{};
  if (!b) return OS_SOUND_ERR_NO_MEMORY;
  b->device = d;
  b->flags = desc->flags;
  if (!primary) {
    b->format = *desc->format;
    // The nothrow new above covers just the struct; the ring's allocation reports failure by
    // throwing, which must not escape through this interface.
    try {
      b->data.assign(desc->bytes, 0);
    } catch (const std::bad_alloc&) {
      delete b;
      return OS_SOUND_ERR_NO_MEMORY;
    }
    // Rounds down: 10 bytes with a block align of 4 make 2 frames, and the last 2 bytes are never
    // played.
    b->frames = desc->bytes / b->format.block_align;
  }
  d->buffers.push_back(b);
  *out = b;
  return OS_SOUND_OK;
}

int32_t os_sound_buffer_release(OS_SOUND_BUFFER* b) {
  return with_buffer(b, [](Layer& l, OS_SOUND_BUFFER* b) {
    if (failing(l, OS_SOUND_STEP_RELEASE)) return OS_SOUND_ERR_GENERIC;
    std::vector<OS_SOUND_BUFFER*>& list = b->device->buffers;
    // The search cannot fail, since with_buffer has just found b in this list. Unlisting comes
    // before the delete, within one hold of the lock, so a mix never meets a freed buffer.
    list.erase(std::find(list.begin(), list.end(), b));
    delete b;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_set_format(OS_SOUND_BUFFER* b, const OS_WAVE_FORMAT* format) {
  OS_SOUND* d = nullptr;
  const int32_t r = with_buffer(b, [&](Layer& l, OS_SOUND_BUFFER* b) {
    if (secondary(b)) return OS_SOUND_ERR_INVALID_CALL;
    if (!format || !primary_format_ok(l, *format)) return OS_SOUND_ERR_BAD_FORMAT;
    b->device->primary = pcm(format->channels, format->rate, format->bits);
    d = b->device;
    return OS_SOUND_OK;
  });
  // Runs after with_buffer has let go of the layer's lock, because sdl_follow takes sdl_lock
  // first. d is set only on success, and r does not tell whether SDL could reopen.
  if (d) sdl_follow(d);
  return r;
}

int32_t os_sound_buffer_get_format(OS_SOUND_BUFFER* b, OS_WAVE_FORMAT* format) {
  return with_buffer(b, [&](Layer&, OS_SOUND_BUFFER* b) {
    if (!format) return OS_SOUND_ERR_INVALID_PARAM;
    *format = secondary(b) ? b->format : b->device->primary;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_lock(OS_SOUND_BUFFER* b, uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1,
                             void** part2, uint32_t* bytes2, uint32_t flags) {
  return with_buffer(b, [&](Layer& l, OS_SOUND_BUFFER* b) {
    if (!part1 || !bytes1) return OS_SOUND_ERR_INVALID_PARAM;
    if (!secondary(b)) return OS_SOUND_ERR_INVALID_CALL;
    if (b->lost) return OS_SOUND_ERR_BUFFER_LOST;
    const uint32_t size = uint32_t(b->data.size());
    if (flags & OS_SOUND_LOCK_ENTIRE) {
      offset = 0;
      bytes = size;
    }
    // These checks keep size - offset below from wrapping around and limit the range to one lap of
    // the ring.
    if (offset >= size || bytes == 0 || bytes > size) return OS_SOUND_ERR_INVALID_PARAM;
    if (failing(l, OS_SOUND_STEP_LOCK)) return OS_SOUND_ERR_GENERIC;
    // With a ring of 100 bytes, offset 80 and 50 bytes wanted, the first part is 20 bytes at 80
    // and the second 30 bytes at 0.
    const uint32_t first = std::min(bytes, size - offset);
    if (b->staging.size() != size) b->staging.resize(size);
    // The present contents are copied in, so a caller may change a few bytes and unlock the whole
    // range without spoiling the others.
    memcpy(b->staging.data() + offset, b->data.data() + offset, first);
    memcpy(b->staging.data(), b->data.data(), bytes - first);
    *part1 = b->staging.data() + offset;
    *bytes1 = first;
    if (part2) *part2 = first < bytes ? b->staging.data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_unlock(OS_SOUND_BUFFER* b, void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
  return with_buffer(b, [&](Layer& l, OS_SOUND_BUFFER* b) {
    const uint8_t* begin = b->staging.data();
    const uint8_t* end = begin + b->staging.size();
    const auto inside = [&](const void* p, uint32_t n) {
      const uint8_t* q = static_cast<const uint8_t*>(p);
      // An empty region passes with any pointer, which admits the null second part. Comparing n
      // with the room left avoids forming a pointer past the end.
      return n == 0 || (q >= begin && q < end && n <= size_t(end - q));
    };
    // The size test refuses an unlock on a buffer that was never locked, whose staging is still
    // empty.
    if (!secondary(b) || b->staging.size() != b->data.size() || !inside(part1, bytes1) || !inside(part2, bytes2))
      return OS_SOUND_ERR_INVALID_PARAM;
    if (failing(l, OS_SOUND_STEP_UNLOCK)) return OS_SOUND_ERR_GENERIC;
    // A pointer's distance from the start of staging gives its place in the ring. No record is
    // kept of the locked range, so a caller may hand back fewer bytes than it locked.
    for (const auto& [p, n] : {std::pair<void*, uint32_t>{part1, bytes1}, {part2, bytes2}})
      if (n) memcpy(b->data.data() + (static_cast<const uint8_t*>(p) - begin), p, n);
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_play(OS_SOUND_BUFFER* b, uint32_t flags) {
  return with_buffer(b, [&](Layer& l, OS_SOUND_BUFFER* b) {
    if (b->lost) return OS_SOUND_ERR_BUFFER_LOST;
    if (failing(l, OS_SOUND_STEP_PLAY)) return OS_SOUND_ERR_GENERIC;
    // The cursor is left alone, so play after stop resumes, and play on a playing buffer does not
    // restart it.
    b->playing = true;
    b->looping = flags & OS_SOUND_PLAY_LOOPING;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_stop(OS_SOUND_BUFFER* b) {
  return with_buffer(b, [](Layer& l, OS_SOUND_BUFFER* b) {
    if (failing(l, OS_SOUND_STEP_STOP)) return OS_SOUND_ERR_GENERIC;
    b->playing = false;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_set_position(OS_SOUND_BUFFER* b, uint32_t offset) {
  return with_buffer(b, [&](Layer& l, OS_SOUND_BUFFER* b) {
    if (!secondary(b)) return OS_SOUND_ERR_INVALID_CALL;
    if (offset >= b->data.size()) return OS_SOUND_ERR_INVALID_PARAM;
    if (failing(l, OS_SOUND_STEP_POSITION)) return OS_SOUND_ERR_GENERIC;
    const uint32_t frame = offset / b->format.block_align;
    // An offset in the trailing partial frame has no whole frame to name: in a 10-byte ring with a
    // block align of 4, offset 9 gives frame 2 of 2 and goes to 0. Offset 6 rounds down to frame
    // 1.
    b->index = frame < b->frames ? frame : 0;
    b->fraction = 0;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_get_position(OS_SOUND_BUFFER* b, uint32_t* play, uint32_t* write) {
  return with_buffer(b, [&](Layer&, OS_SOUND_BUFFER* b) {
    if (!secondary(b)) return OS_SOUND_ERR_INVALID_CALL;
    const uint32_t align = b->format.block_align;
    if (play) *play = b->index * align;
    if (write) {
      // The next callback may read one period ahead of the play cursor.
      const OS_SOUND* d = b->device;
      const uint64_t rate = b->frequency ? b->frequency : b->format.rate;
      // Source frames that one period consumes, rounded up so that the write cursor is not placed
      // too early: 512 frames at 22050 Hz use 186 of an 8000 Hz buffer. Without an SDL device this
      // is 0 and both cursors agree.
      const uint64_t ahead = d->sdl_format.rate ? (uint64_t(d->sdl_period) * rate + d->sdl_format.rate - 1) / d->sdl_format.rate : 0;
      *write = b->frames ? uint32_t((b->index + ahead) % b->frames) * align : 0;
    }
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_get_status(OS_SOUND_BUFFER* b, uint32_t* status) {
  // The looping flag outlives a stop, so it is reported only together with playing.
  return with_buffer(b, [&](Layer& l, OS_SOUND_BUFFER* b) {
    if (!status) return OS_SOUND_ERR_INVALID_PARAM;
    if (failing(l, OS_SOUND_STEP_STATUS)) return OS_SOUND_ERR_GENERIC;
    *status = (b->playing ? OS_SOUND_PLAYING : 0u) | (b->playing && b->looping ? OS_SOUND_LOOPING : 0u) |
              (b->lost ? OS_SOUND_LOST : 0u);
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_set_volume(OS_SOUND_BUFFER* b, int32_t volume) {
  return with_buffer(b, [&](Layer& l, OS_SOUND_BUFFER* b) {
    if (!(b->flags & OS_SOUND_BUF_CTRL_VOLUME)) return OS_SOUND_ERR_CONTROL_UNAVAIL;
    if (volume < OS_SOUND_VOLUME_MIN || volume > OS_SOUND_VOLUME_MAX) return OS_SOUND_ERR_INVALID_PARAM;
    if (failing(l, OS_SOUND_STEP_VOLUME)) return OS_SOUND_ERR_GENERIC;
    b->volume = volume;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_get_volume(OS_SOUND_BUFFER* b, int32_t* volume) {
  return with_buffer(b, [&](Layer&, OS_SOUND_BUFFER* b) {
    if (!volume) return OS_SOUND_ERR_INVALID_PARAM;
    *volume = b->volume;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_set_pan(OS_SOUND_BUFFER* b, int32_t pan) {
  return with_buffer(b, [&](Layer& l, OS_SOUND_BUFFER* b) {
    if (!(b->flags & OS_SOUND_BUF_CTRL_PAN)) return OS_SOUND_ERR_CONTROL_UNAVAIL;
    if (pan < OS_SOUND_PAN_LEFT || pan > OS_SOUND_PAN_RIGHT) return OS_SOUND_ERR_INVALID_PARAM;
    if (failing(l, OS_SOUND_STEP_PAN)) return OS_SOUND_ERR_GENERIC;
    b->pan = pan;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_get_pan(OS_SOUND_BUFFER* b, int32_t* pan) {
  return with_buffer(b, [&](Layer&, OS_SOUND_BUFFER* b) {
    if (!pan) return OS_SOUND_ERR_INVALID_PARAM;
    *pan = b->pan;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_set_frequency(OS_SOUND_BUFFER* b, uint32_t rate) {
  return with_buffer(b, [&](Layer&, OS_SOUND_BUFFER* b) {
    // The primary buffer is refused even with the flag set, since its rate is changed through
    // set_format.
    if (!(b->flags & OS_SOUND_BUF_CTRL_FREQUENCY) || !secondary(b)) return OS_SOUND_ERR_CONTROL_UNAVAIL;
    b->frequency = rate;
    return OS_SOUND_OK;
  });
}

int32_t os_sound_buffer_restore(OS_SOUND_BUFFER* b) {
  return with_buffer(b, [](Layer&, OS_SOUND_BUFFER* b) {
    // Clears the mark and nothing else. os_sound_test_lose also stopped the buffer, so it stays
    // silent until played again.
    b->lost = false;
    return OS_SOUND_OK;
  });
}

// --- Test hooks --------------------------------------------------------------

void os_sound_test_fail(OS_SOUND_STEP step, int count) {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  // Replaces the count left for the step instead of adding to it; 0 cancels planned failures.
  if (step >= 0 && step < OS_SOUND_STEP_COUNT) l.fail[step] = count;
}

void os_sound_test_set_caps(uint32_t flags) {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  l.caps = flags;
}

void os_sound_test_refuse_rate(uint32_t rate) {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  l.refused_rates.push_back(rate);
}

void os_sound_test_manual_clock(int on) {
  Layer& l = layer();
  OS_SOUND* d;
  {
    std::lock_guard<std::mutex> g(l.lock);
    // Set before SDL's device is closed, so a callback that still runs in between writes silence
    // and moves no cursor.
    l.manual = on != 0;
    d = l.device;
  }
  if (d) sdl_follow(d);
}

void os_sound_test_mix(uint32_t frames) {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  OS_SOUND* d = l.device;
  // Refusing to mix without the manual clock keeps this thread and SDL's callback from both
  // advancing the cursors.
  if (!d || !l.manual || frames == 0) return;
  const size_t at = l.capture.size();
  l.capture.resize(at + size_t(frames) * d->primary.block_align);
  // The address is taken after the resize, which may have moved the capture.
  mix(d, d->primary, l.capture.data() + at, frames);
}

std::vector<uint8_t> os_sound_test_take_capture() {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  std::vector<uint8_t> out;
  out.swap(l.capture);
  return out;
}

void os_sound_test_lose(OS_SOUND_BUFFER* b) {
  with_buffer(b, [](Layer&, OS_SOUND_BUFFER* b) {
    b->lost = true;
    b->playing = false;
    return OS_SOUND_OK;
  });
}

int os_sound_test_buffer_count() {
  Layer& l = layer();
  std::lock_guard<std::mutex> g(l.lock);
  // Counts a primary buffer too, as it is listed like the others.
  return l.device ? int(l.device->buffers.size()) : 0;
}

int os_sound_test_wait_mixed(uint64_t frames, uint32_t timeout_ms) {
  Layer& l = layer();
  std::unique_lock<std::mutex> g(l.lock);
  const uint64_t until = l.frames_mixed + frames;
  // Waiting releases the lock, without which the callback could not mix. The condition is checked
  // again on each wake, so one short period does not end the wait early; a timeout gives 0.
  return l.mixed.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return l.frames_mixed >= until; }) ? 1 : 0;
}

void os_sound_test_reset() {
  Layer& l = layer();
  // Clears the hooks' settings and the capture, while an open device and its buffers are left as
  // they are.
  std::lock_guard<std::mutex> g(l.lock);
  l.caps = 0;
  l.refused_rates.clear();
  std::fill(std::begin(l.fail), std::end(l.fail), 0);
  l.manual = false;
  l.capture.clear();
}
