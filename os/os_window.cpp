// Windows, the message queue and the translation of SDL events into messages.
#include "os/os_window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "os/os_clock_local.h"
#include "os/os_input.h"
#include "os/os_input_local.h"
#include "os/os_sys.h"
#include "os/os_test.h"
#include "os/os_window_local.h"

// A window's record. Its handle is a serial number, never an address, so a
// destroyed window's handle can never name a later window.
struct WindowRec {
  // Null until os_create_window takes the next serial under the lock, just before the record joins
  // the list.
  OS_WINDOW* handle = nullptr;
  std::string class_name;
  std::string title;
  // Starts as the class's procedure and can be swapped per window by os_window_set_proc, which
  // refuses null.
  OS_WNDPROC proc = nullptr;
  // Visibility, minimizing and maximizing live in the flags below; os_get_window_style merges
  // their bits back in for callers.
  uint32_t style = 0;
  OS_RECT rect{};        // outer, screen coordinates
  int32_t client_w = 0;  // client size follows rect, style and menu
  int32_t client_h = 0;
  // Not owned: deleting the record leaves the menu alone. Its mere presence makes the top of the
  // frame 19 pixels taller.
  OS_MENU* menu = nullptr;
  // Covers the client area alone, since the frame exists only as numbers. Null when video or
  // window creation failed, so it is tested before use; the record owns it.
  SDL_Window* sdl = nullptr;
  bool visible = false;
  bool minimized = false;
  bool maximized = false;
};

namespace {

// The strings are copies, because the pointers inside `cls` still lead to the caller's memory
// after registration.
struct ClassRow {
  OS_WINDOW_CLASS cls;
  std::string class_name, menu_name, icon_name;
};

// Windows live in `windows` (guarded by `lock` so any thread may post); the
// rest is main-thread state.
struct State {
  // Not recursive. A function ending in _locked expects it held, and no message may be sent while
  // holding it: os_send_message looks the window up through rec, which takes it again.
  std::mutex lock;
  std::condition_variable posted;
  std::vector<WindowRec*> windows;
  // Starts at 1 so that a null handle can mean "no window".
  uintptr_t next_serial = 1;
  // One queue for all windows, in order of posting. Entries with a null window, such as WM_QUIT,
  // belong to none.
  std::deque<OS_MSG> queue;

  std::map<std::string, ClassRow> classes;
  OS_WINDOW* foreground = nullptr;
  OS_DEF_HOOK def_hook = nullptr;
  bool key_down[256] = {};     // by virtual key: the key messages' repeat bit
  bool scan_down[256] = {};    // by scan code (extended + 128): each physical key
  // A count, not a flag: when two physical keys share a virtual key it runs 1, 2, 1, 0, and the
  // key reads as held until the last one goes up.
  uint8_t vk_held[256] = {};   // physical keys down per virtual key

  // A width above 0 replaces the real display's size and work area with the test values.
  int32_t test_screen_w = 0, test_screen_h = 0;
  OS_RECT test_work{};

  // Stays set until a wait consumes it, so a wake sent before the wait begins is not lost.
  bool wake = false;  // os_wake_message_wait since the last wait (under lock)
  std::vector<std::pair<uint32_t, OS_SCRIPT_EVENT>> script;  // kept in time order
};

// Built on first use, so it is ready even for a call made during static initialization.
State& st() {
  static State s;
  return s;
}

// The caller holds s.lock. A null handle matches nothing.
WindowRec* find_locked(State& s, OS_WINDOW* h) {
  if (!h) return nullptr;
  for (WindowRec* w : s.windows)
    if (w->handle == h) return w;
  return nullptr;
}

// The record of a live window; null for a destroyed or unknown handle.
WindowRec* rec(OS_WINDOW* h) {
  // The lock covers the search alone. The pointer it yields lasts until the window is destroyed,
  // which any sent message may cause, so callers ask alive again after sending.
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  return find_locked(s, h);
}

bool alive(OS_WINDOW* h) { return rec(h) != nullptr; }

// Each half is cut to 16 bits, so a negative coordinate keeps its two's complement form: lo -1 and
// hi 2 give 0x0002FFFF.
OS_LPARAM make_lparam(int32_t lo, int32_t hi) { return OS_LPARAM((uint32_t(lo) & 0xFFFF) | (uint32_t(hi) & 0xFFFF) << 16); }

// Frame widths of a style, in the order left, top, right, bottom.
OS_RECT frame_of(uint32_t style, bool has_menu) {
  // The widest border is tested first, because a style may carry several of these bits. A thick
  // frame with caption and menu gives 4, 4 + 19 + 19 = 42, 4, 4.
  int32_t border = 0;
  if (style & WS_THICKFRAME)
    border = 4;
  else if (style & WS_DLGFRAME)
    border = 3;
  else if (style & WS_BORDER)
    border = 1;
  int32_t top = border;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be present; one alone is
  // just a border.
  if ((style & WS_CAPTION) == WS_CAPTION) top += 19;
  if (has_menu) top += 19;
  return OS_RECT{border, top, border, border};
}

// Screen position of the client area's top left corner, which is also where the SDL window is
// placed.
void client_origin(const WindowRec* w, int32_t* x, int32_t* y) {
  OS_RECT f = frame_of(w->style, w->menu != nullptr);
  *x = w->rect.left + f.left;
  *y = w->rect.top + f.top;
}

// Pushes the record's geometry to SDL. A client side of 0 is legal in the record, but an SDL
// window needs at least 1 pixel each way.
void sync_sdl(WindowRec* w) {
  if (!w->sdl) return;
  int32_t x, y;
  client_origin(w, &x, &y);
  SDL_SetWindowPosition(w->sdl, x, y);
  SDL_SetWindowSize(w->sdl, std::max(1, w->client_w), std::max(1, w->client_h));
}

// Sets the outer rectangle (or keeps it) and recomputes the client area;
// sends WM_MOVE and WM_SIZE for what changed when `notify`.
void apply_geometry(WindowRec* w, const OS_RECT& rect, bool notify) {
  // Kept apart from the record, because a handler of WM_MOVE may destroy the window and `w` with
  // it.
  OS_WINDOW* const h = w->handle;
  int32_t old_x, old_y;
  client_origin(w, &old_x, &old_y);
  const int32_t old_w = w->client_w, old_h = w->client_h;
  w->rect = rect;
  OS_RECT f = frame_of(w->style, w->menu != nullptr);
  // A rectangle smaller than its frame leaves an empty client area, not a negative one: width 5
  // with borders of 4 gives -3, stored as 0.
  w->client_w = std::max(0, (rect.right - rect.left) - f.left - f.right);
  w->client_h = std::max(0, (rect.bottom - rect.top) - f.top - f.bottom);
  int32_t x, y;
  client_origin(w, &x, &y);
  sync_sdl(w);
  // A minimized window still takes the new geometry but is told nothing about it.
  if (!notify || w->minimized) return;
  if (x != old_x || y != old_y) os_send_message(h, WM_MOVE, 0, make_lparam(x, y));
  // alive comes first in the test: after WM_MOVE the record may be gone, and `w` must not be read
  // before that is known.
  if (alive(h) && (w->client_w != old_w || w->client_h != old_h))
    os_send_message(h, WM_SIZE, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, make_lparam(w->client_w, w->client_h));
}

// The caller holds s.lock and has chosen a window that exists. The time is stamped at posting, not
// at retrieval, and the notification ends a sleep in os_wait_message.
void post_locked(State& s, OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  s.queue.push_back(OS_MSG{w, m, wp, lp, os_tick_count()});
  s.posted.notify_all();
}

// The foreground changes before any message goes out, so a handler that asks sees the new window
// and a nested call for the same one returns at once. The old window hears first, then the new
// one, and each second message needs its window to have survived the first. Null leaves no window
// in front.
void activate(OS_WINDOW* w) {
  State& s = st();
  if (s.foreground == w) return;
  OS_WINDOW* old = s.foreground;
  s.foreground = w;
  if (old && alive(old)) {
    os_send_message(old, WM_ACTIVATE, WA_INACTIVE, 0);
    if (alive(old)) os_send_message(old, WM_KILLFOCUS, 0, 0);
  }
  if (w && alive(w)) {
    os_send_message(w, WM_ACTIVATE, WA_ACTIVE, 0);
    if (alive(w)) os_send_message(w, WM_SETFOCUS, 0, 0);
  }
}

// --- SDL events into messages ---------------------------------------------

void translate_key(OS_WINDOW* w, const SDL_KeyboardEvent& e) {
  State& s = st();
  const OS_KEY_ROW* row = os_key_row(e.keysym.scancode);
  // A key without a row in the table produces no message and leaves the key state untouched.
  if (!row) return;
  const bool down = e.type == SDL_KEYDOWN;
  // The Alt key itself counts, whatever the modifier state says, so its own press and release are
  // system messages too.
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0 || row->vk == VK_MENU;
  // Known either from our own record or from SDL's repeat flag, which covers a key whose first
  // press was not seen here.
  const bool was_down = s.key_down[row->vk] || (down && e.repeat);
  s.key_down[row->vk] = down;
  // Extended keys use the upper half of the table: scan code 29 is slot 29, its extended twin slot
  // 157.
  const int scan = row->scan + (row->extended ? 128 : 0);
  // Only a change of the physical key moves the count; auto-repeat would otherwise raise it with
  // no release to match.
  if (down != s.scan_down[scan]) {
    s.scan_down[scan] = down;
    s.vk_held[row->vk] = uint8_t(s.vk_held[row->vk] + (down ? 1 : -1));
  }
  // Repeat count 1 in the low word, scan code from bit 16, extended flag in bit 24. Scan code 28
  // gives 0x001C0001 on a first press and 0xC01C0001 on release, with bits 30 and 31 added below.
  uint32_t lp = 1u | uint32_t(row->scan) << 16 | uint32_t(row->extended) << 24;
  // Bit 29 follows the modifier alone, so F10 without Alt is a system key with this bit clear.
  // os_def_window_proc relies on it to recognize Alt+F4.
  if (alt && (e.keysym.mod & KMOD_ALT)) lp |= 1u << 29;
  // Bit 30 says the key was down before this message, which for a release always holds.
  if (down ? was_down : true) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  const bool sys = alt || row->vk == VK_F10;
  const uint32_t msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Taken only now: the key tables above belong to the main thread, while the queue is shared. One
  // hold keeps a key message and its WM_CHAR next to each other.
  std::lock_guard<std::mutex> g(s.lock);
  post_locked(s, w, msg, row->vk, OS_LPARAM(lp));
  // The characters the text input does not deliver.
  if (down && !sys && (row->vk == VK_RETURN || row->vk == VK_BACK || row->vk == VK_ESCAPE || row->vk == VK_TAB))
    post_locked(s, w, WM_CHAR, row->vk == VK_RETURN ? 13 : row->vk, OS_LPARAM(lp));
}

// Decodes UTF-8 and posts one WM_CHAR per character. The bytes C3 A9 start as 3 with one byte to
// follow, then 3 << 6 | 0x29 gives 0xE9.
void translate_text(OS_WINDOW* w, const char* text) {
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  while (*p) {
    uint32_t cp = *p++;
    int more = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
    if (more) cp &= 0x3F >> more;
    // Stops at the first byte that is not a continuation, the closing zero included, so a sequence
    // cut short cannot run past the end of the text.
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) cp = cp << 6 | (*p++ & 0x3F);
    // A nonzero `more` marks a broken sequence, which is dropped. So are control codes, 0x7F and
    // anything that does not fit one byte; Return, Tab and their like come from translate_key.
    if (more == 0 && cp >= 0x20 && cp < 0x100 && cp != 0x7F) post_locked(s, w, WM_CHAR, cp, 1);
  }
}

// The buttons are read from SDL's state at the moment of translation, not from the event being
// translated.
uint32_t mouse_keys() {
  uint32_t b = SDL_GetMouseState(nullptr, nullptr);
  uint32_t mk = 0;
  if (b & SDL_BUTTON_LMASK) mk |= MK_LBUTTON;
  if (b & SDL_BUTTON_RMASK) mk |= MK_RBUTTON;
  if (b & SDL_BUTTON_MMASK) mk |= MK_MBUTTON;
  return mk;
}

// SDL queues window events, including the echoes of our own changes; by the
// time they are read a later change may have superseded them. A real event is
// taken only while it still describes the SDL window; scripted ones always are.
bool still_true(const WindowRec* w, const SDL_WindowEvent& e) {
  // With no SDL window there is nothing to compare against, so the event is taken as it is.
  if (!w->sdl) return true;
  int a = 0, b = 0;
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED: return SDL_GetKeyboardFocus() == w->sdl;
    case SDL_WINDOWEVENT_FOCUS_LOST: return SDL_GetKeyboardFocus() != w->sdl;
    // If the window went to 640 wide and then to 800, the event for 640 finds 800 here and is
    // dropped.
    case SDL_WINDOWEVENT_SIZE_CHANGED: SDL_GetWindowSize(w->sdl, &a, &b); return a == e.data1 && b == e.data2;
    case SDL_WINDOWEVENT_MOVED: SDL_GetWindowPosition(w->sdl, &a, &b); return a == e.data1 && b == e.data2;
    case SDL_WINDOWEVENT_MINIMIZED: return (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MINIMIZED) != 0;
    case SDL_WINDOWEVENT_MAXIMIZED: return (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_MAXIMIZED) != 0;
    case SDL_WINDOWEVENT_RESTORED:
      return (SDL_GetWindowFlags(w->sdl) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) == 0;
    default: return true;
  }
}

void translate_window_event(OS_WINDOW* h, const SDL_WindowEvent& e, bool scripted) {
  WindowRec* w = rec(h);
  if (!w || (!scripted && !still_true(w, e))) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // A minimized window is not activated by focus; os_show_window activates it when it is
      // restored.
      if (!w->minimized) activate(h);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // If another window of ours has already come to the front, this late loss must not take the
      // foreground from it.
      if (st().foreground == h) activate(nullptr);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      // The echo of our own sync_sdl ends here, as the record already holds that size; otherwise
      // the window would get WM_SIZE twice.
      if (w->minimized || (e.data1 == w->client_w && e.data2 == w->client_h)) break;
      OS_RECT f = frame_of(w->style, w->menu != nullptr);
      OS_RECT r = w->rect;
      // SDL reports the client size, so the frame is added back. A client of 640 x 480 with
      // borders of 4 and a caption becomes 648 x 507 outside.
      r.right = r.left + e.data1 + f.left + f.right;
      r.bottom = r.top + e.data2 + f.top + f.bottom;
      apply_geometry(w, r, true);
      break;
    }
    case SDL_WINDOWEVENT_MOVED: {
      int32_t x, y;
      client_origin(w, &x, &y);
      if (w->minimized || (e.data1 == x && e.data2 == y)) break;
      OS_RECT r = w->rect;
      // SDL reports the client corner, so the whole outer rectangle shifts by the difference: a
      // corner at 104 reported at 150 moves both sides by 46.
      const int32_t dx = e.data1 - x, dy = e.data2 - y;
      r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
      apply_geometry(w, r, true);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      if (w->minimized) break;
      // SDL has already minimized the window, but the request still passes through the procedure
      // as if the user had asked. The default handling leads to os_show_window, which sets the
      // flag tested next.
      os_send_message(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      if (alive(h) && !w->minimized && w->sdl) SDL_RestoreWindow(w->sdl);  // refused by the chain
      break;
    case SDL_WINDOWEVENT_MAXIMIZED:
      if (w->maximized) break;
      os_send_message(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
      if (alive(h) && !w->maximized && w->sdl) SDL_RestoreWindow(w->sdl);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      // os_show_window clears both flags before it restores the SDL window, so the echo of our own
      // restore does nothing here.
      if (w->minimized || w->maximized) os_send_message(h, WM_SYSCOMMAND, SC_RESTORE, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // Posted, not sent, so the window first handles what is already in its queue.
      os_post_message(h, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

// A real event names its window by SDL id; a scripted one brings its window.
void translate(const SDL_Event& e, OS_WINDOW* scripted_to = nullptr) {
  os_input_sdl_event(&e);  // the input devices see every event, scripted or real
  State& s = st();
  const bool scripted = scripted_to != nullptr;
  // May give null for a real event whose id matches no window here. Keys and text then go to the
  // foreground window; mouse and window events are dropped.
  auto window_of = [&](uint32_t id) { return scripted ? scripted_to : os_window_from_sdl_id(id); };
  OS_WINDOW* w = nullptr;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      w = window_of(e.key.windowID);
      if (!w) w = s.foreground;
      if (w) translate_key(w, e.key);
      break;
    case SDL_TEXTINPUT:
      w = window_of(e.text.windowID);
      if (!w) w = s.foreground;
      if (w) translate_text(w, e.text.text);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      w = window_of(e.button.windowID);
      if (!w) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      uint32_t m = 0;
      if (e.button.button == SDL_BUTTON_LEFT) m = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (e.button.button == SDL_BUTTON_RIGHT) m = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      if (e.button.button == SDL_BUTTON_MIDDLE) m = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      // The position needs no conversion, since the SDL window covers exactly the client area.
      // Buttons other than these three leave `m` at 0 and post nothing.
      if (m) os_post_message(w, m, mouse_keys(), make_lparam(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEMOTION:
      w = window_of(e.motion.windowID);
      if (w) os_post_message(w, WM_MOUSEMOVE, mouse_keys(), make_lparam(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEWHEEL:
      w = window_of(e.wheel.windowID);
      // One notch is 120, kept as a signed 16-bit value in the upper word: y of -1 gives -120, so
      // wparam is 0xFF880000.
      if (w) os_post_message(w, WM_MOUSEWHEEL, OS_WPARAM(uint32_t(int16_t(e.wheel.y * 120)) << 16), 0);
      break;
    case SDL_WINDOWEVENT:
      w = window_of(e.window.windowID);
      if (w) translate_window_event(w, e.window, scripted);
      break;
    case SDL_QUIT: {
      // Asked to end (Ctrl+C in the terminal, the session ending): the
      // windows are closed as the user would close them.
      std::lock_guard<std::mutex> g(s.lock);
      // The lock is already held for the walk, so this must be post_locked; os_post_message would
      // try to take it a second time.
      for (WindowRec* each : s.windows) post_locked(s, each->handle, WM_CLOSE, 0, 0);
      break;
    }
    default:
      break;
  }
}

// A scripted event as the SDL event it stands for.
SDL_Event sdl_event_of(const OS_SCRIPT_EVENT& se) {
  static const uint8_t kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};
  static const struct {
    OS_SCRIPT_KIND kind;
    uint8_t event;
  } kWindowEvents[] = {
      {OS_SE_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_GAINED}, {OS_SE_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST},
      {OS_SE_SIZE, SDL_WINDOWEVENT_SIZE_CHANGED},         {OS_SE_MOVE, SDL_WINDOWEVENT_MOVED},
      {OS_SE_MINIMIZED, SDL_WINDOWEVENT_MINIMIZED},       {OS_SE_MAXIMIZED, SDL_WINDOWEVENT_MAXIMIZED},
      {OS_SE_RESTORED, SDL_WINDOWEVENT_RESTORED},         {OS_SE_CLOSE, SDL_WINDOWEVENT_CLOSE},
  };
  // All zero to begin with. A type still 0 on return tells pump that there is no event to
  // translate.
  SDL_Event e{};
  switch (se.kind) {
    case OS_SE_KEY:
      e.type = se.down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.scancode = SDL_Scancode(os_input_sdl_from_scan(se.code));
      e.key.keysym.mod = (se.flags & OS_SE_ALT) ? KMOD_LALT : 0;
      e.key.repeat = (se.flags & OS_SE_REPEAT) ? 1 : 0;
      return e;
    case OS_SE_TEXT:
      e.type = SDL_TEXTINPUT;
      // The copy below takes the script's whole text field, so SDL's must be at least as large.
      static_assert(sizeof e.text.text >= sizeof se.text);
      memcpy(e.text.text, se.text, sizeof se.text);
      // Script text may fill its field without a closing zero, and translate_text reads until it
      // finds one.
      e.text.text[sizeof se.text - 1] = 0;
      return e;
    case OS_SE_MOUSE_MOVE:
      e.type = SDL_MOUSEMOTION;
      e.motion.x = se.x, e.motion.y = se.y;
      e.motion.xrel = se.dx, e.motion.yrel = se.dy;
      return e;
    case OS_SE_MOUSE_BUTTON:
      // Guards the index into kButtons; any other code returns with type 0 and is skipped.
      if (se.code < 0 || se.code > 3) return e;
      e.type = se.down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.button = kButtons[se.code];
      e.button.x = se.x, e.button.y = se.y;
      return e;
    case OS_SE_MOUSE_WHEEL:
      e.type = SDL_MOUSEWHEEL;
      e.wheel.y = se.dy;
      return e;
    default:
      // A kind found in no row falls through with its type still 0.
      for (const auto& row : kWindowEvents) {
        if (row.kind != se.kind) continue;
        e.type = SDL_WINDOWEVENT;
        e.window.event = row.event;
        e.window.data1 = se.x;
        e.window.data2 = se.y;
      }
      return e;
  }
}

void pump() {
  State& s = st();
  os_instance_poll();
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_Event e;
    if (os_clock_is_virtual()) {
      SDL_PumpEvents();
      SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // only the script speaks
    } else {
      while (SDL_PollEvent(&e)) translate(e);
    }
  }
  if (os_clock_is_virtual()) {
    // The signed difference keeps the order right when the 32-bit clock wraps: at time 5, an event
    // set for 0xFFFFFFFB is 10 ms overdue and therefore due.
    while (!s.script.empty() && int32_t(os_clock_virtual_now() - s.script.front().first) >= 0) {
      // Copied and removed before it is acted on. Translation can send messages, and a handler
      // that peeks for more enters pump again, which must not find the same event.
      const OS_SCRIPT_EVENT se = s.script.front().second;
      s.script.erase(s.script.begin());
      OS_WINDOW* w = se.window ? se.window : s.foreground;
      if (se.kind == OS_SE_COMMAND) {
        // A command has no SDL counterpart, so it goes straight to the queue; os_post_message
        // turns away a window that is gone.
        if (w) os_post_message(w, WM_COMMAND, OS_WPARAM(uint32_t(se.code)), 0);
        continue;
      }
      const SDL_Event e = sdl_event_of(se);
      if (e.type == 0) continue;
      // A stale window gets no messages; the input devices still see the event.
      if (!w || !alive(w)) {
        os_input_sdl_event(&e);
        continue;
      }
      translate(e, w);
    }
  }
}

// Takes the oldest matching message. `msg` may be null to ask only whether there is one, and
// without PM_REMOVE it stays queued.
bool take(OS_MSG* msg, OS_WINDOW* filter, uint32_t flags) {
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    // A message without a window passes any filter, so WM_QUIT reaches a caller that waits on one
    // window.
    if (filter && it->window && it->window != filter) continue;
    if (msg) *msg = *it;
    // The erase invalidates the iterator, which is harmless only because the loop ends right
    // after.
    if (flags & PM_REMOVE) s.queue.erase(it);
    return true;
  }
  return false;
}

// Starts SDL video the first time something needs it; a failure is not remembered, so the next
// caller tries again.
bool ensure_video() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // Keep the OpenGL library loaded for the whole run: SDL would unload it with
  // the last OpenGL window, and loading the driver again for every window
  // costs time and leaves the driver's own allocations orphaned.
  SDL_GL_LoadLibrary(nullptr);
  return true;
}

}  // namespace

// --- Classes and windows ------------------------------------------------

int os_register_class(const OS_WINDOW_CLASS* c) {
  if (!c || !c->proc || !c->class_name || !c->class_name[0]) return 0;
  ClassRow row;
  row.cls = *c;
  row.class_name = c->class_name;
  row.menu_name = c->menu_name ? c->menu_name : "";
  row.icon_name = c->icon_name ? c->icon_name : "";
  // Registering a name again replaces its row. Windows already made keep the procedure they copied
  // at creation.
  st().classes[row.class_name] = row;
  return 1;
}

OS_WINDOW* os_create_window(const char* class_name, const char* title, uint32_t style, int32_t x, int32_t y,
                            int32_t width, int32_t height, OS_WINDOW*) {
  State& s = st();
  if (!class_name) return nullptr;
  auto it = s.classes.find(class_name);
  if (it == s.classes.end()) return nullptr;
  WindowRec* w = new WindowRec;
  w->class_name = class_name;
  w->title = title ? title : "";
  w->proc = it->second.cls.proc;
  // Visibility is held back until WM_CREATE has been answered; the last step of creation then
  // shows the window.
  w->style = style & ~WS_VISIBLE;
  w->rect = OS_RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  // A new window has no menu yet. os_set_menu adds one later and recomputes the client area.
  OS_RECT f = frame_of(w->style, false);
  w->client_w = std::max(0, width - f.left - f.right);
  w->client_h = std::max(0, height - f.top - f.bottom);
  if (ensure_video()) {
    int32_t cx, cy;
    client_origin(w, &cx, &cy);
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    w->sdl = SDL_CreateWindow(w->title.c_str(), cx, cy, std::max(1, w->client_w), std::max(1, w->client_h),
                              flags | SDL_WINDOW_OPENGL);
    // Without OpenGL support a plain window is tried. Should that fail too, `sdl` stays null and
    // the record goes on without it.
    if (!w->sdl)
      w->sdl = SDL_CreateWindow(w->title.c_str(), cx, cy, std::max(1, w->client_w), std::max(1, w->client_h), flags);
  }
  OS_WINDOW* h = nullptr;
  {
    // The window must be in the list before WM_CREATE is sent, because os_send_message finds its
    // target there.
    std::lock_guard<std::mutex> g(s.lock);
    h = reinterpret_cast<OS_WINDOW*>(s.next_serial++);
    w->handle = h;
    s.windows.push_back(w);
  }
  // -1 is the procedure's refusal. The window is then taken down the usual way, so it still
  // receives WM_DESTROY.
  if (os_send_message(h, WM_CREATE, 0, 0) == -1) {
    os_destroy_window(h);
    return nullptr;
  }
  if (style & WS_VISIBLE) os_show_window(h, SW_SHOW);
  return alive(h) ? h : nullptr;  // its WM_CREATE may have destroyed it
}

void os_destroy_window(OS_WINDOW* h) {
  State& s = st();
  if (!alive(h)) return;
  // Cleared directly and not through activate, so the dying window gets no WM_ACTIVATE or
  // WM_KILLFOCUS.
  if (s.foreground == h) s.foreground = nullptr;
  // Sent while the window is still listed, so its procedure can go on using the handle.
  os_send_message(h, WM_DESTROY, 0, 0);
  WindowRec* w = nullptr;
  {
    std::lock_guard<std::mutex> g(s.lock);
    w = find_locked(s, h);
    if (!w) return;  // destroyed from its own WM_DESTROY
    s.windows.erase(std::find(s.windows.begin(), s.windows.end(), w));
    // Messages still waiting for the window go in the same hold of the lock that unlists it, so
    // none can be posted in between.
    for (auto q = s.queue.begin(); q != s.queue.end();) q = q->window == h ? s.queue.erase(q) : q + 1;
  }
  // Asked after the record has left the list, so a match means another window of the class. The
  // name still lives in `w`, which is deleted last.
  const bool last_of_class = os_find_window(w->class_name.c_str(), nullptr) == nullptr;
  // Destroying another window (the splash) may leave no OpenGL context
  // current on some drivers (EGL): the one current before stays current.
  SDL_Window* gl_window = SDL_GL_GetCurrentWindow();
  SDL_GLContext gl_context = SDL_GL_GetCurrentContext();
  if (w->sdl) SDL_DestroyWindow(w->sdl);
  // Made current again only if it was lost and belonged to a different window than the one just
  // destroyed.
  if (gl_context && gl_window && gl_window != w->sdl && SDL_GL_GetCurrentContext() != gl_context)
    SDL_GL_MakeCurrent(gl_window, gl_context);
  if (last_of_class) {
    // The single-instance key of the games is their class: it ends with the window.
    os_instance_release_key(w->class_name.c_str());
  }
  delete w;
}

int os_is_window(OS_WINDOW* w) { return alive(w) ? 1 : 0; }

// A null name or title matches any window; with several matches the oldest wins.
OS_WINDOW* os_find_window(const char* class_name, const char* title) {
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  for (WindowRec* w : s.windows) {
    if (class_name && w->class_name != class_name) continue;
    if (title && w->title != title) continue;
    return w->handle;
  }
  return nullptr;
}

// The text belongs to the record and goes away with the window.
const char* os_window_class_name(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  return w ? w->class_name.c_str() : nullptr;
}

OS_WNDPROC os_window_get_proc(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  return w ? w->proc : nullptr;
}

// Returns the procedure replaced, so the new one can pass messages on to it through
// os_call_window_proc.
OS_WNDPROC os_window_set_proc(OS_WINDOW* h, OS_WNDPROC proc) {
  WindowRec* w = rec(h);
  if (!w || !proc) return nullptr;
  OS_WNDPROC old = w->proc;
  w->proc = proc;
  return old;
}

OS_LRESULT os_call_window_proc(OS_WNDPROC proc, OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  if (!proc) return os_def_window_proc(w, m, wp, lp);
  return proc(w, m, wp, lp);
}

void os_set_def_window_hook(OS_DEF_HOOK hook) { st().def_hook = hook; }

OS_LRESULT os_def_window_proc(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  State& s = st();
  OS_LRESULT result = 0;
  // The hook sees each message before the default handling; a nonzero return ends it with the
  // hook's own result.
  if (s.def_hook && s.def_hook(w, m, wp, lp, &result)) return result;
  switch (m) {
    case WM_CLOSE:
      os_destroy_window(w);
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command, so 0xF123 is treated as 0xF120.
      switch (wp & 0xFFF0) {
        case SC_MINIMIZE: os_show_window(w, SW_MINIMIZE); break;
        case SC_MAXIMIZE: os_show_window(w, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: os_show_window(w, SW_RESTORE); break;
        // Goes back through the window's procedure, which may refuse by not passing WM_CLOSE on.
        // Alt+F4 below takes the same road.
        case SC_CLOSE: os_send_message(w, WM_CLOSE, 0, 0); break;
        default: break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      if (wp == VK_F4 && (lp & (1 << 29))) os_send_message(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default:
      return 0;
  }
}

// --- Queue --------------------------------------------------------------

OS_LRESULT os_send_message(OS_WINDOW* h, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  // Runs the procedure at once on the calling thread, past the queue. A window that is gone
  // answers 0, the same as an ordinary result of 0.
  WindowRec* w = rec(h);
  if (!w) return 0;
  return os_call_window_proc(w->proc, h, m, wp, lp);
}

int os_post_message(OS_WINDOW* w, uint32_t m, OS_WPARAM wp, OS_LPARAM lp) {
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  // The check and the post share one hold of the lock, so no message can be queued for a window
  // already removed.
  if (!find_locked(s, w)) return 0;
  post_locked(s, w, m, wp, lp);
  return 1;
}

void os_post_quit_message(int code) {
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  post_locked(s, nullptr, WM_QUIT, OS_WPARAM(intptr_t(code)), 0);
}

// SDL and the script are read only when the queue has nothing that matches; waiting messages are
// served before new input.
int os_peek_message(OS_MSG* msg, OS_WINDOW* window, uint32_t flags) {
  if (take(msg, window, flags)) return 1;
  pump();
  return take(msg, window, flags) ? 1 : 0;
}

namespace {

// Read and cleared in one hold, so one wake ends one wait.
bool take_wake(State& s) {
  std::lock_guard<std::mutex> g(s.lock);
  const bool w = s.wake;
  s.wake = false;
  return w;
}

// While scripting: the clock jumps to the next scripted event or timer
// deadline within the timeout, firing the timers due on the way.
int wait_virtual(State& s, OS_MSG* msg, uint32_t timeout_ms) {
  const uint32_t limit = os_clock_virtual_now() + timeout_ms;
  for (;;) {
    if (os_peek_message(msg, nullptr, PM_REMOVE)) return 1;
    if (take_wake(s)) return 0;
    const uint32_t now = os_clock_virtual_now();
    // Tested after the peek, so a timeout of 0 still collects a waiting message.
    if (int32_t(limit - now) <= 0) return 0;
    // The nearest of three times wins: at 1000 with a timeout of 100, an event at 1040 and a timer
    // due at 1016, the clock goes to 1016 and the loop looks again.
    uint32_t next = limit, due = 0;
    if (!s.script.empty() && int32_t(s.script.front().first - next) < 0) next = s.script.front().first;
    if (os_timer_next_due(&due) && int32_t(due - next) < 0) next = due;
    // Something already overdue would leave the clock where it is and the loop turning forever, so
    // it moves on by at least 1 ms.
    if (int32_t(next - now) <= 0) next = now + 1;
    os_clock_advance_to(next);
  }
}

}  // namespace

int os_wait_message(OS_MSG* msg, uint32_t timeout_ms) {
  State& s = st();
  if (os_clock_is_virtual()) return wait_virtual(s, msg, timeout_ms);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Called before the lock is taken, since it takes the lock itself. A waiting message also wins
    // over a wake, which then stays set for the next wait.
    if (os_peek_message(msg, nullptr, PM_REMOVE)) return 1;
    std::unique_lock<std::mutex> g(s.lock);
    if (s.wake) {
      s.wake = false;
      return 0;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return 0;
    // SDL input does not signal `posted`, so the sleep is cut to 5 ms and the loop pumps again.
    // The lock is held from the checks into the wait, so a post from another thread cannot slip by
    // unnoticed.
    if (s.queue.empty()) s.posted.wait_until(g, std::min(deadline, now + std::chrono::milliseconds(5)));
  }
}

void os_wake_message_wait() {
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  s.wake = true;
  s.posted.notify_all();
}

OS_LRESULT os_dispatch_message(const OS_MSG* msg) {
  // WM_QUIT has no window and ends here; the message loop has to recognize it itself.
  if (!msg || !msg->window) return 0;
  return os_send_message(msg->window, msg->message, msg->wparam, msg->lparam);
}

int os_queue_length() {
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  return int(s.queue.size());
}

// --- Keys ------------------------------------------------------------------

int16_t os_get_async_key_state(uint32_t vk) {
  if (vk > 255) return 0;
  // Only the high bit, "down now", is reported. It follows the events already translated, not the
  // hardware.
  return st().vk_held[vk] ? int16_t(0x8000) : int16_t(0);
}

// --- Geometry and state ---------------------------------------------------

void os_adjust_window_rect(OS_RECT* r, uint32_t style, int has_menu) {
  if (!r) return;
  // Turns a wanted client rectangle into the outer one: 0, 0, 640, 480 with borders of 4 and a
  // caption becomes -4, -23, 644, 484.
  OS_RECT f = frame_of(style, has_menu != 0);
  r->left -= f.left;
  r->top -= f.top;
  r->right += f.right;
  r->bottom += f.bottom;
}

int os_get_window_rect(OS_WINDOW* h, OS_RECT* r) {
  WindowRec* w = rec(h);
  if (!w || !r) return 0;
  *r = w->rect;
  return 1;
}

// A minimized window reports an empty client area, while the record keeps the real size for its
// return.
int os_get_client_rect(OS_WINDOW* h, OS_RECT* r) {
  WindowRec* w = rec(h);
  if (!w || !r) return 0;
  *r = OS_RECT{0, 0, w->minimized ? 0 : w->client_w, w->minimized ? 0 : w->client_h};
  return 1;
}

int os_client_to_screen(OS_WINDOW* h, int32_t* x, int32_t* y) {
  WindowRec* w = rec(h);
  if (!w || !x || !y) return 0;
  int32_t cx, cy;
  client_origin(w, &cx, &cy);
  *x += cx;
  *y += cy;
  return 1;
}

int os_set_window_pos(OS_WINDOW* h, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
  WindowRec* w = rec(h);
  if (!w) return 0;
  OS_RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    // The far edges move before `left` and `top` are overwritten, as the shift is measured from
    // the old ones: 10 to 110 moved to x = 30 becomes 30 to 130.
    r.right += x - r.left, r.bottom += y - r.top;
    r.left = x, r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    // Measured from the corner as the move above left it, so one call can move and resize.
    r.right = r.left + std::max(0, width);
    r.bottom = r.top + std::max(0, height);
  }
  apply_geometry(w, r, true);
  if (alive(h) && !(flags & SWP_NOACTIVATE) && w->visible && !w->minimized) activate(h);
  return 1;
}

uint32_t os_get_window_style(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  if (!w) return 0;
  uint32_t style = w->style;
  if (w->visible) style |= WS_VISIBLE;
  if (w->minimized) style |= WS_MINIMIZE;
  if (w->maximized) style |= WS_MAXIMIZE;
  return style;
}

void os_set_window_style(OS_WINDOW* h, uint32_t style) {
  WindowRec* w = rec(h);
  if (!w) return;
  // The state bits are dropped, so this call can neither show nor hide a window; os_show_window
  // does that.
  w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  // A new frame inside the same outer rectangle changes the client area, here without WM_MOVE or
  // WM_SIZE.
  apply_geometry(w, w->rect, false);
}

void os_set_window_title(OS_WINDOW* h, const char* title) {
  WindowRec* w = rec(h);
  if (!w) return;
  w->title = title ? title : "";
  if (w->sdl) SDL_SetWindowTitle(w->sdl, w->title.c_str());
}

const char* os_get_window_title(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  return w ? w->title.c_str() : nullptr;
}

int os_show_window(OS_WINDOW* h, int command) {
  WindowRec* w = rec(h);
  if (!w) return 0;
  // The return value is whether the window was visible before, not whether the command worked.
  const int was_visible = w->visible ? 1 : 0;
  switch (command) {
    case SW_HIDE:
      w->visible = false;
      if (w->sdl) SDL_HideWindow(w->sdl);
      if (st().foreground == h) activate(nullptr);
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      w->visible = true;
      // Already minimized: no second WM_SIZE.
      if (w->minimized) break;
      w->minimized = true;
      if (w->sdl) SDL_MinimizeWindow(w->sdl);
      os_send_message(h, WM_SIZE, SIZE_MINIMIZED, 0);
      if (alive(h) && st().foreground == h) activate(nullptr);
      break;
    case SW_SHOWMAXIMIZED: {
      w->visible = true;
      w->minimized = false;
      w->maximized = true;
      if (w->sdl) SDL_ShowWindow(w->sdl);
      OS_RECT work;
      os_get_work_area(&work);
      // Silent, because WM_SIZE follows in any case, even when the work area happens to match the
      // old size.
      apply_geometry(w, work, false);
      os_send_message(h, WM_SIZE, SIZE_MAXIMIZED, make_lparam(w->client_w, w->client_h));
      if (alive(h)) activate(h);
      break;
    }
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOW:
    default: {
      // SW_SHOW leaves a minimized or maximized window in that state; the other commands here
      // bring it back.
      const bool restore = (command != SW_SHOW) && (w->minimized || w->maximized);
      w->visible = true;
      if (w->sdl) SDL_ShowWindow(w->sdl);
      if (restore) {
        w->minimized = false;
        w->maximized = false;
        if (w->sdl) SDL_RestoreWindow(w->sdl);
        // SDL may restore to a geometry of its own, so the record's is applied again.
        sync_sdl(w);
        os_send_message(h, WM_SIZE, SIZE_RESTORED, make_lparam(w->client_w, w->client_h));
      }
      if (alive(h) && !w->minimized) activate(h);
      break;
    }
  }
  return was_visible;
}

int os_is_iconic(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  return w && w->minimized ? 1 : 0;
}

int os_set_foreground_window(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  if (!w) return 0;
  if (w->sdl) SDL_RaiseWindow(w->sdl);
  // A minimized window is raised but not made foreground, and the call still returns 1.
  if (!w->minimized) activate(h);
  return 1;
}

OS_WINDOW* os_get_foreground_window() { return st().foreground; }

int os_bring_window_to_top(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  if (!w) return 0;
  if (w->sdl) SDL_RaiseWindow(w->sdl);
  return 1;
}

OS_MENU* os_get_menu(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  return w ? w->menu : nullptr;
}

void os_set_menu(OS_WINDOW* h, OS_MENU* menu) {
  WindowRec* w = rec(h);
  if (!w || w->menu == menu) return;
  w->menu = menu;
  // Gaining or losing the menu bar changes the client height by 19 within the same outer
  // rectangle, so WM_SIZE goes out when that height changes.
  apply_geometry(w, w->rect, true);
}

void os_get_screen_size(int32_t* width, int32_t* height) {
  State& s = st();
  int32_t sw = 1024, sh = 768;
  // Test geometry comes first and spares starting video. Without a usable display mode the size
  // stays 1024 x 768.
  if (s.test_screen_w > 0) {
    sw = s.test_screen_w, sh = s.test_screen_h;
  } else if (ensure_video()) {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) == 0 && m.w > 0 && m.h > 0) sw = m.w, sh = m.h;
  }
  if (width) *width = sw;
  if (height) *height = sh;
}

void os_get_work_area(OS_RECT* r) {
  if (!r) return;
  State& s = st();
  if (s.test_screen_w > 0) {
    *r = s.test_work;
    return;
  }
  int32_t sw, sh;
  os_get_screen_size(&sw, &sh);
  *r = OS_RECT{0, 0, sw, sh};
  SDL_Rect u;
  // The whole screen set above stands unless SDL reports a usable area that is not empty.
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDisplayUsableBounds(0, &u) == 0 && u.w > 0 && u.h > 0)
    *r = OS_RECT{u.x, u.y, u.x + u.w, u.y + u.h};
}

void os_screen_set_test_geometry(int32_t width, int32_t height, const OS_RECT* work) {
  State& s = st();
  // A width of 0 or less ends the test geometry, whatever the height.
  s.test_screen_w = width > 0 ? width : 0;
  s.test_screen_h = width > 0 ? height : 0;
  s.test_work = work ? *work : OS_RECT{0, 0, width, height};
}

SDL_Window* os_window_sdl_handle(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  return w ? w->sdl : nullptr;
}

int os_window_remake_sdl(OS_WINDOW* h) {
  WindowRec* w = rec(h);
  if (!w || !ensure_video()) return 0;
  int32_t x, y;
  client_origin(w, &x, &y);
  const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_OPENGL;
  // Made before the old one is destroyed, so a failure leaves the window as it was. The handle and
  // the record stay the same, and no message is sent from here.
  SDL_Window* made = SDL_CreateWindow(w->title.c_str(), x, y, std::max(1, w->client_w), std::max(1, w->client_h), flags);
  if (!made) return 0;
  // Relative mouse mode is switched off while the SDL windows are exchanged and set again once the
  // new one is in place.
  const bool relative = SDL_GetRelativeMouseMode();
  if (relative) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (w->sdl) SDL_DestroyWindow(w->sdl);
  w->sdl = made;
  if (w->visible) SDL_ShowWindow(made);
  if (w->minimized) SDL_MinimizeWindow(made);
  if (relative) SDL_SetRelativeMouseMode(SDL_TRUE);
  return 1;
}

OS_WINDOW* os_window_from_sdl_id(uint32_t id) {
  State& s = st();
  std::lock_guard<std::mutex> g(s.lock);
  for (WindowRec* w : s.windows)
    if (w->sdl && SDL_GetWindowID(w->sdl) == id) return w->handle;
  return nullptr;
}

// --- Script ----------------------------------------------------------------

void os_script_enable(int on) {
  State& s = st();
  os_clock_set_virtual(on != 0);
  os_timer_drop_virtual();
  s.script.clear();
  // Turning the script on or off forgets the held keys, because the release of a key pressed
  // before the switch may never arrive.
  std::fill(std::begin(s.key_down), std::end(s.key_down), false);
  std::fill(std::begin(s.scan_down), std::end(s.scan_down), false);
  std::fill(std::begin(s.vk_held), std::end(s.vk_held), uint8_t(0));
}

void os_script_push(uint32_t at_ms, const OS_SCRIPT_EVENT* e) {
  if (!e) return;
  State& s = st();
  // Finds the first event later than `at_ms`, so events for the same time keep the order in which
  // they were pushed.
  auto it = std::upper_bound(s.script.begin(), s.script.end(), at_ms,
                             [](uint32_t t, const std::pair<uint32_t, OS_SCRIPT_EVENT>& p) { return t < p.first; });
  s.script.insert(it, {at_ms, *e});
}

// Moves the clock; script events that come due are delivered the next time the queue is pumped.
void os_script_advance(uint32_t ms) { os_clock_advance_to(os_clock_virtual_now() + ms); }
uint32_t os_script_now() { return os_clock_virtual_now(); }

int os_script_pending() {
  State& s = st();
  int n = 0;
  // Counts events still ahead of the clock. One that is due but not yet pumped is no longer
  // pending.
  for (auto& p : s.script) n += int32_t(p.first - os_clock_virtual_now()) > 0 ? 1 : 0;
  return n;
}
