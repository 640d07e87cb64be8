// The key map's per-tick decay and per-pass clearing.
#include "games/twshell/tws_shell.h"

namespace twshell {

namespace {

// Entries cleared after every pass; the arrows too while the title menu is open.
const uint8_t kClearedKeys[] = {OS_SCAN_SPACE,     OS_SCAN_MINUS,    OS_SCAN_EQUALS,   OS_SCAN_PAD_PLUS,
                                 OS_SCAN_PAD_MINUS, OS_SCAN_PAGE_UP, OS_SCAN_PAGE_DOWN};
const uint8_t kMenuKeys[] = {OS_SCAN_UP, OS_SCAN_DOWN, OS_SCAN_RIGHT, OS_SCAN_LEFT};
const uint8_t kClearedAfter[] = {OS_SCAN_ESCAPE, OS_SCAN_H, OS_SCAN_P,  OS_SCAN_ENTER, OS_SCAN_TAB, OS_SCAN_S,
                                 OS_SCAN_A,      OS_SCAN_F5, OS_SCAN_F6, OS_SCAN_F7,    OS_SCAN_F8};

}  // namespace

void decay_keys() {
  uint8_t* k = tws.key_map;
  const Game* g = tws.game;
  if (!k || !g) return;
  for (int32_t i = 0; i < g->decayed_count; ++i) {
    uint8_t& v = k[g->decayed_keys[i]];
    v = v >= 4 ? uint8_t(v - 4) : 0;
  }
}

void clear_keys() {
  uint8_t* k = tws.key_map;
  if (!k) return;
  for (uint8_t e : kClearedKeys) k[e] = 0;
  if (tws.title_menu_open)
    for (uint8_t e : kMenuKeys) k[e] = 0;
  for (uint8_t e : kClearedAfter) k[e] = 0;
}

}  // namespace twshell
