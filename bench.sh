#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Performance report: installs what is missing, builds fenk (Release) into build/, runs
# every benchmark program of bench/ (bench/<name>_bench.cpp, built as
# build/<name>_bench) and prints one table of their ratios against their targets.
#
#   ./bench.sh                       every benchmark program
#   ./bench.sh screen_bench ...      only the named ones
#
# Each program's own output goes to build/bench-logs/<name>_bench.txt. Extra options for
# the programs (for example --benchmark_min_time=0.05s) can be given in FENK_BENCH_ARGS;
# FENK_BENCH_BUILD names another build folder than build/.
# The exit status is 1 when a ratio misses its target or a program fails or reports no
# ratio, 0 otherwise.
#
# The convention every benchmark program follows: after its runs it prints, on standard
# output, one line per figure that has a target, of the form
#
#   RATIO <name> <value> <= <target>      (the figure must not exceed the target)
#   RATIO <name> <value> >= <target>      (the figure must reach the target)
#
# <name> is one word (letters, digits, _ . / -) saying what is measured against what,
# for example readPixelPage/memsetPage; <value> and <target> are plain decimal numbers.
# Other output is free (colour codes around the line are ignored). A program may print
# several RATIO lines; bench.sh reads only these lines.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=deps/setup.sh
source "$repo/deps/setup.sh"
build="${FENK_BENCH_BUILD:-$repo/build}"
fenk_install_packages run test
FENK_QUIET_BUILD="${FENK_QUIET_BUILD:-1}" fenk_build release "$build"
logs="$build/bench-logs"
mkdir -p "$logs"

names=()
if (($# > 0)); then
  names=("$@")
else
  for src in "$repo"/bench/*_bench.cpp; do
    [[ -e "$src" ]] || continue
    names+=("$(basename "$src" .cpp)")
  done
fi

read -r -a extra <<<"${FENK_BENCH_ARGS:-}"
rows=()
status=0
for name in "${names[@]}"; do
  exe="$build/$name"
  log="$logs/$name.txt"
  if [[ ! -x "$exe" ]]; then
    rows+=("$name|-|-|-|not built")
    status=1
    continue
  fi
  echo "bench.sh: running $name" >&2
  if ! "$exe" "${extra[@]}" >"$log" 2>&1; then
    rows+=("$name|-|-|-|failed (log: ${log#"$repo"/})")
    status=1
    continue
  fi
  found=0
  while read -r tag ratio value op target rest; do
    [[ "$tag" == RATIO && -z "$rest" ]] || continue
    found=1
    if [[ "$op" != "<=" && "$op" != ">=" ]]; then
      rows+=("$name|$ratio|$value|$op $target|bad line")
      status=1
      continue
    fi
    if awk -v v="$value" -v t="$target" -v op="$op" \
      'BEGIN { exit !((op == "<=") ? (v + 0 <= t + 0) : (v + 0 >= t + 0)) }'; then
      verdict=pass
    else
      verdict=FAIL
      status=1
    fi
    rows+=("$name|$ratio|$value|$op $target|$verdict")
  done < <(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -a '^RATIO ' || true)
  if ((found == 0)); then
    rows+=("$name|-|-|-|no RATIO line")
    status=1
  fi
done

{
  echo "benchmark|ratio|value|target|result"
  printf '%s\n' "${rows[@]}"
} | awk -F'|' '
  { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
  END {
    for (r = 1; r <= NR; r++) {
      line = ""
      for (i = 1; i < 5; i++) line = line sprintf("%-" w[i] "s", cell[r, i]) "  "
      line = line cell[r, 5]
      print line
      if (r == 1) {
        line = ""
        for (i = 1; i <= 5; i++) { d = sprintf("%" w[i] "s", ""); gsub(/ /, "-", d); line = line d (i < 5 ? "  " : "") }
        print line
      }
    }
  }'
exit "$status"
