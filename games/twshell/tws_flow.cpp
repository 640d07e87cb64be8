// The attract sequence and the screen states: stubs until the flow is built.
#include "games/twshell/tws_shell.h"
#include "platform/base/jx_base.h"

namespace twshell {

void Demo_Init() { tws.pending_ticks = 0; }
void start_attract_mode() {}
void update_screen_state(double) {}
void check_game_end(double) {}
void free_high_score_names() {}
// Until the recorder lands: the generator's next number, nothing recorded.
int32_t demo_rand() { return jx_rand(); }

}  // namespace twshell
