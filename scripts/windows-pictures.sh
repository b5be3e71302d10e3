#!/usr/bin/env bash
# Pictures of the Windows programs as Wine shows them in a Chinese Windows (code page 936): the
# portable folder of a Windows build, run in a fresh Wine prefix with Wine's X11 window driver on
# an Xvfb display of its own, driven by xdotool. rescalc with the context menu of an edit box
# (Qt's own texts, from its Chinese translation), Velmora with the sample imported through
# Windows' file dialog and a line chosen, that record's detail window, and velmora-archive with
# the sample Velmora put into its archive.
# Usage: scripts/windows-pictures.sh [BUILD_DIR [OUTPUT_DIR]]
#        (default build/windows, and BUILD_DIR/pictures/windows)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$source/build/windows}")
output=$(realpath -m "${2:-$build/pictures/windows}")

work=$(mktemp -d)
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES=winemenubuilder.exe=d
# Drawn on the display by Qt's Windows platform, whatever the caller's Qt platform is.
unset QT_QPA_PLATFORM
mkdir -p "$HOME" "$output"
xserver=
cleanup() {
  [[ ! -d $WINEPREFIX ]] || wineserver -k 2>/dev/null || true
  [[ -z $xserver ]] || kill "$xserver" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/Velmora" >/dev/null

Xvfb -displayfd 3 -ac -nolisten tcp -screen 0 1280x900x24 3>"$work/display" 2>/dev/null &
xserver=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
DISPLAY=:$(cat "$work/display")
export DISPLAY

wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
timeout 120 wineserver -w || fail "Wine still busy 120 s after making its prefix"
ln -s "$work/Velmora" "$WINEPREFIX/drive_c/Velmora"
cp "$source/samples/demo.rcp" "$WINEPREFIX/drive_c/demo.rcp"

# Starts a program of the folder, left running until the prefix is ended.
start() {
  wine "C:\\Velmora\\$1" >/dev/null 2>&1 &
  disown
}
# The visible windows, one id a line.
visible_windows() { xdotool search --onlyvisible --class . 2>/dev/null || true; }
# The first visible window titled $1 (a regular expression), within 60 s.
window_titled() {
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null) ||
    fail "no window titled $1 within 60 s"
  echo "${window%%$'\n'*}"
}
# A visible window that was not among $1 (a list of ids), within 60 s.
new_window() {
  local deadline=$((SECONDS + 60)) window
  while ((SECONDS < deadline)); do
    window=$(visible_windows | grep -vxF "$1" | head -1) || true
    [[ -z $window ]] || { echo "$window"; return; }
    sleep 0.2
  done
  fail "no new window within 60 s"
}
# Waits until window $1 is no longer shown, within 60 s.
closes() {
  local deadline=$((SECONDS + 60))
  while visible_windows | grep -qxF "$1"; do
    ((SECONDS < deadline)) || fail "window $1 still shown after 60 s"
    sleep 0.2
  done
}
# The programs draw after they are shown; a second is plenty for that.
picture() {
  sleep 1
  import -window "$1" "$output/$2"
  echo "$output/$2"
}
# Where window $1 lies on the screen: sets x, y, width and height.
x=0 y=0 width=0 height=0
locate() {
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print "x=" $4}
                                     /Absolute upper-left Y/ {print "y=" $4}
                                     /Width:/ {print "width=" $2}
                                     /Height:/ {print "height=" $2}')"
}
# A click at a point of a window, in pixels from its top left.
click_at() {
  locate "$1"
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
}
# The same in the design's twips of Velmora's window, 15 to a pixel.
click_twips() { click_at "$1" $(($2 / 15)) $(($3 / 15)); }

start rescalc.exe
calculator=$(window_titled '^谐振参数计算器$')
picture "$calculator" rescalc.png
# The first edit box's context menu, a window of its own.
shown=$(visible_windows)
click_at "$calculator" 147 76
xdotool key Menu
menu=$(new_window "$shown")
sleep 1
locate "$calculator"
import -window root -crop "${width}x$((height + 120))+$x+$y" "$output/rescalc-menu.png"
echo "$output/rescalc-menu.png"
xdotool key Escape
closes "$menu"

start Velmora.exe
main=$(window_titled '^调频谐振文件管理$')
picture "$main" velmora.png
# 导入触摸屏文件, and the sample named in Windows' file dialog, whose name box has the focus.
shown=$(visible_windows)
click_twips "$main" 9397 1477
dialog=$(new_window "$shown")
sleep 1
xdotool type --delay 30 'C:\demo.rcp'
xdotool key Return
closes "$dialog"
# The third line, then 打开文件 for its detail window.
click_twips "$main" 3000 1920
picture "$main" velmora-imported.png
shown=$(visible_windows)
click_twips "$main" 9397 4957
picture "$(new_window "$shown")" velmora-detail.png

start velmora-archive.exe
picture "$(window_titled '^试验记录档案')" velmora-archive.png
