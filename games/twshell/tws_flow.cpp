// The screen states and the title menu: stubs until the flow is built.
#include "games/twshell/tws_shell.h"

namespace twshell {

void update_screen_state(double) {}
void check_game_end(double) {}
void run_title_menu(double) {}
void draw_centred_message(int32_t, double, double, bool) {}
void draw_centred_text(const char*, double, double, bool) {}

}  // namespace twshell
