// The title art of the tile-world games' sample sets: the game's name drawn
// large from DejaVu Sans Bold (the 5 x 7 art when that face is missing) over
// a picture of its world, as the splash screen and as the title movie.
#pragma once
#include <string>

#include "tools/mkdata/mk_bytes.h"
#include "tools/mkdata/mk_tileworld.h"

namespace mk {

enum class TitleWorld { Zardek, Moltra };

// Draws `text` with its centre at x = cx and its capitals from row `top`,
// `cap` rows high, in the spectrum palette's hue `hue` (lighter at the top),
// with a dark edge and shadow that keep it apart from any background.
void draw_title_text(Picture& p, const std::string& text, int cx, int top, int cap, int hue);
// JXZARDEK's land under its sky and sun, 320 x 200: the scene without its
// ledges and creatures (the attract sequence's level view shows it).
Picture zardek_landscape();
// The world's scene, 320 x 200 (`frame` moves its creatures a little).
Picture title_scene(TitleWorld world, int frame = 0);
// The splash: the scene with the game's name; the bottom rows stay dark for
// the loading text the splash section writes there.
Picture title_splash(TitleWorld world);
// The title movie (FLC, 320 x 200, 70 ms a frame, about 3.5 s): the scene
// fades in from black, the name slides in and settles, then all fades out.
Bytes title_movie(TitleWorld world);

}  // namespace mk
