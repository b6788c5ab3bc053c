# SPDX-License-Identifier: GPL-3.0-or-later
# Set-up shared by run.sh, test.sh and bench.sh (sourced, with $repo set to the
# repository): installs the Debian packages of the named lists that are missing, and
# configures and builds a CMake preset.

# fenk_install_packages LIST...: installs the missing packages of deps/LIST-packages.txt
# (run: building and running; test: the tests, benchmarks and fuzzing); runs apt-get
# update only when something is missing. A name that an installed package provides
# counts as present (npm, which Debian packages on its own, comes inside other builds
# of nodejs that conflict with Debian's npm).
fenk_install_packages() {
  local name pkg line
  local -A present=()
  local -a missing=() provided
  while IFS='|' read -r status pkg line; do
    [[ "$status" == ii* ]] || continue
    present[$pkg]=1
    IFS=',' read -r -a provided <<<"$line"
    for pkg in "${provided[@]}"; do
      pkg="${pkg%%(*}"
      pkg="${pkg//[[:space:]]/}"
      [[ -n "$pkg" ]] && present[$pkg]=1
    done
  done < <(dpkg-query -W -f='${db:Status-Abbrev}|${Package}|${Provides}\n' 2>/dev/null)
  for name in "$@"; do
    while IFS= read -r pkg || [[ -n "$pkg" ]]; do
      pkg="${pkg%%#*}"
      pkg="${pkg//[[:space:]]/}"
      [[ -z "$pkg" ]] && continue
      [[ -n "${present[$pkg]:-}" ]] || missing+=("$pkg")
    done <"$repo/deps/$name-packages.txt"
  done
  ((${#missing[@]} == 0)) && return 0
  echo "fenk: installing the missing Debian packages: ${missing[*]}" >&2
  local -a asRoot=()
  if [[ "$(id -u)" -ne 0 ]]; then asRoot=(sudo); fi
  "${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  "${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2
}

# fenk_build PRESET [FOLDER]: configures the CMake preset (CMakePresets.json), into
# FOLDER instead of the preset's own folder when given, and builds it. Set
# FENK_QUIET_BUILD=1 to keep the build's output in FOLDER/build.log, shown only when
# the build fails.
fenk_build() {
  local preset="$1" folder="${2:-}"
  [[ -n "$folder" ]] || folder="$(fenk_preset_folder "$preset")"
  if [[ "${FENK_QUIET_BUILD:-}" == 1 ]]; then
    mkdir -p "$folder"
    if ! { cmake -S "$repo" --preset "$preset" -B "$folder" &&
      cmake --build "$folder" -j8; } >"$folder/build.log" 2>&1; then
      cat "$folder/build.log" >&2
      echo "fenk: the build failed (log: $folder/build.log)" >&2
      return 1
    fi
  else
    cmake -S "$repo" --preset "$preset" -B "$folder"
    cmake --build "$folder" -j8
  fi
}

# The build folder of a preset, as CMakePresets.json names it.
fenk_preset_folder() {
  case "$1" in
    release) echo "$repo/build" ;;
    *) echo "$repo/build-$1" ;;
  esac
}
