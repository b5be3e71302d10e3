#!/bin/sh
# Runs a Windows program of the build under Wine, in the build's own prefix: wine-run.sh PREFIX
# PROGRAM [ARGUMENTS]. Wine's server and its system processes are kept running for a few seconds
# after the last program ends, so that a run of many short tests does not start Windows anew for
# each one.
set -eu
export WINEPREFIX="$1" WINEDEBUG=-all
shift
wineserver -p10 </dev/null >/dev/null 2>&1 || true  # already running
exec wine "$@"
