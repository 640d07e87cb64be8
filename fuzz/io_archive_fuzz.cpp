// The resource archive reader on arbitrary files: load, then read every
// member (a few at most) through each read path.
#include <cstdint>
#include <string>

#include "fuzz/io_fuzz_util.h"
#include "platform/io/jx_io.h"
#include "platform/io/jx_io_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io_fuzz::start();
  static const std::string archive = io_fuzz::path("RESOURCE.DAT");
  io_fuzz::write(archive, data, size);
  // The struct holds a bare pointer into archive, so both are static and the pointer stays good
  // from one input to the next.
  static JX_IO_INIT init{0, archive.c_str(), nullptr};
  if (jx_io_init(&init)) {
    for (int i = 0; i < g_io.entry_count && i < 8; ++i) {
      const JX_IO_ENTRY& e = g_io.entries[i];
      // A member whose first name is empty is opened by its second.
      JX_FILE* f = jx_io_fopen(e.first[0] ? e.first : e.second, "rb");
      if (!f) continue;
      char buf[64];
      while (jx_io_fgets(buf, sizeof buf, f)) {
      }
      jx_io_rewind(f);
      // Up to 21 bytes a call, within the 64-byte buffer. The rewind comes first because the line
      // reads ran until nothing was left.
      while (jx_io_fread(buf, 3, 7, f) > 0) {
      }
      jx_io_fseek(f, -5, 2);
      jx_io_fgetc(f);
      jx_io_fseek(f, 2, 1);
      jx_io_feof(f);
      jx_io_fclose(f);
    }
    char buf[32];
    jx_io_ini_read_string("S", "k", buf, sizeof buf, g_io.entry_count ? g_io.entries[0].second : "x");
  }
  jx_io_deinit();
  return 0;
}
