#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running need and is missing, builds fenk and its
# companion commands (Release, without the tests) into build-run/ and runs fenk with the
# arguments given, in the folder this script was called from. The tests' build/ is left
# as it is.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=deps/setup.sh
source "$repo/deps/setup.sh"
fenk_install_packages run
echo "fenk: building fenk (first time: about a minute)…" >&2
FENK_QUIET_BUILD=1 fenk_build run
exec "$repo/build-run/fenk" "$@"
