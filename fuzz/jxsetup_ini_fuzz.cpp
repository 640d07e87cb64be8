// The setup tool's INI reader and writer on arbitrary text: the keys it reads
// from JXSetup.ini, names read from the text used as the next names (as the
// tool does with its section lists), and a rewrite of the same text as a
// target INI. Only files in a private folder are ever written.
#include <cstdint>
#include <string>

#include "fuzz/io_fuzz_util.h"
#include "tools/jxsetup/jxsetup_lib.h"

using io_fuzz::path;
using io_fuzz::write;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static const std::string setup = path("JXSetup.ini"), target = path("game.ini");
  write(setup, data, size);
  write(target, data, size);
  char name[256], section[256], key[256], value[256], tiny[2];
  setup_ini_read_string("Application", "Name", name, sizeof name, setup.c_str());
  setup_ini_read_string("Application", "INIFile", value, sizeof value, setup.c_str());
  setup_ini_read_int("Application", "NbSection", setup.c_str());
  setup_ini_read_string("Application", "Section_01", section, sizeof section, setup.c_str());
  setup_ini_read_int(section, "NbKey", setup.c_str());
  setup_ini_read_string(section, "Key_01", key, sizeof key, setup.c_str());
  setup_ini_read_string((std::string(section) + "_hard").c_str(), key, value, sizeof value, setup.c_str());
  setup_ini_read_string(section, key, tiny, sizeof tiny, setup.c_str());
  setup_ini_write(section, key, value, target.c_str());
  setup_ini_write("Display", "Resolution", "640x480x16", target.c_str());
  return 0;
}
