// The file module: open files, member and plain reads, positions, writes, paths.
#include "platform/io/jx_io.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "os/os_file.h"
#include "os/os_window.h"
#include "platform/base/jx_base.h"
#include "platform/io/jx_io_local.h"
#include "platform/mem/jx_mem.h"
#include "platform/msgbox/jx_msgbox.h"
#include "platform/str/jx_str.h"

// A non-null files list marks the module as running: jx_io_init closes an earlier run when it
// finds one, and jx_io_get_ini_path answers differently without it.
JX_IO_STATE g_io;

namespace {

// Rows 0-20 are the older build's whole table.
const char* const kIoErrors[] = {
    "malloc failed",
    "Could not open file",
    "Could not write to file",
    "Could not read from file",
    "Could not close file",
    "Could not rename file",
    "Could not remove file",
    "Passed NULL file pointer to jx_io_file_deinit",
    "One or more files were not closed",
    "Could not initialize the resource file",
    "Not enough memory for the resource table of content",
    "Could not open file in the resource",
    "",
    "Can't find the section in the string file",
    "Can't find the key in the string file",
    "Size of the key in the string file is greater than the size of the buffer",
    "Not enough free memory",
    "Buffer passed to this function is too small",
    "Invalid mode in call to jx_io_fopen",
    "This file is open in READ_ONLY",
    "This file is open in WRITE_ONLY",
    "Passed a NULL filename to jx_io_ini_set_mode()",
    "Called jx_io_ini_set_mode (KEEP_OPEN) with a file that is already open",
    "Called jx_io_ini_set_mode (KEEP_CLOSE) with a file that is not open",
    "Tried to write past the end of a file in the resource.",
    "Attempting to write into the resource. This is not allowed.",
    nullptr,
};
// Room for rows 0-20 and the closing null; jx_io_init fills it from kIoErrors.
const char* kIoErrorsVk[22];

// The verbose switch is the first field of JX_IO_INIT, so a pointer to a lone int32_t can be
// passed where the record is expected.
const int32_t kAlways = 1;  // a record whose verbose switch is on

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

long member_pos(JX_FILE* f, const JX_IO_ENTRY*) { return long(f->member_pos); }

// Bytes of the member left from the current position (0 outside it).
size_t member_left(JX_FILE* f, const JX_IO_ENTRY* e) {
  long pos = member_pos(f, e);
  // A seek may leave the position past the end. Without this test the unsigned subtraction would
  // wrap: size 100 at position 120 would give a huge count instead of 0.
  if (pos < 0 || uint64_t(pos) >= e->size) return 0;
  return size_t(e->size - uint64_t(pos));
}

bool no_mode(JX_FILE* f, const char* op) {
  if (f->mode != 0) return false;
  jx_error_set_detail("File: %s in %s", f->name ? f->name : "(null)", op);
  jx_io_raise(JX_IO_ERR_WRITE_ONLY);
  return true;
}

// The older build writes into members: scrambled, at the member position,
// never past the member's end. Returns the bytes written.
size_t member_write(JX_FILE* f, const JX_IO_ENTRY* e, const void* buf, size_t n) {
  // C asks for a positioning call between a read and a write on an update stream; moving by 0
  // meets that without changing the place.
  fseek(f->stream, 0, SEEK_CUR);  // the stream may have been reading
  const uint8_t* src = static_cast<const uint8_t*>(buf);
  uint8_t chunk[4096];
  size_t done = 0;
  while (done < n) {
    // The caller's buffer is const, so the scrambling happens in a local chunk. 10000 bytes go out
    // as 4096, 4096 and 1808.
    size_t k = n - done < sizeof chunk ? n - done : sizeof chunk;
    for (size_t i = 0; i < k; ++i) chunk[i] = uint8_t(src[done + i] ^ e->key);
    size_t w = fwrite(chunk, 1, k, f->stream);
    done += w;
    if (w < k) break;
  }
  // The flush also makes it legal to read from this stream next, which C does not allow straight
  // after a write.
  fflush(f->stream);
  // Advances by the bytes really written, so a short write still leaves the position matching the
  // count returned.
  f->member_pos += int64_t(done);
  return done;
}

bool refuse_member_write(JX_FILE* f) {
  if (jx_profile_is_vk()) return false;
  jx_error_set_detail("%s", f->name ? f->name : "(null)");
  jx_io_raise_always(JX_IO_ERR_ARCHIVE_WRITE);
  return true;
}

void past_member_end(JX_FILE* f) {
  jx_error_set_detail("%s", f->name ? f->name : "(null)");
  jx_io_raise(JX_IO_ERR_WRITE);
}

}  // namespace

namespace {
// The record whose switch decides: the caller's while it is kept, else the copy.
const void* switch_record() { return g_io.init ? static_cast<const void*>(g_io.init) : &g_io.kept_verbose; }
}  // namespace

void jx_io_raise(int row) { jx_error_raise(g_io.module, row, switch_record()); }
void jx_io_raise_always(int row) { jx_error_raise(g_io.module, row, &kAlways); }
bool jx_io_verbose() { return jx_error_is_verbose(switch_record()); }

int jx_io_init(JX_IO_INIT* init) {
  // Closing the earlier run still reads its init record, so that record must be alive when init is
  // called again.
  if (g_io.files) jx_io_deinit();
  const char* const* table = kIoErrors;
  if (jx_profile_is_vk()) {
    for (int i = 0; i <= 20; ++i) kIoErrorsVk[i] = kIoErrors[i];
    kIoErrorsVk[21] = nullptr;
    table = kIoErrorsVk;
  }
  g_io.module = jx_error_register("File I/O", table);
  // The module number and this record are set before any step that can raise an error, such as
  // jx_io_get_current_dir below, because jx_io_raise uses both.
  g_io.init = init;
  g_io.kept_verbose = 0;
  g_io.has_kept_ini = false;
  jx_list_create(&g_io.files);
  g_io.open_count = 0;
  g_io.report_open_failures = 1;
  g_io.batch_depth = 0;
  g_io.batch.clear();
  g_io.batch_file.clear();
  g_io.failed_shown.clear();
  jx_io_get_current_dir(g_io.cwd, JX_IO_CWD_SIZE);
  jx_mem_set_stats_writer(jx_io_write_mem_stats);
  // Running without an archive counts as success; with one, the result is that of the load.
  if (!init || !init->archive_name) return 1;
  return jx_io_archive_load(init->archive_name);
}

int jx_io_deinit() {
  if (g_io.files) {
    if (g_io.open_count > 0) jx_io_raise(JX_IO_ERR_NOT_CLOSED);
    while (jx_list_count(g_io.files) > 0) {
      // Popping before closing shortens the list on each round, so the loop ends even if an entry
      // is null.
      JX_FILE* f = static_cast<JX_FILE*>(jx_list_pop_first(g_io.files));
      if (!f) continue;
      if (jx_io_verbose()) {
        char text[600];
        snprintf(text, sizeof text, "Name: '%s' File not closed.", f->name ? f->name : "(null)");
        jx_dsp_message_box(text, "File I/O Info", OS_MB_OK);
      }
      jx_io_fclose(f);
    }
    jx_list_destroy(g_io.files);
    g_io.files = nullptr;
  }
  g_io.open_count = 0;
  jx_io_ini_forget_cache();
  jx_io_archive_free();
  if (g_io.ini_path) jx_mem_free(g_io.ini_path);
  g_io.ini_path = nullptr;
  g_io.report_open_failures = 1;
  // The verbose switch and the INI name are copied out before the caller's record is let go, so
  // jx_io_raise and jx_io_get_ini_path still work from the copies once the module is down.
  if (g_io.init) {
    g_io.kept_verbose = g_io.init->verbose;
    g_io.has_kept_ini = g_io.init->ini_name != nullptr;
    snprintf(g_io.kept_ini, sizeof g_io.kept_ini, "%s", g_io.has_kept_ini ? g_io.init->ini_name : "");
    g_io.init = nullptr;
  }
  return 1;
}

JX_FILE* jx_io_file_init() {
  // Zero filling matters: a null stream, a null name and entry 0 let the failure paths of
  // jx_io_fopen pass a half-built record to jx_io_file_deinit.
  JX_FILE* f = static_cast<JX_FILE*>(jx_mem_calloc(1, int32_t(sizeof(JX_FILE))));
  if (!f) {
    jx_io_raise(JX_IO_ERR_MALLOC);
    return nullptr;
  }
  // Before jx_io_init there is no list, so the record is still returned but deinit will not find
  // it.
  if (g_io.files) jx_list_add(g_io.files, f);
  return f;
}

// Frees the record and its name but does not close the stream; jx_io_fclose does that first.
int jx_io_file_deinit(JX_FILE* f) {
  if (!f) {
    jx_io_raise(JX_IO_ERR_NULL_FILE);
    return 0;
  }
  if (f->name) jx_str_destroy(f->name);
  f->name = nullptr;
  if (g_io.files) jx_list_remove(g_io.files, f);
  jx_mem_free(f);
  return 1;
}

JX_FILE* jx_io_fopen(const char* name, const char* mode) {
  if (!name || !*name || !mode) {
    jx_error_set_detail("%s", name && *name ? name : "(null)");
    jx_io_raise(JX_IO_ERR_OPEN);
    return nullptr;
  }
  // A write may change a file whose lines a read scope holds.
  if (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+')) ++g_io.write_count;
  JX_FILE* f = jx_io_file_init();
  if (!f) return nullptr;
  jx_str_create(&f->name, name, 0);
  if (!f->name) {
    jx_io_file_deinit(f);
    return nullptr;
  }
  // Null entries mean there is no archive to search, and jx_io_copy_file sets them to null for a
  // moment to force a disk open.
  if (g_io.entries) {
    size_t len = strlen(name);
    if (len >= JX_IO_LOOKUP_SIZE) {
      // Never cut: a shortened name could open another member.
      jx_error_set_detail("jx_io_fopen (%s)", name);
      jx_io_raise(JX_IO_ERR_BUFFER);
      jx_io_file_deinit(f);
      return nullptr;
    }
    char key[JX_IO_LOOKUP_SIZE];
    for (size_t i = 0; i <= len; ++i) key[i] = upper(name[i]);
    // Members are never opened in the caller's mode: "w+" would truncate the
    // archive. The older build writes into members through an update stream.
    for (int i = jx_io_archive_find(key, 0); i >= 0; i = jx_io_archive_find(key, i + 1)) {
      FILE* s = os_fopen(g_io.archive_path, jx_profile_is_vk() ? "r+b" : "rb");
      // An archive that cannot be opened for update can still be read through this second try.
      if (!s && jx_profile_is_vk()) s = os_fopen(g_io.archive_path, "rb");
      if (!s) {
        jx_error_set_detail("%s", name);
        jx_io_raise(JX_IO_ERR_MEMBER_OPEN);
        // The search resumes at i + 1, and if no other entry matches, the disk open below still
        // gets its turn.
        continue;
      }
      // Sets up the rule the member calls depend on: the stream stands at the entry's offset plus
      // member_pos. Any code that moves one must move the other.
      fseek(s, long(g_io.entries[i].offset), SEEK_SET);
      f->stream = s;
      f->entry = i + 1;
      f->member_pos = 0;
      break;
    }
  }
  // Only a plain file is opened in the caller's mode; a member already has its stream here.
  if (!f->stream) f->stream = os_fopen(name, mode);
  if (!f->stream) {
    // jx_io_exists and jx_io_copy_file clear this switch while they probe, so a missing file stays
    // quiet.
    if (g_io.report_open_failures) {
      jx_error_set_detail("%s", name);
      jx_io_raise(JX_IO_ERR_OPEN);
    }
    jx_io_file_deinit(f);
    return nullptr;
  }
  f->open = 1;
  // The mode bits come from the caller's string for a member too, whatever mode its archive stream
  // was opened in.
  jx_io_parse_mode(f, mode);
  g_io.open_count++;
  return f;
}

int jx_io_fclose(JX_FILE* f) {
  if (!f) {
    jx_io_raise(JX_IO_ERR_NULL_FILE);
    return EOF;
  }
  int rc = f->stream ? fclose(f->stream) : 0;
  f->stream = nullptr;
  // Reported before the record is freed, since the detail text uses its name.
  if (rc != 0) {
    jx_error_set_detail("%s", f->name ? f->name : "(null)");
    jx_io_raise(JX_IO_ERR_CLOSE);
  }
  // The stream is gone either way: the record goes too.
  jx_io_file_deinit(f);
  if (g_io.open_count > 0) g_io.open_count--;
  return rc;
}

void jx_io_parse_mode(JX_FILE* f, const char* mode) {
  if (!f) return;
  f->mode = 0;
  if (mode) {
    // "rb" gives 1, "wb" gives 2, and "r+b" or "w+" give 3.
    if (strchr(mode, '+') || strchr(mode, 'w') || strchr(mode, 'a')) f->mode |= JX_IO_MODE_WRITE;
    if (strchr(mode, 'r') || strstr(mode, "w+")) f->mode |= JX_IO_MODE_READ;
  }
  if (f->mode == 0) {
    jx_error_set_detail("%s", f->name ? f->name : "(null)");
    jx_io_raise(JX_IO_ERR_MODE);
  }
}

size_t jx_io_fread(void* buf, size_t item_size, size_t count, JX_FILE* f) {
  if (!f || !f->stream) return 0;
  if (no_mode(f, "jx_io_fread")) return 0;
  if (!buf || item_size == 0 || count == 0) return 0;
  const JX_IO_ENTRY* e = jx_io_member(f);
  size_t items;
  if (e) {
    size_t want;
    // A product too large for size_t becomes SIZE_MAX and is then cut to what the member has left,
    // instead of wrapping to a small number.
    if (__builtin_mul_overflow(item_size, count, &want)) want = SIZE_MAX;
    size_t left = member_left(f, e);
    size_t n = fread(buf, 1, want < left ? want : left, f->stream);
    f->member_pos += int64_t(n);
    uint8_t* p = static_cast<uint8_t*>(buf);
    // Eight bytes at a time.
    const uint64_t key8 = 0x0101010101010101ull * e->key;
    // key8 repeats the key in each byte, so 0x5A becomes 0x5A5A5A5A5A5A5A5A and byte order does
    // not matter. With n = 19 this loop handles bytes 0-15 and the next one 16-18. The memcpy
    // calls allow a buffer that is not aligned to eight bytes.
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      memcpy(&w, p + i, 8);
      w ^= key8;
      memcpy(p + i, &w, 8);
    }
    for (; i < n; ++i) p[i] ^= e->key;
    // Only whole items are returned and counted. With 10 bytes left and items of 4, the result is
    // 2 and the counter grows by 8, yet all 10 bytes are in buf and the position has moved by 10.
    items = n / item_size;
  } else {
    items = fread(buf, item_size, count, f->stream);
  }
  g_io.bytes_read.fetch_add(uint32_t(items * item_size), std::memory_order_relaxed);
  return items;
}

int jx_io_fgetc(JX_FILE* f) {
  if (!f || !f->stream) return EOF;
  if (no_mode(f, "jx_io_fgetc")) return 0;
  const JX_IO_ENTRY* e = jx_io_member(f);
  // The stream itself does not end with the member, so without this test the read would run on
  // into the archive bytes behind it.
  if (e && member_left(f, e) == 0) return EOF;
  int c = fgetc(f->stream);
  if (c == EOF) return EOF;
  if (e) f->member_pos++;
  g_io.bytes_read.fetch_add(1, std::memory_order_relaxed);
  return e ? (c ^ e->key) : c;
}

char* jx_io_fgets(char* buf, int size, JX_FILE* f) {
  if (!f || !f->stream || !buf || size <= 0) return nullptr;
  if (no_mode(f, "jx_io_fgets")) return nullptr;
  const JX_IO_ENTRY* e = jx_io_member(f);
  if (!e) {
    char* r = fgets(buf, size, f->stream);
    if (r) {
      // Counted before the trim, so the line end is included: "ab" with CR LF adds 4 and leaves
      // "ab" in buf.
      size_t len = strlen(buf);
      g_io.bytes_read.fetch_add(uint32_t(len), std::memory_order_relaxed);
      while (len > 0 && (buf[len - 1] == '\n' || buf[len - 1] == '\r')) buf[--len] = 0;
    }
    return r;
  }
  // A member line ends at LF, CR, CR LF or LF CR; a last line without an end
  // is not returned.
  size_t left = member_left(f, e);
  if (left == 0) return nullptr;
  int n = 0;
  // A line longer than size - 1 comes back in pieces: the loop stops without a line end and the
  // next call goes on from there.
  while (n < size - 1) {
    int raw = left > 0 ? fgetc(f->stream) : EOF;
    if (raw == EOF) {
      // The unfinished line is still left in buf, terminated, although the result is null.
      buf[n] = 0;
      return nullptr;
    }
    --left;
    f->member_pos++;
    g_io.bytes_read.fetch_add(1, std::memory_order_relaxed);
    char c = char(raw ^ e->key);
    if (c == '\n' || c == '\r') {
      char other = c == '\n' ? '\r' : '\n';
      // Looks one byte ahead for the other half of a pair. Two LFs in a row are not a pair, so the
      // second is put back, member_pos stays in step, and the next call returns an empty line.
      int next = left > 0 ? fgetc(f->stream) : EOF;
      if (next != EOF) {
        if (char(next ^ e->key) == other)
          f->member_pos++;
        else
          ungetc(next, f->stream);
      }
      break;
    }
    buf[n++] = c;
  }
  buf[n] = 0;
  return buf;
}

long jx_io_fwrite(const void* buf, size_t item_size, size_t count, JX_FILE* f) {
  if (!f || !f->stream) return 0;
  const JX_IO_ENTRY* e = jx_io_member(f);
  if (!e) return buf ? long(fwrite(buf, item_size, count, f->stream)) : 0;
  if (refuse_member_write(f)) return -1;
  if (!buf || item_size == 0 || count == 0) return 0;
  // Only whole items are written. With 10 bytes left, items of 4 and a count of 5, two items go
  // out, the error is raised and 2 is returned. Dividing first also keeps n * item_size from
  // overflowing.
  size_t fit = member_left(f, e) / item_size;
  size_t n = count < fit ? count : fit;
  if (n < count) past_member_end(f);
  return long(member_write(f, e, buf, n * item_size) / item_size);
}

int32_t jx_io_read_line(JX_FILE* f, char* buffer, int32_t size) {
  int32_t count = 0, stored = 0;
  int c = EOF;
  // A null f or a missing stream takes the other branch, where jx_io_fgetc gives EOF and the
  // result is JX_IO_LINE_END.
  if (f && f->stream && f->mode != 0 && !jx_io_member(f)) {
    // A file on the disk: the bytes up to the CR under one lock of the
    // stream, as jx_io_fgetc would give them one call each.
    uint32_t taken = 0;
    bool too_long = false;
    // getc_unlocked may only be used while this thread holds the stream's lock.
    flockfile(f->stream);
    while ((c = getc_unlocked(f->stream)) != EOF) {
      taken++;
      if (c == 13) break;
      // The limit applies to bytes read, not bytes stored, so stored never passes size - 1 and the
      // closing NUL fits. With size 5 the fifth byte before a CR ends the call; it is consumed but
      // not stored.
      if (++count > size - 1) {
        too_long = true;
        break;
      }
      if (c >= 32) buffer[stored++] = char(c);
    }
    funlockfile(f->stream);
    g_io.bytes_read.fetch_add(taken, std::memory_order_relaxed);
    if (too_long) {
      buffer[stored] = 0;
      return JX_IO_LINE_TOO_LONG;
    }
  } else {
    while ((c = jx_io_fgetc(f)) != EOF && c != 13) {
      if (++count > size - 1) {
        buffer[stored] = 0;
        return JX_IO_LINE_TOO_LONG;
      }
      if (c >= 32) buffer[stored++] = char(c);
    }
  }
  buffer[stored] = 0;
  // Both conditions are needed: an empty line has count 0 but ended at a CR and gives 0, while a
  // last line without a CR gives its length.
  if (count == 0 && c == EOF) return JX_IO_LINE_END;
  if (c == 13) {
    // The LF after the CR; a line ending in a lone CR keeps the next byte.
    int next = jx_io_fgetc(f);
    // Stepping back through jx_io_fseek corrects member_pos along with the stream.
    if (next != 10 && next != EOF) jx_io_fseek(f, -1, 1);
  }
  return count;
}

int jx_io_fputc(int c, JX_FILE* f) {
  if (!f || !f->stream) return EOF;
  const JX_IO_ENTRY* e = jx_io_member(f);
  if (!e) {
    int r = fputc(c, f->stream);
    if (r == EOF) jx_io_raise(JX_IO_ERR_WRITE);
    return r;
  }
  if (refuse_member_write(f)) return -1;
  uint8_t b = uint8_t(c);
  if (member_left(f, e) == 0) {
    past_member_end(f);
    return EOF;
  }
  // Returns the plain byte, not the scrambled one; only the low eight bits count, so 300 is
  // written and returned as 44.
  return member_write(f, e, &b, 1) == 1 ? b : EOF;
}

int jx_io_fputs(const char* s, JX_FILE* f) {
  if (!f || !f->stream || !s) return EOF;
  const JX_IO_ENTRY* e = jx_io_member(f);
  if (!e) {
    int r = fputs(s, f->stream);
    if (r == EOF) jx_io_raise(JX_IO_ERR_WRITE);
    return r;
  }
  if (refuse_member_write(f)) return -1;
  size_t len = strlen(s);
  // All or nothing, unlike jx_io_fwrite, which writes the items that fit.
  if (len > member_left(f, e)) {
    past_member_end(f);
    return EOF;
  }
  return member_write(f, e, s, len) == len ? 1 : EOF;
}

int jx_io_fseek(JX_FILE* f, int32_t offset, int origin) {
  if (!f || !f->stream) return -1;
  const JX_IO_ENTRY* e = jx_io_member(f);
  if (!e) return fseek(f->stream, offset, origin);
  long target;
  switch (origin) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = member_pos(f, e) + offset; break;
    // Measured from the member's end, not the archive's: size 100 with offset -10 gives 90.
    case SEEK_END: target = long(e->size) + offset; break;
    default: return fseek(f->stream, offset, origin);
  }
  if (target < 0) {  // before the member: refused like a disk file's start
    errno = EINVAL;
    return -1;
  }
  if (fseek(f->stream, long(e->offset) + target, SEEK_SET) != 0) return -1;
  // Changed only after the stream has moved, so a failed seek leaves the old position in force. A
  // target past the end is accepted, and reads there find nothing left.
  f->member_pos = target;
  return 0;
}

long jx_io_ftell(JX_FILE* f) {
  if (!f || !f->stream) return -1;
  const JX_IO_ENTRY* e = jx_io_member(f);
  return e ? member_pos(f, e) : ftell(f->stream);
}

int jx_io_feof(JX_FILE* f) {
  // A missing file counts as ended, so a loop that reads until the end stops.
  if (!f || !f->stream) return 16;
  const JX_IO_ENTRY* e = jx_io_member(f);
  // A member is at its end as soon as the position reaches its size, whereas a disk file reports
  // it only after a read has run into the end.
  if (e) return uint64_t(member_pos(f, e)) >= e->size ? 16 : 0;
  return feof(f->stream) ? 16 : 0;
}

void jx_io_rewind(JX_FILE* f) {
  if (!f || !f->stream) return;
  const JX_IO_ENTRY* e = jx_io_member(f);
  if (e) {
    fseek(f->stream, long(e->offset), SEEK_SET);
    // fseek clears the end mark but not the error mark; rewind, used for disk files, clears both.
    clearerr(f->stream);
    f->member_pos = 0;
  } else {
    rewind(f->stream);
  }
}

int jx_io_flush(JX_FILE* f) {
  if (!f || !f->stream) return -1;
  if (!(f->mode & JX_IO_MODE_WRITE)) {
    jx_error_set_detail("File: %s in jx_io_flush", f->name ? f->name : "(null)");
    jx_io_raise(JX_IO_ERR_READ_ONLY);
    return -1;
  }
  return fflush(f->stream);
}

int jx_io_is_open(JX_FILE* f) {
  if (!f) {
    jx_io_raise(JX_IO_ERR_NULL_FILE);
    return 0;
  }
  return f->open;
}

long jx_io_size(JX_FILE* f) {
  if (!f || !f->stream) return -1;
  if (const JX_IO_ENTRY* e = jx_io_member(f)) return long(e->size);
  long pos = ftell(f->stream);
  // The size is found by going to the end and asking for the position there; the caller's place is
  // restored afterwards.
  if (pos < 0 || fseek(f->stream, 0, SEEK_END) != 0) return -1;
  long size = ftell(f->stream);
  fseek(f->stream, pos, SEEK_SET);
  return size;
}

long jx_io_file_size(const char* name) {
  JX_FILE* f = jx_io_fopen(name, "rb");
  if (!f) return 0;
  const long size = jx_io_size(f);
  jx_io_fclose(f);
  // An unknown size of -1 also becomes 0, so the result does not tell a failure from an empty
  // file.
  return size > 0 ? size : 0;
}

void jx_io_get_current_dir(char* buf, int size) {
  if (!buf || size <= 0) return;
  buf[0] = 0;
  std::string cwd;
  char tmp[PATH_MAX];
  if (getcwd(tmp, sizeof tmp)) cwd = tmp;
  if (cwd.empty() || (cwd.back() != '\\' && cwd.back() != '/')) cwd += '\\';
  // The extra 1 is for the NUL. On failure buf keeps the empty string stored at the start.
  if (cwd.size() + 1 > size_t(size)) {
    // A cut directory would name another folder.
    jx_error_set_detail("jx_io_get_current_dir (%s)", cwd.c_str());
    jx_io_raise(JX_IO_ERR_BUFFER);
    return;
  }
  memcpy(buf, cwd.c_str(), cwd.size() + 1);
}

const char* jx_io_get_ini_path() {
  // With the module down, the name is returned as it was given, without the directory in front.
  if (!g_io.files) return g_io.init ? g_io.init->ini_name : g_io.has_kept_ini ? g_io.kept_ini : nullptr;
  if (g_io.ini_path) return g_io.ini_path;
  // Nothing is cached in this case, so a name filled in after init is picked up by a later call.
  if (!g_io.init || !g_io.init->ini_name) return nullptr;
  const char* name = g_io.init->ini_name;
  // A relative name is joined to the directory recorded at init, so a later change of directory
  // does not move the file. "/game\" and "set.ini" give "/game\set.ini".
  std::string path = name[0] == '/' ? std::string(name) : std::string(g_io.cwd) + name;
  // jx_mem_malloc is given an int32_t, so the length plus its NUL has to fit one.
  char* p = path.size() < INT32_MAX ? static_cast<char*>(jx_mem_malloc(int32_t(path.size() + 1))) : nullptr;
  if (!p) {
    jx_io_raise(JX_IO_ERR_MEMORY);
    return nullptr;
  }
  memcpy(p, path.c_str(), path.size() + 1);
  g_io.ini_path = p;
  return p;
}

int jx_io_exists(const char* name, int flags) {
  if (!name) return 0;
  int result = 0;
  // The old value is put back at the end instead of 1, so a caller that had already silenced the
  // reports keeps them silenced.
  int old = g_io.report_open_failures;
  g_io.report_open_failures = 0;
  if (flags & JX_IO_EXISTS_ARCHIVE) {
    if (JX_FILE* f = jx_io_fopen(name, "rb")) {
      // The open falls back to the disk, so a request for the archive alone can be answered with
      // JX_IO_EXISTS_DISK.
      result = f->entry ? JX_IO_EXISTS_ARCHIVE : JX_IO_EXISTS_DISK;
      jx_io_fclose(f);
    }
  }
  // A file just opened from the disk needs no second look.
  if ((flags & JX_IO_EXISTS_DISK) && !(result & JX_IO_EXISTS_DISK) && os_file_exists(name)) result |= JX_IO_EXISTS_DISK;
  g_io.report_open_failures = old;
  return result;
}

int jx_io_fgetdir(const char* path, char* buf, int size) {
  if (!path || !buf || size <= 0) return 0;
  buf[0] = 0;
  // '/' joins '\' and ':' as a separator: the resolver takes either.
  const char* sep = nullptr;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == ':' || *p == '/') sep = p;
  // A separator in first place counts as no directory: "/a.txt" gives 0 and an empty buf.
  if (!sep || sep == path) return 0;
  // The separator is part of the result: "data\maps\x.map" gives 10, and buf needs at least 11
  // bytes.
  int n = int(sep - path) + 1;
  if (n >= size) {
    jx_error_set_detail("jx_io_fgetdir (%s)", path);
    jx_io_raise(JX_IO_ERR_BUFFER);
    return -1;
  }
  memcpy(buf, path, size_t(n));
  buf[n] = 0;
  return n;
}

int jx_io_copy_file(const char* destination, const char* source, int flags) {
  if (!destination || !source) return 0;
  JX_FILE* in = nullptr;
  // Flag 1 searches in the usual order, archive before disk, and wins if both flags are set. Flag
  // 2 tries the disk first. With neither, nothing is opened and the result is 0.
  if (flags & 1) {
    in = jx_io_fopen(source, "rb");
  } else if (flags & 2) {
    int old = g_io.report_open_failures;
    g_io.report_open_failures = 0;
    int saved_count = g_io.entry_count;
    JX_IO_ENTRY* saved = g_io.entries;
    g_io.entries = nullptr;  // the disk first
    in = jx_io_fopen(source, "rb");
    g_io.entries = saved;
    g_io.entry_count = saved_count;
    g_io.report_open_failures = old;
    // This second try has the archive and the error reports back in place, so a source found
    // nowhere is reported here, once.
    if (!in) in = jx_io_fopen(source, "rb");
  }
  if (!in) return 0;
  long size = jx_io_size(in);
  // The buffer takes size + 1 bytes, which must fit an int32_t; the extra byte also keeps the
  // request above zero for an empty file.
  if (size < 0 || size >= INT32_MAX) {
    jx_io_fclose(in);
    return 0;
  }
  ++g_io.write_count;  // the destination may be a file a read scope holds
  // The copy replaces the destination only once it is whole.
  void* buf = jx_mem_malloc(int32_t(size + 1));
  int ok = 0;
  if (buf) {
    jx_io_rewind(in);
    size_t got = jx_io_fread(buf, 1, size_t(size), in);
    // A short read leaves the destination untouched. An empty source passes the test as 0 == 0 and
    // is copied as an empty file.
    ok = got == size_t(size) && os_file_replace(destination, buf, got);
  }
  jx_io_fclose(in);
  if (buf) jx_mem_free(buf);
  return ok;
}

// Relaxed order is enough, because the counter is a plain tally and no other data is published
// through it.
uint32_t jx_io_get_bytes_read() { return g_io.bytes_read.load(std::memory_order_relaxed); }
void jx_io_set_bytes_read(uint32_t value) { g_io.bytes_read.store(value, std::memory_order_relaxed); }
