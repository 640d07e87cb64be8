// The resource archive: trailer, scrambled table of contents, member lookup.
//
// Layout: member bytes (each XOR its entry key), then the table (each byte XOR
// the table key), then a 13-byte trailer {magic, table offset, entry count,
// table key}. An entry is two terminated names, then offset, size, a reserved
// word and the key byte. The archive is refused whole when anything in it
// would be read outside the file or the table.
#include <cstring>

#include "os/os_file.h"
#include "platform/io/jx_io_local.h"
#include "platform/mem/jx_mem.h"

namespace {

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Upper-cases the ASCII letters of n bytes, eight at a time: a byte below 128
// is a lower-case letter when adding 0x1F sets its top bit and adding 5 does
// not; such a byte loses 0x20.
void upper_in_place(uint8_t* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kLow = 0x7F * kOnes, kTop = 0x80 * kOnes;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    memcpy(&w, p + i, 8);
    const uint64_t x = w & kLow;
    const uint64_t lower = (x + 0x1F * kOnes) & ~(x + 0x05 * kOnes) & ~w & kTop;
    w ^= lower >> 2;
    memcpy(p + i, &w, 8);
  }
  for (; i < n; ++i) p[i] = uint8_t(upper(char(p[i])));
}

// Reads one terminated name at *pos inside the table, upper-casing it in
// place; null when the terminator is missing.
const char* take_name(uint8_t* table, uint32_t size, uint32_t* pos) {
  uint8_t* start = table + *pos;
  uint8_t* end = static_cast<uint8_t*>(memchr(start, 0, size - *pos));
  if (!end) return nullptr;
  upper_in_place(start, size_t(end - start));
  *pos = uint32_t(end - table) + 1;
  return reinterpret_cast<const char*>(start);
}

// Decodes and checks the table; fills g_io.entries (count slots).
bool index_table(uint8_t* table, uint32_t size, uint32_t count, uint32_t table_offset) {
  uint32_t pos = 0;
  for (uint32_t i = 0; i < count; ++i) {
    JX_IO_ENTRY& e = g_io.entries[i];
    if (pos >= size || !(e.first = take_name(table, size, &pos))) return false;
    if (pos >= size || !(e.second = take_name(table, size, &pos))) return false;
    if (size - pos < 13) return false;
    e.offset = le32(table + pos);
    e.size = le32(table + pos + 4);
    e.key = table[pos + 12];
    pos += 13;
    // Member bytes must lie before the table.
    if (uint64_t(e.offset) + e.size > table_offset) return false;
  }
  return true;
}

// A damaged archive (empty, cut short, counts past its size) is reported
// whatever the error switch, naming the file, as a missing one is: the
// program cannot start without it.
int invalid(FILE* s, const char* name) {
  if (s) fclose(s);
  jx_io_archive_free();
  jx_error_set_detail("%s", name);
  jx_io_raise_always(JX_IO_ERR_ARCHIVE);
  return 0;
}

}  // namespace

int jx_io_archive_load(const char* name) {
  FILE* s = os_fopen(name, "rb");
  if (!s) {
    jx_error_set_detail("%s", name);
    jx_io_raise(JX_IO_ERR_OPEN);
    jx_error_set_detail("%s", name);
    jx_io_raise_always(JX_IO_ERR_OPEN);
    return 0;
  }
  if (fseek(s, 0, SEEK_END) != 0) return invalid(s, name);
  long file_size = ftell(s);
  // The trailer needs 13 bytes and the table must start below it.
  if (file_size <= JX_IO_TRAILER_SIZE || file_size > long(UINT32_MAX)) return invalid(s, name);
  uint32_t size = uint32_t(file_size);
  uint8_t trailer[JX_IO_TRAILER_SIZE];
  if (fseek(s, long(size - JX_IO_TRAILER_SIZE), SEEK_SET) != 0 || fread(trailer, 1, sizeof trailer, s) != sizeof trailer)
    return invalid(s, name);
  uint32_t magic = le32(trailer), table_offset = le32(trailer + 4), count = le32(trailer + 8);
  uint8_t table_key = trailer[12];
  if (magic != JX_IO_ARCHIVE_MAGIC || table_offset >= size - JX_IO_TRAILER_SIZE) return invalid(s, name);
  uint32_t table_size = size - table_offset - JX_IO_TRAILER_SIZE;
  if (count > table_size / JX_IO_ENTRY_MIN || table_size >= uint32_t(INT32_MAX)) return invalid(s, name);

  g_io.table = static_cast<uint8_t*>(jx_mem_malloc(int32_t(table_size + 1)));
  if (!g_io.table) {
    jx_io_raise(JX_IO_ERR_ARCHIVE_MEMORY);
    return invalid(s, name);
  }
  g_io.entries = static_cast<JX_IO_ENTRY*>(jx_mem_calloc(int32_t(count + 1), int32_t(sizeof(JX_IO_ENTRY))));
  if (!g_io.entries) {
    jx_io_raise(JX_IO_ERR_ARCHIVE_MEMORY);
    return invalid(s, name);
  }
  if (fseek(s, long(table_offset), SEEK_SET) != 0 || fread(g_io.table, 1, table_size, s) != table_size) return invalid(s, name);
  // Eight bytes at a time.
  const uint64_t key8 = 0x0101010101010101ull * table_key;
  uint32_t i = 0;
  for (; i + 8 <= table_size; i += 8) {
    uint64_t w;
    memcpy(&w, g_io.table + i, 8);
    w ^= key8;
    memcpy(g_io.table + i, &w, 8);
  }
  for (; i < table_size; ++i) g_io.table[i] ^= table_key;
  if (!index_table(g_io.table, table_size, count, table_offset)) return invalid(s, name);
  fclose(s);
  g_io.entry_count = int32_t(count);
  size_t len = strlen(name);
  g_io.archive_path = static_cast<char*>(jx_mem_malloc(int32_t(len + 1)));
  if (!g_io.archive_path) {
    jx_io_raise(JX_IO_ERR_ARCHIVE_MEMORY);
    return invalid(nullptr, name);
  }
  memcpy(g_io.archive_path, name, len + 1);
  return 1;
}

void jx_io_archive_free() {
  if (g_io.table) jx_mem_free(g_io.table);
  if (g_io.entries) jx_mem_free(g_io.entries);
  if (g_io.archive_path) jx_mem_free(g_io.archive_path);
  g_io.table = nullptr;
  g_io.entries = nullptr;
  g_io.archive_path = nullptr;
  g_io.entry_count = 0;
}

int jx_io_archive_find(const char* upper_name, int start) {
  if (!g_io.entries || start < 0) return -1;
  for (int i = start; i < g_io.entry_count; ++i) {
    const JX_IO_ENTRY& e = g_io.entries[i];
    if (strcmp(e.first, upper_name) == 0 || strcmp(e.second, upper_name) == 0) return i;
  }
  return -1;
}

const JX_IO_ENTRY* jx_io_member(const JX_FILE* f) {
  if (!f || f->entry <= 0 || !g_io.entries || f->entry > g_io.entry_count) return nullptr;
  return &g_io.entries[f->entry - 1];
}
