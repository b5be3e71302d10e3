#!/usr/bin/env bash
# Rebuilds the report template bg.doc (Word 97) from its editable source bg.fodt through
# LibreOffice. Edit bg.fodt (by hand or in LibreOffice Writer, saved as Flat ODT), run this,
# and commit both files.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

soffice "-env:UserInstallation=file://$scratch/profile" --headless --norestore \
  --convert-to doc:"MS Word 97" --outdir "$scratch" "$here/bg.fodt" >/dev/null
mv "$scratch/bg.doc" "$here/bg.doc"
echo "wrote $here/bg.doc"
