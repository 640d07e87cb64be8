#include "os/os_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One folder's names, valid while the folder's identity and times stay put.
struct Listing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{}, ctime{};
  std::vector<std::string> names;  // sorted bytewise
};

std::mutex g_lock;
std::unordered_map<std::string, Listing> g_cache;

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
  return true;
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

// The name of `comp` as it exists in `dir`, or empty when nothing matches.
// Called with g_lock held.
std::string lookup(const std::string& dir, const std::string& comp) {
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
  if (!fresh && load(dir, st, &it->second)) {
    if (const std::string* n = find(it->second, comp)) return *n;
  }
  return {};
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

bool resolve(const char* path, std::string* out) {
  if (!path) return false;
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  std::string res;
  if (!p.empty() && p[0] == '/') res.push_back('/');
  bool found = true;  // every component so far exists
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
      std::string m = lookup(res.empty() ? "." : res, comp);
      if (m.empty())
        found = false;
      else
        name = m;
    }
    if (!res.empty() && res.back() != '/') res += '/';
    res += name;
  }
  if (!p.empty() && p.back() == '/' && !res.empty() && res.back() != '/') res += '/';
  *out = std::move(res);
  return true;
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
  if (!mode || !resolve(path, &r)) return nullptr;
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
  if (!resolve(path, &r)) return 0;
  return stat(r.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void os_file_cache_clear() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_cache.clear();
}
