#!/usr/bin/env bash
# Fills the report template with a sample record through the office, as an export does, and
# renders the filled report's first page to PNG for a look at it.
# Usage: render-report-picture.sh EXPORT_ONCE_PROGRAM TEMPLATE_DOC OUTPUT_FOLDER
set -euo pipefail
export_once="$1"
template="$2"
out="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/program/temp" "$out"
cp "$template" "$scratch/program/bg.doc"
report="$("$export_once" "$scratch/program")"
soffice "-env:UserInstallation=file://$scratch/profile" --headless --norestore \
  --convert-to pdf --outdir "$scratch" "$report" >/dev/null
pdftoppm -r 96 -png -singlefile -f 1 -l 1 "$scratch"/*.pdf "$out/report"
echo "$out/report.png"
