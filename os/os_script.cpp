// Script files for headless runs of a whole program, and the run's trace.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "os/os_test.h"

namespace {

// Window events that take no arguments, by their word in the file.
const struct {
  const char* word;
  OS_SCRIPT_KIND kind;
} kPlainEvents[] = {
    {"focus_gained", OS_SE_FOCUS_GAINED}, {"focus_lost", OS_SE_FOCUS_LOST}, {"minimized", OS_SE_MINIMIZED},
    {"maximized", OS_SE_MAXIMIZED},       {"restored", OS_SE_RESTORED},     {"close", OS_SE_CLOSE},
};

// Events whose arguments are numbers: the word, the kind and where each
// number goes (x, y, dx, dy, code).
enum Field { F_CODE, F_X, F_Y, F_DX, F_DY };
// The length of fields is also the exact number of arguments the event takes.
const struct {
  const char* word;
  OS_SCRIPT_KIND kind;
  std::vector<Field> fields;
} kNumberEvents[] = {
    {"command", OS_SE_COMMAND, {F_CODE}},
    {"mouse_move", OS_SE_MOUSE_MOVE, {F_X, F_Y, F_DX, F_DY}},
    {"wheel", OS_SE_MOUSE_WHEEL, {F_DY}},
    {"size", OS_SE_SIZE, {F_X, F_Y}},
    {"move", OS_SE_MOVE, {F_X, F_Y}},
};

// Accepts a word only if all of it is a decimal number: "12x" fails on *end. errno is cleared
// first because strtol sets it on overflow but doesn't reset it on success.
bool to_long(const std::string& word, long* out) {
  if (word.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = strtol(word.c_str(), &end, 10);
  if (*end || errno) return false;
  *out = v;
  return true;
}

bool to_int(const std::string& word, int32_t* out) {
  long v = 0;
  // The range is checked in long, before the cast, since long may be wider than 32 bits.
  if (!to_long(word, &v) || v < INT32_MIN || v > INT32_MAX) return false;
  *out = int32_t(v);
  return true;
}

bool down_word(const std::string& word, int32_t* down) {
  if (word == "down") return *down = 1, true;
  if (word == "up") return *down = 0, true;
  return false;
}

// One event line after its time: false when the line says nothing valid.
bool parse_event(std::istringstream& in, OS_SCRIPT_EVENT* e) {
  std::string word;
  in >> word;
  *e = OS_SCRIPT_EVENT{};
  std::vector<std::string> args;
  // Splitting at whitespace means that runs of spaces are lost, which also affects the text event.
  for (std::string a; in >> a;) args.push_back(a);
  for (const auto& row : kPlainEvents)
    if (word == row.word) return e->kind = row.kind, args.empty();
  for (const auto& row : kNumberEvents) {
    if (word != row.word) continue;
    if (args.size() != row.fields.size()) return false;
    e->kind = row.kind;
    for (size_t i = 0; i < args.size(); ++i) {
      // Indexed by Field, so the order here must match the enum's.
      int32_t* to[] = {&e->code, &e->x, &e->y, &e->dx, &e->dy};
      if (!to_int(args[i], to[row.fields[i]])) return false;
    }
    return true;
  }
  if (word == "key") {
    e->kind = OS_SE_KEY;
    // Needs a code from 1 to 255 and then "down" or "up"; the words after that are optional flags
    // in any order.
    if (args.size() < 2 || !to_int(args[0], &e->code) || e->code < 1 || e->code > 255 || !down_word(args[1], &e->down))
      return false;
    for (size_t i = 2; i < args.size(); ++i) {
      if (args[i] == "alt") e->flags |= OS_SE_ALT;
      else if (args[i] == "repeat") e->flags |= OS_SE_REPEAT;
      else return false;
    }
    return true;
  }
  if (word == "mouse_button") {
    e->kind = OS_SE_MOUSE_BUTTON;
    return args.size() == 4 && to_int(args[0], &e->code) && e->code >= 0 && e->code <= 3 &&
           down_word(args[1], &e->down) && to_int(args[2], &e->x) && to_int(args[3], &e->y);
  }
  if (word == "text") {
    e->kind = OS_SE_TEXT;
    std::string joined;
    // Puts one space between words, however many the line had: "9 text a   b" gives "a b".
    for (const auto& a : args) joined += (joined.empty() ? "" : " ") + a;
    // Using >= leaves room for the terminating null that memcpy copies as well.
    if (joined.empty() || joined.size() >= sizeof e->text) return false;
    memcpy(e->text, joined.c_str(), joined.size() + 1);
    return true;
  }
  return false;
}

// An installed hook takes the lines in place of the file, which is opened when the first line
// needs it.
struct Trace {
  std::mutex lock;
  OS_TRACE_HOOK hook = nullptr;
  void* user = nullptr;
  FILE* file = nullptr;
};

Trace& trace() {
  static Trace t;
  return t;
}

const char* trace_path() {
  const char* p = getenv("JX_TRACE");
  return p && p[0] ? p : nullptr;
}

}  // namespace

// Parses the whole text before applying anything, so one bad line leaves the script and the queued
// answers untouched. Returns 1 on success, or 0 with the line's number and text in *error.
int os_script_load_text(const std::string& text, std::string* error) {
  std::vector<std::pair<uint32_t, OS_SCRIPT_EVENT>> events;
  std::vector<int> answers;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // getline leaves the '\r' of a CRLF ending, which would otherwise show up in the error
    // message.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string first;
    if (!(in >> first) || first[0] == '#') continue;
    long at = 0;
    int32_t button = 0;
    OS_SCRIPT_EVENT e{};
    bool ok = false;
    if (first == "answer") {
      std::string b, rest;
      // Trying to read one more word refuses a line such as "answer 6 7".
      ok = (in >> b) && to_int(b, &button) && !(in >> rest);
      if (ok) answers.push_back(button);
    } else {
      ok = to_long(first, &at) && at >= 0 && at <= INT32_MAX && parse_event(in, &e);
      if (ok) events.emplace_back(uint32_t(at), e);
    }
    if (!ok) {
      if (error) *error = "script line " + std::to_string(number) + ": " + line;
      return 0;
    }
  }
  os_script_enable(1);
  for (const auto& [at, e] : events) os_script_push(at, &e);
  for (int b : answers) os_msgbox_sink_answer(b);
  return 1;
}

int os_script_load_file(const char* path, std::string* error) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) {
    if (error) *error = std::string("cannot read the script ") + (path ? path : "(none)");
    return 0;
  }
  std::string text;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  fclose(f);
  return os_script_load_text(text, error);
}

// Returns 0 when no script is named, 1 when it was loaded and -1 when loading failed, with the
// reason on stderr.
int os_script_start_from_env() {
  const char* path = getenv("JX_SCRIPT");
  if (!path || !path[0]) return 0;
  // Must come before the load: enabling the sink clears its queue, and would throw away the
  // answers the script has just added.
  os_msgbox_sink_enable(1);
  std::string error;
  if (os_script_load_file(path, &error)) return 1;
  fprintf(stderr, "%s\n", error.c_str());
  return -1;
}

void os_trace_set_hook(OS_TRACE_HOOK hook, void* user) {
  Trace& t = trace();
  std::lock_guard<std::mutex> g(t.lock);
  t.hook = hook;
  t.user = user;
}

// True when a path is named, even if that file can't be opened.
int os_trace_enabled() {
  Trace& t = trace();
  std::lock_guard<std::mutex> g(t.lock);
  return t.hook || trace_path() ? 1 : 0;
}

void os_trace_line(const char* line) {
  Trace& t = trace();
  std::lock_guard<std::mutex> g(t.lock);
  if (!line) return;
  if (t.hook) {
    // Runs with the lock held, and std::mutex isn't recursive, so a hook must not call the trace
    // functions itself.
    t.hook(line, t.user);
    return;
  }
  if (!t.file) {
    const char* path = trace_path();
    // A failed open leaves t.file null, so the next line tries again.
    if (!path || !(t.file = fopen(path, "ab"))) return;
  }
  fputs(line, t.file);
  fputc('\n', t.file);
  // Flushed after each line, so the trace up to that point survives if the program ends abruptly.
  fflush(t.file);
}

// Later lines may still follow: the next one reads JX_TRACE again and reopens the file for
// appending.
void os_trace_close() {
  Trace& t = trace();
  std::lock_guard<std::mutex> g(t.lock);
  if (t.file) fclose(t.file);
  t.file = nullptr;
}
