#!/usr/bin/env bash
# Times one report export against LibreOffice's own conversion of the same template, in one
# hyperfine run (a measurement, not a test). Usage: benchmark-export.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/default}"
export_once="$build/bin/velmora-export-once"
[[ -x "$export_once" ]] || { echo "build $export_once first" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/program" "$scratch/out" "$scratch/cache"
cp "$here/../report/template/bg.doc" "$scratch/program/"

hyperfine --warmup 1 --runs "${RUNS:-10}" \
  --prepare "rm -rf '$scratch/program/temp' '$scratch/out'/*" \
  -n "export (kept profile)" \
  "XDG_CACHE_HOME='$scratch/cache' '$export_once' '$scratch/program'" \
  -n "export (first one, new profile)" \
  "rm -rf '$scratch/first'; XDG_CACHE_HOME='$scratch/first' '$export_once' '$scratch/program'" \
  -n "soffice --convert-to doc" \
  "soffice --headless --convert-to doc --outdir '$scratch/out' '$scratch/program/bg.doc'"
