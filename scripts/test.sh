#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite, the suite again under
# AddressSanitizer + UndefinedBehaviorSanitizer, and a short fuzz run of the import core.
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
