#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs a build into a scratch prefix (cmake --install BUILD --prefix TMP) and checks
# the tree: exactly the files of packaging/installed-files.txt, desktop files that the
# validators accept, and an installed fenk that runs.
#   tests/packaging/install_tree.sh BUILD VERSION
set -uo pipefail
build="$1" version="$2"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/fenk-install-tree.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/packaging/installed_tree_checks.sh
source "$source_dir/tests/packaging/installed_tree_checks.sh"
failed=0
if ! cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "install_tree: cmake --install $build failed"
  exit 1
fi
check_file_list "$work/prefix"
check_desktop_files "$work/prefix"
check_runs "$work/prefix/bin"
if ((failed)); then
  echo "install_tree: the installation into a scratch prefix is not right"
  exit 1
fi
echo "install_tree: $(expected_files | wc -l) files installed and checked"
