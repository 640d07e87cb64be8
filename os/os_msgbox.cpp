#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "os/os_test.h"
#include "os/os_window.h"
#include "os/os_window_local.h"

namespace {

struct Sink {
  std::mutex lock;
  bool on = false;
  bool env_checked = false;
  std::deque<int> answers;
  std::vector<OS_MSGBOX_ENTRY> log;
};

Sink& sink() {
  static Sink s;
  return s;
}

void check_env(Sink& s) {
  if (s.env_checked) return;
  s.env_checked = true;
  const char* v = getenv("JX_MSGBOX_SINK");
  if (v && v[0] == '1') s.on = true;
}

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

const ButtonRow& row_of(uint32_t type) {
  for (const ButtonRow& r : kButtons)
    if (r.type == (type & 0xF)) return r;
  return kButtons[0];
}

}  // namespace

int os_msgbox_default_button(uint32_t type) { return row_of(type).buttons[0]; }

void os_msgbox_sink_enable(int on) {
  Sink& s = sink();
  std::lock_guard<std::mutex> g(s.lock);
  s.env_checked = true;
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
  {
    Sink& s = sink();
    std::lock_guard<std::mutex> g(s.lock);
    check_env(s);
    if (s.on) {
      s.log.push_back(OS_MSGBOX_ENTRY{shown_caption, text, type, caption == nullptr});
      int button = os_msgbox_default_button(type);
      if (!s.answers.empty()) {
        button = s.answers.front();
        s.answers.pop_front();
      }
      return button;
    }
  }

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
  if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed > 0) return pressed;
  // No display to show it on: the text must still reach someone.
  fprintf(stderr, "%s: %s\n", shown_caption, text);
  return r.buttons[0];
}
