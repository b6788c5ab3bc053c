#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A port lab test on a machine without QEMU: skipped (status 77) with the reason, and
# failed with it under CI.
#
#   skip_check.sh REPO FENK PROBE CHECK GLITCHED
set -uo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
out="$(FENK_PORTLAB_QEMU=qemu-that-is-not-there CI= "$here/start_quit.sh" "$@" 2>&1)"
status=$?
[[ $status == 77 && "$out" == "SKIPPED: the port lab cannot run here: qemu-that-is-not-there is missing (Debian package qemu-system-x86)" ]] ||
  { echo "FAILED: outside CI, status $status: $out" >&2; exit 1; }
out="$(FENK_PORTLAB_QEMU=qemu-that-is-not-there CI=true "$here/start_quit.sh" "$@" 2>&1)"
status=$?
[[ $status == 1 && "$out" == "FAILED: the port lab cannot run under CI: qemu-that-is-not-there is missing (Debian package qemu-system-x86)" ]] ||
  { echo "FAILED: under CI, status $status: $out" >&2; exit 1; }
echo "without QEMU: skipped with the reason, and failed under CI"
