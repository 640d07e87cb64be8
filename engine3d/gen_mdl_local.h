// Private to the MDL module's sources: the slot table seen in place.
#pragma once
#include <cstdint>

#include "engine3d/gen_mdl.h"

// The slot's record; null when the number is out of range or the module is down.
gen_mdl_var* gen_mdl_slot(int32_t slot);
// Frees the triangle scratch buffer of the drawer.
void gen_mdl_draw_end();
