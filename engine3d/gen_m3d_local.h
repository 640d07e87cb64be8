// Private to the mesh module's sources.
#pragma once
#include <cstddef>

#include "engine3d/gen_info.h"
#include "engine3d/gen_m3d.h"

// Lines for history.txt gathered into a few appends (a listing can run to
// thousands of lines); written when full and when the log goes out of scope.
class gen_m3d_log {
 public:
  ~gen_m3d_log() { flush(); }
  void add(const char* format, ...) GEN_PRINTF(2, 3);
  void flush();

 private:
  char text_[1400] = {};
  size_t used_ = 0;
};
