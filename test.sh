#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

ensure_packages
scripts/check-layers.sh
# Test files are compiled in unity batches: each keeps to its own namespace.
scripts/wrap-test-namespace.py --check
# Library files are compiled in unity batches as well: no two file-local
# functions of one library may quietly overload each other.
scripts/check-unity-names.py --check
configure_and_build build

export QT_QPA_PLATFORM=offscreen
status=0

# Fuzz targets need clang's libFuzzer; they build in a tree of their own with
# AddressSanitizer and UndefinedBehaviorSanitizer and each runs briefly over a
# scratch copy of its corpus. The same tree runs the object model's tests
# under both sanitizers: channels, actions and modules point at each other,
# and freeing any of them must leave no dangling entry behind.
if command -v clang++ >/dev/null 2>&1; then
  run_fuzzers || status=$?
  echo "test_core under AddressSanitizer and UndefinedBehaviorSanitizer"
  LC_ALL=C.UTF-8 TZ=UTC ./build-fuzz/tests/test_core --gtest_brief=1 || status=$?
fi

# Each test executable runs as a few shards (see tarnwell_test); most of a
# shard's time is spent waiting on timers and simulated peers, so twice as
# many run as there are cores.
ctest --test-dir build --output-on-failure -j "$((2 * $(build_jobs)))" --timeout 600 || status=$?

# The window and editor tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer: windows hold pointers to modules and channels
# that the project may free under them. scripts/sanitize.sh runs every test
# executable that way; all of them would not fit CI's time on two cores.
echo "test_editors and test_app under AddressSanitizer and UndefinedBehaviorSanitizer"
run_sanitized test_editors test_app || status=$?
exit $status
