// VK's sound effects loaded on the sound device for a test on the level
// fixtures (their display window is the device's): the sample set's WAV
// files, the device on its manual clock so that what starts stays playing,
// and what a test reads back: playing or not, where a sound was played and
// the volume the device holds.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "games/vk/vk.h"
#include "os/os_sound.h"
#include "os/os_test.h"
#include "sound/jx_snd.h"
#include "tools/mkdata/mk_vk.h"

namespace vk_test {

class SoundsOn {
 public:
  SoundsOn() {
    std::vector<mk::SetFile> wavs;
    for (const mk::SetFile& f : mk::vk_set())
      if (f.path.rfind("SND\\", 0) == 0 && f.path.size() > 4 && f.path.substr(f.path.size() - 4) == ".WAV")
        wavs.push_back(f);
    EXPECT_TRUE(mk::write_set(wavs, ".", ".", nullptr));
    os_sound_test_manual_clock(1);
    on_ = jx_snd_init(&config_) == 1;
    EXPECT_TRUE(on_);
    vk::state().sound_effects = &effects_;
    vk::app_sounds_load();
  }
  ~SoundsOn() {
    vk::app_sounds_free();
    vk::state().sound_effects = nullptr;
    if (on_) jx_snd_shutdown();
    os_sound_test_reset();
  }
  SoundsOn(const SoundsOn&) = delete;
  SoundsOn& operator=(const SoundsOn&) = delete;

  static bool playing(int id) { return vk::app_sound_is_playing(id); }
  static std::array<float, 3> at(int id) {
    const float* p = vk::state().sound_positions[id];
    return {p[0], p[1], p[2]};
  }
  // The volume the device holds for the effect (its own unit), -1 when
  // the slot is empty.
  static int32_t device_volume(int id) {
    const JX_SND_EFFECT* e = vk::state().sounds.slots[id];
    int32_t v = -1;
    if (!e || os_sound_buffer_get_volume(e->buffer, &v) != OS_SOUND_OK) return -1;
    return v;
  }
  // What the device holds for a game volume 0-100 (set on slot 44, which
  // no actor plays).
  static int32_t device_volume_for(int32_t volume) {
    vk::app_sound_set_volume(44, volume);
    return device_volume(44);
  }

 private:
  bool on_ = false;
  int32_t active_ = 1, music_ = 0, effects_ = 1, music_volume_ = 75, sound_volume_ = 75, interpolation_ = 0;
  JX_SND_CONFIG config_{0, &active_, &music_, &effects_, &music_volume_, &sound_volume_, &interpolation_, 0, 0};
};

}  // namespace vk_test
