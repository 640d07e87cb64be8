// Entry points the rules and the demos fill in; until then they do nothing.
#include "games/vornkel2/vornkel2.h"

namespace vornkel2 {

void demo_tables_init() {}
void demo_tables_free() {}
void get_next_key() {}
void demo_saving_start() {}
void demo_saving_stop_and_save() {}
void demo_list_update() {}
void demo_list_activate(int32_t) {}
bool demo_list_active() { return false; }

}  // namespace vornkel2
