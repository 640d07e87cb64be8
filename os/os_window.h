// os_window: windows, the message queue, the chain of window procedures,
// modal message boxes and simple dialogs.
//
// A window has a class (registered with its window procedure), a title, a
// style and an outer rectangle in screen coordinates; the client area is the
// outer rectangle less the frame its style and menu need (os_adjust_window_rect).
// One SDL window shows the client area, and above it the window's menu bar:
// the bar never covers the picture. Mouse messages carry client coordinates;
// a press on the bar comes as WM_NCLBUTTONDOWN and opens the menu. Messages
// are Windows-style numbers (WM_*), kept as this layer's own constants: SDL
// events become posted messages when os_peek_message pumps them; size, move and activation changes
// made through this layer are sent at once to the window procedure, as the
// games expect. A message posted to a destroyed window is dropped; handles are
// never reused, so a destroyed window's handle never names a later window. The
// window procedure of a window can be replaced (os_window_set_proc) and the
// replaced one called on (os_call_window_proc): that is the chain of window
// procedures, ending in os_def_window_proc. Main thread only, except os_post_message,
// which any thread may call.
//
// The test hooks (screen geometry, scripted input on a virtual clock, the
// message-box sink, which also answers dialogs) are in os_test.h.
#pragma once
#include <cstdint>

struct OS_WINDOW;  // a window of this layer
struct OS_MENU;    // a window menu (the menu services keep its contents)

typedef uintptr_t OS_WPARAM;
typedef intptr_t OS_LPARAM;
typedef intptr_t OS_LRESULT;
typedef OS_LRESULT (*OS_WNDPROC)(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);

struct OS_MSG {
  OS_WINDOW* window;  // null for thread messages (WM_QUIT)
  uint32_t message;
  OS_WPARAM wparam;
  OS_LPARAM lparam;
  uint32_t time;  // os_tick_count() when posted
};

struct OS_RECT {
  int32_t left, top, right, bottom;
};

// Messages.
enum : uint32_t {
  WM_NULL = 0x0000,
  WM_CREATE = 0x0001,
  WM_DESTROY = 0x0002,
  WM_MOVE = 0x0003,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ERASEBKGND = 0x0014,
  WM_SHOWWINDOW = 0x0018,
  WM_ACTIVATEAPP = 0x001C,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCHAR = 0x0106,
  WM_COMMAND = 0x0111,
  WM_SYSCOMMAND = 0x0112,
  WM_TIMER = 0x0113,
  WM_INITMENU = 0x0116,
  WM_INITMENUPOPUP = 0x0117,
  WM_NCLBUTTONDOWN = 0x00A1,  // a left press on the menu bar, lparam in window coordinates
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MOUSEWHEEL = 0x020A,
  WM_ENTERMENULOOP = 0x0211,
  WM_EXITMENULOOP = 0x0212,
  WM_USER = 0x0400,
};
// WM_ACTIVATE wparam, WM_SIZE wparam, WM_SYSCOMMAND wparam.
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum : uint32_t { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
enum : uint32_t { SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120 };
// Mouse-key state in the wparam of mouse messages.
enum : uint32_t { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8, MK_MBUTTON = 0x10 };

// Window styles.
enum : uint32_t {
  WS_OVERLAPPED = 0x00000000,
  WS_POPUP = 0x80000000,
  WS_MINIMIZE = 0x20000000,
  WS_VISIBLE = 0x10000000,
  WS_MAXIMIZE = 0x01000000,
  WS_CAPTION = 0x00C00000,  // WS_BORDER | WS_DLGFRAME
  WS_BORDER = 0x00800000,
  WS_DLGFRAME = 0x00400000,
  WS_SYSMENU = 0x00080000,
  WS_THICKFRAME = 0x00040000,
  WS_MINIMIZEBOX = 0x00020000,
  WS_MAXIMIZEBOX = 0x00010000,
  WS_OVERLAPPEDWINDOW = 0x00CF0000,
};
// Class styles (kept, not acted on).
enum : uint32_t { CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_OWNDC = 0x20 };
// os_show_window commands.
enum { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5, SW_MINIMIZE = 6, SW_RESTORE = 9 };
// os_set_window_pos flags.
enum : uint32_t {
  SWP_NOSIZE = 0x1,
  SWP_NOMOVE = 0x2,
  SWP_NOZORDER = 0x4,
  SWP_NOACTIVATE = 0x10,
  SWP_FRAMECHANGED = 0x20,
};
// os_peek_message flags.
enum : uint32_t { PM_NOREMOVE = 0x0, PM_REMOVE = 0x1, PM_NOYIELD = 0x2 };

// Virtual-key codes (letters and digits are their upper-case ASCII codes).
enum : uint32_t {
  VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04,
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
  VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
  VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
  VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D,
  VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F,
  VK_F1 = 0x70, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91,
  VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE,
  VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};
// Key messages: lparam bits 0-15 repeat count (1), 16-23 scan code (set 1),
// 24 extended key, 29 Alt held, 30 key was down before (auto-repeat), 31 key
// going up. Alt, F10 and every key while Alt is held come as WM_SYS* messages.

// --- Windows -------------------------------------------------------------

struct OS_WINDOW_CLASS {
  uint32_t style;  // CS_*
  OS_WNDPROC proc;
  const char* icon_name;  // kept
  const char* menu_name;  // kept (the menu services load menus by name)
  const char* class_name;
};
// Registers a class (copied). 0 when the name is empty or the procedure null;
// registering a name again replaces it.
int os_register_class(const OS_WINDOW_CLASS* window_class);

// Creates a window of a registered class at the outer rectangle (x, y, width,
// height in screen coordinates), hidden unless the style has WS_VISIBLE, and
// sends WM_CREATE. Null when the class is unknown or no window can be made.
OS_WINDOW* os_create_window(const char* class_name, const char* title, uint32_t style, int32_t x, int32_t y,
                            int32_t width, int32_t height, OS_WINDOW* parent);
// Sends WM_DESTROY, then frees the window; its pending messages are dropped.
void os_destroy_window(OS_WINDOW* window);
int os_is_window(OS_WINDOW* window);  // 1 while the window exists
// The first window of this process with that class (any title when title is null).
OS_WINDOW* os_find_window(const char* class_name, const char* title);
const char* os_window_class_name(OS_WINDOW* window);

// The chain of window procedures: os_window_set_proc installs a procedure and
// returns the one it replaces, which the new one calls on with os_call_window_proc.
OS_WNDPROC os_window_get_proc(OS_WINDOW* window);
OS_WNDPROC os_window_set_proc(OS_WINDOW* window, OS_WNDPROC proc);
OS_LRESULT os_call_window_proc(OS_WNDPROC proc, OS_WINDOW* window, uint32_t message, OS_WPARAM wparam,
                               OS_LPARAM lparam);
// The end of every chain: WM_CLOSE destroys the window, WM_SYSCOMMAND acts
// (minimize, maximize, restore, close), Alt and F10 go to the menu hook.
OS_LRESULT os_def_window_proc(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
// What os_def_window_proc does first with each message (the window menus
// install it to open the menu on Alt and F10): return 1 when handled, with
// the result in *result. Null removes it.
typedef int (*OS_DEF_HOOK)(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam,
                           OS_LRESULT* result);
void os_set_def_window_hook(OS_DEF_HOOK hook);

// --- Message queue -------------------------------------------------------

// Calls the window's procedure now. 0 for a window that does not exist.
OS_LRESULT os_send_message(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
// Queues a message (any thread). 0 when the window does not exist (dropped).
int os_post_message(OS_WINDOW* window, uint32_t message, OS_WPARAM wparam, OS_LPARAM lparam);
// Queues WM_QUIT with the exit code as wparam.
void os_post_quit_message(int exit_code);
// Pumps the system's events and the due scripted events into the queue, then takes
// the first message (of `window` when non-null; thread messages always pass).
// Returns 1 and fills *msg when one is there (removed with PM_REMOVE), else 0.
int os_peek_message(OS_MSG* msg, OS_WINDOW* window, uint32_t flags);
// Waits for a message and takes it (1), or returns 0 at the timeout or when
// os_wake_message_wait was called since the last wait. While scripting the
// wait moves the virtual clock instead of sleeping: to the next scripted event
// or timer deadline, at most timeout_ms on, firing the timers due on the way.
int os_wait_message(OS_MSG* msg, uint32_t timeout_ms);
// Ends the current (or the next) os_wait_message with 0; any thread (a timer
// callback that made work for the loop).
void os_wake_message_wait();
// Hands a message to its window's procedure; 0 for a thread message.
OS_LRESULT os_dispatch_message(const OS_MSG* msg);

// --- Keys ----------------------------------------------------------------

// The state of a key now, by virtual-key code: the top bit (0x8000) while it
// is down, as the last key events pumped (real or scripted) left it. Either
// Shift, Ctrl or Alt key counts for VK_SHIFT, VK_CONTROL, VK_MENU.
int16_t os_get_async_key_state(uint32_t vk);

// --- Geometry and state --------------------------------------------------

// Grows a client rectangle to the outer rectangle of a window with that style
// (frame 4 with WS_THICKFRAME, else 1 with WS_BORDER; caption 19 with
// WS_CAPTION; menu bar 19 with a menu).
void os_adjust_window_rect(OS_RECT* rect, uint32_t style, int has_menu);
int os_get_window_rect(OS_WINDOW* window, OS_RECT* rect);  // outer, screen coordinates
int os_get_client_rect(OS_WINDOW* window, OS_RECT* rect);  // 0,0 to the client size
int os_client_to_screen(OS_WINDOW* window, int32_t* x, int32_t* y);
// Moves and sizes the outer rectangle; sends WM_MOVE / WM_SIZE when the
// client position / size changed. SWP_FRAMECHANGED re-fits after a style change.
int os_set_window_pos(OS_WINDOW* window, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags);
uint32_t os_get_window_style(OS_WINDOW* window);
// Sets the style (the outer rectangle is kept; the client area follows).
void os_set_window_style(OS_WINDOW* window, uint32_t style);
void os_set_window_title(OS_WINDOW* window, const char* title);
const char* os_get_window_title(OS_WINDOW* window);
int os_show_window(OS_WINDOW* window, int command);
int os_is_iconic(OS_WINDOW* window);  // 1 while minimized
// Makes the window the foreground window (sends WM_ACTIVATE to the one that
// loses and the one that gains it).
int os_set_foreground_window(OS_WINDOW* window);
OS_WINDOW* os_get_foreground_window();
int os_bring_window_to_top(OS_WINDOW* window);
// The window menu attached to a window (the menu services keep its contents).
OS_MENU* os_get_menu(OS_WINDOW* window);
void os_set_menu(OS_WINDOW* window, OS_MENU* menu);

// Screen size and work area (the screen less panels); tests may fix both.
void os_get_screen_size(int32_t* width, int32_t* height);
void os_get_work_area(OS_RECT* rect);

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
// be shown (no display), the text goes to stderr and the first button is
// returned. While the test sink is on (os_test.h) no box is shown.
int os_message_box(OS_WINDOW* owner, const char* text, const char* caption, uint32_t type);

// --- Simple dialogs --------------------------------------------------------

// A dialog made from a template: a caption, static texts and push buttons,
// each with its control id. A text may mark a mnemonic with '&' ("&Exit";
// "&&" is a plain '&'); the marks are not shown. Where the dialog appears
// (centred, on top) is the window system's business.
struct OS_DIALOG_ITEM {
  int id;
  const char* text;
};
struct OS_DIALOG_TEMPLATE {
  const char* name;  // the resource name ("AboutBox"); logged by the sink
  const char* caption;
  const OS_DIALOG_ITEM* texts;  // static texts, top to bottom
  int text_count;
  const OS_DIALOG_ITEM* buttons;  // push buttons, left to right
  int button_count;
  int default_id;  // the button Return presses; 0 for none
  int cancel_id;   // the button Escape and closing the dialog press
};
// Shows the dialog modally over `owner` (may be null) and returns the id of
// the button pressed. When no dialog can be shown (no display) its texts go
// to stderr and the cancel id is returned. -1 for a null template or one
// without buttons. While the test sink is on (os_test.h) no dialog is shown.
int os_dialog_box(OS_WINDOW* owner, const OS_DIALOG_TEMPLATE* dialog);
