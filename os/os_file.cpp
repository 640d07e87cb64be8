#include "os/os_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/os_test.h"

namespace {

// One folder's names, valid while the folder's identity and times stay put.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  timespec loaded{};               // the clock when the names were read
  uint64_t generation = 0;         // which reading: every load gives a new one
  std::vector<std::string> names;  // sorted bytewise
};

std::mutex g_lock;
std::unordered_map<std::string, Listing> g_cache;
uint64_t g_generation = 0;
std::atomic<bool> g_trust_listings{false};
std::atomic<bool> g_trust_misses{false};

// A path found missing, by the path as given: the walk stopped at a name
// that one reading of `dir` lacked, every name before it found as given.
// While that folder is the same and that reading still current, the walk
// would stop there again and give the same path.
struct Miss {
  std::string dir;
  uint64_t generation;
  std::string resolved;
};
struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, Miss, PathHash, std::equal_to<>> g_misses;
constexpr size_t kMaxMisses = 4096;  // a program asking for endless names forgets them all at once

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool same_folder(const Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && same_time(l.mtime, st.st_mtim) && same_time(l.ctime, st.st_ctim);
}

bool load(const std::string& dir, const struct stat& st, Listing* out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  out->names.clear();
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    out->names.emplace_back(e->d_name);
  }
  closedir(d);
  std::sort(out->names.begin(), out->names.end());
  out->dev = st.st_dev;
  out->ino = st.st_ino;
  out->mtime = st.st_mtim;
  out->ctime = st.st_ctim;
  clock_gettime(CLOCK_REALTIME, &out->loaded);
  out->generation = ++g_generation;
  return true;
}

// A change after the names were read gives the folder a later time stamp,
// unless the folder's times lie within a stamp's granularity (two seconds on
// the coarsest file systems) of the reading: only then can a listing that
// looks current miss a name.
bool may_be_stale(const Listing& l) {
  if (g_trust_listings) return false;
  const auto recent = [&l](const timespec& t) { return t.tv_sec >= l.loaded.tv_sec - 2; };
  return recent(l.mtime) || recent(l.ctime);
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equal_nocase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

const std::string* find(const Listing& l, const std::string& name) {
  if (std::binary_search(l.names.begin(), l.names.end(), name)) return &name;
  for (const std::string& n : l.names)
    if (equal_nocase(n, name)) return &n;
  return nullptr;
}

// The name of `comp` as it exists in `dir`, or empty when nothing matches;
// then *settled gets the generation of a current reading of the folder that
// lacks the name, or stays 0 when none decided it. Called with g_lock held.
std::string lookup(const std::string& dir, const std::string& comp, uint64_t* settled) {
  struct stat st;
  // The exact name wins, and needs no listing.
  if (lstat((dir + "/" + comp).c_str(), &st) == 0) return comp;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  auto it = g_cache.find(dir);
  bool fresh = false;
  if (it == g_cache.end() || !same_folder(it->second, st)) {
    Listing l;
    if (!load(dir, st, &l)) return {};
    it = g_cache.insert_or_assign(dir, std::move(l)).first;
    fresh = true;
  }
  if (const std::string* n = find(it->second, comp)) {
    struct stat entry;
    if (fresh || lstat((dir + "/" + *n).c_str(), &entry) == 0) return *n;
  }
  // The folder may have changed within its time stamp's granularity.
  if (!fresh && may_be_stale(it->second) && load(dir, st, &it->second)) {
    if (const std::string* n = find(it->second, comp)) return *n;
  }
  if (!may_be_stale(it->second)) *settled = it->second.generation;
  return {};
}

// Whether a recorded miss still holds: its folder read the same and the
// reading that lacked the name still the current one. Called with g_lock held.
bool miss_holds(const Miss& m) {
  auto it = g_cache.find(m.dir);
  if (it == g_cache.end() || it->second.generation != m.generation) return false;
  if (g_trust_misses) return true;
  struct stat st;
  return stat(m.dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && same_folder(it->second, st) &&
         !may_be_stale(it->second);
}

// Whether `path` is a recorded miss that still holds; a record that no
// longer does is dropped. For callers that need nothing else of a missing path.
bool known_missing(const char* path) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!path || g_misses.empty()) return false;
  auto m = g_misses.find(std::string_view(path));
  if (m == g_misses.end()) return false;
  if (miss_holds(m->second)) return true;
  g_misses.erase(m);
  return false;
}

std::string parent_of(const std::string& resolved) {
  size_t k = resolved.find_last_of('/');
  if (k == std::string::npos) return ".";
  if (k == 0) return "/";
  return resolved.substr(0, k);
}

void forget(const std::string& dir) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_cache.erase(dir);
}

// The path with '/' for '\\', empty components dropped and a trailing '/'
// kept, as the walk below writes it when every name exists as given.
std::string as_given(const std::string& p) {
  std::string res;
  if (!p.empty() && p[0] == '/') res.push_back('/');
  for (size_t i = 0; i < p.size();) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    if (j > i) {
      if (!res.empty() && res.back() != '/') res += '/';
      res.append(p, i, j - i);
    }
    i = j + 1;
  }
  if (!p.empty() && p.back() == '/' && !res.empty() && res.back() != '/') res += '/';
  return res;
}

// *missing (when given) is set when a name of the path is known to be absent.
bool resolve(const char* path, std::string* out, bool* missing = nullptr) {
  if (!path) return false;
  // A path asked for again and again that is not there (a level naming files
  // it does not ship) is answered from the folder's reading with one stat.
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto m = g_misses.empty() ? g_misses.end() : g_misses.find(std::string_view(path));
    if (m != g_misses.end()) {
      if (miss_holds(m->second)) {
        *out = m->second.resolved;
        if (missing) *missing = true;
        return true;
      }
      g_misses.erase(m);
    }
  }
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  // The common case in one call: a path that exists as given has every
  // component found under its own name, which is what the walk returns.
  {
    std::string given = as_given(p);
    struct stat st;
    if (!given.empty() && lstat(given.c_str(), &st) == 0) {
      *out = std::move(given);
      return true;
    }
  }
  std::string res;
  if (!p.empty() && p[0] == '/') res.push_back('/');
  bool found = true;     // every component so far exists
  bool as_named = true;  // and under the name given
  std::string miss_dir;
  uint64_t miss_generation = 0;
  std::lock_guard<std::mutex> hold(g_lock);
  size_t i = 0;
  while (i < p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    i = j + 1;
    if (comp.empty()) continue;
    std::string name = comp;
    if (comp != "." && comp != ".." && found) {
      const std::string dir = res.empty() ? "." : res;
      uint64_t settled = 0;
      std::string m = lookup(dir, comp, &settled);
      if (m.empty()) {
        found = false;
        if (as_named && settled) {
          miss_dir = dir;
          miss_generation = settled;
        }
      } else {
        as_named = as_named && m == comp;
        name = m;
      }
    }
    if (!res.empty() && res.back() != '/') res += '/';
    res += name;
  }
  if (!p.empty() && p.back() == '/' && !res.empty() && res.back() != '/') res += '/';
  if (miss_generation) {
    if (g_misses.size() >= kMaxMisses) g_misses.clear();
    g_misses.insert_or_assign(std::string(path), Miss{std::move(miss_dir), miss_generation, res});
  }
  *out = std::move(res);
  return true;
}

// A replacement in progress: the temporary file and the target it goes over.
struct Pending {
  std::string temp, target;
};

std::mutex g_pending_lock;
std::unordered_map<FILE*, Pending> g_pending;
std::atomic<bool> g_fail_next_replace{false};
std::atomic<int> g_replace_commits{0};
std::atomic<bool> g_sync{true};

// The file a replacement of `resolved` writes: the target itself, the file a
// symbolic link names, or empty when the target is something else (a folder,
// a device) that a rename must not replace. `mode` gets an existing file's
// permissions, else 0.
std::string replace_target(const std::string& resolved, mode_t* mode) {
  struct stat st;
  *mode = 0;
  if (lstat(resolved.c_str(), &st) != 0) return errno == ENOENT ? resolved : std::string();
  std::string target = resolved;
  if (S_ISLNK(st.st_mode)) {
    char* real = realpath(resolved.c_str(), nullptr);
    if (!real) return {};
    target = real;
    free(real);
    if (stat(target.c_str(), &st) != 0) return {};
  }
  if (!S_ISREG(st.st_mode)) return {};
  *mode = st.st_mode & 07777;
  return target;
}

// Creates a fresh temporary file beside `target`; -1 when none can be made.
int open_temp(const std::string& target, std::string* temp) {
  static std::atomic<unsigned> serial{0};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned v = unsigned(getpid()) * 2654435761u + serial.fetch_add(1) * 40503u + unsigned(attempt);
    std::string name = target + ".";
    for (int i = 0; i < 6; ++i, v /= 36) name += digits[v % 36];
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *temp = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

int os_file_resolve(const char* path, char* out, size_t cap) {
  std::string r;
  if (!out || cap == 0) return 0;
  out[0] = 0;
  if (!resolve(path, &r) || r.size() + 1 > cap) return 0;
  memcpy(out, r.c_str(), r.size() + 1);
  return 1;
}

FILE* os_fopen(const char* path, const char* mode) {
  std::string r;
  bool missing = false;
  // Nothing to read or update.
  if (mode && mode[0] == 'r' && known_missing(path)) {
    errno = ENOENT;
    return nullptr;
  }
  if (!mode || !resolve(path, &r, &missing)) return nullptr;
  if (missing && mode[0] == 'r') {
    errno = ENOENT;
    return nullptr;
  }
  FILE* f = fopen(r.c_str(), mode);
  if (f && (strchr(mode, 'w') || strchr(mode, 'a'))) forget(parent_of(r));
  return f;
}

int os_remove(const char* path) {
  std::string r;
  if (!resolve(path, &r)) return -1;
  int rc = remove(r.c_str());
  forget(parent_of(r));
  return rc == 0 ? 0 : -1;
}

int os_rename(const char* from, const char* to) {
  std::string a, b;
  if (!resolve(from, &a) || !resolve(to, &b)) return -1;
  int rc = rename(a.c_str(), b.c_str());
  forget(parent_of(a));
  forget(parent_of(b));
  return rc == 0 ? 0 : -1;
}

int os_file_exists(const char* path) {
  std::string r;
  struct stat st;
  bool missing = false;
  if (known_missing(path) || !resolve(path, &r, &missing) || missing) return 0;
  return stat(r.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int os_file_same(const char* a, const char* b) {
  std::string ra, rb;
  struct stat sa, sb;
  bool missing = false;
  if (known_missing(a) || known_missing(b)) return 0;
  if (!resolve(a, &ra, &missing) || missing || !resolve(b, &rb, &missing) || missing) return 0;
  if (stat(ra.c_str(), &sa) != 0 || stat(rb.c_str(), &sb) != 0) return 0;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int os_file_create_new(const char* path) {
  std::string r;
  if (!resolve(path, &r)) return -1;
  // An existing name in another case was resolved to, so O_EXCL sees it.
  int fd = open(r.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? 0 : -1;
  close(fd);
  forget(parent_of(r));
  return 1;
}

FILE* os_file_replace_open(const char* path) {
  std::string r, temp;
  if (!resolve(path, &r) || r.empty()) return nullptr;
  mode_t mode;
  const std::string target = replace_target(r, &mode);
  if (target.empty()) return nullptr;
  int fd = open_temp(target, &temp);
  if (fd < 0) return nullptr;
  forget(parent_of(temp));
  if (mode) fchmod(fd, mode);
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    unlink(temp.c_str());
    return nullptr;
  }
  std::lock_guard<std::mutex> hold(g_pending_lock);
  g_pending[f] = Pending{std::move(temp), target};
  return f;
}

namespace {

bool take_pending(FILE* f, Pending* out) {
  std::lock_guard<std::mutex> hold(g_pending_lock);
  auto it = g_pending.find(f);
  if (it == g_pending.end()) return false;
  *out = std::move(it->second);
  g_pending.erase(it);
  return true;
}

}  // namespace

int os_file_replace_commit(FILE* f) {
  Pending p;
  if (!f || !take_pending(f, &p)) return 0;
  ++g_replace_commits;
  bool ok = !ferror(f) && fflush(f) == 0 && (!g_sync || fsync(fileno(f)) == 0);
  if (g_fail_next_replace.exchange(false)) ok = false;
  if (fclose(f) != 0) ok = false;
  if (ok && rename(p.temp.c_str(), p.target.c_str()) != 0) ok = false;
  if (!ok) unlink(p.temp.c_str());
  forget(parent_of(p.target));
  return ok ? 1 : 0;
}

void os_file_replace_abort(FILE* f) {
  Pending p;
  if (!f || !take_pending(f, &p)) return;
  fclose(f);
  unlink(p.temp.c_str());
  forget(parent_of(p.temp));
}

int os_file_replace(const char* path, const void* data, size_t size) {
  FILE* f = os_file_replace_open(path);
  if (!f) return 0;
  if (size > 0 && fwrite(data, 1, size, f) != size) {
    os_file_replace_abort(f);
    return 0;
  }
  return os_file_replace_commit(f);
}

void os_file_test_fail_next_replace() { g_fail_next_replace = true; }
int os_file_test_replace_count() { return g_replace_commits; }
void os_file_test_sync(int on) { g_sync = on != 0; }
void os_file_test_trust_listings(int on) { g_trust_listings = on != 0; }
void os_file_test_trust_misses(int on) { g_trust_misses = on != 0; }

void os_file_test_forget_misses() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_misses.clear();
}

void os_file_cache_clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_cache.clear();
}
