// Renders long S3M modules with mod_render and with xmp in one run and prints
// the time ratio per interpolation mode, linear and nearest sample; the last
// line is the slower mode's ratio (goal: mod_render no slower than xmp in
// either mode).
//
// The modules are made at run time by the project's S3M writer: 16 channels
// of notes, loops and effects, a few minutes each. Both render the whole song
// once at 44100 Hz, signed 16-bit stereo, with the same interpolation; xmp
// writes raw PCM to a file. Ours counts this process's CPU time for the
// render, xmp's the child's user time; the best of a few runs counts.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "sound/mod.h"
#include "tools/mkdata/mk_s3m.h"

namespace {

using mk::S3mSong;

double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Renders the whole song once; returns the frames and adds up a checksum.
uint64_t jx_render(const std::vector<uint8_t>& image, uint8_t format, uint32_t* check) {
  MOD_POOL* pool = mod_pool_create();
  mod_module* m = mod_convert_s3m(image.data(), uint32_t(image.size()), 2, pool);
  uint64_t frames = 0;
  if (m) {
    mod_set_slot(0, m);
    mod_select(0);
    mod_reset();
    mod_set_params(MOD_FULL_VOLUME, 44100, format, MOD_PLAY, 0, 0, 256, 128);
    std::vector<int16_t> block(2 * 4410);
    MOD_PARAMS params;
    for (;;) {
      mod_render(block.data(), uint32_t(block.size() * 2));
      frames += 4410;
      *check = *check * 31 + uint16_t(block[100]);
      mod_get_params(&params);
      if (!(params.play_flags & MOD_PLAY)) break;
    }
    mod_stop();
    mod_free(0, pool);
  }
  mod_pool_destroy(pool);
  return frames;
}

// Runs xmp on the file; returns its user time in seconds (negative on failure).
double xmp_render(const std::string& path, const char* interpolation, const std::string& out) {
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    execlp("xmp", "xmp", "--nocmd", "--norc", "-q", "-d", "file", "-o", out.c_str(), "-f", "44100", "-i", interpolation,
           path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return double(usage.ru_utime.tv_sec) + usage.ru_utime.tv_usec / 1e6;
}

long file_size(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  long n = ftell(f);
  fclose(f);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? atoi(argv[1]) : 3;
  if (mod_use_default_callbacks() || mod_init(16, 1, 1, 0, 0, 8, 360)) {
    printf("cannot start the module player\n");
    return 1;
  }
  struct Mode {
    const char* name;
    uint8_t format;
  };
  const Mode modes[] = {{"linear", 23}, {"nearest", 19}};
  double ours_total[2] = {}, theirs_total[2] = {};
  printf("%-16s %-8s %9s %9s %9s %7s\n", "module", "interp", "seconds", "jx ms", "xmp ms", "ratio");
  for (uint32_t seed = 0; seed < 2; ++seed) {
    const S3mSong song = mk::s3m_busy_song(seed, 24);
    const std::vector<uint8_t> image = mk::s3m_write(song);
    const std::string path = "s3m_bench_" + std::to_string(seed) + ".s3m", out = path + ".raw";
    if (!mk::write_file(path, image)) {
      printf("%s: cannot write\n", path.c_str());
      return 1;
    }
    for (int mi = 0; mi < 2; ++mi) {
      const Mode& mode = modes[mi];
      double ours = 1e30, theirs = 1e30;
      uint64_t frames = 0;
      uint32_t check = 1;
      for (int i = 0; i < runs; ++i) {
        const double t0 = cpu_seconds();
        frames = jx_render(image, mode.format, &check);
        ours = std::min(ours, cpu_seconds() - t0);
        const double t = xmp_render(path, mode.name, out);
        if (t < 0) {
          printf("xmp failed (is it installed?)\n");
          return 1;
        }
        theirs = std::min(theirs, t);
      }
      const double seconds = frames / 44100.0, xmp_seconds = file_size(out) / 4 / 44100.0;
      printf("%-16s %-8s %9.1f %9.1f %9.1f %7.2f%s\n", path.c_str(), mode.name, seconds, ours * 1000, theirs * 1000,
             ours / theirs, std::fabs(seconds - xmp_seconds) > 1 ? "  LENGTHS DIFFER" : "");
      ours_total[mi] += ours;
      theirs_total[mi] += theirs;
    }
    if (!getenv("BENCH_KEEP")) remove(path.c_str()), remove(out.c_str());
  }
  mod_arrays_free();
  mod_shutdown();
  double worst = 0;
  int slower = 0;
  for (int mi = 0; mi < 2; ++mi) {
    const double ratio = ours_total[mi] / theirs_total[mi];
    printf("%-8s total: jx %.1f ms, xmp %.1f ms, ratio %.2f\n", modes[mi].name, ours_total[mi] * 1000,
           theirs_total[mi] * 1000, ratio);
    if (ratio > worst) worst = ratio, slower = mi;
  }
  printf("slower mode: %s\n", modes[slower].name);
  printf("ratio %.2f (goal at most 1.0)\n", worst);
  return 0;
}
