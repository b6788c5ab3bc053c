#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders fenk's icon, packaging/icons/fenk.svg, into the PNG sizes of the hicolor
# theme (packaging/icons/fenk-N.png, N × N pixels), with rsvg-convert (Debian package
# librsvg2-bin). The PNGs are committed, so a build needs no SVG renderer; run this
# after changing the SVG, look at the pictures, and commit them with it. The window's
# own icon is made from fenk-48.png when fenk is built.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
icons="$repo/packaging/icons"
command -v rsvg-convert >/dev/null || {
  echo "render_icons: rsvg-convert is missing (sudo apt-get install librsvg2-bin)" >&2
  exit 1
}
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$icons/fenk.svg" -o "$icons/fenk-$size.png"
done
