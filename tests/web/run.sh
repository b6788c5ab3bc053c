#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web edition's browser tests: builds the preset web (build-web/, the site in
# build-web/site), installs the browser tests' npm packages as package-lock.json pins
# them (npm ci, into tests/web/node_modules) and runs page_test.mjs in headless
# Chromium, against the headless shots of the host's fenk (build/fenk, which
# ./test.sh builds). With FENK_WEB_SCREENSHOT set, also writes a picture of the page
# there (docs/web-page.png is one).
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# shellcheck source=deps/setup.sh
source "$repo/deps/setup.sh"
fenk="${FENK_HOST_BINARY:-$repo/build/fenk}"
if [[ ! -x "$fenk" ]]; then
  echo "fenk: $fenk is missing: build the preset release first (./test.sh)" >&2
  exit 1
fi
if ! command -v npm >/dev/null; then
  echo "fenk: the browser tests need npm (Debian: apt-get install npm)" >&2
  exit 1
fi
shot="${FENK_WEB_SCREENSHOT:-}"
[[ -z "$shot" || "$shot" == /* ]] || shot="$PWD/$shot"
FENK_QUIET_BUILD=1 fenk_build web
cd "$repo/tests/web"
stamp=node_modules/.fenk-lock
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
exec node page_test.mjs "$repo/build-web/site" "$fenk" ${shot:+"$shot"}
