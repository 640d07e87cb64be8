// jx_dsp_copy: the display's choice of bitmap copies. At the display start and
// at every mode set the software pair of jx_bit_copy becomes the members of
// the virtual screen's depth, and the screen pair the same (the OpenGL copies
// install themselves over the screen pair while OpenGL is active).
#pragma once
#include <cstdint>

void jx_dsp_copy_select(int32_t virtual_depth);
