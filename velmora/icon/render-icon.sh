#!/usr/bin/env bash
# Renders velmora.svg and velmora-archive.svg into the PNGs the windows and the Linux desktop's
# icon theme use, and each into an .ico (16, 32, 48 and 256 pixels in 32-bit colour): velmora.ico
# for Velmora.exe, velmora-archive.ico for the record archive's Windows menu entry. The rendered
# files are kept in the repository, so a build needs neither tool: rsvg-convert (librsvg2-bin) and
# ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"

for icon in velmora velmora-archive; do
  for size in 16 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" "$icon.svg" --output "$icon-$size.png"
  done
done

for icon in velmora velmora-archive; do
  convert "$icon-16.png" "$icon-32.png" "$icon-48.png" "$icon-256.png" "$icon.ico"
done
