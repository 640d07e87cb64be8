// The MP3 stream: open, render, close, the memory and file sources, the
// gains and the ID3v1 tag.
#include <climits>
#include <cstring>

#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "sound/mp3_local.h"

// ---- sources ----

int mp3_mem_read(mp3_stream* s, void* dst, int32_t n, int32_t* got) {
  MP3_MEM_SOURCE* m = static_cast<MP3_MEM_SOURCE*>(s->source);
  const int64_t left = m->end - m->pos;
  // Strictly less: with 100 bytes left, a request for 100 takes the path below, which delivers all
  // 100 and still returns MP3_END. The count in got, not the status, tells how much arrived.
  if (n < left) {
    memcpy(dst, m->pos, size_t(n > 0 ? n : 0));
    m->pos += n > 0 ? n : 0;
    *got = n > 0 ? n : 0;
    return MP3_OK;
  }
  if (left > 0) memcpy(dst, m->pos, size_t(left));
  m->pos = m->end;
  *got = int32_t(left);
  return MP3_END;
}

void mp3_mem_close(mp3_stream* s) {
  MP3_MEM_SOURCE* m = static_cast<MP3_MEM_SOURCE*>(s->source);
  jx_mem_free(const_cast<uint8_t*>(m->start));
  jx_mem_free(m);
}

void mp3_mem_rewind(mp3_stream* s) {
  MP3_MEM_SOURCE* m = static_cast<MP3_MEM_SOURCE*>(s->source);
  m->pos = m->start;
}

// The request is first cut to what lies before f->end, which mp3_open sets ahead of an ID3v1 tag.
// With 100 bytes left, a request for 400 reads 100 and returns MP3_END; if only 60 came and the
// file is not at its end, the result is MP3_READ_ERROR.
int mp3_file_read(mp3_stream* s, void* dst, int32_t n, int32_t* got) {
  MP3_FILE_SOURCE* f = static_cast<MP3_FILE_SOURCE*>(s->source);
  const int64_t left = f->end - f->pos;
  const int32_t want = n < left ? n : int32_t(left > 0 ? left : 0);
  const size_t read = want > 0 ? jx_io_fread(dst, 1, size_t(want), f->file) : 0;
  f->pos += int64_t(read);
  *got = int32_t(read);
  if (int32_t(read) == n) return MP3_OK;
  return int32_t(read) == want || jx_io_feof(f->file) ? MP3_END : MP3_READ_ERROR;
}

void mp3_file_close(mp3_stream* s) {
  MP3_FILE_SOURCE* f = static_cast<MP3_FILE_SOURCE*>(s->source);
  jx_io_fclose(f->file);
  jx_mem_free(f);
}

void mp3_file_rewind(mp3_stream* s) {
  MP3_FILE_SOURCE* f = static_cast<MP3_FILE_SOURCE*>(s->source);
  jx_io_fseek(f->file, 0, 0);
  // The bytes left are worked out from pos, so it must move together with the file position.
  f->pos = 0;
}

void mp3_init_tables() {
  static const bool done = (mp3_requant_init(), mp3_synth_init(), true);
  (void)done;
}

namespace {

// ---- decoder state ----

// Back to the first frame with the decoder's carried state as open leaves it.
void restart(mp3_stream* s) {
  // Volume, pan and the output buffer's counters are left alone, so a loop keeps the caller's
  // settings.
  s->rewind(s);
  s->write_pos = 0;
  s->main_bit = 0;
  s->start_flag = 1;
  s->start_bytes = 0;
  s->frame_count = 0;
  s->resample_pos = 0;
  s->pass_bytes = 0;
  memset(s->overlap, 0, sizeof s->overlap);
  memset(s->synth, 0, sizeof s->synth);
}

// Finds and decodes the next frame, restarting a looping stream at the end.
int next_frame(mp3_stream* s) {
  for (;;) {
    int status = mp3_sync(s);
    if (status == MP3_OK) {
      // A protection bit of 0 means a CRC follows the header; it has to be passed before the frame
      // is decoded.
      if (s->header.protection == 0) mp3_skip_crc(s);
      status = mp3_decode_frame(s);
      if (status == MP3_OK) return MP3_OK;
    }
    // A pass that gave no output would loop for ever: the stream ends instead.
    if (!s->loop || s->pass_bytes == 0) {
      // restart does not clear this flag, so later mp3_render calls give silence at once.
      s->ended = 1;
      return status;
    }
    restart(s);
  }
}

void silence(mp3_stream* s, uint8_t* dst, int32_t n) {
  // 8-bit output is unsigned: mp3_output turns sample 0 into (0 + 32768) >> 8 = 128.
  if (n > 0) memset(dst, s->output_bits == 8 ? 128 : 0, size_t(n));
}

// Pass f only while no source owns it. Once a file source is attached, s->close closes the file,
// and passing f as well would close it twice.
void release(mp3_stream* s, JX_FILE* f) {
  if (s) {
    if (s->source) s->close(s);
    jx_mem_free(s->out);
    jx_mem_free(s);
  }
  if (f) jx_io_fclose(f);
}

}  // namespace

mp3_stream* mp3_open(const char* name, int32_t mode, MP3_FORMAT format) {
  if ((format.bits != 8 && format.bits != 16) || (format.channels != 1 && format.channels != 2)) return nullptr;
  if (format.rate < 1 || format.rate > MP3_MAX_RATE) return nullptr;
  mp3_init_tables();

  JX_FILE* f = jx_io_fopen(name, "rb");
  if (!f) return nullptr;
  mp3_stream* s = static_cast<mp3_stream*>(jx_mem_malloc(int32_t(sizeof(mp3_stream))));
  if (!s) return release(nullptr, f), nullptr;
  // The zeroed source pointer is what lets release tell a half-opened stream from one with a
  // source to close.
  memset(s, 0, sizeof *s);
  // Room for one frame's output at any source rate, and a few samples of slack.
  s->out_capacity = format.channels * (format.bits / 8) * (1152 * format.rate / 16000 + 4) + 1;
  // For 16-bit stereo at 44100 Hz the capacity is 4 * (3175 + 4) + 1 = 12717 bytes.
  s->out = static_cast<uint8_t*>(jx_mem_malloc(s->out_capacity));
  if (!s->out) return release(s, f), nullptr;
  s->start_flag = 1;
  s->volume = 1.0f;
  s->pan = 0;
  s->loop = (mode & MP3_MODE_LOOP) != 0;
  s->output_bits = format.bits;
  s->output_channels = format.channels;
  s->output_rate = format.rate;
  mp3_update_gains(s);

  const long size = jx_io_size(f);
  // With an unknown size the limit is out of reach, and the end of the file itself stops the
  // reads.
  int64_t end = size >= 0 ? int64_t(size) : INT64_MAX;
  if (size >= 128 && jx_io_fseek(f, -128, 2) == 0) {
    if (jx_io_fread(s->tag, 1, MP3_TAG, f) != MP3_TAG || memcmp(s->tag, "TAG", 3) != 0) memset(s->tag, 0, MP3_TAG);
    else end = size - 128;  // the tag's text is no audio
  }
  if (jx_io_fseek(f, 0, 0) != 0) return release(s, f), nullptr;

  if (mode & MP3_MODE_MEMORY) {
    if (size <= 0 || size > JX_MEM_MAX_SIZE) return release(s, f), nullptr;
    MP3_MEM_SOURCE* m = static_cast<MP3_MEM_SOURCE*>(jx_mem_malloc(int32_t(sizeof(MP3_MEM_SOURCE))));
    uint8_t* bytes = m ? static_cast<uint8_t*>(jx_mem_malloc(int32_t(size))) : nullptr;
    if (!bytes || jx_io_fread(bytes, 1, size_t(size), f) != size_t(size)) {
      jx_mem_free(bytes);
      jx_mem_free(m);
      return release(s, f), nullptr;
    }
    jx_io_fclose(f);
    m->start = m->pos = bytes;
    // The whole file is in memory, but reads stop before the tag.
    m->end = bytes + end;
    s->source = m;
    s->read = mp3_mem_read;
    s->close = mp3_mem_close;
    s->rewind = mp3_mem_rewind;
  } else {
    MP3_FILE_SOURCE* src = static_cast<MP3_FILE_SOURCE*>(jx_mem_malloc(int32_t(sizeof(MP3_FILE_SOURCE))));
    if (!src) return release(s, f), nullptr;
    src->file = f;
    src->pos = 0;
    src->end = end;
    s->source = src;
    s->read = mp3_file_read;
    s->close = mp3_file_close;
    s->rewind = mp3_file_rewind;
  }
  // This sync only proves that there is a frame of the accepted layer; the rewind after it lets
  // the first render start from the beginning.
  if (mp3_sync(s) != MP3_OK || s->header.layer != 1) return release(s, nullptr), nullptr;
  s->rewind(s);
  return s;
}

int mp3_render(mp3_stream* s, void* dst, int32_t bytes) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  int32_t n = bytes > 0 ? bytes : 0;
  if (s->ended) return silence(s, d, n), 0;
  // When the request equals what is buffered, the next frame is decoded too, so a call that uses
  // up the last audio exactly already returns 0. The counters are zeroed before next_frame because
  // mp3_output appends at out_avail.
  while (n >= s->out_avail) {
    if (s->out_avail) memcpy(d, s->out + s->out_taken, size_t(s->out_avail));
    d += s->out_avail;
    n -= s->out_avail;
    s->out_avail = s->out_taken = 0;
    if (next_frame(s) != MP3_OK) return silence(s, d, n), 0;
  }
  if (n) memcpy(d, s->out + s->out_taken, size_t(n));
  s->out_avail -= n;
  s->out_taken += n;
  return 1;
}

void mp3_close(mp3_stream* s) { release(s, nullptr); }

// Pan only lowers the opposite channel: at full volume, pan -40 gives left 1.0 and right (-40 +
// 100) * 0.01 = 0.6.
void mp3_update_gains(mp3_stream* s) {
  if (s->pan < 0) {
    s->gain_left = s->volume;
    s->gain_right = s->volume * float(s->pan + 100) * 0.01f;
  } else {
    s->gain_left = s->volume * float(100 - s->pan) * 0.01f;
    s->gain_right = s->volume;
  }
}

void mp3_set_volume(mp3_stream* s, int32_t percent) {
  s->volume = float(percent) * 0.01f;
  mp3_update_gains(s);
}

void mp3_set_pan(mp3_stream* s, int32_t pan) {
  // Clamping comes before the narrowing to int8_t, where 200 would otherwise turn into -56.
  s->pan = int8_t(pan < -100 ? -100 : pan > 100 ? 100 : pan);
  mp3_update_gains(s);
}

// These pointers lead into the stream's own tag and die with mp3_close. An ID3v1 field is 30 bytes
// with no terminator when full, so readers must limit the length; without a tag the strings are
// empty.
const char* mp3_get_title(const mp3_stream* s) { return s->tag + 3; }
const char* mp3_get_artist(const mp3_stream* s) { return s->tag + 33; }
const char* mp3_get_album(const mp3_stream* s) { return s->tag + 63; }
