// Test fixture of the engine modules: a fresh report state for each test,
// the close request counted and the exit hook recorded instead of exiting.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine3d/gen_info.h"
#include "engine3d/gen_mem.h"
#include "tests/jx_test_util.h"

class GenTest : public testing::Test {
 protected:
  static int& closes() {
    static int n = 0;
    return n;
  }
  static std::vector<int>& exits() {
    static std::vector<int> codes;
    return codes;
  }
  void SetUp() override {
    gen_info_reset();
    closes() = 0;
    exits().clear();
    gen_set_close_request([] { closes()++; });
    gen_set_exit_hook([](int code) { exits().push_back(code); });
  }
  void TearDown() override {
    gen_set_close_request(nullptr);
    gen_set_exit_hook(nullptr);
  }
  // error.txt as text ("" when missing).
  static std::string errors() { return jx_test::read_file("error.txt"); }
  // The framed entry gen_fatal_error writes for one message (main build).
  static std::string entry(const std::string& message, const char* eol = "\r\n") {
    std::string dashes(63, '-');
    return std::string("* * * E R R O R ! * * *") + eol + dashes + eol + "Error: " + message + eol + dashes + eol;
  }
  // Number of fatal errors written so far in this test.
  static int error_count() {
    std::string e = errors();
    int n = 0;
    for (size_t at = e.find("* * * E R R O R"); at != std::string::npos; at = e.find("* * * E R R O R", at + 1)) n++;
    return n;
  }
  static bool has_error(const std::string& message) { return errors().find("Error: " + message) != std::string::npos; }
};
