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
# one, so that even the 16 px icon stays crisp: a grid line v of the 16 x 16
# layout falls on pixel v * size / 16, rounded down (24 px: one and a half
# pixels a grid step).
at() { echo $(($1 * size / 16)); }

chip() {
  size=$1; out=$2
  set --
  while read -r colour x y width height; do
    set -- "$@" -fill "$colour" -draw \
      "rectangle $(at "$x"),$(at "$y") $(($(at $((x + width))) - 1)),$(($(at $((y + height))) - 1))"
  done <<RECTANGLES
$chip_rectangles
RECTANGLES
  convert -size "${size}x${size}" xc:none +antialias "$@" \
    -draw "polygon $(at 9),$(at 5) $(at 12),$(at 8) $(at 9),$(($(at 11) - 1))" \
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
# in grey with a white shadow, as disabled glyphs are usually drawn. Laid out
# on the 16 x 16 grid: the shaft from (x, y) to (x + 6, y + 3), the head from
# (x + 6, y - 4) over (x + 11, y + 1) to (x + 6, y + 6).
arrow_at() {
  x=$1; y=$2
  echo "rectangle $(at "$x"),$(at "$y") $(($(at $((x + 7))) - 1)),$(($(at $((y + 4))) - 1))"
  echo "polygon $(at $((x + 6))),$(at $((y - 4))) $(($(at $((x + 12))) - 1)),$(( ($(at $((y + 1))) + $(at $((y + 2))) - 1) / 2 )) $(at $((x + 6))),$(($(at $((y + 7))) - 1))"
}

arrow() {
  size=$1; body=$2; shade=$3; out=$4
  set --
  if [ -n "$shade" ]; then
    set -- -fill "$shade"
    while read -r shape; do set -- "$@" -draw "$shape"; done <<SHAPES
$(arrow_at 3 7)
SHAPES
  fi
  set -- "$@" -fill "$body"
  while read -r shape; do set -- "$@" -draw "$shape"; done <<SHAPES
$(arrow_at 2 6)
SHAPES
  convert -size "${size}x${size}" xc:none +antialias "$@" -colors 16 "PNG8:$out"
}

# The sizes of the desktop's icon theme; the ICO holds the sizes Windows
# shows at 100 to 300 %: 16, 20 (125 %), 24, 28 (175 %), 32 and 48.
for size in 16 20 24 28 32 48 64 128 256; do
  chip "$size" "quarvell-$size.png"
done
chip_svg quarvell.svg
convert quarvell-16.png quarvell-20.png quarvell-24.png quarvell-28.png quarvell-32.png \
  quarvell-48.png quarvell.ico
# The glyph at 16 px (convert.png) and at the sizes a button takes at 125,
# 150, 175, 200 and 300 % (convert-20.png and so on).
for size in 16 20 24 28 32 48; do
  suffix=-$size
  [ "$size" = 16 ] && suffix=
  arrow "$size" '#008000' '' "convert$suffix.png"
  arrow "$size" '#808080' '#ffffff' "convert-disabled$suffix.png"
done
