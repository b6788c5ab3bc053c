#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes the README tour's screenshots in docs/ from headless runs of fenk with key
# scripts over the example pairs of a build:
#
#   tools/make_tour.sh [BUILD]     BUILD defaults to build/ (after ./test.sh; build-run/
#                                  after ./run.sh)
#
#   docs/tour-loaded.png     RINGING loaded (L RINGING)
#   docs/tour-envelope.png   AMWAVE loaded, the window widened to 10000 samples (+ pressed
#                            19 times) and the traces redrawn (ENTER): the min/max envelope
#   docs/tour-dual.png       SINE in channel 1, RINGING in channel 2, both traces (W)
#
# A person runs it and looks at the pictures before committing them; the build does not.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
fenk="$build/fenk"
examples="$build/examples"
[ -x "$fenk" ] || { echo "make_tour: no fenk binary at $fenk" >&2; exit 1; }
[ -f "$examples/SINE.DSC" ] || { echo "make_tour: no example pairs in $examples" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
wider="$(printf '+%.0s' $(seq 19))"
runs=(
  "tour-loaded.png|LRINGING<Enter><Enter><shot tour-loaded.png>Q"
  "tour-envelope.png|LAMWAVE<Enter><Enter>${wider}<Enter><shot tour-envelope.png>Q"
  "tour-dual.png|LSINE<Enter><Enter>WLRINGING<Enter><Enter>W<shot tour-dual.png>Q"
)
for run in "${runs[@]}"; do
  shot="${run%%|*}"
  script="${run#*|}"
  dir="$work/${shot%.png}"
  mkdir -p "$dir"
  cp "$examples"/*.DSC "$examples"/*.WAV "$dir/"
  printf '%s' "$script" >"$dir/keys"
  (cd "$dir" && env -u FENK_PORT -u FENK_PORT_LOG -u FENK_FONT FENK_VIDEO=headless \
    FENK_SOUND=off FENK_KEYS=keys FENK_KEYS_TIMEOUT=10 "$fenk" >/dev/null)
  cp "$dir/$shot" "$repo/docs/$shot"
  echo "docs/$shot"
done
