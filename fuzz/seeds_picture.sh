# Sourced by the picture targets' seed scripts: ImageMagick's convert as $im,
# and picture ARGS... FILE, which writes FILE from a small test picture (a
# colour ramp with a green block, so RLE finds both runs and literals, and one
# transparent corner pixel) converted by ARGS.
set -eu
im=convert
command -v convert-im6.q16 >/dev/null && im=convert-im6.q16
picture() {
  local size=12x8
  case ${SIZE:-} in ?*) size=$SIZE ;; esac
  "$im" -size "$size" gradient:red-blue -fill '#3c3' -draw "rectangle 0,0 4,2" \
    -fill none -draw "color $((${size%x*} - 1)),$((${size#*x} - 1)) point" "$@"
}
