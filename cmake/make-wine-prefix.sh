#!/bin/sh
# Makes the Wine prefix the Windows build's programs and tests run in: a fresh Windows of its own
# inside the build folder, with the null display driver so that programs with (hidden) windows
# run without an X server. Usage: make-wine-prefix.sh PREFIX STAMP
set -eu
prefix=$1
stamp=$2
export WINEPREFIX="$prefix" WINEDEBUG=-all
if [ -d "$prefix" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
fi
wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null
# A program that crashes prints its backtrace and ends instead of waiting at a crash dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null
# The registry reaches the disk only when the prefix's server ends.
wineserver -w
test -f "$prefix/system.reg"
touch "$stamp"
