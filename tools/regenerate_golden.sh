#!/usr/bin/env bash
# Rewrites the golden images under tests/golden/ from the runs listed in
# tests/golden/runs.txt: each run is a headless run of fenk with its command line
# and key script in a fresh empty folder, and every image its script shoots
# replaces the file of that name in tests/golden/.
#
#   tools/regenerate_golden.sh [FENK_BINARY] [RUN ...]
#
# FENK_BINARY defaults to build/fenk; naming runs rewrites only those. Look at every
# changed image (git diff --stat, an image viewer) before committing it: the tests
# take whatever is committed as correct.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
golden="$repo/tests/golden"
binary="${1:-$repo/build/fenk}"
[ $# -gt 0 ] && shift
binary="$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
[ -x "$binary" ] || { echo "regenerate_golden: no fenk binary at $binary" >&2; exit 1; }
wanted=" $* "

# The runs work in /tmp/fenk-golden/<run>, as the golden test's do: the file list
# prints the current directory, so the folder's name is part of the picture. The
# lock keeps a test run from using the folders at the same time.
work=/tmp/fenk-golden
exec 9>/tmp/fenk-golden.lock
flock 9

status=0
while IFS='|' read -r name args script; do
  case "$name" in '' | '#'*) continue ;; esac
  if [ "$wanted" != "  " ] && [[ "$wanted" != *" $name "* ]]; then continue; fi
  dir="$work/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  printf '%s' "$script" >"$dir/keys"
  # shellcheck disable=SC2086  # the command line is split into words as a shell would
  if ! (cd "$dir" && env -u FENK_PORT -u FENK_PORT_LOG -u FENK_FONT FENK_VIDEO=headless \
    FENK_SOUND=off FENK_KEYS=keys FENK_KEYS_TIMEOUT=10 "$binary" $args >out.txt 2>err.txt); then
    echo "regenerate_golden: run $name failed: $(cat "$dir/err.txt")" >&2
    status=1
    continue
  fi
  # The files named by <shot FILE> and <page N FILE>, in script order.
  shots="$(printf '%s' "$script" | grep -oiE '<(shot [^>]+|page [01] [^>]+)>' |
    sed -E 's/^<[A-Za-z]+ ([01] )?//; s/>$//')"
  for shot in $shots; do
    if [ -f "$dir/$shot" ]; then
      cp "$dir/$shot" "$golden/$shot"
      echo "$name: $shot"
    else
      echo "regenerate_golden: run $name wrote no $shot" >&2
      status=1
    fi
  done
  rm -rf "$dir"
done <"$golden/runs.txt"
exit $status
