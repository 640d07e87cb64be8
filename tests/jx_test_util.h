// Shared test helpers. Every test runs in a fresh temporary working folder
// (the programs write their logs in the working folder) and with the message
// box sink on, so no box ever waits for a click.
#pragma once
#include <chrono>
#include <cstdint>
#include <initializer_list>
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
// True under CI (CI=true): what a developer's machine may skip must run there.
bool in_ci();
// Guards a test on something the machine must provide (`what` names it): true
// when `present`; otherwise the test is skipped, or fails under CI=true so a
// missing install step cannot hide, and the caller returns:
//   if (!jx_test::need(ctx != nullptr, "an OpenGL context")) return;
bool need(bool present, const std::string& what);
// need() for the oracle programs a test runs: all of them on the PATH.
//   if (!jx_test::need_programs({"pcxtoppm", "ppmtopcx"})) return;
bool need_programs(std::initializer_list<const char*> names);

}  // namespace jx_test
