#!/bin/sh
# Draws the window icon and the Convert button's glyph. Run from this folder
# after changing a picture; the PNGs and the ICO are committed.
set -eu

# Window icon: a chip with eight pins and a yellow arrow across it, the file
# that goes into the device. Drawn at 32 px, then redrawn at 16 px so that the
# small one stays crisp instead of being scaled down.
chip() {
  size=$1; out=$2
  s=$((size / 16))
  convert -size "${size}x${size}" xc:none +antialias \
    -fill '#808080' \
    -draw "rectangle $((1*s)),$((3*s)) $((3*s-1)),$((4*s-1))" \
    -draw "rectangle $((1*s)),$((6*s)) $((3*s-1)),$((7*s-1))" \
    -draw "rectangle $((1*s)),$((9*s)) $((3*s-1)),$((10*s-1))" \
    -draw "rectangle $((1*s)),$((12*s)) $((3*s-1)),$((13*s-1))" \
    -draw "rectangle $((13*s)),$((3*s)) $((15*s-1)),$((4*s-1))" \
    -draw "rectangle $((13*s)),$((6*s)) $((15*s-1)),$((7*s-1))" \
    -draw "rectangle $((13*s)),$((9*s)) $((15*s-1)),$((10*s-1))" \
    -draw "rectangle $((13*s)),$((12*s)) $((15*s-1)),$((13*s-1))" \
    -fill '#000000' -draw "rectangle $((3*s)),$((1*s)) $((13*s-1)),$((15*s-1))" \
    -fill '#c0c0c0' -draw "rectangle $((4*s)),$((2*s)) $((5*s-1)),$((3*s-1))" \
    -fill '#ffff00' \
    -draw "rectangle $((5*s)),$((7*s)) $((9*s-1)),$((9*s-1))" \
    -draw "polygon $((9*s)),$((5*s)) $((12*s)),$((8*s)) $((9*s)),$((11*s-1))" \
    -colors 16 "PNG8:$out"
}

# Button glyph: a green arrow to the right; the disabled one is the same arrow
# in grey with a white shadow, as disabled glyphs are usually drawn.
arrow() {
  body=$1; shade=$2; out=$3
  convert -size 16x16 xc:none +antialias \
    ${shade:+-fill "$shade" -draw "rectangle 3,7 9,10" -draw "polygon 9,3 14,8 9,13"} \
    -fill "$body" -draw "rectangle 2,6 8,9" -draw "polygon 8,2 13,7 8,12" \
    -colors 16 "PNG8:$out"
}

chip 32 quarvell-32.png
chip 16 quarvell-16.png
convert quarvell-16.png quarvell-32.png quarvell.ico
arrow '#008000' '' convert.png
arrow '#808080' '#ffffff' convert-disabled.png
