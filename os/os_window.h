// os_window: windows, the message queue and modal message boxes.
//
// This header starts with the modal message box; windows and their message
// queue join it. The box has a sink for tests and headless runs: while the sink
// is on, no box is shown; each box is logged (caption, text, type) and answered
// from a script of buttons (the first button of the box's type when the script
// is empty). The environment variable JX_MSGBOX_SINK=1 turns the sink on at start.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct OS_WINDOW;  // a window of this layer; defined with the window services

// Box types: buttons in the low 4 bits, icon in 0x70, modality 0x1000.
enum : uint32_t {
  OS_MB_OK = 0x0,
  OS_MB_OKCANCEL = 0x1,
  OS_MB_ABORTRETRYIGNORE = 0x2,
  OS_MB_YESNOCANCEL = 0x3,
  OS_MB_YESNO = 0x4,
  OS_MB_RETRYCANCEL = 0x5,
  OS_MB_ICONHAND = 0x10,
  OS_MB_ICONQUESTION = 0x20,
  OS_MB_ICONEXCLAMATION = 0x30,
  OS_MB_ICONASTERISK = 0x40,
  OS_MB_SYSTEMMODAL = 0x1000,
};
// Buttons a box returns.
enum { OS_IDOK = 1, OS_IDCANCEL = 2, OS_IDABORT = 3, OS_IDRETRY = 4, OS_IDIGNORE = 5, OS_IDYES = 6, OS_IDNO = 7 };

// Shows a modal box owned by `owner` (may be null) and returns the button
// pressed. A null caption shows the default caption "Error". When no box can
// be shown (no display), the text goes to stderr and the first button is returned.
int os_message_box(OS_WINDOW* owner, const char* text, const char* caption, uint32_t type);

struct OS_MSGBOX_ENTRY {
  std::string caption;  // "Error" when the caller gave none
  std::string text;
  uint32_t type;
  bool caption_was_null;
};
void os_msgbox_sink_enable(int on);
int os_msgbox_sink_enabled();
// Queues the button that the next box answers with.
void os_msgbox_sink_answer(int button);
// Boxes logged since the sink was turned on or last cleared.
std::vector<OS_MSGBOX_ENTRY> os_msgbox_sink_log();
void os_msgbox_sink_clear();
// The first button of a box type (what an unanswered box returns).
int os_msgbox_default_button(uint32_t type);
