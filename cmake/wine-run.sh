#!/bin/sh
# Runs a Windows program of the build under Wine, in the build's own prefix: wine-run.sh PREFIX
# PROGRAM [ARGUMENTS]. Wine's server and its services are kept running for a few seconds after
# the last program ends, so that a run of many short tests does not start Windows anew for each
# one.
set -eu
export WINEPREFIX="$1" WINEDEBUG=-all
# Wine keeps QT_ variables from Windows programs unless they come with WINE in front. The tests
# take Qt's windows platform: in the prefix's null display driver its windows show nowhere, and
# it has the system's fonts, which Qt's offscreen platform lacks on Windows.
if [ -n "${QT_QPA_PLATFORM:-}" ]; then
  export WINEQT_QPA_PLATFORM="$QT_QPA_PLATFORM"
fi
shift
if wineserver -p10 </dev/null >/dev/null 2>&1; then
  # A server of its own: its services start now, away from the caller's output, which a test
  # runner reads to its end (they would hold it open for as long as they run).
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1
fi
exec wine "$@"
