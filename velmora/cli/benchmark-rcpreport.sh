#!/usr/bin/env bash
# Times rcpreport writing the 36 reports of samples/demo.rcp in one run against one run that
# writes a single report, in one hyperfine invocation (a measurement, not a test). The goal: the
# whole batch in at most a quarter of 36 single runs. Usage: benchmark-rcpreport.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build/default}"
rcpreport="$build/bin/rcpreport"
sample="$here/../../samples/demo.rcp"
[[ -x "$rcpreport" ]] || { echo "build $rcpreport first" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME="$scratch/cache"

hyperfine --warmup 1 --runs "${RUNS:-5}" --export-json "$scratch/times.json" \
  --prepare "rm -rf '$scratch/out'" \
  -n "36 reports in one run" "'$rcpreport' -o '$scratch/out' '$sample'" \
  -n "36 reports and PDFs in one run" "'$rcpreport' -o '$scratch/out' --pdf '$sample'" \
  -n "one report" "'$rcpreport' -o '$scratch/out' '$sample' 1"

# The batch against 36 single runs, from the mean times.
perl -0777 -ne '
  my @means = /"mean":\s*([0-9.eE+-]+)/g;
  printf "36 reports: %.2f s = %.3f x 36 single runs (%.2f s); goal at most 0.25\n",
         $means[0], $means[0] / (36 * $means[2]), 36 * $means[2];
  printf "with PDFs:  %.2f s = %.3f x 36 single runs\n", $means[1], $means[1] / (36 * $means[2]);
' "$scratch/times.json"
