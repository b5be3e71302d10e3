#!/usr/bin/env bash
# A short libFuzzer run over the import core, seeded with the sample file and small fixtures.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
fuzzer=build/fuzz/bin/backup_import_fuzzer
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp samples/*.rcp velmora/record/fuzz-seeds/* "$corpus"/
"$fuzzer" -max_total_time="$seconds" -timeout=5 -print_final_stats=1 "$corpus"
