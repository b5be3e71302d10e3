#!/usr/bin/env bash
# Times one report export against LibreOffice's own conversion of the same template, in one
# hyperfine run (a measurement, not a test); the goal: the export at most 1.1x the conversion.
# The conversion's profile is seeded and used, and records the version it ran, as the export's
# does: without that record the office runs its graphics self-tests on every start.
# Usage: export.sh [BUILD_DIR]
set -euo pipefail
shopt -s inherit_errexit
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../../build/default}"
export_once="$build/bin/velmora-export-once"
[[ -x "$export_once" ]] || { echo "build $export_once first" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/program" "$scratch/out" "$scratch/cache"
cp "$here/../../report/template/bg.doc" "$scratch/program/"

office=/usr/lib/libreoffice
convert=("$office/program/soffice" "-env:UserInstallation=file://$scratch/convert-profile" --headless
         --convert-to doc --outdir "$scratch/out" "$scratch/program/bg.doc")
"${convert[@]}" >/dev/null 2>&1
version="$(perl -0777 -ne 'print $1 if /<prop oor:name="ooSetupVersion">\s*<value>([^<]*)</' \
  "$office/share/registry/main.xcd")"
[[ -n "$version" ]] || { echo "no office version in $office/share/registry/main.xcd" >&2; exit 1; }
settings="$scratch/convert-profile/user/registrymodifications.xcu"
grep -q ooSetupLastVersion "$settings" ||
  sed -i "s:</oor\:items>:<item oor\:path=\"/org.openoffice.Setup/Product\"><prop oor\:name=\"ooSetupLastVersion\" oor\:op=\"fuse\"><value>$version</value></prop></item>\n</oor\:items>:" \
    "$settings"

hyperfine --warmup 2 --runs "${RUNS:-20}" --export-json "$scratch/times.json" \
  --prepare "rm -rf '$scratch/program/temp' '$scratch/out'/*" \
  -n "export (kept profile)" \
  "XDG_CACHE_HOME='$scratch/cache' '$export_once' '$scratch/program'" \
  -n "soffice --convert-to doc (seeded profile)" "$(printf '%q ' "${convert[@]}")" \
  -n "export (first one, new profile)" \
  "rm -rf '$scratch/first'; XDG_CACHE_HOME='$scratch/first' '$export_once' '$scratch/program'"

perl -0777 -ne '
  my @medians = /"median":\s*([0-9.eE+-]+)/g;
  printf "export %.3f s = %.2f x the conversion (%.3f s), medians; goal at most 1.1\n",
         $medians[0], $medians[0] / $medians[1], $medians[1];
' "$scratch/times.json"
