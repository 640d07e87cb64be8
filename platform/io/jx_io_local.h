// jx_io private: the module state shared by the file, archive and INI sources.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/jx_io.h"
#include "platform/list/jx_list.h"

// File I/O error rows.
enum {
  JX_IO_ERR_MALLOC = 0,
  JX_IO_ERR_OPEN = 1,
  JX_IO_ERR_WRITE = 2,
  JX_IO_ERR_CLOSE = 4,
  JX_IO_ERR_NULL_FILE = 7,
  JX_IO_ERR_NOT_CLOSED = 8,
  JX_IO_ERR_ARCHIVE = 9,
  JX_IO_ERR_ARCHIVE_MEMORY = 10,
  JX_IO_ERR_MEMBER_OPEN = 11,
  JX_IO_ERR_SECTION = 13,
  JX_IO_ERR_KEY = 14,
  JX_IO_ERR_VALUE_SIZE = 15,
  JX_IO_ERR_MEMORY = 16,
  JX_IO_ERR_BUFFER = 17,
  JX_IO_ERR_MODE = 18,
  JX_IO_ERR_READ_ONLY = 19,
  JX_IO_ERR_WRITE_ONLY = 20,
  JX_IO_ERR_INI_NULL = 21,
  JX_IO_ERR_INI_OPEN = 22,
  JX_IO_ERR_INI_CLOSE = 23,
  JX_IO_ERR_ARCHIVE_WRITE = 25,
};

enum {
  JX_IO_CWD_SIZE = 260,      // the noted current directory, trailing backslash included
  JX_IO_LOOKUP_SIZE = 264,   // archive lookup names: at most 263 characters
  JX_IO_TRAILER_SIZE = 13,
  JX_IO_ENTRY_MIN = 15,      // two empty names and the 13 bytes that follow
  JX_IO_INI_LINE = 255,      // INI lines are read in pieces of 254 characters
};
constexpr uint32_t JX_IO_ARCHIVE_MAGIC = 0xBABEFACEu;

// One archive member, decoded and checked at init.
struct JX_IO_ENTRY {
  const char* first;   // upper-cased, inside the decoded table
  const char* second;
  uint32_t offset;     // start of the member's bytes in the archive
  uint32_t size;
  uint8_t key;
};

// The lines of an INI file as the line reader hands them on, read once
// (jx_io_ini.cpp).
struct JX_INI_TEXT;

// One INI file kept open with KEEP_OPEN.
struct JX_INI_CACHE {
  JX_FILE* file;
  char* section;      // last section found in this file, or null
  int32_t position;   // just after that section's header line (a line number once `text` is read)
  JX_INI_TEXT* text;  // the file's lines, read from `file` at the first read
  int32_t at;         // the line the next read takes, once `text` is read
};

struct JX_IO_STATE {
  JX_IO_INIT* init = nullptr;
  int module = -1;
  JX_LIST* files = nullptr;  // open JX_FILE records; null while not initialised
  int32_t open_count = 0;
  char cwd[JX_IO_CWD_SIZE] = {};
  char* ini_path = nullptr;
  std::atomic<uint32_t> bytes_read{0};  // the music reads on the timer thread
  int report_open_failures = 1;
  // Archive index.
  char* archive_path = nullptr;
  uint8_t* table = nullptr;
  JX_IO_ENTRY* entries = nullptr;
  int32_t entry_count = 0;
  // INI layer.
  JX_LIST* ini_cache = nullptr;
  // Counts the opens for writing and the INI layer's own writes: lines read
  // for a read scope are read again once it has moved.
  uint32_t write_count = 0;
  int quiet = 0;  // two bits, both set in quiet mode
  int read_failed = 0;
  // The open batch of writes (jx_io_ini_batch_begin): its file, how many
  // begins it has had, and the keys gathered, in the order written.
  struct IniKey {
    std::string section, key, value;
  };
  std::string batch_file;
  int batch_depth = 0;
  bool writes_held = false;  // jx_io_ini_hold_writes
  std::vector<IniKey> batch;
  // The last file whose failed write was shown; a later failure of the same
  // file stays quiet until a write to it succeeds (one box at exit, not one
  // per writer).
  std::string failed_shown;
  // After jx_io_deinit the caller's record is forgotten (it may go before the
  // next init); the memory manager's shutdown still writes its statistics to
  // the INI and may report, so the switch and the INI name are kept as copies.
  int32_t kept_verbose = 0;
  char kept_ini[JX_IO_CWD_SIZE] = {};
  bool has_kept_ini = false;
};
extern JX_IO_STATE g_io;

void jx_io_raise(int row);         // shown when the module is verbose
void jx_io_raise_always(int row);  // shown whatever the verbose switch
bool jx_io_verbose();

// Archive (jx_io_archive.cpp).
int jx_io_archive_load(const char* name);  // 1, or 0 with the error raised
void jx_io_archive_free();
// Index of the first entry from `start` on whose first or second name equals
// the upper-cased `name`; -1 when none.
int jx_io_archive_find(const char* upper_name, int start);
const JX_IO_ENTRY* jx_io_member(const JX_FILE* f);  // null for a plain file

// INI layer (jx_io_ini.cpp).
void jx_io_ini_forget_cache();  // at deinit, after the kept-open files are closed
void jx_io_ini_forget_texts();  // the read scopes' lines: read again at their next read
// The text of an INI file (null: no file) with one key set, and with every
// key set in turn; the second gives what folding the first gives.
std::string jx_io_ini_with_key(const std::string* old, const char* section, const char* key, const char* value);
std::string jx_io_ini_with_keys(const std::string* old, const std::vector<JX_IO_STATE::IniKey>& keys);
