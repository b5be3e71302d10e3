#!/usr/bin/env bash
# Short libFuzzer runs of every target, each from its seed corpus in the repository:
#   backup_import_fuzzer     small backup files through the import's scan and rcpdump's output
#   backup_limit_fuzzer      the records around the 3200-record limit
#   record_selection_fuzzer  rcpreport's RECORDS argument
#   word97_bookmarks_fuzzer  the Word 97 reader that checks templates and saved reports
# Usage: fuzz-smoke.sh [SECONDS PER TARGET]; the last lines of each run give its executions.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
bin=build/fuzz/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Runs a target on a copy of its seeds, so that what it finds stays out of the repository.
fuzz() {
  local target=$1 max_len=$2
  shift 2
  mkdir "$work/$target"
  cp "$@" "$work/$target"/
  echo "== $target"
  "$bin/$target" -max_total_time="$seconds" -timeout=5 -max_len="$max_len" \
    -print_final_stats=1 "$work/$target" 2>&1 | grep -E '^(stat::|#[0-9]+ *DONE)|ERROR|SUMMARY'
}

# Up to 25 records: whatever a record and the next can hold, as fast as the scan goes.
fuzz backup_import_fuzzer 1024 samples/*.rcp velmora/cli/fuzz-seeds/backup/*
fuzz backup_limit_fuzzer 200 velmora/record/fuzz-seeds/*
fuzz record_selection_fuzzer 64 velmora/cli/fuzz-seeds/records/*
fuzz word97_bookmarks_fuzzer 65536 velmora/report/template/bg.doc velmora/report/testdata/*.doc
