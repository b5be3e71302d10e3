#!/usr/bin/env bash
# The record archive's speed goals, by hand: generates 313 full backups (1,001,600 tests) with
# make_bulk_rcp, times `rcparchive add` of 300 of them into a fresh archive, completes the
# archive to a million records, times `rcparchive merge` of it into an empty archive (hyperfine),
# writes the same tests with 1,000 test objects claiming numbers (make_large_archive --objects),
# runs archive_benchmark on both (adds on SQLite and PostgreSQL with and without objects,
# searches, filters by object and verdict, a claim of 10,000 held tests), times its full list and
# archive_window_benchmark (orders, table export) on it, and times
# velmora-archive's start to its first rows (hyperfine) and its peak memory (/usr/bin/time).
#
#   velmora/archive/benchmark-archive.sh [BUILD_DIR]     (default build/default)
set -euo pipefail
bin=$(realpath "${1:-build/default}")/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/make_bulk_rcp" "$work/first300" 300
"$bin/make_bulk_rcp" "$work/rest" 13 301
archive=$work/share/velmora/archive.sqlite
mkdir -p "$(dirname "$archive")"

echo "== rcparchive add of 300 backups of 3200 records"
/usr/bin/time -f "elapsed %e s, user %U s, sys %S s, peak %M KB" \
  "$bin/rcparchive" --archive "$archive" add "$work/first300" | tail -1
"$bin/rcparchive" --archive "$archive" add "$work/rest" | tail -1

echo "== rcparchive merge of the million-record archive into an empty one"
hyperfine -r 3 --prepare "rm -f $work/merged.sqlite*" \
  "$bin/rcparchive --archive $work/merged.sqlite merge $archive"

echo "== the same tests with 1,000 test objects claiming numbers (make_large_archive --objects)"
objects=$work/objects.sqlite
/usr/bin/time -f "elapsed %e s, peak %M KB" "$bin/make_large_archive" "$objects" 313 --objects
hyperfine -r 5 "$bin/rcparchive --archive $objects list --object 试品0502 >/dev/null" \
  "$bin/rcparchive --archive $objects object list >/dev/null"

echo "== adds (SQLite and a PostgreSQL server of the benchmark's own, without and with objects)"
echo "   and searches (by object and verdict on the archive with objects)"
# The 300 backups into SQLite were timed above, through rcparchive.
VELMORA_LARGE_ARCHIVE=$archive VELMORA_LARGE_ARCHIVE_OBJECTS=$objects "$bin/archive_benchmark" \
  --benchmark_filter=-addThreeHundredBackups/SQLite

echo "== rcparchive list --csv of every record"
hyperfine -r 3 "$bin/rcparchive --archive $archive list --csv >/dev/null"

echo "== the window: every order's first, last and middle rows; the table export of every record"
VELMORA_LARGE_ARCHIVE=$archive "$bin/archive_window_benchmark" --benchmark_report_aggregates_only

echo "== velmora-archive: start to first rows, peak memory"
export XDG_DATA_HOME=$work/share XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen
hyperfine -w 2 -r 10 "$bin/velmora-archive-startup-probe"
/usr/bin/time -f "first rows: peak %M KB" "$bin/velmora-archive-startup-probe"
/usr/bin/time -f "after paging through all rows: peak %M KB" \
  "$bin/velmora-archive-startup-probe" --scroll
