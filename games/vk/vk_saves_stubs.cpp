// Saved games, demo tables and the attract sequence: entry points the
// persistence code fills in; until then they do nothing.
#include "games/vk/vk.h"

namespace vk {

void save_game(const char*) {}
void load_saved_game(const char*) {}
void saved_games_captions() {}
void demo_tables_init() {}
void demo_tables_free() {}
void get_next_key() {}
void demo_saving_stop_and_save() {}
void demo_list_activate(int32_t) {}

}  // namespace vk
