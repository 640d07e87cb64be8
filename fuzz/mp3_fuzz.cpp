// The MP3 decoder on arbitrary bytes: opened from memory, once and looping,
// at 8 and 16 bits, on one and two channels and at two output rates (two of
// the four formats per input, by its size), then rendered in odd-sized chunks
// up to a bounded total and closed.
//
// Seeds (fuzz/corpus/mp3_fuzz): lame encodes of mkdata's test signal
// (mk::test_signal, 0.2 s: 44.1 kHz joint stereo at 128 kbit/s, 22.05 kHz
// mono with CRC words at 32 kbit/s, 32 kHz stereo VBR) and two hand-made
// single-channel frames.
#include <cstdint>
#include <string>

#include "fuzz/io_fuzz_util.h"
#include "sound/mp3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 16)) return 0;
  io_fuzz::start();
  static const std::string file = io_fuzz::path("f.mp3");
  io_fuzz::write(file, data, size);
  const MP3_FORMAT formats[] = {{16, 2, 44100}, {8, 1, 22050}, {16, 1, 11025}, {8, 2, 48000}};
  static uint8_t out[9001];
  for (int32_t mode : {int32_t(MP3_MODE_MEMORY), int32_t(MP3_MODE_MEMORY | MP3_MODE_LOOP)}) {
    for (size_t k = 0; k < 2; ++k) {
      mp3_stream* s = mp3_open(file.c_str(), mode, formats[(size + 2 * k) % 4]);
      if (!s) continue;
      int32_t total = 0, chunk = 1;
      while (total < 40000) {
        if (!mp3_render(s, out, chunk) && !(mode & MP3_MODE_LOOP)) break;
        total += chunk;
        chunk = (chunk * 7 + 3) % 9001;
      }
      mp3_close(s);
    }
  }
  return 0;
}
