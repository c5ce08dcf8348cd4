#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

ensure_packages
scripts/check-layers.sh
configure_and_build build

export QT_QPA_PLATFORM=offscreen
status=0

# Fuzz targets need clang's libFuzzer; they build in a tree of their own and
# each runs briefly over a scratch copy of its corpus.
if command -v clang++ >/dev/null 2>&1; then
  run_fuzzers || status=$?
fi

# The object model's tests once more under AddressSanitizer: channels, actions
# and modules point at each other, and freeing any of them must leave no
# dangling entry behind.
if [[ ! -f build-asan/CMakeCache.txt ]]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
fi
cmake --build build-asan -j "$(build_jobs)" --target test_core || status=$?
echo "test_core under AddressSanitizer"
LC_ALL=C.UTF-8 TZ=UTC ./build-asan/tests/test_core --gtest_brief=1 || status=$?

ctest --test-dir build --output-on-failure -j "$(build_jobs)" --timeout 600 || status=$?
exit $status
