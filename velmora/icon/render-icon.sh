#!/usr/bin/env bash
# Renders velmora.svg and velmora-archive.svg into the PNGs the windows and the Linux desktop's
# icon theme use, and velmora.svg into velmora.ico for Velmora.exe (16, 32, 48 and 256 pixels in 32-bit colour). The rendered files
# are kept in the repository, so a build needs neither tool: rsvg-convert (librsvg2-bin) and
# ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"

for icon in velmora velmora-archive; do
  for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "$icon.svg" --output "$icon-$size.png"
  done
done

convert velmora-16.png velmora-32.png velmora-48.png velmora-256.png velmora.ico
