// Feeds arbitrary bytes as a WAV file to the sound effects: load, play
// looping, a few mixes of the device on its manual clock, stop and free.
#include <cstddef>
#include <cstdint>

#include "fuzz/io_fuzz_util.h"
#include "os/os_test.h"
#include "sound/jx_snd.h"

namespace {

// Sound runs for the whole fuzzing session: 44100 Hz 16-bit stereo.
void start_sound() {
  static bool started = [] {
    os_sound_test_manual_clock(1);
    static int32_t active = 1, music = 0, effects = 1, music_volume = 75, sound_volume = 75, interpolation = 0;
    static JX_SND_CONFIG config{0, &active, &music, &effects, &music_volume, &sound_volume, &interpolation, 0, 0};
    return jx_snd_init(&config) == 1;
  }();
  if (!started) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  static const std::string file = io_fuzz::path("effect.wav");
  io_fuzz::write(file, data, size);
  start_sound();
  os_msgbox_sink_clear();
  JX_SND_EFFECT* e = jx_snd_effect_load(file.c_str());
  if (!e) return 0;
  jx_snd_effect_set_pan(e, int32_t(size % 201) - 100);
  jx_snd_effect_play(e, 0, 1);
  for (int i = 0; i < 4; ++i) os_sound_test_mix(1024);
  os_sound_test_take_capture();
  jx_snd_effect_is_playing(e);
  jx_snd_effect_stop(e);
  jx_snd_effect_free(e);
  return 0;
}
