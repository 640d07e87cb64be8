// Private steps shared by the mode, format and menu sources of the display.
#pragma once
#include <cstdint>

// OpenGL frame state after a mode set: clear colour and depth, clear, viewport
// on the virtual screen.
void jx_dsp_gl_frame_reset();
void jx_dsp_gl_viewport(int32_t x, int32_t y, int32_t width, int32_t height);
// The depth the resolution items and the menu-entry step look for.
int16_t jx_dsp_wanted_depth();
