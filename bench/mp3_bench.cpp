// Decodes a generated minute of stereo MP3 with mp3_render (16-bit stereo out
// at the file's rate) and with mpg123's generic decoder in one run and prints
// the CPU-time ratio (goal: at most 1.0, mp3_render no slower than mpg123).
//
// lame encodes the minute three times: 44.1 kHz at 128 kbit/s as plain stereo
// and as joint stereo, and 22.05 kHz joint stereo at 64 kbit/s. Our time is
// the process CPU time of open, render in 100 ms blocks and close (the whole
// file read into memory); mpg123's is the user time of the child, writing raw
// 16-bit samples to a file. Each is the best of several runs. The outputs are
// compared sample by sample: every granule of every file must agree within
// 1 LSB.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/mp3.h"
#include "sound/mp3_local.h"
#include "tools/mkdata/mk_wav.h"

extern char** environ;

namespace {

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Runs a program; its user time in seconds, or -1 when it failed.
double child_user_seconds(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6;
}

// Decodes the whole file into out (when given) in blocks of 100 ms, as the
// music stream renders; false when the file does not open.
bool decode(const char* name, int rate, std::vector<int16_t>* out) {
  mp3_stream* s = mp3_open(name, MP3_MODE_MEMORY, MP3_FORMAT{16, 2, rate});
  if (!s) return false;
  static int16_t block[2 * 4800];
  const int frames = rate / 10;
  for (;;) {
    const int more = mp3_render(s, block, int32_t(4 * frames));
    if (out) out->insert(out->end(), block, block + 2 * frames);
    if (!more) break;
  }
  if (out) out->resize(size_t(s->pass_bytes) / 2);  // what the frames gave, without the silence after the end
  mp3_close(s);
  return true;
}

std::vector<int16_t> read_samples(const char* name) {
  std::vector<int16_t> out;
  FILE* f = fopen(name, "rb");
  if (!f) return out;
  int16_t buf[4096];
  size_t n;
  while ((n = fread(buf, 2, 4096, f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

struct Result {
  double ours = 1e30, theirs = 1e30;
  size_t samples = 0, granules_off = 0, granules = 0;
  int max_diff = 0;
  bool same_count = false;
};

Result run(const char* mp3, int rate, int runs) {
  Result r;
  std::vector<int16_t> ours;
  if (!decode(mp3, rate, &ours)) return Result{};
  for (int i = 0; i < runs; ++i) {
    const double t0 = cpu_seconds();
    decode(mp3, rate, nullptr);
    const double t = cpu_seconds() - t0;
    if (t < r.ours) r.ours = t;
    const double theirs = child_user_seconds({"mpg123", "-q", "--cpu", "generic", "--no-gapless", "-e", "s16", "-O", "bench_mpg123.raw", mp3});
    if (theirs < 0) return Result{};
    if (theirs < r.theirs) r.theirs = theirs;
  }
  const std::vector<int16_t> theirs = read_samples("bench_mpg123.raw");
  r.same_count = ours.size() == theirs.size();
  r.samples = ours.size() < theirs.size() ? ours.size() : theirs.size();
  const size_t granule = 2 * 576;
  r.granules = (r.samples + granule - 1) / granule;
  for (size_t g = 0; g < r.granules; ++g) {
    int worst = 0;
    for (size_t i = g * granule; i < (g + 1) * granule && i < r.samples; ++i) {
      const int d = abs(int(ours[i]) - int(theirs[i]));
      if (d > worst) worst = d;
    }
    if (worst > 1) ++r.granules_off;
    if (worst > r.max_diff) r.max_diff = worst;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 7;
  for (const int rate : {44100, 22050}) {
    const std::string wav = "bench_" + std::to_string(rate) + ".wav";
    if (!mk::write_file(wav, mk::wav_file(mk::test_signal(rate, 2, 60 * rate, 1), 2, rate))) {
      printf("cannot write %s\n", wav.c_str());
      return 1;
    }
  }
  struct File {
    const char* name;
    const char* mode;
    const char* bitrate;
    int rate;
  };
  const File files[] = {{"bench_stereo.mp3", "s", "128", 44100},
                        {"bench_joint.mp3", "j", "128", 44100},
                        {"bench_joint_22k.mp3", "j", "64", 22050}};
  double ours = 0, theirs = 0;
  int failures = 0;
  printf("%-20s %9s %11s %7s  %s\n", "file", "jx ms", "mpg123 ms", "ratio", "output");
  for (const File& f : files) {
    const std::string wav = "bench_" + std::to_string(f.rate) + ".wav";
    if (child_user_seconds({"lame", "--quiet", "-t", "-b", f.bitrate, "-m", f.mode, wav, f.name}) < 0) {
      printf("lame failed (is it installed?)\n");
      return 1;
    }
    const Result r = run(f.name, f.rate, runs);
    if (r.samples == 0) {
      printf("%s: decoding failed (is mpg123 installed?)\n", f.name);
      return 1;
    }
    const bool ok = r.same_count && r.max_diff <= 1;
    failures += !ok;
    printf("%-20s %9.2f %11.2f %7.2f  %s%zu samples, %zu of %zu granules beyond 1 LSB (max %d)\n", f.name, r.ours * 1e3,
           r.theirs * 1e3, r.ours / r.theirs, r.same_count ? "" : "COUNTS DIFFER, ", r.samples, r.granules_off, r.granules,
           r.max_diff);
    ours += r.ours;
    theirs += r.theirs;
    if (!getenv("BENCH_KEEP")) remove(f.name);
  }
  if (!getenv("BENCH_KEEP")) remove("bench_44100.wav"), remove("bench_22050.wav"), remove("bench_mpg123.raw");
  printf("total: jx %.2f ms, mpg123 %.2f ms, ratio %.2f (goal at most 1.0)\n", ours * 1e3, theirs * 1e3, ours / theirs);
  return failures ? 1 : 0;
}
