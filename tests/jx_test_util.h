// Shared test helpers. Every test runs in a fresh temporary working folder
// (the programs write their logs in the working folder) and with the message
// box sink on, so no box ever waits for a click.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace jx_test {

// How long a test waits for another thread: a broken timer or queue fails the
// test at this deadline instead of hanging it.
constexpr std::chrono::seconds kWaitDeadline{10};

// The test's own working folder (absolute path).
std::string work_dir();
// The source tree (for fixtures): $JX_SOURCE_DIR, else the compiled-in path.
std::string source_dir();
std::string fixture(const std::string& relative);  // source_dir()/tests/fixtures/relative

std::string read_file(const std::string& path);  // whole file; empty when missing
bool file_exists(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Runs a shell command in the working folder; returns its exit status.
int run(const std::string& command);
// True when a program is on the PATH.
bool have_program(const std::string& name);

}  // namespace jx_test
