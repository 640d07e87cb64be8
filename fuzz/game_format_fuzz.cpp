// Formats from data files: the bytes as a format (to its first zero byte),
// checked for both kinds and applied to a value into a small buffer.
#include <cstdint>
#include <cstring>
#include <string>

#include "games/common/jx_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string format(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  char out[24];
  jx_format_text(out, sizeof out, format.c_str(), "JXZARDEK");
  if (strlen(out) >= sizeof out) abort();
  jx_format_int(out, sizeof out, format.c_str(), -2147483647 - 1);
  if (strlen(out) >= sizeof out) abort();
  // A format that passes one check holds at most one '%' that is not "%%".
  if (jx_format_check(format.c_str(), JX_FORMAT_TEXT) && jx_format_check(format.c_str(), JX_FORMAT_INTEGER)) {
    for (size_t i = 0; i < format.size(); ++i)
      if (format[i] == '%' && (i + 1 >= format.size() || format[++i] != '%')) abort();
  }
  return 0;
}
