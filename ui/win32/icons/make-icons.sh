#!/bin/sh
# Makes the Windows resources' icon files from the window's pictures in
# ui/icons (drawn by ui/icons/draw-icons.sh). Run from this folder after
# changing a picture; the ICOs are committed.
set -eu
pictures=../../icons
cp "$pictures/quarvell.ico" quarvell.ico
# The button's glyph, normal and disabled, as icons: their transparency
# comes with them into the button's image list.
convert "$pictures/convert.png" convert.ico
convert "$pictures/convert-disabled.png" convert-disabled.ico
