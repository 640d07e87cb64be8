// JXZARDEK's game memory.
#include <cstdarg>

#include "games/jxzardek/zardek_world.h"

namespace zardek {

State zk;

bool fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfatal_error(format, args);
  va_end(args);
  tw_exit(1);
  // Reached only when tw_exit returns, so a caller can return this value and unwind.
  return false;
}

}  // namespace zardek
