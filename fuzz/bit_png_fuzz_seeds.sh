#!/usr/bin/env bash
# bit_png_fuzz_seeds.sh FOLDER: PNG seeds by ImageMagick: grey at 1 to 16
# bits, grey with alpha, RGB and RGBA at 8 and 16 bits, palettes of 1 to 8 bits
# with tRNS, each plain and Adam7-interlaced.
. "$(dirname "$0")/seeds_picture.sh"
cd "$1"
alpha=(-alpha set -channel A -fx 'i<3?0.3:1' +channel)
for il in None PNG; do
  for d in 1 2 4 8 16; do
    picture -colorspace Gray -depth $d -define png:color-type=0 -define png:bit-depth=$d -interlace $il -strip "png:grey${d}_$il.png"
  done
  for d in 8 16; do
    picture -colorspace Gray "${alpha[@]}" -depth $d -define png:color-type=4 -define png:bit-depth=$d -interlace $il -strip "png:greya${d}_$il.png"
  done
  picture -interlace $il -strip "PNG24:rgb8_$il.png"
  picture -interlace $il -strip "PNG48:rgb16_$il.png"
  picture "${alpha[@]}" -interlace $il -strip "PNG32:rgba8_$il.png"
  picture "${alpha[@]}" -interlace $il -strip "PNG64:rgba16_$il.png"
  for d in 1 2 4 8; do
    picture -colors $((d == 8 ? 40 : 1 << d)) -define png:bit-depth=$d -interlace $il -strip "PNG8:pal${d}_$il.png"
  done
done
# Ancillary chunks (gAMA, cHRM, bKGD, tIME, tEXt) and a picture larger than one IDAT.
picture png:chunks.png
SIZE=40x30 picture -interlace PNG -define png:compression-level=0 -strip PNG24:big_stored.png
