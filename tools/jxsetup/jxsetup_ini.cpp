// The tool's own INI reader and writer, on plain files through os_file.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_file.h"
#include "tools/jxsetup/jxsetup_lib.h"

namespace {

// Longest piece of a line the reader takes at once.
constexpr int kPiece = 254;

bool is_header(const std::string& line, const char* section) {
  const size_t n = strlen(section);
  return line.size() > n + 1 && line[0] == '[' && line.compare(1, n, section) == 0 && line[n + 1] == ']';
}

// A key line names the whole key: "Resolution=" is not "ResolutionX=".
bool is_key(const std::string& line, const char* key) {
  const size_t n = strlen(key);
  return line.size() > n && line.compare(0, n, key) == 0 && line[n] == '=';
}

// Splits a file's bytes into lines without their line ends (CR LF or LF); a
// last line without an end is a line all the same.
std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    size_t cut = end;
    while (cut > start && bytes[cut - 1] == '\r') --cut;
    lines.push_back(bytes.substr(start, cut - start));
    start = end + 1;
  }
  return lines;
}

// The whole file; false when it cannot be read.
bool read_whole(FILE* f, std::string* out) {
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  return !ferror(f);
}

}  // namespace

int setup_ini_read_string(const char* section, const char* key, char* buffer, int size, const char* file) {
  if (buffer && size > 0) buffer[0] = 0;
  if (!section || !key || !buffer || size <= 0 || !file) return 0;
  FILE* f = os_fopen(file, "rb");
  if (!f) return 0;
  char piece[kPiece + 1];
  bool in_section = false;
  int copied = 0;
  while (fgets(piece, sizeof piece, f)) {
    std::string line(piece);
    for (int i = 0; i < 2 && !line.empty() && (line.back() == '\r' || line.back() == '\n'); ++i) line.pop_back();
    if (!in_section) {
      in_section = is_header(line, section);
      continue;
    }
    if (!line.empty() && line[0] == '[') break;
    if (is_key(line, key)) {
      const std::string value = line.substr(strlen(key) + 1);
      copied = int(std::min(value.size(), size_t(size - 1)));
      memcpy(buffer, value.data(), size_t(copied));
      buffer[copied] = 0;
      break;
    }
  }
  fclose(f);
  return copied;
}

int setup_ini_read_int(const char* section, const char* key, const char* file) {
  char text[256];
  if (!setup_ini_read_string(section, key, text, sizeof text, file)) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    if (v > -(long long)INT_MIN) v = -(long long)INT_MIN;  // clamp, never overflow
  }
  if (negative) v = -v;
  return v > INT_MAX ? INT_MAX : int(v);
}

int setup_ini_write(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !key || !value || !file) return 0;
  const std::string entry = std::string(key) + "=" + value + "\r\n";
  std::string out;
  if (!os_file_exists(file)) {
    out = "[" + std::string(section) + "]\r\n" + entry;
  } else {
    // A file that is there but cannot be read is never replaced.
    FILE* f = os_fopen(file, "rb");
    if (!f) return 0;
    std::string bytes;
    const bool ok = read_whole(f, &bytes);
    fclose(f);
    if (!ok) return 0;
    const std::vector<std::string> lines = split_lines(bytes);
    size_t i = 0;
    while (i < lines.size() && !is_header(lines[i], section)) out += lines[i++] + "\r\n";
    if (i == lines.size()) {
      out += "\r\n[" + std::string(section) + "]\r\n" + entry;
    } else {
      out += lines[i++] + "\r\n";
      // The section's other keys stay; the key goes where its old line was,
      // else after the last of them.
      while (i < lines.size() && !lines[i].empty() && lines[i][0] != '[' && !is_key(lines[i], key))
        out += lines[i++] + "\r\n";
      out += entry;
      if (i < lines.size() && is_key(lines[i], key)) ++i;
      while (i < lines.size()) out += lines[i++] + "\r\n";
    }
  }
  return os_file_replace(file, out.data(), out.size());
}
