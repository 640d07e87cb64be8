// The key map's per-tick decay and per-pass clearing.
#include "games/twshell/tws_shell.h"

namespace twshell {

namespace {

// Entries cleared after every pass; the arrows too while the title menu is open.
const uint8_t kClearedKeys[] = {57, 12, 13, 78, 74, 73, 81};
const uint8_t kMenuKeys[] = {72, 80, 77, 75};
const uint8_t kClearedAfter[] = {1, 35, 25, 28, 15, 31, 30, 63, 64, 65, 66};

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
