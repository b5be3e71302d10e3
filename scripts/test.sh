#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite, the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, a short fuzz run of the import core, and the
# Windows build (mingw-w64) with its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset default
cmake --build --preset default
ctest --preset default

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

cmake --preset fuzz
cmake --build --preset fuzz
bash scripts/fuzz-smoke.sh

cmake --preset windows
cmake --build --preset windows
ctest --preset windows
