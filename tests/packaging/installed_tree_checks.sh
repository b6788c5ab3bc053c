# SPDX-License-Identifier: GPL-3.0-or-later
# Checks shared by install_tree.sh and debian_package.sh (sourced): an installed tree
# against packaging/installed-files.txt, its desktop files, and runs of the installed
# fenk. Each check prints what is wrong and sets `failed=1`.

# The expected files, sorted, with comments and blank lines left out.
expected_files() {
  sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$source_dir/packaging/installed-files.txt" |
    LC_ALL=C sort
}

# check_file_list ROOT: the files and links under ROOT are exactly the expected ones.
check_file_list() {
  local root="$1" actual
  actual="$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)"
  if ! diff -u <(expected_files) <(printf '%s\n' "$actual") >"$work/list.diff"; then
    echo "the installed files differ from packaging/installed-files.txt (- listed, + installed):"
    sed -n '3,$p' "$work/list.diff"
    failed=1
  fi
}

# check_desktop_files ROOT: the desktop entry names an installed icon and program, each
# PNG icon is the size of its folder, and the validators (where installed) accept the
# desktop entry and the AppStream metainfo.
check_desktop_files() {
  local root="$1" entry="$1/share/applications/fenk.desktop" icon png size dims
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  [[ -n "$icon" && -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ]] ||
    { echo "the desktop entry's icon \"$icon\" is not installed"; failed=1; }
  grep -q '^Exec=fenk --desktop %f$' "$entry" ||
    { echo "the desktop entry does not start fenk with the file it opens"; failed=1; }
  check_mime_type "$root" "$entry"
  for png in "$root"/share/icons/hicolor/*x*/apps/"$icon".png; do
    [[ -f "$png" ]] || { echo "no PNG icon \"$icon\" is installed"; failed=1; continue; }
    size="$(basename "$(dirname "$(dirname "$png")")")"
    # The PNG's width and height: big-endian words at bytes 16 and 20.
    dims="$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3*256+$4 "x" $7*256+$8 }')"
    [[ "$dims" == "$size" ]] || { echo "$png is $dims, not $size"; failed=1; }
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || { echo "desktop-file-validate refuses $entry"; failed=1; }
  else
    echo "desktop-file-validate is not installed (desktop-file-utils): the desktop entry is not validated"
  fi
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --pedantic --no-net "$root"/share/metainfo/*.metainfo.xml >"$work/as.txt" 2>&1 ||
      { cat "$work/as.txt"; echo "appstreamcli refuses the metainfo"; failed=1; }
    grep -q "<release version=\"$version\"" "$root"/share/metainfo/*.metainfo.xml ||
      { echo "the metainfo has no release $version"; failed=1; }
  else
    echo "appstreamcli is not installed (appstream): the metainfo is not validated"
  fi
}

# check_mime_type ROOT ENTRY: the installed MIME type matches fenk's own names alone
# (upper-case *.DSC, case-sensitively) at a weight below every other type's, and the
# desktop entry opens it. Where gio is installed, it is asked for the types of a pair
# and of a Debian source package description in a scratch database that holds the
# shared one beside fenk's.
check_mime_type() {
  local root="$1" entry="$2" type lowest
  type="$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$root/share/mime/packages/fenk.xml")"
  grep -qx "MimeType=$type;" "$entry" ||
    { echo "the desktop entry does not open the MIME type \"$type\""; failed=1; }
  if ! command -v update-mime-database >/dev/null; then
    echo "update-mime-database is not installed (shared-mime-info): the MIME type is not checked"
    return
  fi
  mkdir -p "$work/mime/packages"
  cp "$root/share/mime/packages/fenk.xml" "$work/mime/packages/"
  [[ -f /usr/share/mime/packages/freedesktop.org.xml ]] &&
    cp /usr/share/mime/packages/freedesktop.org.xml "$work/mime/packages/"
  update-mime-database "$work/mime" >"$work/mime.log" 2>&1 ||
    { cat "$work/mime.log"; echo "update-mime-database refuses fenk.xml"; failed=1; }
  grep -qx "[0-9]*:$type:\*\.DSC:cs" "$work/mime/globs2" 2>/dev/null ||
    { echo "the MIME type $type does not match *.DSC case-sensitively"; failed=1; }
  if grep ":$type:" "$work/mime/globs2" | grep -qv ":$type:\*\.DSC\(:cs\)\?$"; then
    echo "the MIME type $type has a glob besides *.DSC:"
    grep ":$type:" "$work/mime/globs2"
    failed=1
  fi
  lowest="$(grep -v "^#" "$work/mime/globs2" | grep -v ":$type:" | cut -d: -f1 | sort -n | head -1)"
  if [[ -n "$lowest" ]] &&
    grep ":$type:" "$work/mime/globs2" | cut -d: -f1 | awk -v l="$lowest" '$1 >= l { b = 1 } END { exit !b }'; then
    echo "the MIME type $type has a glob weight not below $lowest, the lowest of the other types"
    failed=1
  fi
  if ! command -v gio >/dev/null; then
    echo "gio is not installed (libglib2.0-bin): no file is typed through the MIME database"
    return
  fi
  mkdir -p "$work/typed"
  printf 'A sine\r\n 5 \r\n' >"$work/typed/SINE.DSC"
  printf '\x80\x80' >"$work/typed/SINE.WAV"
  # A Debian source package description, as dpkg-source writes and signs it.
  cat >"$work/typed/hello_2.10-3.dsc" <<'DSC'
-----BEGIN PGP SIGNED MESSAGE-----
Hash: SHA512

Format: 3.0 (quilt)
Source: hello
Binary: hello
Architecture: any
Version: 2.10-3
Maintainer: A Maintainer <maintainer@example.org>
Standards-Version: 4.6.2
Build-Depends: debhelper-compat (= 13)
Package-List:
 hello deb devel optional arch=any
Files:
 fc0b4ff33ab6fd80d4e4e3d4a5f2c1a8 725946 hello_2.10.orig.tar.gz
 2f6c1f3a64c0be7d8d36f7c6eaf45d6b 12688 hello_2.10-3.debian.tar.xz

-----BEGIN PGP SIGNATURE-----

iQIzBAEBCgAdFiEE
-----END PGP SIGNATURE-----
DSC
  local file want got
  for file in SINE.DSC hello_2.10-3.dsc; do
    [[ "$file" == SINE.DSC ]] && want="$type" || want="not $type"
    got="$(XDG_DATA_HOME="$work/no-data-home" XDG_DATA_DIRS="$work" \
      gio info -a standard::content-type "$work/typed/$file" 2>&1 | sed -n 's/.*standard::content-type: //p')"
    if [[ -z "$got" || ("$want" == "$type" && "$got" != "$type") || ("$want" != "$type" && "$got" == "$type") ]]; then
      echo "gio types $file as \"$got\", which should be $want"
      failed=1
    fi
  done
}

# check_runs BIN: the installed fenk tells its version, and runs headless from a
# folder of its own with the installed examples copied into it.
check_runs() {
  local bin="$1" out
  out="$("$bin/fenk" --version)" || { echo "fenk --version failed"; failed=1; }
  [[ "${out%%$'\n'*}" == "fenk $version" && "$out" == *"License GPLv3+"* ]] ||
    { echo "fenk --version printed \"$out\""; failed=1; }
  mkdir -p "$work/home"
  printf '<shot start.png>Q' >"$work/keys"
  out="$(cd "$work" && HOME="$work/home" FENK_HOME_FOLDER='~/FENK' FENK_VIDEO=headless \
    FENK_KEYS="$work/keys" FENK_KEYS_TIMEOUT=10 "$bin/fenk" 2>&1)" ||
    { echo "the headless run failed: $out"; failed=1; }
  [[ "$out" == "FENK terminated correctly." ]] || { echo "the headless run printed \"$out\""; failed=1; }
  [[ -f "$work/home/FENK/start.png" && -f "$work/home/FENK/GORVFENK.CFG" ]] ||
    { echo "the headless run left no shot and configuration in ~/FENK"; failed=1; }
  local examples
  examples="$(dirname "$bin")/share/fenk/examples"
  if [[ -d "$examples" ]]; then
    for f in "$examples"/*; do
      cmp -s "$f" "$work/home/FENK/$(basename "$f")" ||
        { echo "the example $(basename "$f") was not copied into ~/FENK"; failed=1; }
    done
  fi
}
