#!/usr/bin/env bash
# Renders the program's icon, packaging/sonvale.svg, as the PNG pictures the
# program carries inside itself for its window icon (Qt reads PNG without a
# plugin; an SVG would need Qt's SVG plugin on the user's machine) and the
# package installs into the hicolor theme beside the SVG. Run it after an
# edit of the SVG and commit the pictures with it.
#
#   scripts/icons.sh          (writes packaging/icons/sonvale-<size>.png)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh librsvg2-bin
mkdir -p packaging/icons
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "packaging/icons/sonvale-$size.png" packaging/sonvale.svg
done
ls -l packaging/icons
