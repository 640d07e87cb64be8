// Writes snd_wav_fuzz's seeds into the folder given: small WAVs in every
// sample format the effects accept (8 and 16 bits, mono and stereo, several
// rates), and the ones they refuse (24 and 32 bits, 4 bits, no channel, six
// channels, rate 0, a block size that does not fit the format, float and
// extensible tags); one with an 18-byte format chunk, one with a chunk before
// "data" (refused), a truncated one, one with an odd data size, one that
// claims more data than it holds and one that holds no sample.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/mkdata/mk_wav.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  struct Seed {
    std::string name;
    mk::WavSpec spec;
    int frames = 64;
  };
  std::vector<Seed> seeds;
  for (uint16_t bits : {8, 16})
    for (uint16_t channels : {1, 2})
      for (uint32_t rate : {8000u, 11025u, 22050u, 44100u, 48000u}) {
        if ((rate == 8000 || rate == 48000) && channels == 1 && bits == 8) continue;
        mk::WavSpec s{1, channels, rate, bits, 16, "", -1};
        seeds.push_back({"pcm" + std::to_string(bits) + "_" + std::to_string(channels) + "ch_" + std::to_string(rate), s});
      }
  seeds.push_back({"fmt18", mk::WavSpec{1, 1, 22050, 16, 18, "", -1}});
  seeds.push_back({"list", mk::WavSpec{1, 2, 22050, 16, 16, "LIST", -1}});
  seeds.push_back({"fact", mk::WavSpec{1, 1, 22050, 8, 16, "fact", -1}});
  seeds.push_back({"cut", mk::WavSpec{1, 1, 11025, 8, 16, "", 4000}});
  seeds.push_back({"odd_size", mk::WavSpec{1, 1, 11025, 8, 16, "", -1}, 63});
  seeds.push_back({"empty", mk::WavSpec{1, 2, 22050, 16, 16, "", -1}, 0});
  // Refused by the sound buffers: their sample format.
  seeds.push_back({"pcm24", mk::WavSpec{1, 2, 44100, 24, 16, "", -1}});
  seeds.push_back({"pcm32", mk::WavSpec{1, 1, 44100, 32, 16, "", -1}});
  seeds.push_back({"pcm4", mk::WavSpec{1, 1, 8000, 4, 16, "", -1}});
  seeds.push_back({"channels0", mk::WavSpec{1, 0, 22050, 16, 16, "", -1}});
  seeds.push_back({"channels6", mk::WavSpec{1, 6, 22050, 16, 16, "", -1}});
  seeds.push_back({"rate0", mk::WavSpec{1, 1, 0, 16, 16, "", -1}});
  // Refused by the reader: not PCM.
  seeds.push_back({"float", mk::WavSpec{3, 1, 22050, 32, 18, "", -1}});
  seeds.push_back({"adpcm", mk::WavSpec{2, 1, 22050, 4, 20, "", -1}});
  seeds.push_back({"extensible", mk::WavSpec{0xFFFE, 2, 44100, 16, 40, "", -1}});
  for (const Seed& s : seeds) {
    mk::Bytes file = mk::wav_bytes(s.spec, mk::wav_tone(s.spec, s.frames, 440, 0.5));
    if (!mk::write_file(dir + "/" + s.name + ".wav", file)) {
      std::fprintf(stderr, "cannot write %s/%s.wav\n", dir.c_str(), s.name.c_str());
      return 1;
    }
  }
  // 16-bit stereo whose block size says 2 bytes a frame.
  mk::WavSpec s{1, 2, 22050, 16, 16, "", -1};
  mk::Bytes align = mk::wav_bytes(s, mk::wav_tone(s, 32, 440, 0.5));
  align[32] = 2;
  if (!mk::write_file(dir + "/block_align.wav", align)) return 1;
  return 0;
}
