// Renders long S3M modules with mod_render and with xmp in one run and prints
// the time ratio (goal: mod_render no slower than xmp).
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

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "sound/mod.h"
#include "tools/mkdata/mk_s3m.h"

namespace {

using mk::S3mCell;
using mk::S3mInstrument;
using mk::S3mSong;

S3mInstrument wave(const char* name, uint32_t length, int kind, bool loop, uint8_t volume, uint32_t c4speed) {
  std::vector<int8_t> v(length);
  uint32_t noise = 12345;
  for (uint32_t i = 0; i < length; ++i) {
    const double t = double(i) / length;
    double x = 0;
    switch (kind) {
      case 0: x = std::sin(2 * M_PI * t * (loop ? 1 : 40)); break;
      case 1: x = t < 0.5 ? 0.8 : -0.8; break;
      case 2: x = 2 * t - 1; break;
      default:
        noise = noise * 1103515245 + 12345;
        x = (int((noise >> 16) & 0xFF) - 128) / 128.0 * (1 - t);
        break;
    }
    v[i] = int8_t(std::lround(x * 120));
  }
  S3mInstrument ins;
  ins.name = name;
  ins.data = mk::s3m_sample8(v, true);
  ins.loop = loop;
  ins.loop_end = loop ? length : 0;
  ins.volume = volume;
  ins.c4speed = c4speed;
  return ins;
}

// Sixteen busy channels over `orders` orders of eight patterns.
S3mSong long_song(uint32_t seed, int orders) {
  S3mSong s;
  s.name = "bench";
  s.version = 0x1320;
  s.master_volume = 0xB0;
  s.tempo = uint8_t(125 + seed * 10);
  s.instruments = {wave("sine", 64, 0, true, 60, 8363),  wave("square", 32, 1, true, 40, 8363),
                   wave("saw", 128, 2, true, 50, 16726), wave("hit", 6000, 3, false, 64, 22050),
                   wave("bell", 9000, 0, false, 64, 8363)};
  for (int c = 0; c < 16; ++c) s.channels[c] = uint8_t(c % 2 ? 8 + c / 2 : c / 2);
  const char commands[] = {0, 'H', 'D', 'J', 'E', 'F', 'R', 'K', 0, 0};
  const uint8_t infos[] = {0, 0x46, 0x03, 0x37, 0x02, 0x02, 0x44, 0x02, 0, 0};
  uint32_t r = seed * 7919 + 1;
  auto next = [&r](uint32_t n) {
    r = r * 1103515245 + 12345;
    return (r >> 16) % n;
  };
  for (int p = 0; p < 8; ++p) {
    mk::S3mPattern& pat = s.add_pattern();
    for (int c = 0; c < 16; ++c)
      for (int row = int(next(4)); row < 64; row += 2 + int(next(6))) {
        const uint8_t instrument = uint8_t(1 + (c + p) % 5);
        const int semitone = int(next(24)) + (instrument == 3 ? 0 : 12);
        const int k = int(next(10));
        pat.at(row, c) = S3mCell{mk::s3m_note(3 + semitone / 12, semitone % 12), instrument,
                                 uint8_t(24 + next(40)), commands[k], infos[k]};
        if (k == 0 && row + 1 < 64) pat.at(row + 1, c) = S3mCell{mk::S3M_NONE, 0, mk::S3M_NONE, 'D', 0x01};
      }
  }
  for (int o = 0; o < orders; ++o) s.orders.push_back(uint8_t((o * 3 + seed) % 8));
  return s;
}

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
  double ours_total = 0, theirs_total = 0;
  printf("%-16s %-8s %9s %9s %9s %7s\n", "module", "interp", "seconds", "jx ms", "xmp ms", "ratio");
  for (uint32_t seed = 0; seed < 2; ++seed) {
    const S3mSong song = long_song(seed, 24);
    const std::vector<uint8_t> image = mk::s3m_write(song);
    const std::string path = "s3m_bench_" + std::to_string(seed) + ".s3m", out = path + ".raw";
    if (!mk::write_file(path, image)) {
      printf("%s: cannot write\n", path.c_str());
      return 1;
    }
    for (const Mode& mode : modes) {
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
      ours_total += ours;
      theirs_total += theirs;
    }
    if (!getenv("BENCH_KEEP")) remove(path.c_str()), remove(out.c_str());
  }
  mod_arrays_free();
  mod_shutdown();
  printf("total: jx %.1f ms, xmp %.1f ms\n", ours_total * 1000, theirs_total * 1000);
  printf("ratio %.2f (goal at most 1.0)\n", ours_total / theirs_total);
  return 0;
}
