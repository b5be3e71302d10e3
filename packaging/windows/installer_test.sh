#!/usr/bin/env bash
# The Windows installer under Wine: built by cpack from a build folder with the portable ZIP,
# installed silently into a fresh Wine prefix of its own, checked (files, Start-menu entries,
# the entry in the list of installed programs), the installed Velmora started and closed, then
# uninstalled silently and checked again for anything left behind.
# Usage: installer_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2

work=$(mktemp -d)
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all
# The installed programs run as on a PC, with Qt's Windows platform: not the tests' offscreen one.
unset QT_QPA_PLATFORM
# No menu entries of the Linux desktop for the Windows shortcuts.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
mkdir "$HOME"
velmora_pid=
cleanup() {
  [[ -z $velmora_pid ]] || kill "$velmora_pid" 2>/dev/null || true
  [[ ! -d $WINEPREFIX ]] || wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Waits for the prefix's programs and services to end, which also writes its registry to disk.
wine_settles() {
  timeout 120 wineserver -w || fail "Wine still busy after 120 s: $1"
}

(cd "$build" && cpack -B "$work/packages" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
setup=$work/packages/Velmora-$version-setup.exe
zip=$work/packages/Velmora-$version-windows.zip
[[ -f $setup && -f $zip ]] || fail "packages made: $(ls "$work/packages")"
cmake --install "$build" --prefix "$work/portable" >/dev/null
# The ZIP holds the portable folder, in a folder of its own.
unzip -q "$zip" -d "$work/unzipped"
diff -r "$work/portable" "$work/unzipped/Velmora-$version-windows" ||
  fail "the ZIP is not the portable folder"

sh "$source/cmake/make-wine-prefix.sh" "$WINEPREFIX" "$work/prefix.made"
program_files="$WINEPREFIX/drive_c/Program Files/Velmora"
menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'

timeout 300 wine "$setup" /S || fail "setup.exe /S exited with $?"
wine_settles "after the installation"

# The installed folder is the portable one with the uninstaller beside the programs.
[[ -f $program_files/Uninstall.exe ]] || fail "no Uninstall.exe in Program Files\\Velmora"
diff -r --exclude=Uninstall.exe "$work/portable" "$program_files" ||
  fail "Program Files\\Velmora differs from the portable folder"
for file in Velmora.exe velmora-archive.exe rescalc.exe rcpdump.exe rcparchive.exe rcpreport.exe \
  bg.doc qt.conf translations/qtbase_zh_CN.qm platforms/qwindows.dll sqldrivers/qsqlite.dll \
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll Qt6Sql.dll libsqlite3-0.dll \
  libwinpthread-1.dll; do
  [[ -f $program_files/$file ]] || fail "$file not installed"
done
# Every DLL a program or plugin loads is beside the programs or one of Windows' own.
ls "$program_files" "$WINEPREFIX/drive_c/windows/system32" | tr '[:upper:]' '[:lower:]' |
  sort -u >"$work/available"
find "$program_files" -iname '*.exe' -o -iname '*.dll' | while read -r binary; do
  x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\tDLL Name: //p'
done | tr '[:upper:]' '[:lower:]' | grep -vE '^(api|ext)-ms-' | sort -u >"$work/loaded"
missing=$(comm -23 "$work/loaded" "$work/available")
[[ -z $missing ]] || fail "DLLs neither installed nor Windows' own: $missing"
# The programs, and no test or tool.
programs='^(Velmora|velmora-archive|rescalc|rcpdump|rcparchive|rcpreport|Uninstall)\.exe$'
for program in "$program_files"/*.exe; do
  [[ $(basename "$program") =~ $programs ]] || fail "$(basename "$program") does not belong there"
done

# Each Start-menu entry under its Chinese name, leading to its program.
declare -A shortcuts=([调频谐振文件管理]=Velmora.exe [试验记录档案]=velmora-archive.exe
                      [谐振参数计算器]=rescalc.exe)
[[ $(ls "$menu" | wc -l) == "${#shortcuts[@]}" ]] || fail "Start menu holds: $(ls "$menu")"
for name in "${!shortcuts[@]}"; do
  [[ -f $menu/$name.lnk ]] || fail "no Start-menu entry $name"
  grep -q --fixed-strings "Program Files\\Velmora\\${shortcuts[$name]}" "$menu/$name.lnk" ||
    fail "Start-menu entry $name does not lead to ${shortcuts[$name]}"
done
strings -a -el "$menu/试验记录档案.lnk" | grep -qF 'Program Files\Velmora\velmora-archive.ico' ||
  fail "the record archive's Start-menu entry has not its icon"

# The entry in Windows' list of installed programs.
wine reg export "$uninstall_key" "C:\\uninstall.reg" >/dev/null ||
  fail "no $uninstall_key in the registry"
entry=$(iconv -f UTF-16 -t UTF-8 "$WINEPREFIX/drive_c/uninstall.reg" | tr -d '\r')
for value in '"DisplayName"="Velmora"' "\"DisplayVersion\"=\"$version\"" \
  '"Publisher"="Velmora 开发者"' \
  '"DisplayIcon"="C:\\Program Files\\Velmora\\Velmora.exe,0"' \
  '"UninstallString"="\"C:\\Program Files\\Velmora\\Uninstall.exe\""' \
  '"InstallLocation"="C:\\Program Files\\Velmora"'; do
  grep -qxF "$value" <<<"$entry" || fail "uninstall entry lacks $value; it holds: $entry"
done
grep -qx '"EstimatedSize"=dword:0000[0-9a-f]*' <<<"$entry" || fail "no EstimatedSize: $entry"

# The installed Velmora starts and is closed as Windows closes a program: WM_CLOSE to its
# windows (Wine's taskkill without /f), sent again until its main window has taken it. Closed,
# Velmora ends by itself with status 0; one that cannot start ends otherwise, or never.
wine "C:\\Program Files\\Velmora\\Velmora.exe" &
velmora_pid=$!
deadline=$((SECONDS + 120))
while kill -0 "$velmora_pid" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "Velmora still running 120 s after its start"
  wine taskkill /im Velmora.exe >/dev/null 2>&1 || true
  sleep 1
done
status=0
wait "$velmora_pid" || status=$?
velmora_pid=
((status == 0)) || fail "Velmora ended with status $status"
wine_settles "after Velmora ended"

# The uninstaller runs from a copy of itself in the temporary folder, so the first process
# ends at once; the removal is done when the prefix has nothing left running.
timeout 120 wine "C:\\Program Files\\Velmora\\Uninstall.exe" /S || fail "Uninstall.exe /S"
wine_settles "after the uninstallation"
[[ ! -e $program_files ]] || fail "left in Program Files\\Velmora: $(cd "$program_files" && find .)"
[[ ! -e $menu ]] || fail "left in the Start menu: $(ls "$menu")"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "$uninstall_key still in the registry"
fi
echo "installed, started, closed and uninstalled $(basename "$setup")"
