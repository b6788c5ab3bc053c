#!/usr/bin/env bash
# Makes the Debian package of a build (cpack -G DEB) and checks it: its dependencies
# (from dpkg-shlibdeps), its files (those of packaging/installed-files.txt under /usr),
# and, unpacked into a scratch root with dpkg -x, an installed fenk that runs.
#   tests/packaging/debian_package.sh BUILD VERSION
set -uo pipefail
build="$1" version="$2"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/fenk-debian-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/packaging/installed_tree_checks.sh
source "$source_dir/tests/packaging/installed_tree_checks.sh"
failed=0
if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "debian_package: cpack -G DEB failed"
  exit 1
fi
deb="$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)"
[[ -n "$deb" ]] || { cat "$work/cpack.log"; echo "debian_package: cpack made no .deb"; exit 1; }
depends="$(dpkg-deb -f "$deb" Depends)"
# The package names alone, between blanks: " libc6 libgcc-s1 ... ".
names=" $(tr ',' '\n' <<<"$depends" | awk '{ printf "%s ", $1 }')"
for lib in libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 zlib1g; do
  [[ "$names" == *" $lib "* ]] ||
    { echo "the package does not depend on $lib: Depends: $depends"; failed=1; }
done
[[ "$(dpkg-deb -f "$deb" Version)" == "$version" ]] ||
  { echo "the package's version is $(dpkg-deb -f "$deb" Version), not $version"; failed=1; }
dpkg -x "$deb" "$work/root"
check_file_list "$work/root/usr"
check_desktop_files "$work/root/usr"
check_runs "$work/root/usr/bin"
if ((failed)); then
  echo "debian_package: $(basename "$deb") is not right"
  exit 1
fi
echo "debian_package: $(basename "$deb") checked (Depends: $depends)"
