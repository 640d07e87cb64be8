// The WAV reader of the effects: "RIFF", "WAVE", "fmt " directly after it,
// PCM, and "data" directly after the format chunk.
#include <climits>
#include <cstring>

#include "platform/error/jx_error.h"
#include "platform/io/jx_io.h"
#include "platform/mem/jx_mem.h"
#include "sound/jx_snd_local.h"

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Reads exactly n bytes or fails.
bool read(JX_FILE* f, void* to, size_t n) { return jx_io_fread(to, 1, n, f) == n; }

// Closes the file and raises a reader error naming the file.
int refuse(JX_FILE* f, const JX_SND_EFFECT* e, int row) {
  if (f) jx_io_fclose(f);
  jx_error_set_detail("%s", e->file_name);
  return jx_snd_error(row);
}

}  // namespace

int jx_snd_wav_read(JX_SND_EFFECT* e) {
  if (!e) return jx_snd_error(JX_SND_ERR_NULL_SOUND);
  JX_FILE* f = jx_io_fopen(e->file_name, "rb");
  if (!f) return refuse(nullptr, e, JX_SND_ERR_OPEN_WAVE);
  const long size = jx_io_size(f);

  uint8_t head[20];
  if (!read(f, head, sizeof head) || memcmp(head, "RIFF", 4) != 0) return refuse(f, e, JX_SND_ERR_NOT_RIFF);
  if (memcmp(head + 8, "WAVE", 4) != 0 || memcmp(head + 12, "fmt ", 4) != 0) return refuse(f, e, JX_SND_ERR_NOT_WAVE);
  const uint64_t format_end = 20 + uint64_t(le32(head + 16));

  uint8_t format[16];
  if (!read(f, format, sizeof format) || le16(format) != OS_WAVE_FORMAT_PCM) return refuse(f, e, JX_SND_ERR_NOT_PCM);

  // "data" must follow the format chunk at once (an odd size is not padded).
  uint8_t data[8];
  if (size < 0 || format_end + sizeof data > uint64_t(size) || format_end > INT32_MAX || jx_io_fseek(f, int32_t(format_end), SEEK_SET) != 0 ||
      !read(f, data, sizeof data) || memcmp(data, "data", 4) != 0)
    return refuse(f, e, JX_SND_ERR_DATA_CHUNK);
  // A truncated file plays what it holds.
  const uint64_t held = uint64_t(size) - (format_end + sizeof data);
  const uint64_t data_size = le32(data + 4) < held ? le32(data + 4) : held;

  e->format = OS_WAVE_FORMAT{OS_WAVE_FORMAT_PCM, le16(format + 2), le32(format + 4), le32(format + 8),
                             le16(format + 12), le16(format + 14), 0};
  e->data_size = uint32_t(data_size);
  e->data = nullptr;
  if (data_size > 0) {
    e->data = data_size <= uint64_t(JX_MEM_MAX_SIZE) ? static_cast<uint8_t*>(jx_mem_malloc(int32_t(data_size))) : nullptr;
    if (!e->data) {
      jx_io_fclose(f);
      return 0;
    }
    // The size is what the file holds: a short read is a read error, heard as silence.
    const size_t got = jx_io_fread(e->data, 1, size_t(data_size), f);
    if (got < data_size) memset(e->data + got, e->format.bits == 8 ? 128 : 0, size_t(data_size - got));
  }
  jx_io_fclose(f);
  return 1;
}
