/*
 * Saves built bytes with os_file_replace and reports true only on 1.
 */
#include "tools/mkdata/mk_bytes.h"

#include "os/os_file.h"

namespace mk {

bool write_file(const std::string& path, const Bytes& bytes) {
  return os_file_replace(path.c_str(), bytes.data(), bytes.size()) == 1;
}

}  // namespace mk
