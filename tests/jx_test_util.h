// Shared test helpers. Every test runs in a fresh temporary working folder
// (the programs write their logs in the working folder) and with the message
// box sink on, so no box ever waits for a click.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace jx_test {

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
// Guards a test on the oracle programs it runs: true when all are on the PATH;
// otherwise the test is skipped, or fails under CI=true so a missing install
// step cannot hide, and the caller returns:
//   if (!jx_test::need_programs({"pcxtoppm", "ppmtopcx"})) return;
bool need_programs(std::initializer_list<const char*> names);

}  // namespace jx_test
