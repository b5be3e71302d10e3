#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite, the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, a short fuzz run of the import core, and the
# Windows build (mingw-w64, with the Qt that scripts/build-windows-deps.sh makes once per
# machine) with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The Windows libraries (Qt among them: the longest step of a new machine) build beside the Linux
# stages, which wait on tests and the disk as much as on the processors, and give way to them; the
# Windows stage waits for them.
mkdir -p build
nice -n 10 bash scripts/build-windows-deps.sh >build/windows-deps.log 2>&1 &
windows_deps=$!

cmake --preset default
cmake --build --preset default
ctest --preset default

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

cmake --preset fuzz
cmake --build --preset fuzz
bash scripts/fuzz-smoke.sh

if ! wait "$windows_deps"; then
  tail -n 50 build/windows-deps.log
  echo "test.sh: the Windows libraries did not build (build/windows-deps.log)" >&2
  exit 1
fi
cmake --preset windows
cmake --build --preset windows
ctest --preset windows
