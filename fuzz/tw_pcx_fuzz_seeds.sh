#!/usr/bin/env bash
# tw_pcx_fuzz_seeds.sh FOLDER: PCX seeds by ImageMagick (run-length, with the
# 256-colour palette at the end): 8-bit pictures of one plane at odd and even
# widths, one pixel, long and tall ones, a background, few and
# many colours, and a 24-bit picture of three planes (refused by 8-bit readers).
. "$(dirname "$0")/seeds_picture.sh"
cd "$1"
for size in 12x8 13x5 1x1 300x2 2x120; do
  SIZE=$size picture -type Palette "pcx:im_$size.pcx"
done
"$im" -size 120x80 pattern:checkerboard -fill '#3c3' -draw "circle 60,40 60,10" -type Palette pcx:im_screen.pcx
SIZE=40x30 picture -colors 2 -type Palette pcx:im_two_colours.pcx
SIZE=40x30 picture +dither -colors 250 -type Palette pcx:im_250_colours.pcx
picture -type TrueColor pcx:im_truecolour.pcx
# The header's version and encoding bytes as older writers left them (the tile
# world's target also takes its drawing offsets from them).
for v in 0 2 3 4; do
  { printf "\\012\\00$v\\001"; tail -c +4 im_screen.pcx; } >"im_screen_v$v.pcx"
  { printf "\\012\\00$v\\000"; tail -c +4 im_13x5.pcx; } >"im_13x5_v${v}_plain.pcx"
done
# Encoding bytes other than 0 and 1, which readers ignore (the tile world's
# target draws from the middle of the picture with them).
for e in 128 200; do
  { printf "\\012\\005\\$(printf %o $e)"; tail -c +4 im_screen.pcx; } >"im_screen_e$e.pcx"
done
# Cut short: inside the pixels, after the header, inside the header.
head -c 2000 im_screen.pcx >im_screen_cut.pcx
head -c 128 im_12x8.pcx >im_header_only.pcx
head -c 60 im_12x8.pcx >im_header_cut.pcx
