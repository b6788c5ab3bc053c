# Set-up shared by run.sh and test.sh (sourced, with $repo set to the repository):
# installs the Debian packages of deps/debian-packages.txt that are missing, and
# configures and builds a CMake build folder.

# Installs the missing packages; runs apt-get update only when something is missing.
fenk_install_packages() {
  local list="$repo/deps/debian-packages.txt" pkg
  local -a missing=()
  while IFS= read -r pkg || [[ -n "$pkg" ]]; do
    pkg="${pkg%%#*}"
    pkg="${pkg//[[:space:]]/}"
    [[ -z "$pkg" ]] && continue
    if [[ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]]; then
      missing+=("$pkg")
    fi
  done <"$list"
  ((${#missing[@]} == 0)) && return 0
  echo "fenk: installing the missing Debian packages: ${missing[*]}" >&2
  local -a asRoot=()
  if [[ "$(id -u)" -ne 0 ]]; then asRoot=(sudo); fi
  "${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  "${asRoot[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}" >&2
}

# fenk_build FOLDER BUILD_TYPE [cmake --build options...]: configures (Release or
# Debug) and builds. Set FENK_QUIET_BUILD=1 to keep the build's output in
# FOLDER/build.log, shown only when the build fails.
fenk_build() {
  local folder="$1" type="$2"
  shift 2
  if [[ "${FENK_QUIET_BUILD:-}" == 1 ]]; then
    mkdir -p "$folder"
    if ! { cmake -S "$repo" -B "$folder" -DCMAKE_BUILD_TYPE="$type" &&
      cmake --build "$folder" -j8 "$@"; } >"$folder/build.log" 2>&1; then
      cat "$folder/build.log" >&2
      echo "fenk: the build failed (log: $folder/build.log)" >&2
      return 1
    fi
  else
    cmake -S "$repo" -B "$folder" -DCMAKE_BUILD_TYPE="$type"
    cmake --build "$folder" -j8 "$@"
  fi
}
