// tw_anim: the three per-tick animations of a level and the private
// animations of objects.
//
// The games call the three updates once per tick, bitmaps, cells, objects, in
// that order, with the time one tick stands for (the units of the delays and
// speeds of the definition file). Animated bitmaps swap the picture fields of
// their target entry frame by frame (at most one frame step per call); moving
// cells raise and lower the faces of their world cell through their altitudes
// (SPEED x 0.1 altitude units per time unit); animated objects travel their
// closed path of way points (SPEED world units per time unit).
#pragma once
#include <cstdint>

void update_animated_bitmaps(double elapsed);
void update_moving_cells(double elapsed);
void update_animated_objects(double elapsed);
// Gives object n a private copy of animated sprite bitmap a from frame f (a
// frame past its last is the last), repeated r times (-1 forever); later
// calls reuse the object's private entries. Fatal when the tables are full ("Too many Sprite Bitmaps! (
// asign_animation_to_object )", "Too many animated Bitmaps! ( ... )").
void asign_animation_to_object(int32_t object, int32_t animation, int32_t repeat, int32_t first_frame);
