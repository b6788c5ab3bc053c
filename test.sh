#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds fenk and its tests (Release) into build/ and runs
# every test with ctest, then the fuzz targets for a few seconds each.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=deps/setup.sh
source "$repo/deps/setup.sh"
fenk_install_packages run test
fenk_build release
cd "$repo/build"
status=0
ctest --output-on-failure -j8 || status=$?
# ctest names the tests it skipped but not why; each one's reason is in its log.
awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
     /: Skipped$/ && getline reason > 0 { print "skipped " name ": " reason }' \
  Testing/Temporary/LastTest.log
((status == 0)) || exit "$status"
# The fuzz targets, a few seconds each under AddressSanitizer and UndefinedBehaviorSanitizer
# (tools/fuzz.sh SECONDS runs them longer).
if command -v clang++ >/dev/null; then
  "$repo/tools/fuzz.sh" "${FENK_FUZZ_SECONDS:-5}"
fi
