// Private to the texture manager's sources: the entry table, and the
// animation and mix tables that live and die with it.
#pragma once
#include <cstdint>

#include "engine3d/gen_tex.h"

// The texture table and its slot count (null and 0 before gen_tex_init).
gen_texture* gen_tex_entries(int32_t* count);
// One past the highest slot ever in use since init: no entry from there on is
// in use (the per-step loops stop there; the table has hundreds of slots).
int32_t gen_tex_entries_end();
// Frees the entry's name and sets every field of it back to zero.
void gen_tex_release_entry(int32_t texture);
void gen_tex_anim_init(int32_t animation_count);  // the animation table; no mixes yet
void gen_tex_anim_end();                          // frees the animation and mix tables
void gen_tex_anim_free_zone(int32_t zone);        // the zone's animations and mixes
// 1 when the entry shows an animation (its OpenGL name is a frame's).
int gen_tex_shows_animation(int32_t texture);
