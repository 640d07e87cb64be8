/*
 * Shows message boxes and template dialogs through SDL, or, while a process-wide sink is on,
 * records them and answers from a queue of scripted buttons with nothing on screen. os_message_box
 * and os_dialog_box both build an entry and offer it to sink_take first; they go on to SDL only
 * when that returns false. If SDL reports failure, the text goes to stderr and a fixed button is
 * returned, so the caller still gets an answer. One mutex guards the sink's flags, queue and log.
 * Entries also have a one-line text form, written to the log file and read back by the decoder.
 */
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "os/os_test.h"
#include "os/os_window.h"
#include "os/os_window_local.h"

namespace {

// The state shared by boxes and dialogs. Answers form one first-in, first-out queue, so a script
// must list them in the order in which the program asks.
struct Sink {
  std::mutex lock;
  bool on = false;
  // Makes the environment count once, so that it can't turn the sink back on after
  // os_msgbox_sink_enable(0).
  bool env_checked = false;
  std::string log_file;  // $JX_MSGBOX_LOG: each entry appended as a line
  std::deque<int> answers;
  std::vector<OS_MSGBOX_ENTRY> log;
};

Sink& sink() {
  static Sink s;
  return s;
}

// The caller must hold s.lock. A value of JX_MSGBOX_SINK that starts with '1' turns the sink on;
// other values leave it as it was.
void check_env(Sink& s) {
  if (s.env_checked) return;
  s.env_checked = true;
  const char* v = getenv("JX_MSGBOX_SINK");
  if (v && v[0] == '1') s.on = true;
  const char* f = getenv("JX_MSGBOX_LOG");
  if (f && f[0]) s.log_file = f;
}

// Opens and closes the file for each entry, so the line is handed over before the caller gets its
// answer. If the file can't be opened, the line is dropped and the box is still answered.
void append_log(const std::string& file, const OS_MSGBOX_ENTRY& entry) {
  FILE* f = fopen(file.c_str(), "ab");
  if (!f) return;
  const std::string line = os_msgbox_entry_encode(entry) + "\n";
  fwrite(line.data(), 1, line.size(), f);
  fclose(f);
}

// The backslash has to be escaped too: otherwise a text holding a backslash followed by 't' would
// come back as a tab.
void escape_into(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c; break;
    }
  }
}

// The fields of a line split at tabs, escapes undone; false for a bad escape.
bool split_fields(const std::string& line, std::vector<std::string>* fields) {
  // Starting with one empty field makes the count one more than the number of tabs: an empty line
  // has one field, and "a" plus a tab has two, the second empty.
  fields->assign(1, std::string());
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields->emplace_back();
      continue;
    }
    if (c != '\\') {
      fields->back() += c;
      continue;
    }
    if (++i >= line.size()) return false;
    const char e = line[i];
    if (e == '\\') fields->back() += '\\';
    else if (e == 't') fields->back() += '\t';
    else if (e == 'n') fields->back() += '\n';
    else if (e == 'r') fields->back() += '\r';
    else return false;
  }
  return true;
}

// An id of 0 marks an unused slot and ends the row, so a real button can't have id 0.
struct ButtonRow {
  uint32_t type;
  int buttons[3];
  const char* names[3];
};

const ButtonRow kButtons[] = {
    {OS_MB_OK, {OS_IDOK, 0, 0}, {"OK", nullptr, nullptr}},
    {OS_MB_OKCANCEL, {OS_IDOK, OS_IDCANCEL, 0}, {"OK", "Cancel", nullptr}},
    {OS_MB_ABORTRETRYIGNORE, {OS_IDABORT, OS_IDRETRY, OS_IDIGNORE}, {"Abort", "Retry", "Ignore"}},
    {OS_MB_YESNOCANCEL, {OS_IDYES, OS_IDNO, OS_IDCANCEL}, {"Yes", "No", "Cancel"}},
    {OS_MB_YESNO, {OS_IDYES, OS_IDNO, 0}, {"Yes", "No", nullptr}},
    {OS_MB_RETRYCANCEL, {OS_IDRETRY, OS_IDCANCEL, 0}, {"Retry", "Cancel", nullptr}},
};

// Only the low four bits choose the row; 0x1030, for instance, is looked up as 0. An unknown value
// falls back to the OK row.
const ButtonRow& row_of(uint32_t type) {
  for (const ButtonRow& r : kButtons)
    if (r.type == (type & 0xF)) return r;
  return kButtons[0];
}

// While the sink is on: logs the entry, takes the next scripted button into
// *button (*scripted false when none is queued) and returns true.
bool sink_take(OS_MSGBOX_ENTRY entry, int* button, bool* scripted) {
  Sink& s = sink();
  // Held through the file write and the answer's removal, so the log, the file and the answers
  // used keep the same order across threads.
  std::lock_guard<std::mutex> g(s.lock);
  check_env(s);
  if (!s.on) return false;
  // Must come before the push_back, which moves the entry's strings away.
  if (!s.log_file.empty()) append_log(s.log_file, entry);
  s.log.push_back(std::move(entry));
  *scripted = !s.answers.empty();
  if (*scripted) {
    *button = s.answers.front();
    s.answers.pop_front();
  }
  return true;
}

}  // namespace

int os_msgbox_default_button(uint32_t type) { return row_of(type).buttons[0]; }

// "box <type> <caption> <text>" or "dialog <name> <caption> <text>", tab-separated.
std::string os_msgbox_entry_encode(const OS_MSGBOX_ENTRY& e) {
  // An empty dialog name is what marks an entry as a box. The item lists, caption_was_null and a
  // dialog's type aren't written, so decoding leaves them at their defaults.
  std::string out = e.dialog.empty() ? "box\t" + std::to_string(e.type) : "dialog\t";
  if (!e.dialog.empty()) escape_into(out, e.dialog);
  out += '\t';
  escape_into(out, e.caption);
  out += '\t';
  escape_into(out, e.text);
  return out;
}

bool os_msgbox_entry_decode(const std::string& line, OS_MSGBOX_ENTRY* e) {
  std::vector<std::string> f;
  if (!e || !split_fields(line, &f) || f.size() != 4) return false;
  *e = OS_MSGBOX_ENTRY{};
  if (f[0] == "box") {
    char* end = nullptr;
    const unsigned long type = strtoul(f[1].c_str(), &end, 10);
    // strtoul stops at once on an empty string, with *end at the terminator, so that case needs
    // its own test. The *end test refuses trailing characters, as in "1x".
    if (f[1].empty() || *end) return false;
    e->type = uint32_t(type);
  } else if (f[0] == "dialog") {
    e->dialog = f[1];
  } else {
    return false;
  }
  e->caption = f[2];
  e->text = f[3];
  return true;
}

// Clears the queue and the log whichever way it switches, so answers must be queued after this
// call. check_env runs first; otherwise a later call could let the environment override the choice
// made here.
void os_msgbox_sink_enable(int on) {
  Sink& s = sink();
  std::lock_guard<std::mutex> g(s.lock);
  check_env(s);
  s.on = on != 0;
  s.answers.clear();
  s.log.clear();
}

int os_msgbox_sink_enabled() {
  Sink& s = sink();
  std::lock_guard<std::mutex> g(s.lock);
  check_env(s);
  return s.on ? 1 : 0;
}

void os_msgbox_sink_answer(int button) {
  Sink& s = sink();
  std::lock_guard<std::mutex> g(s.lock);
  s.answers.push_back(button);
}

std::vector<OS_MSGBOX_ENTRY> os_msgbox_sink_log() {
  Sink& s = sink();
  std::lock_guard<std::mutex> g(s.lock);
  return s.log;
}

void os_msgbox_sink_clear() {
  Sink& s = sink();
  std::lock_guard<std::mutex> g(s.lock);
  s.log.clear();
  s.answers.clear();
}

int os_message_box(OS_WINDOW* owner, const char* text, const char* caption, uint32_t type) {
  const char* shown_caption = caption ? caption : "Error";
  if (text == nullptr) text = "";
  OS_MSGBOX_ENTRY e;
  e.caption = shown_caption;
  e.text = text;
  e.type = type;
  // Kept apart because e.caption already holds the substitute "Error", which would look the same
  // as a caption passed in.
  e.caption_was_null = caption == nullptr;
  int button = 0;
  bool scripted = false;
  // A scripted button is returned as given, without checking that this type of box has it.
  if (sink_take(std::move(e), &button, &scripted)) return scripted ? button : os_msgbox_default_button(type);

  const ButtonRow& r = row_of(type);
  SDL_MessageBoxButtonData buttons[3];
  int n = 0;
  for (int i = 0; i < 3 && r.buttons[i]; ++i) {
    buttons[n].flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
    buttons[n].buttonid = r.buttons[i];
    buttons[n].text = r.names[i];
    ++n;
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  // Keeps only the icon bits: 0x1030 gives 0x30. Values other than the two tested below stay with
  // the information icon.
  uint32_t icon = type & 0x70;
  if (icon == OS_MB_ICONHAND) flags = SDL_MESSAGEBOX_ERROR;
  if (icon == OS_MB_ICONEXCLAMATION) flags = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.window = owner ? os_window_sdl_handle(owner) : nullptr;
  data.title = shown_caption;
  data.message = text;
  data.numbuttons = n;
  data.buttons = buttons;
  int pressed = 0;
  // With pressed starting at 0, a box that closes without a positive button id also takes the path
  // below.
  if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed > 0) return pressed;
  // No display to show it on: the text must still reach someone.
  fprintf(stderr, "%s: %s\n", shown_caption, text);
  return r.buttons[0];
}

namespace {

// What a dialog text shows: the mnemonic marks dropped ("&&" is one '&').
std::string shown_text(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    // Skips the mark and copies what follows: "&Go" becomes "Go" and "Fish && chips" becomes "Fish
    // & chips". A lone '&' at the end must break here, or the loop's ++p would step past the
    // terminator.
    if (*p == '&' && *++p == 0) break;
    out += *p;
  }
  return out;
}

bool has_button(const OS_DIALOG_TEMPLATE* d, int id) {
  for (int i = 0; i < d->button_count; ++i)
    if (d->buttons[i].id == id) return true;
  return false;
}

}  // namespace

int os_dialog_box(OS_WINDOW* owner, const OS_DIALOG_TEMPLATE* d) {
  if (d == nullptr || d->buttons == nullptr || d->button_count <= 0) return -1;
  const int text_count = d->texts ? d->text_count : 0;
  std::string body;
  for (int i = 0; i < text_count; ++i) body += (i ? "\n" : "") + shown_text(d->texts[i].text);
  const char* caption = d->caption ? d->caption : "";
  OS_MSGBOX_ENTRY e;
  e.caption = caption;
  e.text = body;
  e.type = 0;
  e.caption_was_null = d->caption == nullptr;
  e.dialog = d->name ? d->name : "";
  // The entry keeps the items' raw texts, marks included, beside the body as shown.
  for (int i = 0; i < text_count; ++i) e.texts.emplace_back(d->texts[i].id, d->texts[i].text ? d->texts[i].text : "");
  for (int i = 0; i < d->button_count; ++i)
    e.buttons.emplace_back(d->buttons[i].id, d->buttons[i].text ? d->buttons[i].text : "");
  int button = 0;
  bool scripted = false;
  // The answer is used up even if this dialog has no such button; the dialog then returns its
  // cancel id.
  if (sink_take(std::move(e), &button, &scripted)) return scripted && has_button(d, button) ? button : d->cancel_id;

  // b.text points into these strings, so the vector is sized once and must live until
  // SDL_ShowMessageBox returns.
  std::vector<std::string> names(size_t(d->button_count));
  std::vector<SDL_MessageBoxButtonData> buttons(size_t(d->button_count));
  for (int i = 0; i < d->button_count; ++i) {
    names[size_t(i)] = shown_text(d->buttons[i].text);
    SDL_MessageBoxButtonData& b = buttons[size_t(i)];
    b.flags = 0;
    if (d->buttons[i].id == d->default_id) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Uses |= because one button may be both the default and the cancel button.
    if (d->buttons[i].id == d->cancel_id) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    b.buttonid = d->buttons[i].id;
    b.text = names[size_t(i)].c_str();
  }
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = owner ? os_window_sdl_handle(owner) : nullptr;
  data.title = caption;
  data.message = body.c_str();
  data.numbuttons = d->button_count;
  data.buttons = buttons.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) == 0) return has_button(d, pressed) ? pressed : d->cancel_id;
  // No display to show it on: say what was asked and take the way out.
  fprintf(stderr, "%s: %s\n", caption, body.c_str());
  return d->cancel_id;
}
