// The MP3 decoder on arbitrary bytes: opened from memory, once to its end and
// once looping, each in one of four output formats (8 and 16 bits, one and
// two channels, four rates; picked by the input's size), then rendered in
// odd-sized chunks and closed. Each open renders a bounded stretch of audio,
// a twentieth of a second (an eighth looping, so that a short stream wraps):
// what a frame reaches, the next few reach again.
//
// Seeds: fuzz/corpus/mp3_fuzz (lame encodes of mkdata's test signal: 44.1 kHz
// joint stereo at 128 kbit/s, 22.05 kHz mono with CRC words at 32 kbit/s, 32 kHz
// stereo VBR; two hand-made single-channel frames) and what mp3_fuzz_seeds.sh
// makes with sox, lame and ffmpeg (every MPEG version, rate and channel mode,
// CRC, VBR and ABR with their Xing frame, ID3 tags, free format, Layer II,
// intensity stereo and mixed blocks edited into lame's frames,
// streams that change on the way).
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
  int32_t k = 0;
  for (int32_t mode : {int32_t(MP3_MODE_MEMORY), int32_t(MP3_MODE_MEMORY | MP3_MODE_LOOP)}) {
    const MP3_FORMAT format = formats[(size + 2 * size_t(k++)) % 4];
    mp3_stream* s = mp3_open(file.c_str(), mode, format);
    if (!s) continue;
    const int32_t frame = format.bits / 8 * format.channels;
    const int32_t limit = format.rate / (mode & MP3_MODE_LOOP ? 8 : 20) * frame;
    int32_t total = 0, chunk = 1;
    while (total < limit) {
      const int32_t bytes = chunk < limit - total ? chunk : limit - total;
      if (!mp3_render(s, out, bytes) && !(mode & MP3_MODE_LOOP)) break;
      total += bytes;
      chunk = (chunk * 7 + 3) % 9001;
    }
    mp3_close(s);
  }
  return 0;
}
