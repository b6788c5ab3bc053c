#!/usr/bin/env bash
# Installs what is missing, builds fenk (Release) into build/ and runs it with the
# arguments given, in the folder this script was called from.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=deps/setup.sh
source "$repo/deps/setup.sh"
fenk_install_packages
FENK_QUIET_BUILD=1 fenk_build "$repo/build" Release --target fenk
exec "$repo/build/fenk" "$@"
