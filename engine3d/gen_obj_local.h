// Private to the object module's sources: the type table seen in place.
#pragma once
#include <cstdint>

#include "engine3d/gen_obj.h"

// The type's record in the table; null when the number is out of range or
// the module is down.
gen_obj_type* gen_obj_type_entry(int32_t type);
