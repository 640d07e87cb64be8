// jx_io: the file module: files by name, resource archive first, then the disk.
//
// A name is looked up (upper-cased, at most 263 characters) among the members
// of the resource archive and only then opened as a plain path relative to the
// current directory, through the os layer's resolver ('\' becomes '/', each
// component matches without regard to case). A member has a stream of its own
// on the archive, opened read-only whatever mode the caller asks for; its reads
// are unscrambled with the member's key, stop at the member's end, and its
// positions are member-relative; member lines end at LF, CR, CR LF or LF CR.
// Writes into a member are refused (File I/O error 25, always shown), except in
// the fourth game's build, where they are scrambled and kept inside the member.
// A bad archive is refused whole (error 9) and the disk still works.
// The module owns the JX_FILE records it returns (jx_io_fclose frees them),
// keeps the list of open files and reports those left open at deinit, counts
// the bytes read, and carries the INI layer (jx_io_ini_*): reads from the
// archive or the disk, files kept open across reads, and writes that rewrite
// the file into a temporary beside it, renamed over the old one (lines end in
// CR LF), so a failed write never loses the file. Errors follow the module
// pattern under "File I/O"; failure values are given per call.
// Main thread, except that one stream may be read on the timer thread
// (jx_io_fread, jx_io_feof; the bytes-read counter is atomic).
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/error/jx_error.h"

struct JX_IO_INIT {
  int32_t verbose;
  const char* archive_name;  // null: no archive
  const char* ini_name;      // settings INI name, may be filled in after init
};

struct JX_FILE {
  FILE* stream;
  char* name;     // as given to jx_io_fopen (a jx_str string)
  int32_t open;   // 1 once open
  int32_t entry;  // archive entry index + 1; 0 for a plain file
  int32_t mode;   // JX_IO_MODE_READ | JX_IO_MODE_WRITE
  // Member-relative position, kept by the module so member reads need no
  // system call per byte: move a member's stream only through jx_io_*.
  int64_t member_pos;
};
enum { JX_IO_MODE_READ = 1, JX_IO_MODE_WRITE = 2 };

int jx_io_init(JX_IO_INIT* init);
int jx_io_deinit();
JX_FILE* jx_io_fopen(const char* name, const char* mode);  // null: error 1 (17 for a name too long)
int jx_io_fclose(JX_FILE* f);  // frees the record even when the close fails
size_t jx_io_fread(void* buf, size_t item_size, size_t count, JX_FILE* f);
int jx_io_fgetc(JX_FILE* f);                         // 0-255, -1 at the end
char* jx_io_fgets(char* buf, int size, JX_FILE* f);  // line without its line end
long jx_io_fwrite(const void* buf, size_t item_size, size_t count, JX_FILE* f);  // -1 in the archive
int jx_io_fputc(int c, JX_FILE* f);
int jx_io_fputs(const char* s, JX_FILE* f);
int jx_io_fseek(JX_FILE* f, int32_t offset, int origin);  // origins 0 start, 1 current, 2 end
long jx_io_ftell(JX_FILE* f);
int jx_io_feof(JX_FILE* f);  // 16 at the end, else 0
void jx_io_rewind(JX_FILE* f);
int jx_io_flush(JX_FILE* f);
int jx_io_is_open(JX_FILE* f);
JX_FILE* jx_io_file_init();
int jx_io_file_deinit(JX_FILE* f);
void jx_io_parse_mode(JX_FILE* f, const char* mode);
void jx_io_get_current_dir(char* buf, int size);  // trailing '\\'; too small: empty, error 17
const char* jx_io_get_ini_path();
enum { JX_IO_EXISTS_ARCHIVE = 1, JX_IO_EXISTS_DISK = 2 };
int jx_io_exists(const char* name, int flags);
int jx_io_fgetdir(const char* path, char* buf, int size);  // up to the last '\\', '/' or ':'
int jx_io_copy_file(const char* destination, const char* source, int flags);
uint32_t jx_io_get_bytes_read();
void jx_io_set_bytes_read(uint32_t value);

// The line reader of the engines' text files: reads one line ending at a CR
// (the LF after it is consumed; after a lone CR the next byte stays) into
// buffer (size bytes, NUL-terminated), dropping bytes below 32. Returns the
// bytes read before the CR (dropped ones included), JX_IO_LINE_END at the end
// of the file with nothing read, or JX_IO_LINE_TOO_LONG as soon as the line
// passes size - 1 bytes (the buffer then holds what was read so far).
enum { JX_IO_LINE_END = -1, JX_IO_LINE_TOO_LONG = -2 };
int32_t jx_io_read_line(JX_FILE* f, char* buffer, int32_t size);

// Size of an open file or member in bytes (position kept); -1 when unknown.
long jx_io_size(JX_FILE* f);
// Size of a file or member by name; 0 when it cannot be opened.
long jx_io_file_size(const char* name);

// The memory statistics writer jx_io_init installs in the memory manager:
// the eight [System] keys of the settings INI, figures clamped to int32.
struct JX_MEM_STATS;
void jx_io_write_mem_stats(const JX_MEM_STATS* stats);

// INI layer.
enum { JX_INI_KEEP_OPEN = 1, JX_INI_KEEP_CLOSE = 2, JX_INI_QUIET_ON = 3, JX_INI_QUIET_FLIP = 4 };
int jx_io_ini_read_string(const char* section, const char* key, char* out, int32_t size, const char* file);
int jx_io_ini_read_int(const char* section, const char* key, int* value, const char* file);
int jx_io_ini_read_float(const char* section, const char* key, float* value, const char* file);
int jx_io_ini_read_failed(int32_t query);
int jx_io_ini_set_mode(const char* file, uint8_t mode);
int jx_io_ini_write_string(const char* section, const char* key, const char* value, const char* file);
int jx_io_ini_write_int(const char* section, const char* key, int value, const char* file);
int jx_io_ini_write_float(const char* section, const char* key, float value, const char* file);
int jx_io_ini_replace(const char* section, const char* key, const char* value, const char* file);
// One write of many keys: between begin and commit the writes into `file`
// are gathered, and the commit writes them all in one rewrite (in place inside
// the archive), so a failure keeps every old key. Begins of the same file
// nest (the outermost commit writes); a batch of another file open meanwhile
// gives 0 and its writes go straight to the file. A failed rewrite, batched or
// not, shows File I/O error 2 naming the file whatever the verbose switch,
// once until a write to that file succeeds. Commit: 1 when everything was
// written (or nothing was gathered), else 0.
int jx_io_ini_batch_begin(const char* file);
int jx_io_ini_batch_commit(const char* file);
// Ends the open batch of `file` (however deep) without writing its keys.
int jx_io_ini_batch_discard(const char* file);
// While held (on != 0), writes to INI files are dropped and count as done: a
// program whose start-up failed takes its modules down without their
// settings reaching the file. The switch outlives jx_io_deinit.
void jx_io_ini_hold_writes(int on);

// A read scope: between begin and end (they nest per file) the reads of
// `file` that open it search its lines as read at the first of them, in one
// pass, in place of opening and reading it again for every key. They see the
// file as it was then, the way a file kept open does, except that a write
// through this module (an INI write, an open for writing, a copy) has the
// lines read again. Errors are those of the reads it replaces: a file that
// could not be opened is tried again at the next read. Begin gives 1.
int jx_io_ini_reads_begin(const char* file);
void jx_io_ini_reads_end(const char* file);

struct JX_INI_READS {
  const char* file;
  bool on;
  explicit JX_INI_READS(const char* f) : file(f), on(f && jx_io_ini_reads_begin(f) == 1) {}
  ~JX_INI_READS() {
    if (on) jx_io_ini_reads_end(file);
  }
  JX_INI_READS(const JX_INI_READS&) = delete;
  JX_INI_READS& operator=(const JX_INI_READS&) = delete;
};

// The kept-open mode for the length of a scope (a loader's reads of one
// file), left on every way out when it was taken. Where the mode is refused
// (the older build keeps no file open) the reads still go through a read
// scope.
struct JX_INI_KEPT_OPEN {
  const char* file;
  bool on;
  JX_INI_READS reads;
  explicit JX_INI_KEPT_OPEN(const char* f)
      : file(f), on(jx_io_ini_set_mode(f, JX_INI_KEEP_OPEN) == 1), reads(on ? nullptr : f) {}
  ~JX_INI_KEPT_OPEN() {
    if (on) jx_io_ini_set_mode(file, JX_INI_KEEP_CLOSE);
  }
  JX_INI_KEPT_OPEN(const JX_INI_KEPT_OPEN&) = delete;
  JX_INI_KEPT_OPEN& operator=(const JX_INI_KEPT_OPEN&) = delete;
};
