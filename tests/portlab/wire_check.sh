#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# fenk-portlab-check wire on small logs: a program's log and the wire of the same run
# agree through the driver's differences (control reads from its copy, control writes
# that keep the other bits, its own writes on a claim and for the direction), and the
# faults a backend can plant without changing what the program reads back are seen: a
# spare data write, an AUTOFEED glitch, the status read from the data register.
#
#   wire_check.sh CHECK
set -euo pipefail
check="$1"
dir="$(mktemp -d "${TMPDIR:-/tmp}/fenk-wire-check.XXXXXX")"
trap 'rm -rf "$dir"' EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cat >"$dir/program" <<'LOG'
in 0x378 0x04
in 0x37A 0x0C
out 0x37A 0x02
out 0x378 0xCA
in 0x378 0xCA
out 0x378 0x0A
in 0x37A 0x02
out 0x37A 0x00
in 0x37A 0x00
out 0x37A 0x02
in 0x379 0xD8
in 0x37A 0x02
in 0x379 0xD8 x3
in 0x279 0x7F
out 0x378 0x04
out 0x37A 0x0C
LOG
cat >"$dir/wire" <<'LOG'
out 0x37A 0x0C
out 0x37A 0x0C
in 0x378 0x04
out 0x37A 0x02
out 0x378 0xCA
in 0x378 0xCA
out 0x378 0x0A
out 0x37A 0x00
out 0x37A 0x02
in 0x379 0xD8 x4
out 0x378 0x04
out 0x37A 0x0C
LOG
"$check" wire "$dir/program" "$dir/wire" >"$dir/out" || fail "an agreeing wire: $(cat "$dir/out")"
grep -q '^the program.s log and the wire agree: 13 accesses, 4 control reads from the driver.s copy, 2 control writes of the driver.s own$' "$dir/out" ||
  fail "the agreeing wire's summary: $(cat "$dir/out")"

# fault LINE EDIT WHAT: the wire with the sed EDIT must be refused at program line LINE.
fault() {
  sed "$2" "$dir/wire" >"$dir/faulty"
  if "$check" wire "$dir/program" "$dir/faulty" >"$dir/out"; then fail "$3 passed"; fi
  grep -q "^  program, line $1:" "$dir/out" || fail "$3: $(cat "$dir/out")"
}
fault 4 's/^out 0x378 0xCA$/out 0x378 0x8A\nout 0x378 0xCA/' "a spare data write"
fault 3 's/^out 0x37A 0x00$/out 0x37A 0x02\nout 0x37A 0x00/;s/^out 0x37A 0x02$/out 0x37A 0x00\nout 0x37A 0x02/' \
  "an AUTOFEED glitch before every control write"
fault 11 's/^in 0x379 0xD8 x4$/in 0x378 0x0A x4/' "the status read from the data register"
echo "the wire comparison: agrees through the driver's differences, refuses three faults"
