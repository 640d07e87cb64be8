// Single instance: a lock file and a local socket per key under a per-user
// runtime folder. The key comes from a data file (the window class), so it is
// sanitised and hashed into the names, never used as a path.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_sys.h"
#include "os/os_test.h"
#include "os/os_window.h"
#include "os/os_window_local.h"

namespace {

struct Instance {
  pid_t owner = 0;  // the process that made the fds (a forked child must not use them)
  int lock_fd = -1;
  int listen_fd = -1;
  std::string key;
  std::string socket_path;
  std::string lock_path;
};

Instance g_inst;

// Drops what a parent process left behind after a fork, without unlocking it.
void forget_inherited() {
  if (g_inst.owner == 0 || g_inst.owner == getpid()) return;
  if (g_inst.lock_fd >= 0) close(g_inst.lock_fd);
  if (g_inst.listen_fd >= 0) close(g_inst.listen_fd);
  g_inst = Instance{};
}

bool usable_dir(const std::string& dir, bool must_own) {
  struct stat sb {};
  if (lstat(dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return false;
  if (must_own && (sb.st_uid != getuid() || (sb.st_mode & 0077) != 0)) return false;
  return true;
}

std::string runtime_dir() {
  const char* env = getenv("JX_RUNTIME_DIR");
  if (env && env[0] && usable_dir(env, false)) return env;
  env = getenv("XDG_RUNTIME_DIR");
  if (env && env[0] && usable_dir(env, false)) return env;
  std::string dir = "/tmp/jx-" + std::to_string(unsigned(getuid()));
  mkdir(dir.c_str(), 0700);
  if (usable_dir(dir, true)) return dir;  // a folder someone else planted is not ours
  return "";
}

std::string base_name(const char* key) {
  // FNV-1a over the whole key, plus a readable, sanitised prefix.
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) {
    h ^= *p;
    h *= 1099511628211ull;
  }
  std::string name = "jx-";
  for (const char* p = key; *p && name.size() < 3 + 24; ++p) {
    const char c = *p;
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += ok ? c : '_';
  }
  char hex[20];
  snprintf(hex, sizeof hex, "-%016llx", static_cast<unsigned long long>(h));
  return name + hex;
}

// The socket path for a key, or "" when no folder gives one short enough.
std::string socket_path_for(const char* key, std::string* lock_path) {
  std::string dir = runtime_dir();
  if (dir.empty()) return "";
  const std::string base = base_name(key);
  std::string path = dir + "/" + base + ".sock";
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
    dir = "/tmp/jx-" + std::to_string(unsigned(getuid()));
    mkdir(dir.c_str(), 0700);
    if (!usable_dir(dir, true)) return "";
    path = dir + "/" + base + ".sock";
    if (path.size() >= sizeof(sockaddr_un{}.sun_path)) return "";
  }
  if (lock_path) *lock_path = dir + "/" + base + ".lock";
  return path;
}

bool fill_address(const std::string& path, sockaddr_un* addr) {
  memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

void ask_first_to_raise(const std::string& path) {
  sockaddr_un addr;
  if (!fill_address(path, &addr)) return;
  // Non-blocking: a first instance that is not reading (a full backlog) must
  // not hold this one up; the request is then simply lost.
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    static const char kRaise[] = "raise\n";
    ssize_t n = write(fd, kRaise, sizeof kRaise - 1);
    (void)n;
  }
  close(fd);
}

void raise_window(const std::string& key) {
  OS_WINDOW* w = os_find_window(key.c_str(), nullptr);
  if (!w) return;
  os_bring_window_to_top(w);
  if (os_is_iconic(w))
    os_show_window(w, SW_RESTORE);
  else
    os_set_foreground_window(w);
}

}  // namespace

int os_instance_claim(const char* key) {
  if (!key) key = "";
  forget_inherited();
  if (g_inst.lock_fd >= 0 && g_inst.key == key) return 1;
  std::string lock_path;
  const std::string path = socket_path_for(key, &lock_path);
  if (path.empty()) return -1;

  int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    if (err != EWOULDBLOCK) return -1;
    ask_first_to_raise(path);
    return 0;
  }
  if (g_inst.lock_fd >= 0) os_instance_release();  // one key per process

  int lfd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr;
  if (lfd >= 0 && fill_address(path, &addr)) {
    unlink(path.c_str());  // a socket left by a run that died; the lock says it is ours now
    if (bind(lfd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(lfd, 4) != 0) {
      close(lfd);
      lfd = -1;
    }
  }
  g_inst.owner = getpid();
  g_inst.lock_fd = fd;
  g_inst.listen_fd = lfd;
  g_inst.key = key;
  g_inst.socket_path = path;
  g_inst.lock_path = lock_path;
  return 1;
}

void os_instance_release() {
  forget_inherited();
  if (g_inst.lock_fd < 0) return;
  if (g_inst.listen_fd >= 0) {
    close(g_inst.listen_fd);
    unlink(g_inst.socket_path.c_str());
  }
  flock(g_inst.lock_fd, LOCK_UN);
  close(g_inst.lock_fd);
  g_inst = Instance{};
}

void os_instance_release_key(const char* key) {
  forget_inherited();
  if (g_inst.lock_fd >= 0 && key && g_inst.key == key) os_instance_release();
}

std::string os_instance_socket_path(const char* key) { return socket_path_for(key ? key : "", nullptr); }

void os_instance_poll() {
  if (g_inst.listen_fd < 0 || g_inst.owner != getpid()) return;
  for (;;) {
    int c = accept4(g_inst.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) return;
    // Any connection is a request to come to the front; the text is not needed.
    char buf[16];
    ssize_t n = read(c, buf, sizeof buf);
    (void)n;
    close(c);
    raise_window(g_inst.key);
  }
}
