#!/bin/bash
# shellcheck source-path=SCRIPTDIR disable=SC2317,SC2016 # functions called through it_expect; bash -c scripts
# The Linux packages of a release build: what the install rules put where, the desktop entry,
# metainfo and icons as the desktop's own validators see them, the .deb's contents and control
# fields, lintian, and the packaged program reaching the login page.
#
#   tests/packaging/linux.sh [BUILD_DIR]      (default build/release)
#
# Needs a release build (BUILD_DIR) and the integration tests' X helper, xwatch, from a developer
# build: XWATCH, default build/dev/tests/integration/xwatch (cmake --preset dev && cmake --build
# --preset dev --target xwatch); the test command's packages (scripts/packages.sh test).
set -u
cd "$(dirname "$0")/../.." || exit 1
export XWATCH=${XWATCH:-$PWD/build/dev/tests/integration/xwatch}
[[ -x $XWATCH ]] || {
    echo "no X helper at $XWATCH: build it first (cmake --preset dev && cmake --build --preset dev --target xwatch) or set XWATCH" >&2
    exit 1
}
# shellcheck source=../integration/harness.sh
source tests/integration/harness.sh # for its checks; the launch runs in its own script

build=$(realpath "${1:-build/release}")
setting() { sed -n "s/^$1:STRING=//p" "$build/CMakeCache.txt"; }
id=qelt.$(setting VELMORIA_MAKER_DOMAIN)
origin=$(setting VELMORIA_GAME_ORIGIN)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -x $build/src/velmoria && $id != qelt. && -n $origin ]] ||
    it_die "no release build in $build (cmake --preset release && cmake --build --preset release)"

work=$(mktemp -d "${TMPDIR:-/tmp}/velmoria-packaging.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What an install holds, relative to its prefix.
expected_files() {
    printf '%s\n' games/velmoria "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
        share/man/man6/velmoria.6.gz share/doc/velmoria/copyright share/doc/velmoria/changelog.gz \
        share/lintian/overrides/velmoria \
        "share/icons/hicolor/scalable/apps/$id.svg" "share/icons/hicolor/128x128@2/apps/$id.png"
    local size
    for size in 16 24 32 48 64 128 256; do
        echo "share/icons/hicolor/${size}x$size/apps/$id.png"
    done
}

same_lists() { # EXPECTED ACTUAL
    diff <(sort "$1") <(sort "$2") && return 0
    echo "#   (< expected, > found)"
    return 1
}

stripped() { ! readelf -S --wide "$1" | grep -q ' \.symtab '; }

# Each PNG is a PNG of its folder's size (NxN, or NxN@S at S times), the SVG an SVG document.
icons_sized() {
    "$IT_PY" - "$1" <<'PY'
import pathlib, re, struct, sys, xml.etree.ElementTree as ET
bad = []
for f in sorted(pathlib.Path(sys.argv[1]).rglob("*.*")):
    folder = f.parent.parent.name
    if f.suffix == ".svg":
        if folder != "scalable" or not ET.parse(f).getroot().tag.endswith("svg"):
            bad.append(f"{f}: not an SVG document in scalable/")
        continue
    m = re.fullmatch(r"(\d+)x(\d+)(?:@(\d+))?", folder)
    head = f.read_bytes()[:24]
    if not m or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        bad.append(f"{f}: not a PNG in a size folder")
        continue
    want = (int(m[1]) * int(m[3] or 1), int(m[2]) * int(m[3] or 1))
    if struct.unpack(">II", head[16:24]) != want:
        bad.append(f"{f}: {struct.unpack('>II', head[16:24])}, want {want}")
for b in bad:
    print("#   " + b)
sys.exit(1 if bad else 0)
PY
}

# --- cmake --install into a staging folder
IT_CASE=install
prefix=/opt/velmoria-staged
DESTDIR=$work/dest cmake --install "$build" --prefix "$prefix" --strip >"$work/install.log" ||
    it_die "cmake --install failed: $(cat "$work/install.log")"
stage=$work/dest$prefix
(cd "$work/dest" && find . ! -type d | sed 's|^\./||') >"$work/all-files"
expected_files | sed "s|^|${prefix#/}/|" >"$work/expected-files"
it_expect "the install puts exactly the expected files under the prefix, nothing outside it" \
    same_lists "$work/expected-files" "$work/all-files"
it_expect "the installed program is stripped" stripped "$stage/games/velmoria"

desktop=$stage/share/applications/$id.desktop
metainfo=$stage/share/metainfo/$id.metainfo.xml
commented() { "$@" 2>&1 | sed 's/^/#   /'; return "${PIPESTATUS[0]}"; }
it_expect "desktop-file-validate passes the desktop entry" commented desktop-file-validate "$desktop"
it_expect "appstreamcli validate --no-net passes the metainfo" \
    commented appstreamcli validate --no-net --no-color "$metainfo"
entry() { sed -n "s/^$1=//p" "$desktop"; }
it_expect "the entry starts the program without arguments" test "$(entry Exec)" = velmoria
it_expect "the entry names the icon by the identifier" test "$(entry Icon)" = "$id"
it_expect "the entry is a game" test "$(entry Categories)" = "Game;"
it_expect "name and comment have Chinese translations" \
    test -n "$(entry 'Name\[zh_CN\]')" -a -n "$(entry 'Comment\[zh_CN\]')"
metainfo_is() {
    "$IT_PY" - "$metainfo" "$id" "$version" <<'PY'
import sys, xml.etree.ElementTree as ET
root, app_id, version = ET.parse(sys.argv[1]).getroot(), sys.argv[2], sys.argv[3]
got = (root.findtext("id"), root.findtext("launchable"),
       [r.get("version") for r in root.iter("release")], root.find("developer/name") is not None,
       root.find("content_rating") is not None, root.find("url[@type='homepage']") is not None,
       root.find("screenshots"))
want = (app_id, app_id + ".desktop", [version], True, True, True, None)
if got != want:
    print(f"#   got {got}\n#   want {want}")
sys.exit(got != want)
PY
}
it_expect "the metainfo has the id, launchable, release $version, developer, rating and home page" \
    metainfo_is
it_expect "every icon is a PNG of its folder's size, plus the SVG" \
    icons_sized "$stage/share/icons/hicolor"

# --- the .deb, built by CPack from the release build
IT_CASE=deb
(cd "$build" && cpack -G DEB -B "$work/deb") >"$work/cpack.log" 2>&1 ||
    it_die "cpack failed: $(cat "$work/cpack.log")"
deb=$work/deb/velmoria_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || it_die "cpack made no $deb: $(ls "$work/deb")"
field() { dpkg-deb -f "$deb" "$1"; }
it_expect "package velmoria $version for this architecture" \
    test "$(field Package) $(field Version) $(field Architecture)" = "velmoria $version $(dpkg --print-architecture)"
it_expect "section games, priority optional" test "$(field Section) $(field Priority)" = "games optional"
it_expect "it recommends the CJK font the labels need" test "$(field Recommends)" = fonts-wqy-microhei
it_expect "it has a maintainer, a home page and a long description" \
    test -n "$(field Maintainer)" -a -n "$(field Homepage)" -a "$(field Description | wc -l)" -gt 1

# Depends must name the package of every shared library the program links to.
dpkg-deb -x "$deb" "$work/tree"
depends_cover_libraries() {
    local depends missing=0 lib path package
    depends=" $(field Depends | tr -d ',') "
    for lib in $(readelf -d "$work/tree/usr/games/velmoria" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
        path=$(ldconfig -p | awk -v l="$lib" '$1 == l && /x86-64/ {print $NF; exit}')
        # dpkg knows a library by the path its package ships it under, /lib or /usr/lib
        package=$( (dpkg -S "$path" || dpkg -S "$(realpath "$path")") 2>/dev/null | cut -d: -f1 | head -1)
        if [[ -z $package || $depends != *" $package "* ]]; then
            echo "#   $lib ($path) is in ${package:-no package}, not in Depends: $(field Depends)"
            missing=1
        fi
    done
    return "$missing"
}
it_expect "Depends names the package of every linked library" depends_cover_libraries

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' >"$work/deb-files"
expected_files | sed 's|^|usr/|' >"$work/expected-deb-files"
it_expect "the .deb holds exactly the expected files under /usr" \
    same_lists "$work/expected-deb-files" "$work/deb-files"
it_expect "every file belongs to root; the program is 0755, the others 0644" \
    bash -c '! dpkg-deb -c "$1" | awk '\''$2 != "root/root" ||
        ($1 !~ /^d/ && $1 != ($6 == "./usr/games/velmoria" ? "-rwxr-xr-x" : "-rw-r--r--"))'\'' | grep .' _ "$deb"
it_expect "the package has no maintainer scripts" \
    test "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '^\./$' | sort | tr '\n' ' ')" = "./control ./md5sums "
it_expect "the packaged program is stripped" stripped "$work/tree/usr/games/velmoria"
log_sizes() {
    local unstripped packaged
    unstripped=$(stat -c %s "$build/src/velmoria") packaged=$(stat -c %s "$work/tree/usr/games/velmoria")
    it_log "program size: $unstripped bytes as built, $packaged bytes in the package"
}
log_sizes

# Every tag, the informational and pedantic ones too (hardening flags, sections a strip keeps).
lintian -I --pedantic --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
sed 's/^/#   lintian: /' "$work/lintian.log"
it_expect "lintian -I --pedantic reports no tag" \
    test "$lintian_status $(grep -c '^[EWIPXO]: ' "$work/lintian.log")" = "0 0"

# --- the packaged program, from the unpacked tree
IT_CASE=login
it_expect "the packaged program reaches the login page" \
    bash tests/packaging/login_from_deb.sh "$work/tree" "$origin" "$(entry StartupWMClass)"
it_finish
