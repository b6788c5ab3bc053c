#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages of a build (cpack -G DEB) and checks them: fenk and
# fenk-tools, their dependencies (from dpkg-shlibdeps; the instrument's package without
# the tools' libraries), their files (together those of packaging/installed-files.txt
# under /usr), the same bytes when packed a second time, lintian --pedantic where lintian
# is installed, and, unpacked into a scratch root with dpkg -x, an installed fenk that runs.
#   tests/packaging/debian_package.sh BUILD VERSION
set -uo pipefail
build="$1" version="$2"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/fenk-debian-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/packaging/installed_tree_checks.sh
source "$source_dir/tests/packaging/installed_tree_checks.sh"
failed=0
for round in first second; do
  if ! (cd "$build" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$work/$round") \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "debian_package: cpack -G DEB failed"
    exit 1
  fi
done
for package in fenk fenk-tools; do
  deb="$work/first/${package}_${version}_$(dpkg --print-architecture).deb"
  [[ -f "$deb" ]] ||
    { ls "$work/first"; cat "$work/cpack.log"; echo "debian_package: cpack made no $package"; exit 1; }
  cmp -s "$deb" "$work/second/$(basename "$deb")" ||
    { echo "$(basename "$deb") differs when packed a second time"; failed=1; }
  [[ "$(dpkg-deb -f "$deb" Package)" == "$package" && "$(dpkg-deb -f "$deb" Version)" == "$version" &&
    "$(dpkg-deb -f "$deb" Section)" == electronics ]] ||
    { echo "$(basename "$deb"): $(dpkg-deb -f "$deb" Package Version Section | tr '\n' ' ')"; failed=1; }
  depends="$(dpkg-deb -f "$deb" Depends)"
  # The package names alone, between blanks: " libc6 libgcc-s1 ... ".
  names=" $(tr ',' '\n' <<<"$depends" | awk '{ printf "%s ", $1 }')"
  if [[ "$package" == fenk ]]; then
    wanted=(libc6 libstdc++6 libsdl2-2.0-0 libpng16-16 zlib1g console-data)
  else
    wanted=(libc6 libstdc++6 libcairo2 console-data)
  fi
  for lib in "${wanted[@]}"; do
    [[ "$names" == *" $lib "* ]] ||
      { echo "$package does not depend on $lib: Depends: $depends"; failed=1; }
  done
  if [[ "$package" == fenk && "$names" =~ \ (libsigrok|libsndfile|libcairo|libzip) ]]; then
    echo "fenk depends on the tools' libraries: Depends: $depends"
    failed=1
  fi
  if [[ "$package" == fenk-tools && "$names" != *" libsigrok"* ]] &&
    [[ -n "$(sed -n 's/^SIGROK_FOUND:INTERNAL=//p' "$build/CMakeCache.txt")" ]]; then
    echo "fenk-tools does not depend on libsigrok: Depends: $depends"
    failed=1
  fi
  if command -v lintian >/dev/null; then
    lintian --pedantic --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.txt" 2>&1 ||
      { cat "$work/lintian.txt"; echo "lintian --pedantic finds fault with $package"; failed=1; }
  else
    echo "lintian is not installed: $package is not checked by lintian"
  fi
  dpkg -x "$deb" "$work/root"
done
# Each program in its own package.
dpkg-deb -c "$work/first/fenk_${version}_"*.deb | grep -q 'usr/bin/fenk-' &&
  { echo "the package fenk holds a companion tool"; failed=1; }
[[ "$(dpkg-deb -c "$work/first/fenk-tools_${version}_"*.deb | grep -c 'usr/bin/fenk-')" == 2 ]] ||
  { echo "the package fenk-tools does not hold both companion tools"; failed=1; }
check_file_list "$work/root/usr"
check_desktop_files "$work/root/usr"
check_runs "$work/root/usr/bin"
if ((failed)); then
  echo "debian_package: the packages are not right"
  exit 1
fi
echo "debian_package: fenk and fenk-tools checked"
