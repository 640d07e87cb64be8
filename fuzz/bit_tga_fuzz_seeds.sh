#!/usr/bin/env bash
# bit_tga_fuzz_seeds.sh FOLDER: TGA seeds by ImageMagick: colour-mapped, grey,
# 24- and 32-bit, each raw and run-length, bottom-up and top-down.
. "$(dirname "$0")/seeds_picture.sh"
cd "$1"
for type in Palette PaletteAlpha Grayscale TrueColor TrueColorAlpha; do
  for c in None RLE; do
    picture -type $type -compress $c "tga:im_${type}_$c.tga"
    picture -orient TopLeft -type $type -compress $c "tga:im_${type}_${c}_top.tga"
  done
done
SIZE=130x3 picture -type TrueColor -compress RLE tga:im_long_runs.tga
