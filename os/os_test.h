// Test hooks of the os layer, off unless a test (or a headless run) turns them
// on. Every hook of the layer is declared here, so a program's own headers stay
// free of them.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "os/os_input.h"
#include "os/os_surface.h"
#include "os/os_window.h"

// --- Windows and the queue ---------------------------------------------------

// Fixes the screen size and work area (a width of 0 removes the override).
void os_screen_set_test_geometry(int32_t width, int32_t height, const OS_RECT* work_area);
// Messages waiting.
int os_queue_length();

// --- Scripted input on a virtual clock ---------------------------------------

// While scripting is on, the system's event queue is ignored; events pushed
// with a time are handled by os_peek_message once the virtual clock has reached
// that time, on the path real events take: the window gets its messages and
// the input devices their state. The virtual clock starts at 0.
enum OS_SCRIPT_KIND {
  OS_SE_KEY,           // code: set-1 scan code (extended keys +128); down; flags
  OS_SE_TEXT,          // text: typed characters, UTF-8
  OS_SE_MOUSE_MOVE,    // x, y in the client area; dx, dy the movement
  OS_SE_MOUSE_BUTTON,  // code: 0 left, 1 right, 2 middle, 3 fourth; down; x, y
  OS_SE_MOUSE_WHEEL,   // dy: notches, positive away from the user
  OS_SE_FOCUS_GAINED,
  OS_SE_FOCUS_LOST,
  OS_SE_SIZE,          // x, y: the new client width and height
  OS_SE_MOVE,          // x, y: the new client position on the screen
  OS_SE_MINIMIZED,
  OS_SE_MAXIMIZED,
  OS_SE_RESTORED,
  OS_SE_CLOSE,         // the user closes the window
  OS_SE_COMMAND,       // code: a window-menu command the user chose (WM_COMMAND)
};
enum : uint32_t {
  OS_SE_ALT = 1,     // a key with Alt held
  OS_SE_REPEAT = 2,  // a key's auto-repeat
};
struct OS_SCRIPT_EVENT {
  OS_SCRIPT_KIND kind;
  OS_WINDOW* window;  // null: the foreground window
  int32_t code;
  int32_t down;       // 1 pressed, 0 released
  uint32_t flags;     // OS_SE_ALT, OS_SE_REPEAT
  int32_t x, y, dx, dy;
  char text[32];
};
// While scripting is on the tick count is the virtual clock, and timers
// started meanwhile follow it (os_timer.h): os_script_advance and
// os_wait_message fire their callbacks on the calling thread.
void os_script_enable(int on);  // also clears the script, the clock and its timers
void os_script_push(uint32_t at_ms, const OS_SCRIPT_EVENT* event);
void os_script_advance(uint32_t ms);
uint32_t os_script_now();
int os_script_pending();  // events not yet due

// A script file, one line each (blank lines and '#' comments skipped):
//   <ms> key <scan code> down|up [alt] [repeat]
//   <ms> text <characters>            <ms> command <id>
//   <ms> mouse_move <x> <y> <dx> <dy> <ms> mouse_button <0-3> down|up <x> <y>
//   <ms> wheel <notches>              <ms> size <w> <h>    <ms> move <x> <y>
//   <ms> focus_gained | focus_lost | minimized | maximized | restored | close
//   answer <button>                   (the next box or dialog the sink answers)
// Turns scripting on (clock at 0) and pushes every event; 1, or 0 with the
// first bad line in *error and nothing changed.
int os_script_load_text(const std::string& text, std::string* error);
int os_script_load_file(const char* path, std::string* error);
// For a program run as a child: with $JX_SCRIPT set, loads that file and
// turns the message-box sink on (1; -1 and a line on stderr for a bad file);
// 0 without the variable. $JX_MSGBOX_LOG names a file the sink appends each
// box to (os_msgbox_entry_encode), $JX_TRACE one os_trace_line writes to.
int os_script_start_from_env();

// --- Traces ------------------------------------------------------------------

// A run's trace: lines a program writes as it goes (per-tick state hashes),
// to the hook when one is set, else to the file $JX_TRACE names, else nowhere.
typedef void (*OS_TRACE_HOOK)(const char* line, void* user);
void os_trace_set_hook(OS_TRACE_HOOK hook, void* user);
int os_trace_enabled();
void os_trace_line(const char* line);
void os_trace_close();  // closes the file (the next line opens it again, appending)

// --- Message-box sink --------------------------------------------------------

// While the sink is on, no box or dialog is shown; each is logged and answered
// from one script of buttons, in the order they come. An unanswered box gives
// the first button of its type. A dialog gives its cancel id when the script
// is empty or the answer names none of its buttons, so a headless run never
// picks one of its other buttons by chance. The environment variable
// JX_MSGBOX_SINK=1 turns the sink on at start.
struct OS_MSGBOX_ENTRY {
  std::string caption;  // "Error" when a box's caller gave none
  std::string text;     // a dialog's static texts, one a line
  uint32_t type = 0;    // a box's type; 0 for a dialog
  bool caption_was_null = false;
  // Dialogs only: the template's name, its static texts and its buttons
  // (id and text as the template has them, mnemonic marks kept).
  std::string dialog;
  std::vector<std::pair<int, std::string>> texts, buttons;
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
// One logged entry as one line of text (tabs and line ends escaped), and back.
std::string os_msgbox_entry_encode(const OS_MSGBOX_ENTRY& entry);
bool os_msgbox_entry_decode(const std::string& line, OS_MSGBOX_ENTRY* entry);

// --- Single instance ---------------------------------------------------------

// Path of the socket for a key; empty when the folder is unusable.
std::string os_instance_socket_path(const char* key);

// --- Display modes and surfaces ----------------------------------------------

// The desktop mode the layer reports (width 0: the real one).
void os_display_test_set_desktop(int width, int height, int bits);
// A mode set or settings change of this size (depth 0: any) answers `result`
// (0 clears every forced result).
void os_display_test_fail_mode(int width, int height, int bits, int result);
// The next `count` locks or blits of any surface answer `error`.
void os_surface_test_fail(int error, int count);
// Marks a surface lost (the primary's back buffer with it).
void os_surface_test_lose(OS_SURFACE* s);
// The frame presented last, 0xRRGGBB words, and its size: the whole window as
// a player sees it, its menu bar above the client area's picture.
const std::vector<uint32_t>& os_display_test_frame(int* width, int* height);
// Resets every test hook and the current mode.
void os_display_test_reset();

// --- Input devices -----------------------------------------------------------

// A scripted joystick shows up as joystick 0 (before the system's).
void os_input_script_joystick(int attached);
// The next `count` reads of a device fail with `code`.
void os_input_script_read_failures(OS_INPUT_DEVICE device, int count, int32_t code);
// Acquiring a device fails (1) or follows the focus (0).
void os_input_script_acquire_fails(OS_INPUT_DEVICE device, int fails);
// os_input_open fails (1) or works (0).
void os_input_script_open_fails(int fails);
// Acquire calls made on a device since the layer opened (to see loops end).
int os_input_acquire_count(OS_INPUT_DEVICE device);
// Drops every scripted state and hook (the layer stays as it is).
void os_input_script_reset();

// --- Timers ------------------------------------------------------------------

// Timers running.
int os_timer_count();

// --- Files -------------------------------------------------------------------

// The next os_file_replace_commit fails as a failed write would (the target is
// kept, the temporary file removed); later ones succeed again.
void os_file_test_fail_next_replace();
// Replacements committed (or failed at commit) since the program started.
int os_file_test_replace_count();
// While off, os_file_replace_commit does not wait for the data to reach the
// disk (fixtures of many files); on by default.
void os_file_test_sync(int on);
// While on, a folder's reading is trusted however soon after the folder's
// last change it was made (off: not within two seconds, where a change may
// keep the same time stamp); for tests that wait past the clock's step.
void os_file_test_trust_listings(int on);
// While on, a path found missing stays missing without its folder being looked
// at again, until this process writes, renames or removes something in it
// through this layer (a change of working folder is not noticed either): for a
// program that knows nobody else adds files there (a fuzz target asking for
// the same absent files input after input).
void os_file_test_trust_misses(int on);
// Forgets the paths recorded as missing (the folders' readings stay): a fuzz
// target whose inputs name files frees each input's records with the input.
void os_file_test_forget_misses();

// The launcher os_shell_open hands a readable file to (null: xdg-open).
void os_shell_open_set_hook(int (*hook)(const char* path));

// OpenGL: while on, os_gl_create grants no context (a system without OpenGL).
void os_gl_test_refuse(int on);

// --- Text --------------------------------------------------------------------

// Text (menus, canvases) in the built-in 5 x 7 font whatever fonts are
// installed (1), or in the font found (0).
void os_text_test_use_builtin(int on);
// Text at this scale instead of the window's own (0 gives it back).
void os_text_test_set_scale(double scale);

// --- Sound device ------------------------------------------------------------

struct OS_SOUND_BUFFER;
// The steps of the sound device a test can make fail.
enum OS_SOUND_STEP {
  OS_SOUND_STEP_OPEN,               // os_sound_open: no driver
  OS_SOUND_STEP_COOPERATIVE_LEVEL,
  OS_SOUND_STEP_CAPS,
  OS_SOUND_STEP_PRIMARY,            // creating a primary buffer
  OS_SOUND_STEP_BUFFER,             // creating a secondary buffer
  OS_SOUND_STEP_LOCK,
  OS_SOUND_STEP_UNLOCK,
  OS_SOUND_STEP_PLAY,
  OS_SOUND_STEP_STOP,
  OS_SOUND_STEP_POSITION,           // setting the cursor
  OS_SOUND_STEP_STATUS,
  OS_SOUND_STEP_VOLUME,
  OS_SOUND_STEP_PAN,
  OS_SOUND_STEP_RELEASE,            // the buffer stays held
  OS_SOUND_STEP_COUNT,
};
// The next `count` calls of the step fail (OS_SOUND_ERR_GENERIC; no driver for OPEN).
void os_sound_test_fail(OS_SOUND_STEP step, int count);
// The capabilities the device reports (OS_SOUND_CAPS_* flags; 0: the real ones,
// every format). The primary buffer takes only formats within them.
void os_sound_test_set_caps(uint32_t flags);
// The primary buffer refuses this rate.
void os_sound_test_refuse_rate(uint32_t rate);
// While on, no SDL device runs: the test's own thread mixes with
// os_sound_test_mix, and the cursors move only then.
void os_sound_test_manual_clock(int on);
// Mixes `frames` frames of the primary format and appends them to the capture.
void os_sound_test_mix(uint32_t frames);
// The bytes mixed since the last take (primary format, interleaved).
std::vector<uint8_t> os_sound_test_take_capture();
// Marks a buffer lost (stopped; lock and play refuse until restored).
void os_sound_test_lose(OS_SOUND_BUFFER* buffer);
// Buffers of the open device (primary ones included).
int os_sound_test_buffer_count();
// Waits until SDL's callback has mixed `frames` more frames; 0 at the deadline.
int os_sound_test_wait_mixed(uint64_t frames, uint32_t timeout_ms);
// Drops every hook (the device stays as it is).
void os_sound_test_reset();
