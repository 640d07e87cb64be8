// lnd_dlight: dynamic lights of the fourth game stamped into the landscape
// map's per-vertex lights, a landscape add-on only it has.
//
// Stamping adds a light's contribution to the vertices around it (weight
// (radius - distance) / radius x intensity, 0 beyond the radius, times the
// light's colour, which may be negative); unstamping subtracts the same
// amounts, recomputed from the record and the current altitudes, so a light
// is unstamped with the very record it was stamped with, before the map's
// altitudes change or the map goes. The lights live in the engine's light
// table (gen_ligh); a move or a fade is an unstamp, a set and a stamp.
// Vertices outside the map are skipped; a light whose radius is not above 0
// or not finite, or a map that is not allocated, stamps nothing. Reports are
// the light table's. Main thread only.
#pragma once
#include <cstdint>

#include "engine3d/gen_ligh.h"
#include "engine3d/lnd_map.h"

// Stamps (subtract 0) or unstamps (subtract 1) one light record.
void lnd_dynamic_light_apply(lnd_map* map, const gen_light* light, uint8_t subtract);
void lnd_dynamic_light_add(lnd_map* map, const gen_light* light);
void lnd_dynamic_light_remove(lnd_map* map, const gen_light* light);
// Stamps the record and enters it in the light table: its number, or -1
// (nothing left stamped) when the table cannot take it.
int32_t lnd_dynamic_light_create(lnd_map* map, gen_light* light);
// The table's record of a light (the map is not used).
void lnd_dynamic_light_get(lnd_map* map, int32_t light, gen_light* out);
// Unstamps the light's current record, stores the new one and stamps it.
void lnd_dynamic_light_move(lnd_map* map, int32_t light, const gen_light* record);
// Unstamps the light and frees its number.
void lnd_dynamic_light_destroy(lnd_map* map, int32_t light);
