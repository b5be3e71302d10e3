#!/usr/bin/env bash
# Pictures of the Windows programs as Wine shows them in a Chinese Windows: the portable folder
# of a Windows build, a fresh Wine prefix with Wine's X11 window driver on an Xvfb display of its
# own, Velmora with the sample imported and one record's detail window, velmora-archive with
# the sample in its archive, and rescalc. Keys and clicks come from xdotool.
# Usage: scripts/windows-pictures.sh [BUILD_DIR [OUTPUT_DIR]]   (build/windows, BUILD_DIR/pictures/windows)
set -euo pipefail
source=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$source/build/windows}")
output=${2:-$build/pictures/windows}

work=$(mktemp -d)
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all LANG=zh_CN.UTF-8
export WINEDLLOVERRIDES=winemenubuilder.exe=d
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
cp "$source/samples/demo.rcp" "$work/demo.rcp"

Xvfb -displayfd 3 -ac -nolisten tcp -screen 0 1280x900x24 3>"$work/display" 2>/dev/null &
xserver=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
# Windows' Chinese faces, which Qt falls back to for Chinese text, are the host's CJK faces.
for face in SimSun 宋体 NSimSun 新宋体; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "AR PL UMing CN" /f >/dev/null
done
for face in SimHei 黑体 "Microsoft YaHei" 微软雅黑; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "Noto Sans CJK SC" /f >/dev/null
done
timeout 120 wineserver -w || fail "Wine did not settle after making the prefix"

# The first visible window whose title is exactly $1, within 60 s.
window_titled() {
  local window
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null) ||
    fail "no window \"$1\" within 60 s"
  echo "${window%%$'\n'*}"
}
# A picture of one window, once what it shows has been drawn.
picture() {
  sleep 1
  import -window "$1" "$output/$2"
  echo "$output/$2"
}
# A click at a point of a window, given in the design's twips from its client area's top left.
click_twips() {
  local window=$1 x=$2 y=$3 client_x client_y
  eval "$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print "client_x=" $4}
                                          /Absolute upper-left Y/ {print "client_y=" $4}')"
  xdotool mousemove $((client_x + x / 15)) $((client_y + y / 15)) click 1
}

programs='C:\Velmora'
ln -s "$work/Velmora" "$WINEPREFIX/drive_c/Velmora"
ln -s "$work/demo.rcp" "$WINEPREFIX/drive_c/demo.rcp"

wine "$programs\\Velmora.exe" &
main=$(window_titled 调频谐振文件管理)
picture "$main" velmora-main.png
# 导入触摸屏文件, then the sample through Windows' file dialog.
xdotool windowactivate --sync "$main" 2>/dev/null || true
click_twips "$main" 9397 1477
dialog=$(window_titled 打开)
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 50 'C:\demo.rcp'
xdotool key Return
sleep 2
# The third line of the list, then 打开文件 for its detail window.
click_twips "$main" 3000 1800
picture "$main" velmora-imported.png
click_twips "$main" 9397 4957
detail=$(xdotool search --sync --onlyvisible --pid 0 --name . 2>/dev/null | tail -1)
picture "$detail" velmora-detail.png

wine "$programs\\velmora-archive.exe" &
archive=$(window_titled '试验记录档案.*')
picture "$archive" velmora-archive.png

wine "$programs\\rescalc.exe" &
calculator=$(window_titled 谐振参数计算器)
picture "$calculator" rescalc.png
