#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Rewrites the reference files under tests/golden/ that differ from what the golden
# runs of tests/golden/runs.txt write now: the golden test itself does it when
# FENK_UPDATE_GOLDEN=1 is set, and this runs it so.
#
#   tools/regenerate_golden.sh [BUILD_FOLDER] [RUN ...]
#
# BUILD_FOLDER defaults to build (its fenk_tests and fenk are used); naming runs
# rewrites only theirs. Look at every changed file (git diff --stat, an image viewer,
# fenk-printview for printer jobs) before committing it: the tests take whatever is
# committed as correct.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$repo/build}"
[ $# -gt 0 ] && shift
tests="$build/fenk_tests"
[ -x "$tests" ] || { echo "regenerate_golden: no fenk_tests in $build" >&2; exit 1; }
filter='Golden/*'
if [ $# -gt 0 ]; then
  filter=''
  for run in "$@"; do filter+="Golden/GoldenRuns.*/${run//[^A-Za-z0-9]/_}:"; done
fi
FENK_UPDATE_GOLDEN=1 exec "$tests" --gtest_filter="$filter" --gtest_brief=1
