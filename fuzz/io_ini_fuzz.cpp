// The INI layer on arbitrary text, from the disk and as an archive member:
// reads, kept-open reads in both orders, a rewrite and an in-place replace.
#include <cstdint>
#include <string>

#include "fuzz/io_fuzz_util.h"
#include "platform/io/jx_io.h"

namespace {

// Appends v low byte first whatever the host's byte order: 0xBABEFACE becomes CE FA BE BA.
void put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) *s += char(v >> (8 * i));
}

// The text as the only member "M.INI" of an archive.
void write_archive(const uint8_t* data, size_t size) {
  // The text masked with 0x5A, then the table masked with 0x21, then 13 unmasked bytes. Both masks
  // are stored: 0x5A ends the table, 0x21 ends the file. A text of 10 bytes gives a 20-byte table
  // at offset 10 and a file of 43 bytes.
  std::string a;
  for (size_t i = 0; i < size; ++i) a += char(data[i] ^ 0x5A);
  std::string table = std::string("M.INI") + '\0' + '\0';
  put32(&table, 0);
  put32(&table, uint32_t(size));
  put32(&table, 0);
  table += char(0x5A);
  uint32_t offset = uint32_t(a.size());
  for (char c : table) a += char(c ^ 0x21);
  put32(&a, 0xBABEFACEu);
  put32(&a, offset);
  put32(&a, 1);
  a += char(0x21);
  io_fuzz::write(io_fuzz::path("RESOURCE.DAT"), reinterpret_cast<const uint8_t*>(a.data()), a.size());
}

const char* const kSections[] = {"S", "Display", "A"};
const char* const kKeys[] = {"k", "Sky", "x", ""};

void read_all(const char* file, bool reverse) {
  char buf[32];
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < 4; ++k) jx_io_ini_read_string(kSections[s], kKeys[reverse ? 3 - k : k], buf, sizeof buf, file);
  int v;
  float f;
  jx_io_ini_read_int("S", "k", &v, file);
  jx_io_ini_read_float("S", "Sky", &f, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  io_fuzz::start();
  static const std::string disk = io_fuzz::path("f.ini"), archive = io_fuzz::path("RESOURCE.DAT");
  io_fuzz::write(disk, data, size);
  write_archive(data, size);
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  jx_io_init(&init);
  // The member is stored as M.INI, so m.ini reaches it only through a lookup that ignores case.
  for (const char* file : {disk.c_str(), "m.ini"}) {
    read_all(file, false);
    if (jx_io_ini_set_mode(file, JX_INI_KEEP_OPEN)) {
      read_all(file, false);
      // Backwards through the keys while the file is still held open from the forward pass.
      read_all(file, true);
      jx_io_ini_set_mode(file, JX_INI_KEEP_CLOSE);
    }
  }
  // Writes follow the reads because they change f.ini, which the next input writes afresh. The
  // replacement "w" is as long as the "v" written here.
  jx_io_ini_write_string("S", "k", "v", disk.c_str());
  jx_io_ini_replace("S", "k", "w", disk.c_str());
  jx_io_ini_write_string("S", "k", "v", "M.INI");
  jx_io_deinit();
  return 0;
}
