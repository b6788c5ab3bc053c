#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz and runs each for SECONDS (default 5) on a copy of its seed corpus:
# the file readers and loaders, the key-script parser and fenk-convert's CSV and session
# readers (fuzz/*_fuzz.cpp, seeds in fuzz/corpus/<target>/) and the print job decoder of
# fenk-printview (seeds in tools/printview/corpus/). Fails when a target finds a fault; the input that shows it
# is kept in build-fuzz/findings/<target>/. Each run starts from a fresh copy of the
# seeds in build-fuzz/corpus/<target>/, where the inputs it finds stay until the next
# run; the committed seeds stay as they are.
#
#   tools/fuzz.sh          # a few seconds each, as ./test.sh runs it
#   tools/fuzz.sh 600      # ten minutes each
#
# FENK_FUZZ_BUILD names another build folder; FENK_FUZZ_JOBS=N runs N targets at once
# (default 1).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-5}"
build="$(realpath -m "${FENK_FUZZ_BUILD:-$repo/build-fuzz}")"
jobs="${FENK_FUZZ_JOBS:-1}"

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed" >&2
  exit 1
fi

mkdir -p "$build"
if ! { cmake -S "$repo" --preset fuzz -B "$build" && cmake --build "$build" -j8; } \
  >"$build/fuzz-build.log" 2>&1; then
  cat "$build/fuzz-build.log" >&2
  echo "fuzz: the build failed (log: $build/fuzz-build.log)" >&2
  exit 1
fi

# name, executable and seed folder relative to the build folder
targets=()
for src in "$repo"/fuzz/*_fuzz.cpp; do
  name="$(basename "$src" .cpp)"
  targets+=("$name|fuzz/$name|$repo/fuzz/corpus/${name%_fuzz}")
done
targets+=("fenk-printview-fuzz|tools/fenk-printview-fuzz|$repo/tools/printview/corpus")

# Each target runs in the build folder and is given its corpus and findings folders
# relative to it, as a person would type them. A target that leaves its private folder
# (fenk-fuzz-<pid>-*) behind fails too.
run_target() {
  local name="$1" exe="$2" seeds="$3"
  local log="$build/fuzz-$name.log"
  rm -rf "$build/corpus/$name"
  mkdir -p "$build/corpus/$name" "$build/findings/$name"
  cp "$seeds"/* "$build/corpus/$name"/
  (cd "$build" && exec "./$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="findings/$name/" "corpus/$name" >"$log" 2>&1) &
  local pid=$! status=0
  wait "$pid" || status=$?
  if ((status != 0)); then
    tail -n 40 "$log" >&2
    echo "fuzz: $name FOUND A FAULT (log: $log, input in $build/findings/$name/)" >&2
    return 1
  fi
  local left
  left="$(find /dev/shm "${TMPDIR:-/tmp}" -maxdepth 1 -name "fenk-fuzz-$pid-*" 2>/dev/null || true)"
  if [[ -n "$left" ]]; then
    echo "fuzz: $name left its folder behind: $left" >&2
    rm -rf -- $left
    return 1
  fi
  local execs
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  echo "fuzz: $name: ${execs:-?} inputs in ${seconds} s, no fault"
}

status=0
running=0
for t in "${targets[@]}"; do
  IFS='|' read -r name exe seeds <<<"$t"
  if [[ ! -x "$build/$exe" ]]; then
    echo "fuzz: $build/$exe was not built" >&2
    status=1
    continue
  fi
  run_target "$name" "$exe" "$seeds" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
exit "$status"
