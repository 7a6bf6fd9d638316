#!/bin/sh
# Draws the window icon and the Convert button's glyph. Run from this folder
# after changing a picture; the PNGs, the SVG and the ICO are committed.
set -eu

# Window icon: a chip with eight pins and a yellow arrow across it, the file
# that goes into the device. Laid out on a 16 x 16 grid, one rectangle a line:
# colour, x, y, width, height, in drawing order.
chip_rectangles='#808080 1 3 2 1
#808080 1 6 2 1
#808080 1 9 2 1
#808080 1 12 2 1
#808080 13 3 2 1
#808080 13 6 2 1
#808080 13 9 2 1
#808080 13 12 2 1
#000000 3 1 10 14
#c0c0c0 4 2 1 1
#ffff00 5 7 4 2'
# The arrow's head, last: a yellow triangle from (9,5) over (12,8) to (9,11).

# Each size is drawn on its own whole-pixel grid, not scaled down from a big
# one, so that even the 16 px icon stays crisp.
chip() {
  size=$1; out=$2
  s=$((size / 16))
  set --
  while read -r colour x y width height; do
    set -- "$@" -fill "$colour" -draw \
      "rectangle $((x * s)),$((y * s)) $(((x + width) * s - 1)),$(((y + height) * s - 1))"
  done <<RECTANGLES
$chip_rectangles
RECTANGLES
  convert -size "${size}x${size}" xc:none +antialias "$@" \
    -draw "polygon $((9 * s)),$((5 * s)) $((12 * s)),$((8 * s)) $((9 * s)),$((11 * s - 1))" \
    -colors 16 "PNG8:$out"
}

# The same chip as a scalable picture for desktops that prefer one.
chip_svg() {
  out=$1
  {
    echo '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16" shape-rendering="crispEdges">'
    echo "$chip_rectangles" | while read -r colour x y width height; do
      echo "  <rect x=\"$x\" y=\"$y\" width=\"$width\" height=\"$height\" fill=\"$colour\"/>"
    done
    echo '  <polygon points="9,5 12,8 9,11" fill="#ffff00"/>'
    echo '</svg>'
  } >"$out"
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

# The sizes of the desktop's icon theme; the ICO holds the two smallest.
for size in 16 32 48 64 128 256; do
  chip "$size" "quarvell-$size.png"
done
chip_svg quarvell.svg
convert quarvell-16.png quarvell-32.png quarvell.ico
arrow '#008000' '' convert.png
arrow '#808080' '#ffffff' convert-disabled.png
