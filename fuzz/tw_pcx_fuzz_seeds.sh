#!/usr/bin/env bash
# tw_pcx_fuzz_seeds.sh FOLDER: PCX seeds by ImageMagick (run-length, with the
# 256-colour palette at the end): 8-bit pictures of one plane at odd and even
# widths, one pixel, long and tall ones, a full-screen background, few and
# many colours, and a 24-bit picture of three planes (refused by 8-bit readers).
. "$(dirname "$0")/seeds_picture.sh"
cd "$1"
for size in 12x8 13x5 1x1 300x2 2x120; do
  SIZE=$size picture -type Palette "pcx:im_$size.pcx"
done
"$im" -size 320x200 pattern:checkerboard -fill '#3c3' -draw "circle 160,100 160,40" -type Palette pcx:im_screen.pcx
SIZE=40x30 picture -colors 2 -type Palette pcx:im_two_colours.pcx
SIZE=40x30 picture +dither -colors 250 -type Palette pcx:im_250_colours.pcx
picture -type TrueColor pcx:im_truecolour.pcx
