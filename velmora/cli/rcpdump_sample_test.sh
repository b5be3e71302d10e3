#!/bin/sh
# rcpdump on the sample, copied under a Chinese name into a folder whose name has spaces and
# Chinese characters: its list and its CSV are byte for byte the expected files (one output on
# every system), in the default locale and in a Chinese one (under Wine: code pages 1252 and 936); a
# missing file exits with 2 and names the system's reason in UTF-8.
# Usage: rcpdump_sample_test.sh SAMPLE EXPECTED_LIST EXPECTED_CSV COMMAND...
# COMMAND runs rcpdump, through a runner such as Wine where it needs one.
set -u
sample=$1 expected_list=$2 expected_csv=$3
shift 3
. "$(dirname "$0")/sample_in_chinese_folder.sh"

for locale in $locales; do
  run "$@" "$folder/试验 备份.rcp" >list.txt 2>err.txt || fail "list: exit $?: $(cat err.txt)"
  cmp list.txt "$expected_list" || fail "list differs"
  run "$@" --csv "$folder/试验 备份.rcp" >table.csv 2>err.txt || fail "csv: exit $?: $(cat err.txt)"
  cmp table.csv "$expected_csv" || fail "csv differs"

  run "$@" "$folder/不存在 的.rcp" >list.txt 2>err.txt
  status=$?
  [ "$status" -eq 2 ] || fail "missing file: exit $status"
  [ ! -s list.txt ] || fail "missing file: output on stdout"
  reason=$(sed -n "s|^rcpdump: 无法读取 $folder/不存在 的.rcp：\(..*\)\$|\1|p" err.txt)
  [ -n "$reason" ] && [ "$(wc -l <err.txt)" -eq 1 ] || fail "missing file: $(cat err.txt)"
  iconv -f UTF-8 -t UTF-8 err.txt >/dev/null 2>&1 || fail "missing file: reason not UTF-8"
  if grep -q "$(printf '\r')" err.txt list.txt; then fail "carriage return in the output"; fi
  echo "$locale: $reason"
done
exit $((failures > 0))
