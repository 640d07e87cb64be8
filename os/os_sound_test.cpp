/*
 * Checks the os_sound calls against results worked out by hand: the tests write known samples, mix
 * a given number of frames on a manual clock, and compare the captured output, cursors and status
 * flags. The fixture holds one device and its primary buffer, and a test calls open() before
 * buffer() because buffers are created on dev_. s16() and to_s16() translate between samples and
 * the bytes that buffers and captures hold. The last two tests do without the fixture: one asks
 * for an audio driver that does not exist, the other lets SDL's audio thread mix while two threads
 * make calls.
 */
#include "os/os_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "os/os_test.h"

namespace {

// Derives the block alignment and byte rate so that the fields agree: pcm(2, 44100, 16) gets 2 *
// 16 / 8 = 4 bytes a frame and 176400 bytes a second. The division truncates, so 12-bit mono gets
// an alignment of 1.
OS_WAVE_FORMAT pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t align = uint16_t(channels * bits / 8);
  return OS_WAVE_FORMAT{OS_WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Secondary buffers are created with all three controls because the tests change pan, volume and
// frequency on them.
const uint32_t kControls = OS_SOUND_BUF_CTRL_PAN | OS_SOUND_BUF_CTRL_VOLUME | OS_SOUND_BUF_CTRL_FREQUENCY;

// A device on the manual clock with its primary buffer in `out`.
class SoundDevice : public testing::Test {
 protected:
  // The reset goes first so that the manual clock is set on fresh state. From then on a test moves
  // time itself, by calling os_sound_test_mix() with a number of output frames.
  void SetUp() override {
    os_sound_test_reset();
    os_sound_test_manual_clock(1);
  }
  void TearDown() override {
    // dev_ is null when the open failed or when a test has closed the device itself, and then
    // there is nothing to close.
    if (dev_) os_sound_close(dev_);
    os_sound_test_reset();
  }
  // Opens the device and gives its primary buffer the output format. The ASSERTs leave only this
  // helper when they fail, so the calling test carries on.
  void open(const OS_WAVE_FORMAT& out) {
    ASSERT_EQ(os_sound_open(&dev_), OS_SOUND_OK);
    // A primary buffer is described without size or format; its format is set by a separate call
    // afterwards.
    OS_SOUND_BUFFER_DESC d{OS_SOUND_BUF_PRIMARY, 0, nullptr};
    ASSERT_EQ(os_sound_buffer_create(dev_, &d, &primary_), OS_SOUND_OK);
    ASSERT_EQ(os_sound_buffer_set_format(primary_, &out), OS_SOUND_OK);
  }
  // Creates a secondary buffer exactly as long as `bytes` and copies them in. It needs an open
  // device, and an empty vector would ask for a zero-sized buffer, which is refused.
  OS_SOUND_BUFFER* buffer(const OS_WAVE_FORMAT& f, const std::vector<uint8_t>& bytes) {
    OS_SOUND_BUFFER_DESC d{kControls, uint32_t(bytes.size()), &f};
    OS_SOUND_BUFFER* b = nullptr;
    EXPECT_EQ(os_sound_buffer_create(dev_, &d, &b), OS_SOUND_OK);
    // EXPECT does not stop the helper, so a failed create has to leave here before the lock uses
    // the null pointer.
    if (!b) return nullptr;
    void *p1, *p2;
    uint32_t n1, n2;
    // OS_SOUND_LOCK_ENTIRE is passed with offset and size 0. The whole buffer is expected in the
    // first region, which is why only n1 bytes are copied.
    EXPECT_EQ(os_sound_buffer_lock(b, 0, 0, &p1, &n1, &p2, &n2, OS_SOUND_LOCK_ENTIRE), OS_SOUND_OK);
    memcpy(p1, bytes.data(), n1);
    EXPECT_EQ(os_sound_buffer_unlock(b, p1, n1, p2, n2), OS_SOUND_OK);
    return b;
  }
  static uint32_t cursor(OS_SOUND_BUFFER* b) {
    // Starts at 0 so that a failed call returns a defined value as well as reporting the failure.
    uint32_t play = 0;
    EXPECT_EQ(os_sound_buffer_get_position(b, &play, nullptr), OS_SOUND_OK);
    return play;
  }
  static uint32_t status(OS_SOUND_BUFFER* b) {
    uint32_t s = 0;
    EXPECT_EQ(os_sound_buffer_get_status(b, &s), OS_SOUND_OK);
    return s;
  }
  OS_SOUND* dev_ = nullptr;
  OS_SOUND_BUFFER* primary_ = nullptr;
};

// Writes the low byte first. The cast to uint16_t before the shift keeps the bit pattern of
// negative samples: -32768 becomes the bytes 0x00, 0x80.
std::vector<uint8_t> s16(const std::vector<int16_t>& v) {
  std::vector<uint8_t> b;
  for (int16_t s : v) {
    b.push_back(uint8_t(s));
    b.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return b;
}
// The inverse of s16(): the low byte comes first, and an odd byte at the end would be dropped.
std::vector<int16_t> to_s16(const std::vector<uint8_t>& b) {
  std::vector<int16_t> v(b.size() / 2);
  for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
  return v;
}
std::vector<int16_t> constant(size_t n, int16_t v) { return std::vector<int16_t>(n, v); }

TEST_F(SoundDevice, RefusesBuffersItCannotPlay) {
  open(pcm(2, 44100, 16));
  // The refused formats each break one rule: 12 bits, three channels, a rate of zero, and 16-bit
  // stereo with an alignment of 2 where 2 * 16 / 8 gives 4. The last case has a good format but no
  // bytes.
  struct Case {
    OS_WAVE_FORMAT f;
    uint32_t bytes;
    int32_t result;
  } cases[] = {
      {pcm(1, 11025, 8), 100, OS_SOUND_OK},
      {pcm(2, 96000, 16), 100, OS_SOUND_OK},
      {pcm(1, 22050, 12), 100, OS_SOUND_ERR_BAD_FORMAT},
      {pcm(3, 22050, 16), 100, OS_SOUND_ERR_BAD_FORMAT},
      {pcm(1, 0, 16), 100, OS_SOUND_ERR_BAD_FORMAT},
      {OS_WAVE_FORMAT{1, 2, 22050, 88200, 2, 16, 0}, 100, OS_SOUND_ERR_BAD_FORMAT},
      {pcm(2, 22050, 16), 0, OS_SOUND_ERR_INVALID_PARAM},
  };
  for (const Case& c : cases) {
    OS_SOUND_BUFFER_DESC d{kControls, c.bytes, &c.f};
    OS_SOUND_BUFFER* b = nullptr;
    EXPECT_EQ(os_sound_buffer_create(dev_, &d, &b), c.result) << c.f.channels << "x" << c.f.bits << " " << c.f.rate;
    // A refused create must also leave the pointer null, so a caller can test either the result or
    // the pointer.
    EXPECT_EQ(b != nullptr, c.result == OS_SOUND_OK);
    if (b) {
      EXPECT_EQ(os_sound_buffer_release(b), OS_SOUND_OK);
    }
  }
  // The count is 1 only if the accepted buffers were really released and the refused ones left
  // nothing behind.
  EXPECT_EQ(os_sound_test_buffer_count(), 1);  // the primary
  // One device can be open at a time, so a second open is refused while dev_ holds it.
  OS_SOUND* second = nullptr;
  EXPECT_EQ(os_sound_open(&second), OS_SOUND_ERR_ALLOCATED);
}

TEST_F(SoundDevice, PrimaryTakesTheThreeRatesWithinTheCapabilities) {
  ASSERT_EQ(os_sound_open(&dev_), OS_SOUND_OK);
  OS_SOUND_CAPS caps{};
  ASSERT_EQ(os_sound_get_caps(dev_, &caps), OS_SOUND_OK);
  EXPECT_TRUE(caps.flags & OS_SOUND_CAPS_PRIMARY_16BIT);
  EXPECT_TRUE(caps.flags & OS_SOUND_CAPS_PRIMARY_STEREO);
  OS_SOUND_BUFFER_DESC d{OS_SOUND_BUF_PRIMARY, 0, nullptr};
  ASSERT_EQ(os_sound_buffer_create(dev_, &d, &primary_), OS_SOUND_OK);
  for (uint32_t rate : {44100u, 22050u, 11025u}) {
    const OS_WAVE_FORMAT f = pcm(2, rate, 16);
    EXPECT_EQ(os_sound_buffer_set_format(primary_, &f), OS_SOUND_OK) << rate;
  }
  // 48000 Hz is refused for the primary, although a secondary buffer may have a rate outside the
  // three, such as 96000 Hz.
  const OS_WAVE_FORMAT odd = pcm(2, 48000, 16);
  EXPECT_EQ(os_sound_buffer_set_format(primary_, &odd), OS_SOUND_ERR_BAD_FORMAT);
  // An 8-bit mono device that refuses 44100 Hz.
  os_sound_test_set_caps(OS_SOUND_CAPS_PRIMARY_MONO | OS_SOUND_CAPS_PRIMARY_8BIT);
  os_sound_test_refuse_rate(44100);
  ASSERT_EQ(os_sound_get_caps(dev_, &caps), OS_SOUND_OK);
  EXPECT_EQ(caps.flags, uint32_t(OS_SOUND_CAPS_PRIMARY_MONO | OS_SOUND_CAPS_PRIMARY_8BIT));
  // Each refused format breaks one limit of the changed device: `wide` has two channels, `deep`
  // has 16 bits, and `fast` uses the refused rate. `ok` stays within all of them.
  const OS_WAVE_FORMAT wide = pcm(2, 22050, 8), deep = pcm(1, 22050, 16), fast = pcm(1, 44100, 8), ok = pcm(1, 22050, 8);
  EXPECT_EQ(os_sound_buffer_set_format(primary_, &wide), OS_SOUND_ERR_BAD_FORMAT);
  EXPECT_EQ(os_sound_buffer_set_format(primary_, &deep), OS_SOUND_ERR_BAD_FORMAT);
  EXPECT_EQ(os_sound_buffer_set_format(primary_, &fast), OS_SOUND_ERR_BAD_FORMAT);
  EXPECT_EQ(os_sound_buffer_set_format(primary_, &ok), OS_SOUND_OK);
  // The format read back must be the one accepted last, not one of the three refused before it nor
  // the 11025 Hz stereo format set earlier.
  OS_WAVE_FORMAT got{};
  ASSERT_EQ(os_sound_buffer_get_format(primary_, &got), OS_SOUND_OK);
  EXPECT_EQ(got.rate, 22050u);
  EXPECT_EQ(got.bits, 8);
  EXPECT_EQ(got.channels, 1);
}

TEST_F(SoundDevice, LockHandsOutTwoRegionsWhenTheRangeWraps) {
  open(pcm(2, 44100, 16));
  OS_SOUND_BUFFER* b = buffer(pcm(1, 44100, 16), std::vector<uint8_t>(1000, 0));
  void *p1, *p2;
  uint32_t n1, n2;
  // 300 bytes from offset 800 run past the end of a 1000-byte buffer: 200 fit before the end and
  // the other 100 come from the start. The pointer difference of 800 shows that the second region
  // begins at byte 0.
  ASSERT_EQ(os_sound_buffer_lock(b, 800, 300, &p1, &n1, &p2, &n2, 0), OS_SOUND_OK);
  EXPECT_EQ(n1, 200u);
  EXPECT_EQ(n2, 100u);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 800);
  EXPECT_EQ(os_sound_buffer_unlock(b, p1, n1, p2, n2), OS_SOUND_OK);
  // The full length from offset 0 ends exactly at the end, so nothing wraps and the second region
  // is null with size 0.
  ASSERT_EQ(os_sound_buffer_lock(b, 0, 1000, &p1, &n1, &p2, &n2, 0), OS_SOUND_OK);
  EXPECT_EQ(n1, 1000u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(n2, 0u);
  EXPECT_EQ(os_sound_buffer_unlock(b, p1, n1, p2, n2), OS_SOUND_OK);
  // An offset equal to the size is already out of range, and so is a length one byte over the
  // size.
  EXPECT_EQ(os_sound_buffer_lock(b, 1000, 1, &p1, &n1, &p2, &n2, 0), OS_SOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(os_sound_buffer_lock(b, 0, 1001, &p1, &n1, &p2, &n2, 0), OS_SOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(os_sound_buffer_lock(primary_, 0, 4, &p1, &n1, &p2, &n2, 0), OS_SOUND_ERR_INVALID_CALL);
  // A lost buffer refuses lock and play until it is restored.
  os_sound_test_lose(b);
  EXPECT_EQ(status(b), uint32_t(OS_SOUND_LOST));
  EXPECT_EQ(os_sound_buffer_lock(b, 0, 4, &p1, &n1, &p2, &n2, 0), OS_SOUND_ERR_BUFFER_LOST);
  EXPECT_EQ(os_sound_buffer_play(b, 0), OS_SOUND_ERR_BUFFER_LOST);
  EXPECT_EQ(os_sound_buffer_restore(b), OS_SOUND_OK);
  EXPECT_EQ(os_sound_buffer_lock(b, 0, 4, &p1, &n1, &p2, &n2, 0), OS_SOUND_OK);
  EXPECT_EQ(os_sound_buffer_unlock(b, p1, n1, p2, n2), OS_SOUND_OK);
}

TEST_F(SoundDevice, MixArrivesAtTheLevelAndPanGiven) {
  open(pcm(2, 44100, 16));
  OS_SOUND_BUFFER* b = buffer(pcm(1, 44100, 16), s16(constant(1000, 10000)));
  ASSERT_EQ(os_sound_buffer_play(b, OS_SOUND_PLAY_LOOPING), OS_SOUND_OK);
  // Volume and pan are in hundredths of a decibel: -2000 is -20 dB, a factor of 0.1, so 10000
  // becomes 1000. A positive pan lowers the left side and a negative one the right, while the
  // other side keeps its level.
  struct Case {
    int32_t volume, pan;
    int left, right;
  } cases[] = {
      {0, 0, 10000, 10000},
      {-602, 0, 5000, 5000},        // -6.02 dB halves the level
      {-2000, 0, 1000, 1000},
      {0, 10000, 0, 10000},         // hard right: the left side is silent
      {0, -602, 10000, 5000},
      {-10000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(os_sound_buffer_set_volume(b, c.volume), OS_SOUND_OK);
    ASSERT_EQ(os_sound_buffer_set_pan(b, c.pan), OS_SOUND_OK);
    os_sound_test_mix(10);
    // Ten stereo frames give 20 samples. The size check also shows that taking the capture empties
    // it, since each round sees only its own frames.
    const std::vector<int16_t> out = to_s16(os_sound_test_take_capture());
    ASSERT_EQ(out.size(), 20u);
    // Samples 8 and 9 are the left and right of the fifth frame. The tolerance of 2 allows for
    // rounding of the gain.
    EXPECT_NEAR(out[8], c.left, 2) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[9], c.right, 2) << c.volume << " " << c.pan;
  }
  // Volume can only attenuate, so 1 is above its top value of 0; pan ends at -10000.
  EXPECT_EQ(os_sound_buffer_set_volume(b, 1), OS_SOUND_ERR_INVALID_PARAM);
  EXPECT_EQ(os_sound_buffer_set_pan(b, -10001), OS_SOUND_ERR_INVALID_PARAM);
  // Two buffers add up and clip at full scale.
  OS_SOUND_BUFFER* c = buffer(pcm(1, 44100, 16), s16(constant(1000, 30000)));
  // The last case left this buffer at -10000, so it must go back to full level for the sum to
  // clip: 10000 + 30000 = 40000, held at 32767.
  ASSERT_EQ(os_sound_buffer_set_volume(b, 0), OS_SOUND_OK);
  ASSERT_EQ(os_sound_buffer_set_pan(b, 0), OS_SOUND_OK);
  ASSERT_EQ(os_sound_buffer_play(c, 0), OS_SOUND_OK);
  os_sound_test_mix(4);
  EXPECT_EQ(to_s16(os_sound_test_take_capture())[0], 32767);
}

TEST_F(SoundDevice, ConvertsFormatAndRate) {
  // An 8-bit mono buffer at 11025 Hz into 16-bit stereo at 44100 Hz: each
  // frame is heard four times as long, interpolated between neighbours.
  open(pcm(2, 44100, 16));
  OS_SOUND_BUFFER* b = buffer(pcm(1, 11025, 8), {128, 192, 64, 128});
  ASSERT_EQ(os_sound_buffer_play(b, 0), OS_SOUND_OK);
  os_sound_test_mix(8);
  std::vector<int16_t> out = to_s16(os_sound_test_take_capture());
  // 8-bit samples are unsigned around 128, so 192 is (192 - 128) * 256 = 16384 and 64 is -16384.
  // Each source frame spans four output frames, giving steps of 16384 / 4 = 4096 up and then 32768
  // / 4 = 8192 down.
  const int16_t want[] = {0, 4096, 8192, 12288, 16384, 8192, 0, -8192};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[2 * i], want[i]) << i;
    EXPECT_EQ(out[2 * i + 1], want[i]) << i;
  }
  // Eight output frames use up 8 / 4 = 2 source frames of one byte each.
  EXPECT_EQ(cursor(b), 2u);
  // Played once, it stops at its end with the cursor back at the start.
  os_sound_test_mix(20);
  EXPECT_EQ(status(b), 0u);
  EXPECT_EQ(cursor(b), 0u);
  // Discards these frames so that the size checked below counts only what the second device mixes.
  os_sound_test_take_capture();
  // 16-bit stereo at 22050 Hz into 8-bit mono at 11025 Hz: every second frame,
  // the channels averaged.
  ASSERT_EQ(os_sound_close(dev_), OS_SOUND_OK);
  // Cleared so that open() starts from no device, and TearDown does not close the old one again if
  // the open fails.
  dev_ = nullptr;
  open(pcm(1, 11025, 8));
  OS_SOUND_BUFFER* s = buffer(pcm(2, 22050, 16), s16({256, 768, -32768, -32768, 25600, 0, 0, 0}));
  ASSERT_EQ(os_sound_buffer_play(s, 0), OS_SOUND_OK);
  os_sound_test_mix(3);
  const std::vector<uint8_t> mono = os_sound_test_take_capture();
  ASSERT_EQ(mono.size(), 3u);
  // Frame 0 averages 256 and 768 to 512, which is 512 / 256 + 128 = 130. Frame 1, at -32768, is
  // skipped. Frame 2 averages to 12800 and gives 50 + 128 = 178. The third output frame is
  // silence, which is 128 in unsigned 8-bit.
  EXPECT_EQ(mono[0], 130);
  EXPECT_EQ(mono[1], 178);
  EXPECT_EQ(mono[2], 128);
}

TEST_F(SoundDevice, CursorLoopsStopsAndMovesWhereItIsSet) {
  open(pcm(2, 22050, 16));
  std::vector<int16_t> ramp(100);
  // Each frame holds ten times its index, so a captured sample tells which frame was played.
  for (int i = 0; i < 100; ++i) ramp[i] = int16_t(i * 10);
  OS_SOUND_BUFFER* b = buffer(pcm(1, 22050, 16), s16(ramp));
  ASSERT_EQ(os_sound_buffer_play(b, OS_SOUND_PLAY_LOOPING), OS_SOUND_OK);
  EXPECT_EQ(status(b), uint32_t(OS_SOUND_PLAYING | OS_SOUND_LOOPING));
  os_sound_test_mix(130);
  EXPECT_EQ(cursor(b), 60u);  // 30 frames past the wrap, two bytes each
  std::vector<int16_t> out = to_s16(os_sound_test_take_capture());
  // Output is stereo, so 2 * 99 is the left sample of output frame 99: the last of the ramp,
  // followed by frame 0 again without a gap.
  EXPECT_EQ(out[2 * 99], 990);
  EXPECT_EQ(out[2 * 100], 0);
  ASSERT_EQ(os_sound_buffer_stop(b), OS_SOUND_OK);
  EXPECT_EQ(status(b), 0u);
  os_sound_test_mix(10);
  EXPECT_EQ(cursor(b), 60u);  // stopped: the cursor stays
  EXPECT_EQ(to_s16(os_sound_test_take_capture())[0], 0);
  ASSERT_EQ(os_sound_buffer_set_position(b, 101), OS_SOUND_OK);  // rounded down to a whole frame
  EXPECT_EQ(cursor(b), 100u);
  // The buffer is 200 bytes long, so 200 is the first position out of range.
  EXPECT_EQ(os_sound_buffer_set_position(b, 200), OS_SOUND_ERR_INVALID_PARAM);
  // Playing without the looping flag clears the looping status of the earlier play. Byte 100 is
  // frame 50, hence the sample 500.
  ASSERT_EQ(os_sound_buffer_play(b, 0), OS_SOUND_OK);
  EXPECT_EQ(status(b), uint32_t(OS_SOUND_PLAYING));
  os_sound_test_mix(1);
  EXPECT_EQ(to_s16(os_sound_test_take_capture())[0], 500);
  // A frequency of its own: twice the rate plays every second frame.
  ASSERT_EQ(os_sound_buffer_set_frequency(b, 44100), OS_SOUND_OK);
  os_sound_test_mix(2);
  out = to_s16(os_sound_test_take_capture());
  // The cursor stood at frame 51. Each output frame now advances two source frames, so frames 51
  // and 53 are heard.
  EXPECT_EQ(out[0], 510);
  EXPECT_EQ(out[2], 530);
}

TEST_F(SoundDevice, EveryStepCanBeMadeToFail) {
  // A failure is armed for one call. A failed open reports OS_SOUND_ERR_NO_DRIVER rather than the
  // generic error of the other steps, and the open() that follows succeeds because the failure is
  // used up.
  os_sound_test_fail(OS_SOUND_STEP_OPEN, 1);
  EXPECT_EQ(os_sound_open(&dev_), OS_SOUND_ERR_NO_DRIVER);
  EXPECT_EQ(dev_, nullptr);
  open(pcm(2, 44100, 16));
  OS_SOUND_BUFFER* b = buffer(pcm(1, 44100, 16), std::vector<uint8_t>(8, 0));
  OS_SOUND_CAPS caps;
  uint32_t st;
  void *p1, *p2;
  uint32_t n1, n2;
  const OS_WAVE_FORMAT f = pcm(1, 44100, 16);
  const OS_SOUND_BUFFER_DESC primary{OS_SOUND_BUF_PRIMARY, 0, nullptr}, second{kControls, 8, &f};
  OS_SOUND_BUFFER* made = nullptr;
  // The calls are lambdas over the locals by reference, so they run only after their step has been
  // armed. Release stands last because the cases before it use b.
  struct Case {
    OS_SOUND_STEP step;
    std::function<int32_t()> call;
  } cases[] = {
      {OS_SOUND_STEP_COOPERATIVE_LEVEL, [&] { return os_sound_set_cooperative_level(dev_, nullptr, OS_SOUND_PRIORITY); }},
      {OS_SOUND_STEP_CAPS, [&] { return os_sound_get_caps(dev_, &caps); }},
      {OS_SOUND_STEP_PRIMARY, [&] { return os_sound_buffer_create(dev_, &primary, &made); }},
      {OS_SOUND_STEP_BUFFER, [&] { return os_sound_buffer_create(dev_, &second, &made); }},
      {OS_SOUND_STEP_LOCK, [&] { return os_sound_buffer_lock(b, 0, 8, &p1, &n1, &p2, &n2, 0); }},
      {OS_SOUND_STEP_UNLOCK, [&] { return os_sound_buffer_unlock(b, nullptr, 0, nullptr, 0); }},
      {OS_SOUND_STEP_PLAY, [&] { return os_sound_buffer_play(b, 0); }},
      {OS_SOUND_STEP_STOP, [&] { return os_sound_buffer_stop(b); }},
      {OS_SOUND_STEP_POSITION, [&] { return os_sound_buffer_set_position(b, 0); }},
      {OS_SOUND_STEP_STATUS, [&] { return os_sound_buffer_get_status(b, &st); }},
      {OS_SOUND_STEP_VOLUME, [&] { return os_sound_buffer_set_volume(b, -100); }},
      {OS_SOUND_STEP_PAN, [&] { return os_sound_buffer_set_pan(b, 100); }},
      {OS_SOUND_STEP_RELEASE, [&] { return os_sound_buffer_release(b); }},
  };
  for (const Case& c : cases) {
    os_sound_test_fail(c.step, 1);
    EXPECT_EQ(c.call(), OS_SOUND_ERR_GENERIC) << c.step;
    // `made` starts null, and a failed create must not write a buffer into it.
    EXPECT_EQ(made, nullptr);
  }
  // Each failure was used up; the buffer whose release failed is still held,
  // and closing the device releases it.
  EXPECT_EQ(os_sound_buffer_play(b, 0), OS_SOUND_OK);
  // The two are the primary and b.
  EXPECT_EQ(os_sound_test_buffer_count(), 2);
}

TEST(SoundDeviceAlone, NoAudioDriverIsNoDevice) {
  os_sound_test_reset();
  const char* was = getenv("SDL_AUDIODRIVER");
  // The value is copied because setenv may invalidate the pointer that getenv returned. `was` is
  // used afterwards only to tell an unset variable from one that was set.
  const std::string keep = was ? was : "";
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  OS_SOUND* d = nullptr;
  EXPECT_EQ(os_sound_open(&d), OS_SOUND_ERR_NO_DRIVER);
  EXPECT_EQ(d, nullptr);
  if (was)
    setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
}

// SDL's own audio thread mixes the buffers and moves the cursors while the
// test's thread works the buffers.
TEST(OsSoundThreads, TheDeviceThreadMixesWhileCallersWorkTheBuffers) {
  // No manual clock is chosen after this reset, so SDL drives the mixing.
  os_sound_test_reset();
  OS_SOUND* dev = nullptr;
  ASSERT_EQ(os_sound_open(&dev), OS_SOUND_OK);
  OS_SOUND_BUFFER* primary = nullptr;
  const OS_SOUND_BUFFER_DESC pd{OS_SOUND_BUF_PRIMARY, 0, nullptr};
  ASSERT_EQ(os_sound_buffer_create(dev, &pd, &primary), OS_SOUND_OK);
  const OS_WAVE_FORMAT out = pcm(2, 44100, 16);
  ASSERT_EQ(os_sound_buffer_set_format(primary, &out), OS_SOUND_OK);
  ASSERT_EQ(os_sound_buffer_play(primary, OS_SOUND_PLAY_LOOPING), OS_SOUND_OK);
  const OS_WAVE_FORMAT f = pcm(2, 22050, 16);
  // 22050 frames of 4 bytes make 88200, so the ring holds one second of sound.
  const OS_SOUND_BUFFER_DESC d{kControls, 88200, &f};
  OS_SOUND_BUFFER* ring = nullptr;
  ASSERT_EQ(os_sound_buffer_create(dev, &d, &ring), OS_SOUND_OK);
  ASSERT_EQ(os_sound_buffer_play(ring, OS_SOUND_PLAY_LOOPING), OS_SOUND_OK);
  // Waits until mixing has begun, so that the threads below really compete with SDL's thread.
  ASSERT_TRUE(os_sound_test_wait_mixed(1, 5000));
  // A second thread refills behind the cursor and plays effects meanwhile.
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      uint32_t play = 0;
      ASSERT_EQ(os_sound_buffer_get_position(ring, &play, nullptr), OS_SOUND_OK);
      // Picks the point half a ring from the cursor, wrapped and rounded down to a 4-byte frame:
      // from 60000 it is 104100 - 88200 = 15900. Staying half a second away keeps the writes clear
      // of what is being played.
      const uint32_t at = (play + 88200 / 2) % 88200 & ~3u;
      void *p1, *p2;
      uint32_t n1, n2;
      ASSERT_EQ(os_sound_buffer_lock(ring, at, 4000, &p1, &n1, &p2, &n2, 0), OS_SOUND_OK);
      memset(p1, i, n1);
      // The second region exists only when the 4000 bytes cross the end of the ring.
      if (p2) memset(p2, i, n2);
      ASSERT_EQ(os_sound_buffer_unlock(ring, p1, n1, p2, n2), OS_SOUND_OK);
    }
  });
  for (int i = 0; i < 50; ++i) {
    const OS_WAVE_FORMAT e = pcm(1, 11025, 8);
    const OS_SOUND_BUFFER_DESC ed{kControls | OS_SOUND_BUF_STATIC, 64, &e};
    OS_SOUND_BUFFER* effect = nullptr;
    ASSERT_EQ(os_sound_buffer_create(dev, &ed, &effect), OS_SOUND_OK);
    ASSERT_EQ(os_sound_buffer_play(effect, 0), OS_SOUND_OK);
    ASSERT_EQ(os_sound_buffer_set_volume(effect, -100 * (i % 10)), OS_SOUND_OK);
    // Released right after starting, so a buffer can go away while the audio thread may still be
    // mixing it.
    ASSERT_EQ(os_sound_buffer_release(effect), OS_SOUND_OK);
  }
  writer.join();
  // The cursor moves on SDL's thread.
  uint32_t before = 0, after = 0;
  ASSERT_EQ(os_sound_buffer_get_position(ring, &before, nullptr), OS_SOUND_OK);
  // Mixing has to happen between the two readings, or both could show the same cursor.
  ASSERT_TRUE(os_sound_test_wait_mixed(2048, 5000));
  ASSERT_EQ(os_sound_buffer_get_position(ring, &after, nullptr), OS_SOUND_OK);
  EXPECT_NE(before, after);
  // A new primary format reopens the device, which goes on mixing.
  const OS_WAVE_FORMAT low = pcm(1, 11025, 8);
  // The ring is still playing while the format changes, so mixing has to go on across the
  // reopening.
  ASSERT_EQ(os_sound_buffer_set_format(primary, &low), OS_SOUND_OK);
  EXPECT_TRUE(os_sound_test_wait_mixed(256, 5000));
  EXPECT_EQ(os_sound_close(dev), OS_SOUND_OK);
}

}  // namespace
