// Writes snd_wav_fuzz's seeds into the folder given: small WAVs in each sample
// format, one with an 18-byte format chunk, one with a chunk before "data"
// (refused), and a truncated one.
#include <cstdio>
#include <string>

#include "tools/mkdata/mk_wav.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  struct Seed {
    const char* name;
    mk::WavSpec spec;
  };
  mk::WavSpec fmt18{1, 1, 22050, 16, 18, "", -1};
  mk::WavSpec list{1, 2, 22050, 16, 16, "LIST", -1};
  mk::WavSpec cut{1, 1, 11025, 8, 16, "", 4000};
  const Seed seeds[] = {{"u8_mono_11025.wav", mk::WavSpec{1, 1, 11025, 8, 16, "", -1}},
                        {"s16_stereo_44100.wav", mk::WavSpec{1, 2, 44100, 16, 16, "", -1}},
                        {"fmt18.wav", fmt18},
                        {"list.wav", list},
                        {"cut.wav", cut}};
  for (const Seed& s : seeds) {
    const mk::Bytes file = mk::wav_bytes(s.spec, mk::wav_tone(s.spec, 64, 440, 0.5));
    if (!mk::write_file(dir + "/" + s.name, file)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), s.name);
      return 1;
    }
  }
  return 0;
}
