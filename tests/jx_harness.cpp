/*
 * Runs a program on scripted input and gathers its exit code, message boxes and trace into one
 * Result, so that tests can check a child process and an in-process run alike. A Script is plain
 * text built up line by line; a child gets it through a file named in its environment, while an
 * in-process run loads it straight into the os layer. The in-process run, the sample editing and
 * the module fixture change process-wide state such as the working folder, trace hook or box log,
 * so they can't overlap on several threads. The fixture brings the platform modules up in order,
 * takes a memory baseline and checks it before taking them down.
 */
#include "tests/jx_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "os/os_file.h"
#include "platform/list/jx_list.h"
#include "platform/str/jx_str.h"
#include "tests/jx_test_util.h"

// POSIX leaves it to the program to declare this.
extern char** environ;

namespace jx_harness {

namespace {

namespace fs = std::filesystem;

// A final newline adds no empty line, and empty text gives no lines at all.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

Box box_of(const OS_MSGBOX_ENTRY& e) { return Box{e.caption, e.text, e.dialog, e.type}; }

// Waits for the child until the deadline (a pidfd's poll, else waitpid steps);
// kills it when the deadline passes. Returns its wait status, or -1. The
// deadline is multiplied by $JX_TEST_TIME_SCALE when set (CI's
// ThreadSanitizer pass, where a program runs many times slower).
int wait_child(pid_t pid, std::chrono::seconds deadline) {
  // A scale of 1 or less, or one that isn't a number, leaves the deadline as it is.
  if (const char* scale = getenv("JX_TEST_TIME_SCALE"); scale && atoi(scale) > 1) deadline *= atoi(scale);
  int status = 0;
  const int fd = int(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, int(std::chrono::milliseconds(deadline).count()));
    close(fd);
    // Zero means the deadline passed and a negative value that poll failed. Killing the child in
    // both cases keeps the waitpid below from blocking on a program that hangs.
    if (ready <= 0) kill(pid, SIGKILL);
  } else {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        kill(pid, SIGKILL);
        break;
      }
      const timespec step{0, 5000000};
      nanosleep(&step, nullptr);
    }
  }
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return status;
}

}  // namespace

Script& Script::line(const std::string& text) {
  text_ += text + "\n";
  return *this;
}

Script& Script::key(uint32_t at, int scan, bool down, bool alt) {
  return line(std::to_string(at) + " key " + std::to_string(scan) + (down ? " down" : " up") + (alt ? " alt" : ""));
}

// press(100, 57) writes "100 key 57 down" and "120 key 57 up". Lines stay in call order and aren't
// sorted, so to put an event inside the hold, write the two key() calls separately.
Script& Script::press(uint32_t at, int scan, uint32_t hold, bool alt) {
  key(at, scan, true, alt);
  return key(at + hold, scan, false, alt);
}

Script& Script::command(uint32_t at, uint32_t id) { return line(std::to_string(at) + " command " + std::to_string(id)); }
Script& Script::close(uint32_t at) { return line(std::to_string(at) + " close"); }
Script& Script::answer(int button) { return line("answer " + std::to_string(button)); }

// Files of the same name in `to` are replaced and others there stay. The error_code overloads
// report a failed copy through the result instead of throwing.
bool copy_folder(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

Result run_child(const std::string& program, const std::string& folder, const Script& script,
                 const std::vector<std::string>& args, std::chrono::seconds deadline) {
  Result r;
  // The script and logs lie beside `folder`, not in it, so the program doesn't find them among its
  // own files. The path is absolute because the child changes its working folder. `folder` must
  // not end in a slash, or `tag` would be empty.
  const std::string base = fs::absolute(folder).string() + "/..";
  const std::string tag = fs::path(folder).filename().string();
  const std::string script_file = base + "/" + tag + ".script", box_file = base + "/" + tag + ".boxes",
                    trace_file = base + "/" + tag + ".trace", err_file = base + "/" + tag + ".stderr";
  jx_test::write_file(script_file, script.text());
  // Otherwise a child that died before writing its logs would be judged by those of an earlier
  // run. The stderr file is truncated when opened instead.
  fs::remove(box_file);
  fs::remove(trace_file);

  std::vector<std::string> env_text = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "JX_MSGBOX_SINK=1",
                                       "JX_SCRIPT=" + script_file,  "JX_MSGBOX_LOG=" + box_file,
                                       "JX_TRACE=" + trace_file};
  // Inherited values of the six names set above are left out, so each name appears once and the
  // harness's value holds.
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string name = v.substr(0, v.find('='));
    if (name != "SDL_VIDEODRIVER" && name != "SDL_AUDIODRIVER" && name != "JX_MSGBOX_SINK" && name != "JX_SCRIPT" &&
        name != "JX_MSGBOX_LOG" && name != "JX_TRACE")
      env_text.push_back(v);
  }
  std::vector<char*> env;
  // The pointers go into env_text's strings, so nothing may be added to it from here on. The same
  // holds for argv_text below.
  for (std::string& v : env_text) env.push_back(v.data());
  env.push_back(nullptr);
  std::vector<std::string> argv_text = {program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child, in this order, before the program is started, so a relative
  // `program` is looked up from `folder`.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // posix_spawn returns the error number itself. On failure the exit code stays -1.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    r.output = "cannot start " + program;
    return r;
  }
  const int status = wait_child(pid, deadline);
  // A child killed by SIGKILL (9) gives 128 + 9 = 137.
  if (status >= 0) r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  for (const std::string& l : lines_of(jx_test::read_file(box_file))) {
    OS_MSGBOX_ENTRY e;
    if (os_msgbox_entry_decode(l, &e)) r.boxes.push_back(box_of(e));
  }
  r.trace = lines_of(jx_test::read_file(trace_file));
  r.output = jx_test::read_file(err_file);
  return r;
}

Result run_in_process(const std::function<int()>& entry, const std::string& folder, const Script& script) {
  Result r;
  const fs::path home = fs::current_path();
  fs::current_path(folder);
  // Cleared here and again after the return to `home`, since the same relative name means another
  // file once the working folder changes.
  os_file_cache_clear();
  os_msgbox_sink_enable(1);
  std::string error;
  // With a script that can't be loaded, `entry` isn't run: the exit code stays -1 and the output
  // holds the reason.
  if (!os_script_load_text(script.text(), &error)) {
    fs::current_path(home);
    r.output = error;
    return r;
  }
  // The hook is a plain function pointer, so the lambda captures nothing and gets `r` through
  // `user`. It is removed right after the run, before that pointer can outlive `r`.
  os_trace_set_hook([](const char* line, void* user) { static_cast<Result*>(user)->trace.push_back(line); }, &r);
  r.exit_code = entry();
  os_trace_set_hook(nullptr, nullptr);
  for (const OS_MSGBOX_ENTRY& e : os_msgbox_sink_log()) r.boxes.push_back(box_of(e));
  os_msgbox_sink_clear();
  os_script_enable(0);
  fs::current_path(home);
  os_file_cache_clear();
  return r;
}

std::vector<std::string> box_texts(const Result& result) {
  std::vector<std::string> out;
  for (const Box& b : result.boxes) out.push_back(b.caption + ": " + b.text);
  return out;
}

std::string sample(const std::string& from, const std::string& name, const std::function<void()>& edit) {
  // An EXPECT, because the ASSERT macros only work in functions that return void.
  EXPECT_TRUE(copy_folder(from, name));
  if (edit) {
    const fs::path home = fs::current_path();
    fs::current_path(name);
    edit();
    fs::current_path(home);
  }
  return name;
}

void expect_clean_end(const Result& r, int code) {
  EXPECT_EQ(r.exit_code, code) << r.output;
  // The text is searched as well as the exit code, because UBSan by default prints "runtime error"
  // and lets the program go on. After an in-process run that started, the output is empty and the
  // code alone decides.
  EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("runtime error"), std::string::npos) << r.output;
}

std::vector<std::string> state_hashes(const Result& r, uint32_t from, uint32_t count) {
  std::vector<std::string> out;
  for (const std::string& line : r.trace) {
    // stoul reads the tick number and stops at the space; the 8 characters after it are the hash.
    // With from = 10 and count = 3, ticks 10, 11 and 12 are taken. A line that doesn't start with
    // a number throws.
    const uint32_t t = uint32_t(std::stoul(line));
    if (t >= from && t < from + count) out.push_back(line.substr(line.find(' ') + 1, 8));
  }
  return out;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // directory_iterator gives no particular order.
  std::sort(out.begin(), out.end());
  return out;
}

std::string le32(int32_t v) {
  std::string out(4, '\0');
  // Shifts the value instead of copying its memory, so the host's byte order doesn't matter: 258
  // gives 02 01 00 00 and -2 gives FE FF FF FF.
  for (int i = 0; i < 4; ++i) out[size_t(i)] = char(uint32_t(v) >> (8 * i));
  return out;
}

void ModuleTest::SetUp() {
  jx_error_init(&quiet_);
  jx_list_init(&quiet_);
  jx_mem_init(&mem_);
  jx_str_init(&quiet_);
  io_ = JX_IO_INIT{0, nullptr, "settings.ini"};
  jx_io_init(&io_);
  // Called before the baseline is taken, or its lasting block would look like a leak in TearDown.
  jx_io_get_ini_path();  // made once and kept
  base_ = jx_mem_get_used();
  exit_code_ref() = 0;
  os_msgbox_sink_clear();
  fs::create_directories("DATA");
}

void ModuleTest::TearDown() {
  // Must come before the modules go down, as the baseline was taken with all of them up. They then
  // go in the reverse of their SetUp order.
  EXPECT_EQ(jx_mem_get_used(), base_) << "every block is freed";
  jx_io_deinit();
  jx_str_deinit();
  jx_mem_deinit();
  jx_list_deinit();
  jx_error_deinit();
}

std::vector<std::string> ModuleTest::boxes() {
  std::vector<std::string> out;
  for (const OS_MSGBOX_ENTRY& e : os_msgbox_sink_log()) out.push_back(e.text);
  // Emptying the log here is what limits the next call to newer boxes.
  os_msgbox_sink_clear();
  return out;
}

}  // namespace jx_harness
