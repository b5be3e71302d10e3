#!/usr/bin/env bash
# Measurements of rcpreport, not tests. Usage: rcpreport.sh [BUILD_DIR]
#  1. the sample's 36 reports in one run against one run that writes a single report (hyperfine);
#     the goal: the whole batch in at most a quarter of 36 single runs;
#  2. the cost of one report in batches of 36 and 720 against the office's own floor, the same
#     fill run inside the office (office_floor.py), in alternating runs; the goal: at most 1.1x;
#     and the whole of a full backup's 3200 reports against the floor's (goal: at most 1.15x).
# ROUNDS (default 3) sets the rounds of the second measurement, RUNS (default 5) the runs of the
# first, BATCHES (default "36 720 3200") its batch sizes.
set -euo pipefail
shopt -s inherit_errexit
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../../build/default}"
rcpreport="$build/bin/rcpreport"
sample="$here/../../../samples/demo.rcp"
template="$here/../../report/template/bg.doc"
[[ -x "$rcpreport" ]] || { echo "build $rcpreport first" >&2; exit 1; }
office=/usr/lib/libreoffice/program/soffice.bin
[[ -e /usr/lib/libreoffice/program/pyuno.so ]] ||
  { echo "the office floor needs python3-uno and libreoffice-script-provider-python" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME="$scratch/cache"

hyperfine --warmup 1 --runs "${RUNS:-5}" --export-json "$scratch/times.json" \
  --prepare "rm -rf '$scratch/out'" \
  -n "36 reports in one run" "'$rcpreport' -o '$scratch/out' '$sample'" \
  -n "36 reports and PDFs in one run" "'$rcpreport' -o '$scratch/out' --pdf '$sample'" \
  -n "one report" "'$rcpreport' -o '$scratch/out' '$sample' 1"

perl -0777 -ne '
  my @means = /"mean":\s*([0-9.eE+-]+)/g;
  printf "36 reports: %.2f s = %.3f x 36 single runs (%.2f s); goal at most 0.25\n",
         $means[0], $means[0] / (36 * $means[2]), 36 * $means[2];
  printf "with PDFs:  %.2f s = %.3f x 36 single runs\n", $means[1], $means[1] / (36 * $means[2]);
' "$scratch/times.json"

# The floor's office starts from the profile rcpreport keeps, with the macro added.
"$build/bin/make_bulk_rcp" "$scratch" 1 >/dev/null
bulk="$scratch/backup-1.rcp"
floor_profile="$scratch/floor-profile"
for kept in "$XDG_CACHE_HOME"/velmora/libreoffice-*/; do
  cp -r "$kept" "$floor_profile"
done
[[ -d "$floor_profile" ]] || { echo "rcpreport kept no office profile" >&2; exit 1; }
mkdir -p "$floor_profile/user/Scripts/python"
cp "$here/office_floor.py" "$floor_profile/user/Scripts/python/"

now() { date +%s.%N; }
floor_seconds() {
  rm -rf "$scratch/floor" && mkdir "$scratch/floor"
  FLOOR_TEMPLATE="$template" FLOOR_COUNT="$1" FLOOR_OUT="$scratch/floor" \
    "$office" --headless --invisible --norestore --nologo --nodefault --nolockcheck \
    "-env:UserInstallation=file://$floor_profile" \
    'vnd.sun.star.script:office_floor.py$floor?language=Python&location=user' >/dev/null 2>&1 || true
  [[ -s "$scratch/floor/floor-seconds" ]] || { cat "$scratch/floor/floor-error" >&2; return 1; }
  cat "$scratch/floor/floor-seconds"
}
rcpreport_seconds() {
  rm -rf "$scratch/out"
  local began; began="$(now)"
  "$rcpreport" -o "$scratch/out" "$bulk" "1-$1" >/dev/null 2>"$scratch/rcpreport-errors" ||
    { cat "$scratch/rcpreport-errors" >&2; return 1; }
  awk -v end="$(now)" -v began="$began" 'BEGIN { printf "%.6f\n", end - began }'
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$scratch/batches"
for ((round = 1; round <= ${ROUNDS:-3}; round++)); do
  for count in 1 ${BATCHES:-36 720 3200}; do
    # Taken apart from the echo, so that a failed run ends the measurement.
    seconds="$(rcpreport_seconds "$count")"
    echo "rcpreport $count $seconds" >>"$scratch/batches"
    if [[ $count != 1 ]]; then
      seconds="$(floor_seconds "$count")"
      echo "floor $count $seconds" >>"$scratch/batches"
    fi
  done
done
one="$(awk '$1 == "rcpreport" && $2 == 1 { print $3 }' "$scratch/batches" | median)"
for count in ${BATCHES:-36 720 3200}; do
  batch="$(awk -v n="$count" '$1 == "rcpreport" && $2 == n { print $3 }' "$scratch/batches" | median)"
  floor="$(awk -v n="$count" '$1 == "floor" && $2 == n { print $3 }' "$scratch/batches" | median)"
  # rcpreport's cost of one report beyond the office's start and end, which one report shows.
  awk -v n="$count" -v batch="$batch" -v one="$one" -v floor="$floor" 'BEGIN {
    per = (batch - one) / (n - 1) * 1000; inside = floor / n * 1000
    printf "%d reports: rcpreport %.2f s, %.1f ms a report; office floor %.2f s, %.1f ms a report; %.2fx (goal at most 1.1); whole run %.2fx the floor\n",
           n, batch, per, floor, inside, per / inside, batch / floor }'
done
