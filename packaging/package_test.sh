#!/usr/bin/env bash
# Builds the Debian packages from a build folder, checks them with Debian's own tools, unpacks
# them and runs the unpacked programs as an ordinary user with a home of its own.
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2

work=$(mktemp -d)
xserver=
trap '[[ -z $xserver ]] || kill "$xserver"; rm -rf "$work"' EXIT
chmod 755 "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
velmora_deb=$(echo "$work"/packages/velmora_*.deb)
rescalc_deb=$(echo "$work"/packages/rescalc_*.deb)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ $(dpkg-deb -f "$velmora_deb" Version) == "$version" ]] || fail "velmora's version"
[[ $(dpkg-deb -f "$rescalc_deb" Version) == "$version" ]] || fail "rescalc's version"

# Every file of each package, and nothing else: no test, benchmark or tool program.
hicolor() {
  for size in "${@:2}"; do echo "usr/share/icons/hicolor/${size}x${size}/apps/$1.png"; done
  echo "usr/share/icons/hicolor/scalable/apps/$1.svg"
}
velmora_files=(
  usr/bin/Velmora usr/bin/rcpdump usr/bin/rcpreport usr/bin/rcparchive usr/bin/velmora-archive
  "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/velmora/libvelmora-libreoffice.so"
  usr/share/applications/org.velmora.Velmora.desktop
  usr/share/applications/org.velmora.VelmoraArchive.desktop
  usr/share/doc/velmora/changelog.gz usr/share/doc/velmora/copyright
  $(hicolor velmora 16 32 48 64 128 256) $(hicolor velmora-archive 16 32 48 64 128 256)
  usr/share/lintian/overrides/velmora
  usr/share/man/man1/Velmora.1.gz usr/share/man/man1/rcpdump.1.gz
  usr/share/man/man1/rcpreport.1.gz usr/share/man/man1/rcparchive.1.gz
  usr/share/man/man1/velmora-archive.1.gz
  usr/share/metainfo/org.velmora.Velmora.metainfo.xml
  usr/share/velmora/bg.doc
)
rescalc_files=(
  usr/bin/rescalc
  usr/share/applications/org.velmora.rescalc.desktop
  usr/share/doc/rescalc/changelog.gz usr/share/doc/rescalc/copyright
  $(hicolor rescalc 32 48 64 128 256)
  usr/share/man/man1/rescalc.1.gz
  usr/share/metainfo/org.velmora.rescalc.metainfo.xml
)
check_files() {
  diff -u <(printf '%s\n' "${@:2}" | sort) \
    <(dpkg-deb --fsys-tarfile "$1" | tar -t | sed -n 's|^\./||; /[^/]$/p' | sort) ||
    fail "files of $(basename "$1") (- expected, + packaged)"
}
check_files "$velmora_deb" "${velmora_files[@]}"
check_files "$rescalc_deb" "${rescalc_files[@]}"

# Errors fail; warnings are shown.
TMPDIR=$work lintian --fail-on error "$velmora_deb" "$rescalc_deb" 2>&1 | grep -v 'root privileges' ||
  [[ ${PIPESTATUS[0]} == 0 ]] || fail "lintian"

root=$work/root
dpkg-deb -x "$velmora_deb" "$root"
dpkg-deb -x "$rescalc_deb" "$root"
for desktop in "$root"/usr/share/applications/*.desktop; do
  desktop-file-validate "$desktop" || fail "desktop-file-validate $(basename "$desktop")"
  icon=$(sed -n 's/^Icon=//p' "$desktop")
  [[ -e $root/usr/share/icons/hicolor/48x48/apps/$icon.png ]] || fail "icon $icon"
done
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml || fail "appstreamcli validate"
# Every program a package installs is named among what its AppStream data provides.
for deb in "$velmora_deb" "$rescalc_deb"; do
  for binary in $(dpkg-deb -c "$deb" | sed -n 's|.*\./usr/bin/\([^/]\+\)$|\1|p'); do
    grep -q "<binary>$binary</binary>" "$root"/usr/share/metainfo/*.xml ||
      fail "$binary missing from the AppStream data"
  done
  # A CJK face is a dependency: without one every caption is boxes.
  dpkg-deb -f "$deb" Depends | grep -q 'fonts-arphic-uming | fonts-noto-cjk' ||
    fail "$(basename "$deb") does not depend on a CJK face"
done

if [[ $(id -u) != 0 ]]; then
  echo "SKIP: running the unpacked programs as another user (setpriv) needs root"
  exit 77
fi

# An ordinary user whose home is empty; the unpacked system data folder comes first.
home=$work/home
mkdir -p "$home"
chown nobody:nogroup "$home"
as_user() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" LANG=C.UTF-8 \
    XDG_DATA_DIRS="$root/usr/share:/usr/local/share:/usr/share" QT_QPA_PLATFORM=offscreen \
    ${ASAN_OPTIONS:+ASAN_OPTIONS=$ASAN_OPTIONS} ${UBSAN_OPTIONS:+UBSAN_OPTIONS=$UBSAN_OPTIONS} \
    "$@"
}

# The user reads the sample from a folder of the test's own: the checkout may lie in root's home.
sample=$work/demo.rcp
install -m 644 "$source/samples/demo.rcp" "$sample"
as_user rcpdump "$sample" >"$work/listed" || fail "unpacked rcpdump"
"$build/bin/rcpdump" "$source/samples/demo.rcp" >"$work/expected"
[[ -s $work/listed ]] && cmp -s "$work/listed" "$work/expected" || fail "rcpdump's lines"

# The unpacked rcparchive keeps the sample in the user's own archive and finds its tests again.
as_user rcparchive add "$sample" >/dev/null || fail "unpacked rcparchive add"
[[ -f $home/.local/share/velmora/archive.sqlite ]] || fail "the archive's place"
[[ $(as_user rcparchive list --number 1- | wc -l) == 3 ]] || fail "unpacked rcparchive list"

# The menu entries' commands start the programs on an X display of the test's own: each shows
# its window with its icon and stays up until it is ended.
Xvfb -displayfd 3 -ac -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>/dev/null &
xserver=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
display=:$(cat "$work/display")
# grep reads to the end: under pipefail, a writer cut off by an early match would fail the check.
has_icon() { DISPLAY=$display xprop -id "$1" _NET_WM_ICON | grep 'Icon (' >/dev/null; }
for desktop in "$root"/usr/share/applications/*.desktop; do
  command=$(sed -n 's/^Exec=//p' "$desktop")
  as_user env DISPLAY="$display" QT_QPA_PLATFORM=xcb timeout 8 $command 2>"$work/stderr" &
  program=$!
  window=$(DISPLAY=$display timeout 6 xdotool search --sync --onlyvisible --class "^$command\$") || true
  [[ -n $window ]] || { cat "$work/stderr"; fail "$command showed no window"; }
  # The window system may be told the icon just after the window is shown.
  window=${window%%$'\n'*}
  for _ in $(seq 30); do has_icon "$window" && break || sleep 0.1; done
  has_icon "$window" ||
    { DISPLAY=$display xprop -id "$window" | cut -c1-100; fail "$command's window has no icon"; }
  # The desktop ties the window to its menu entry by the window's class.
  wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
  DISPLAY=$display xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"\$" ||
    fail "$command's window class is not $wm_class: $(DISPLAY=$display xprop -id "$window" WM_CLASS)"
  status=0
  wait "$program" || status=$?
  [[ $status == 124 ]] || { cat "$work/stderr"; fail "$command ended with status $status"; }
done

# A report through the unpacked rcpreport and its office plugin, found as an installed Velmora
# finds them: the program's folder cannot be written, so the template comes from the unpacked
# data folder and the report goes into the user's documents.
number=$("$build/bin/rcpdump" --csv "$source/samples/demo.rcp" | sed -n '2{s/\r$//;p}' |
  awk -F, '{print $8 "-" $9}')
report=$(as_user rcpreport "$sample" 1) || fail "unpacked rcpreport"
[[ $report =~ ^$home/Documents/Velmora/[0-9]{8}-[0-9]{6}-$number\.doc$ ]] ||
  fail "report at $report"
[[ $(stat -c %U "$report") == nobody ]] || fail "report's owner"
antiword -m UTF-8.txt "$report" | grep -e "$number" >/dev/null || fail "report's content"
cmp -s "$root/usr/share/velmora/bg.doc" "$source/velmora/report/template/bg.doc" ||
  fail "template changed"
[[ ! -e $root/usr/bin/temp ]] || fail "report folder beside the program"
echo "packages, lintian, validators and the unpacked programs: all good"
