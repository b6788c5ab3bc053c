# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the port lab's scenario tests (sourced): the arguments every test gets, a
# scratch folder, the lab run and the host's headless run of the same keys.
#
#   scenario.sh REPO FENK PROBE CHECK GLITCHED
#
# A machine without what the lab needs (QEMU, a static busybox, cpio) skips the test,
# status 77 with the reason; under CI (CI set) that fails it instead.
set -euo pipefail
repo="$1" fenk="$2" probe="$3" check="$4" glitched="$5"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

if ! missing="$("$repo/tools/portlab/run" --check 2>&1)"; then
  [[ -z "${CI:-}" ]] || fail "the port lab cannot run under CI: $missing"
  echo "SKIPPED: the port lab cannot run here: $missing"
  exit 77
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/fenk-portlab-test.XXXXXX")"
[[ -n "${FENK_PORTLAB_KEEP:-}" ]] || trap 'rm -rf "$scratch"' EXIT

# lab DIR [--with PROGRAM]...: the scenario in DIR run in the guest, with the probe
# (and the programs named) beside fenk.
lab() {
  local dir="$1"
  shift
  "$repo/tools/portlab/run" --fenk "$fenk" --with "$probe" "$@" "$dir" ||
    fail "the port lab did not run (above)"
}

# host DIR [NAME=VALUE...]: the keys of DIR run headless on the host's simulated
# adapters, in DIR/host (status, stdout, stderr, port.log, files/).
host() {
  local dir="$1"
  shift
  mkdir -p "$dir/host/files"
  local status=0
  (cd "$dir/host/files" && env -i PATH="$PATH" HOME="$dir/host/files" FENK_VIDEO=headless \
    FENK_SOUND=off FENK_KEYS="$dir/keys" FENK_PORT_LOG="$dir/host/port.log" \
    FENK_KEYS_TIMEOUT=60 "$@" "$fenk" >"$dir/host/stdout" 2>"$dir/host/stderr") || status=$?
  echo "$status" >"$dir/host/status"
}

# expect_file FILE TEXT WHAT: FILE holds exactly TEXT (and a line end).
expect_file() {
  local got
  got="$(cat "$1" 2>/dev/null || echo "(no file $1)")"
  [[ "$got" == "$2" ]] || fail "$3: expected \"$2\", got \"$got\""
}
