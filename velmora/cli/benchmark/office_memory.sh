#!/usr/bin/env bash
# The office's memory over a full backup's reports (a measurement, not a test): rcpreport writes
# COUNT reports (default 3200) while the resident memory of each of its offices is read from
# /proc every quarter second. The peak comes from the kernel's own high-water mark (VmHWM), so a
# short peak between two samples is not missed. Usage: office_memory.sh [BUILD_DIR] [COUNT]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../../build/default}"
count="${2:-3200}"
rcpreport="$build/bin/rcpreport"
[[ -x "$rcpreport" ]] || { echo "build $rcpreport first" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME="$scratch/cache"
"$build/bin/make_bulk_rcp" "$scratch" 1 >/dev/null
"$rcpreport" -o "$scratch/warm" "$scratch/backup-1.rcp" 1 >/dev/null 2>&1

kib() { awk -v key="$1:" '$1 == key { print $2 }' "$2" 2>/dev/null || true; }
began="$(date +%s.%N)"
"$rcpreport" -o "$scratch/out" "$scratch/backup-1.rcp" "1-$count" >/dev/null 2>"$scratch/err" &
batch=$!
declare -A offices=()
peak=0 own=0 samples=""
while kill -0 "$batch" 2>/dev/null; do
  for office in $(pgrep -P "$batch" -x soffice.bin || true); do
    offices[$office]=1
    hwm="$(kib VmHWM "/proc/$office/status")"
    rss="$(kib VmRSS "/proc/$office/status")"
    [[ -n "$hwm" && "$hwm" -gt "$peak" ]] && peak="$hwm"
    [[ -n "$rss" ]] && samples+="$(ls "$scratch/out" 2>/dev/null | wc -l) $rss"$'\n'
  done
  mine="$(kib VmHWM "/proc/$batch/status")"
  [[ -n "$mine" && "$mine" -gt "$own" ]] && own="$mine"
  sleep 0.25
done
wait "$batch" || { cat "$scratch/err" >&2; echo "rcpreport failed" >&2; exit 1; }
ended="$(date +%s.%N)"
echo "$count reports in $(awk -v a="$began" -v b="$ended" 'BEGIN { printf "%.1f", b - a }') s," \
  "$(ls "$scratch/out" | wc -l) files, ${#offices[@]} office start(s)"
echo "office peak $((peak / 1024)) MiB resident; rcpreport peak $((own / 1024)) MiB"
# The office's resident memory by reports written, every 400 reports.
awk '{ bucket = int($1 / 400) * 400; if (!(bucket in seen)) { seen[bucket] = 1; printf "  after %4d reports: %d MiB\n", $1, $2 / 1024 } }' <<<"$samples"
