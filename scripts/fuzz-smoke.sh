#!/usr/bin/env bash
# Short libFuzzer runs: over the import core and rcpdump's output, seeded with the sample file,
# small fixtures and a file one record past the 3200-record limit; then over the Word 97 reader
# that checks templates and saved reports, seeded with the report templates.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
fuzzer=build/fuzz/bin/backup_import_fuzzer
corpus=$(mktemp -d)
documents=$(mktemp -d)
trap 'rm -rf "$corpus" "$documents"' EXIT
cp samples/*.rcp velmora/cli/fuzz-seeds/* "$corpus"/
# 3201 records of the marker and 38 zero bytes: reaches the limit and the record beyond it.
perl -e 'print "\xAA\x55" . ("\0" x 38) for 1 .. 3201' >"$corpus/over-the-limit.rcp"
# Inputs up to the bytes the import ever reads (3200 records and the next marker) and a little
# more, so that mutations can cross the limit.
"$fuzzer" -max_total_time="$seconds" -timeout=5 -max_len=128100 -print_final_stats=1 "$corpus"

cp velmora/report/template/bg.doc velmora/report/testdata/*.doc "$documents"/
build/fuzz/bin/word97_bookmarks_fuzzer -max_total_time="$seconds" -timeout=5 -max_len=65536 \
  -print_final_stats=1 "$documents"
