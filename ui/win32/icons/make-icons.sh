#!/bin/sh
# Makes the button's icon files for the Windows resources from the window's
# pictures in ui/icons (drawn by ui/icons/draw-icons.sh), whose quarvell.ico
# the resources take as it is. Run from this folder after changing a picture;
# the ICOs are committed.
set -eu
pictures=../../icons
# The button's glyph, normal and disabled, as icons: their transparency
# comes with them into the button's image list.
# Each holds the glyph drawn at 16, 20, 24, 28, 32 and 48 px, so that the
# button takes the one of its dpi's size rather than a stretched one.
for glyph in convert convert-disabled; do
  convert "$pictures/$glyph.png" "$pictures/$glyph-20.png" "$pictures/$glyph-24.png" \
    "$pictures/$glyph-28.png" "$pictures/$glyph-32.png" "$pictures/$glyph-48.png" "$glyph.ico"
done
