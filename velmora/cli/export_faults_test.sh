#!/usr/bin/env bash
# Real faults around an export, each in a mount namespace of its own (as root; skipped with exit
# status 77 otherwise). Usage: export_faults_test.sh BIN_DIR TEMPLATE CASE
#   no-office       an empty folder over LibreOffice's: the programs start, the export says so
#   full-disk       a 64 KiB file system, 58 KiB of it taken, as the report folder: a full
#                   disk is told within seconds and nothing is left
#   full-cache      a full disk under the office's own folders: the export fails, and the profile
#                   an earlier export kept stays, since the disk is to blame
#   read-only-folder  a report folder that takes no file: refused before any office starts
#   no-writer       LibreOffice without Writer: the export and rcpreport say so, once
#   shared-cache    the system's cache of shared extensions not yet made: root's export leaves
#                   it alone, so an ordinary user's office still starts after it
set -euo pipefail
bin="$1" template="$2" case="$3"

if [[ $(id -u) -ne 0 ]] || ! unshare -m mount -t tmpfs none /mnt 2>/dev/null; then
  echo "SKIP: needs root, mount namespaces (unshare -m) and tmpfs mounts in them"
  exit 77
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/program/temp" "$scratch/cache"
cp "$template" "$scratch/program/bg.doc"
export XDG_CACHE_HOME="$scratch/cache" QT_QPA_PLATFORM=offscreen

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the window-less export inside the namespace prepared by the given commands; leaves its
# status in $status, its stderr in $told, the seconds it took in $took and what the report folder
# holds afterwards, as seen inside the namespace, in $left (a file named "filler" left out).
export_under() {
  unshare -m sh -c "$1 && {
      '$bin/velmora-export-once' '$scratch/program' 2>'$scratch/told' >/dev/null
      echo \$? >'$scratch/status'
      ls -A '$scratch/program/temp' | grep -vx filler >'$scratch/left' || true
    }"
  status=$(cat "$scratch/status") told=$(cat "$scratch/told") left=$(cat "$scratch/left")
}

expect_refused_and_nothing_left() {
  local cause="$1"
  [[ $status -eq 1 ]] || fail "exit status $status, expected 1 ($told)"
  [[ "$told" == "试验报告没有导出。"$'\n'"$cause"* ]] || fail "told: $told"
  [[ -z "$left" ]] || fail "left in temp: $left"
  ! pgrep -f "$scratch" >/dev/null || fail "an office still runs: $(pgrep -af "$scratch")"
}

case "$case" in
  shared-cache)
    shared=/var/spool/libreoffice/uno_packages/cache
    [[ -d $shared ]] || fail "no shared extension cache at $shared"
    unshare -m sh -c "mount -t tmpfs none $shared &&
      '$bin/velmora-export-once' '$scratch/program' >/dev/null 2>'$scratch/told' &&
      ls -A $shared >'$scratch/shared-left'" || fail "the export failed: $(cat "$scratch/told")"
    [[ -z "$(cat "$scratch/shared-left")" ]] ||
      fail "root's office wrote the shared cache: $(cat "$scratch/shared-left")"
    ;;
  no-office)
    # The programs link none of LibreOffice's libraries; only the plugin does.
    for program in Velmora rcpdump velmora-export-once; do
      ! readelf -d "$bin/$program" | grep -qi 'uno\|libreoffice' ||
        fail "$program links LibreOffice: $(readelf -d "$bin/$program" | grep -i uno)"
    done
    readelf -d "$bin/libvelmora-libreoffice.so" | grep -q libuno_cppu || fail "plugin without UNO"

    hide="mount -t tmpfs none /usr/lib/libreoffice"
    unshare -m sh -c "$hide && '$bin/velmora-startup-probe'" ||
      fail "Velmora does not start without LibreOffice"
    export_under "$hide"
    expect_refused_and_nothing_left \
      "没有找到可用的办公软件（Microsoft Word 或 LibreOffice），无法生成试验报告。"
    [[ ! -e "$scratch/cache/velmora" ]] || fail "a profile was made without an office"
    ;;
  full-disk)
    # The office once spun for its whole patience on such a disk and was blamed for it.
    began=$SECONDS
    export_under "mount -t tmpfs -o size=64k none '$scratch/program/temp' &&
      dd if=/dev/zero of='$scratch/program/temp/filler' bs=1k count=58 status=none"
    expect_refused_and_nothing_left "磁盘空间不足，试验报告没有保存：$scratch/program/temp"
    (( SECONDS - began < 15 )) || fail "took $((SECONDS - began)) s"
    ;;
  full-cache)
    "$bin/velmora-export-once" "$scratch/program" >/dev/null || fail "the export that keeps a profile"
    rm -f "$scratch/program/temp"/*
    kept="$(find "$scratch/cache/velmora" -maxdepth 1 -type d -name 'libreoffice-*')"
    [[ -n "$kept" ]] || fail "no profile kept"
    cp -a "$scratch/cache" "$scratch/cache-before"
    # 16 MiB with 5 of them free: room for the office, not for a report (8 MiB are asked).
    export_under "mount -t tmpfs -o size=16m none '$scratch/cache' &&
      cp -a '$scratch/cache-before/.' '$scratch/cache/' &&
      dd if=/dev/zero of='$scratch/cache/filler' bs=1M count=11 status=none &&
      trap '[ -d \"$kept\" ] && echo kept >\"$scratch/kept\"' EXIT"
    [[ $status -eq 1 ]] || fail "exit status $status, expected 1 ($told)"
    [[ "$told" == "试验报告没有导出。"$'\n'"磁盘空间不足"* ]] || fail "told: $told"
    [[ -z "$left" ]] || fail "left in temp: $left"
    [[ -e "$scratch/kept" ]] || fail "the kept profile was blamed for the full disk"
    ;;
  read-only-folder)
    export_under "mount -t tmpfs -o ro none '$scratch/program/temp'"
    expect_refused_and_nothing_left "无法在报告文件夹中写入试验报告：$scratch/program/temp"
    [[ ! -e "$scratch/cache/velmora" ]] || fail "the office started before the folder was checked"
    ;;
  no-writer)
    # A copy of the office's configuration without Writer's part, in place of the real one; the
    # copy follows every link, so that nothing outside the scratch folder is touched.
    cp -rL /usr/lib/libreoffice/share/registry "$scratch/registry"
    [[ -d $scratch/registry && ! -L $scratch/registry ]] || fail "registry copy"
    rm "$scratch/registry/writer.xcd"
    hide="mount --bind '$scratch/registry' /usr/lib/libreoffice/share/registry"
    missing="已安装的 LibreOffice 缺少文字处理组件 Writer，无法生成试验报告。"
    export_under "$hide"
    expect_refused_and_nothing_left "$missing"
    # Two records of the marker and zeros: rcpreport gives up before the first, as without office.
    perl -e 'print "\xAA\x55" . ("\0" x 38) for 1 .. 2' >"$scratch/two.rcp"
    set +e
    told="$(unshare -m sh -c "$hide && exec '$bin/rcpreport' -o '$scratch/reports' '$scratch/two.rcp'" 2>&1 >/dev/null)"
    status=$?
    set -e
    [[ $status -eq 2 ]] || fail "rcpreport exit status $status, expected 2 ($told)"
    [[ "$told" == "rcpreport: $missing" ]] || fail "rcpreport told: $told"
    ;;
  *)
    fail "unknown case $case"
    ;;
esac
echo "PASS: $case"
