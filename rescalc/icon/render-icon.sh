#!/usr/bin/env bash
# Renders rescalc.svg into the PNGs the window and the Linux desktop use, and into
# rescalc.ico for Windows: 48 x 48 and 32 x 32, each in 256 colours and in 32-bit colour.
# The rendered files are kept in the repository, so a build needs neither tool:
# rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"

for size in 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" rescalc.svg --output "rescalc-$size.png"
done

# Without dithering: the few colours of the artwork map to flat areas, where dithering scatters
# stray light pixels over the dark background.
convert \
  \( rescalc-48.png +dither -colors 256 \) rescalc-48.png \
  \( rescalc-32.png +dither -colors 256 \) rescalc-32.png \
  rescalc.ico
