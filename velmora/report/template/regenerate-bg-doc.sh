#!/usr/bin/env bash
# Rebuilds the report template bg.doc (Word 97) from its editable source bg.fodt through
# LibreOffice. Edit bg.fodt (by hand or in LibreOffice Writer, saved as Flat ODT), run this,
# and commit both files. Given other .fodt files (the test templates in velmora/report/testdata),
# it rebuilds the .doc beside each of them instead.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

sources=("$@")
[[ ${#sources[@]} -gt 0 ]] || sources=("$here/bg.fodt")
for source in "${sources[@]}"; do
  soffice "-env:UserInstallation=file://$scratch/profile" --headless --norestore \
    --convert-to doc:"MS Word 97" --outdir "$scratch" "$source" >/dev/null
  target="${source%.fodt}.doc"
  mv "$scratch/$(basename "$target")" "$target"
  echo "wrote $target"
done
