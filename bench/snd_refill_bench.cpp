// Times the music stream's refill, the step the 10 ms timer thread runs: the
// sound front end on the device's manual clock (44100 Hz 16-bit stereo), MP3
// music (lame encodes 20 s of the test signal) and the S3M sample tune, each
// played for 20 s in 100 ms blocks: the device plays one block, then one
// refill renders and copies it. Also the step after a stall of nine blocks
// (the most one step renders). Wall time, best of three runs per step kind.
// The goal: a one-block refill within 2 ms, a fifth of the timer's period
// ("well inside 10 ms"); the ratio is the worst one-block step over 2 ms.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "sound/jx_snd.h"
#include "tools/mkdata/mk_s3m.h"
#include "tools/mkdata/mk_wav.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

struct Times {
  double mean = 0, worst = 0, stall = 0;
};

// One play of the music file: the refill times of 200 one-block steps and of
// one nine-block step.
Times play(const char* file) {
  Times t;
  const int32_t n = jx_snd_music_load(file);
  if (!n || !jx_snd_music_play(n)) return Times{-1, -1, -1};
  const int steps = 200;
  for (int i = 0; i < steps; ++i) {
    os_sound_test_mix(4410);
    os_sound_test_take_capture();
    const Clock::time_point t0 = Clock::now();
    jx_snd_music_update(n);
    const double ms = ms_since(t0);
    t.mean += ms / steps;
    t.worst = std::max(t.worst, ms);
  }
  os_sound_test_mix(9 * 4410);
  os_sound_test_take_capture();
  const Clock::time_point t0 = Clock::now();
  jx_snd_music_update(n);
  t.stall = ms_since(t0);
  jx_snd_music_stop(n);
  jx_snd_music_free(n);
  return t;
}

}  // namespace

int main() {
  const int rate = 44100;
  if (!mk::write_file("bench_refill.wav", mk::wav_file(mk::test_signal(rate, 2, 20 * rate, 1), 2, rate)) ||
      !run({"lame", "--quiet", "-t", "-b", "128", "bench_refill.wav", "bench_refill.mp3"})) {
    printf("cannot make the MP3 (is lame installed?)\n");
    return 1;
  }
  if (!mk::write_file("bench_refill.s3m", mk::s3m_write(mk::s3m_demo_song()))) {
    printf("cannot write the S3M\n");
    return 1;
  }
  os_sound_test_manual_clock(1);
  int32_t active = 1, music = 1, effects = 1, music_volume = 75, sound_volume = 75, interpolation = 4;
  JX_SND_CONFIG config{0, &active, &music, &effects, &music_volume, &sound_volume, &interpolation, 0, 0};
  if (jx_snd_init(&config) != 1) {
    printf("no sound device\n");
    return 1;
  }
  double worst = 0;
  printf("%-18s %10s %10s %14s\n", "music", "mean ms", "worst ms", "9 blocks ms");
  for (const char* file : {"bench_refill.mp3", "bench_refill.s3m"}) {
    Times best{1e30, 1e30, 1e30};
    for (int r = 0; r < 3; ++r) {
      const Times t = play(file);
      if (t.mean < 0) {
        printf("%s does not play\n", file);
        return 1;
      }
      best.mean = std::min(best.mean, t.mean);
      best.worst = std::min(best.worst, t.worst);
      best.stall = std::min(best.stall, t.stall);
    }
    printf("%-18s %10.3f %10.3f %14.3f\n", file, best.mean, best.worst, best.stall);
    worst = std::max(worst, best.worst);
  }
  jx_snd_shutdown();
  if (!getenv("BENCH_KEEP")) remove("bench_refill.wav"), remove("bench_refill.mp3"), remove("bench_refill.s3m");
  printf("worst one-block refill %.3f ms against 2 ms: ratio %.2f (goal at most 1.0)\n", worst, worst / 2.0);
  return 0;
}
