#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

ensure_packages
configure_and_build build

export QT_QPA_PLATFORM=offscreen
status=0

# Fuzz targets need clang's libFuzzer; they build in a tree of their own and
# each runs briefly over a scratch copy of its corpus.
if command -v clang++ >/dev/null 2>&1; then
  run_fuzzers || status=$?
fi

ctest --test-dir build --output-on-failure -j "$(build_jobs)" --timeout 600 || status=$?
exit $status
