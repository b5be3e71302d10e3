#!/bin/sh
# rcparchive on the sample, copied under a Chinese name into a folder whose name has spaces and
# Chinese characters, with an archive in that folder: the add takes every record, and the archive's
# CSV is rcpdump's of the same file byte for byte, with its sequence column left out and the
# backup's name added, then the two empty columns of the test object and its verdict (one output on
# every system), in the default locale and in a Chinese one
# (under Wine: code pages 1252 and 936).
# Usage: rcparchive_sample_test.sh SAMPLE EXPECTED_RCPDUMP_CSV COMMAND...
# COMMAND runs rcparchive, through a runner such as Wine where it needs one.
set -u
sample=$1 rcpdump_csv=$2
shift 2
. "$(dirname "$0")/sample_in_chinese_folder.sh"
cr=$(printf '\r')
sed -e "1s/$cr\$/,backup,试品,判定$cr/" -e "2,\$s/$cr\$/,试验 备份.rcp,,$cr/" -e 's/^[^,]*,//' \
  "$rcpdump_csv" >expected.csv

for locale in $locales; do
  archive="$folder/档案 $locale.sqlite"
  run "$@" --archive "$archive" add "$folder/试验 备份.rcp" >added.txt 2>err.txt ||
    fail "add: exit $?: $(cat err.txt)"
  grep -q "新记录 36 条" added.txt || fail "add: $(cat added.txt)"
  run "$@" --archive "$archive" list --csv >table.csv 2>err.txt ||
    fail "list: exit $?: $(cat err.txt)"
  cmp table.csv expected.csv || fail "CSV differs"
done
exit $((failures > 0))
