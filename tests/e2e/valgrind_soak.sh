#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A short soak under valgrind's memcheck: the soak test of the test binary with a
# small key stream (FENK_SOAK_KEYS, 10 000 unless set), failing on any memory error or
# leak. Usage: valgrind_soak.sh path/to/fenk_tests. ctest runs it when valgrind is
# installed (and the build has no sanitizers).
set -euo pipefail
tests="${1:?usage: valgrind_soak.sh path/to/fenk_tests}"
export FENK_SOAK_KEYS="${FENK_SOAK_KEYS:-10000}"
exec valgrind --quiet --error-exitcode=1 --leak-check=full "$tests" \
  --gtest_filter='Soak.*'
