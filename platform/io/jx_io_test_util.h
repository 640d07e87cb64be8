// Helpers of the file module's tests: module start-up, box counting and a
// resource-archive builder written by hand, apart from tools/jxpack.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/os_test.h"
#include "os/os_window.h"
#include "platform/error/jx_error.h"
#include "platform/io/jx_io.h"
#include "platform/list/jx_list.h"
#include "platform/mem/jx_mem.h"
#include "platform/str/jx_str.h"

namespace jx_io_test {

struct Member {
  std::string first, second, data;
  uint8_t key;
};

inline void put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) *s += char(v >> (8 * i));
}

// The archive bytes: members, scrambled table, trailer. `count` overrides
// the entry count of the trailer when not -1.
inline std::string archive(const std::vector<Member>& ms, uint8_t table_key, int64_t count = -1) {
  std::string out, table;
  for (const Member& m : ms) {
    uint32_t offset = uint32_t(out.size());
    for (char c : m.data) out += char(c ^ m.key);
    table += m.first + '\0' + m.second + '\0';
    put32(&table, offset);
    put32(&table, uint32_t(m.data.size()));
    put32(&table, 0);
    table += char(m.key);
  }
  uint32_t table_offset = uint32_t(out.size());
  for (char c : table) out += char(c ^ table_key);
  put32(&out, 0xBABEFACEu);
  put32(&out, table_offset);
  put32(&out, uint32_t(count < 0 ? int64_t(ms.size()) : count));
  out += char(table_key);
  return out;
}

// Boxes shown so far whose text holds `text`.
inline int boxes(const std::string& text) {
  int n = 0;
  for (const OS_MSGBOX_ENTRY& e : os_msgbox_sink_log())
    if (e.text.find(text) != std::string::npos) ++n;
  return n;
}

class IoTest : public testing::Test {
 protected:
  JX_MODULE_INIT err_{0}, list_{0}, str_{0};
  static inline JX_IO_INIT io_{0, nullptr, nullptr};
  void SetUp() override {
    jx_error_init(&err_);
    jx_list_init(&list_);
    jx_str_init(&str_);
    os_msgbox_sink_clear();
  }
  void TearDown() override {
    jx_io_deinit();
    jx_mem_set_stats_writer(nullptr);
    io_ = JX_IO_INIT{0, nullptr, nullptr};
  }
  // Starts the module on `archive_name` (null: no archive).
  int start(const char* archive_name, int verbose = 1, const char* ini = nullptr) {
    io_ = JX_IO_INIT{verbose, archive_name, ini};
    return jx_io_init(&io_);
  }
};

}  // namespace jx_io_test
