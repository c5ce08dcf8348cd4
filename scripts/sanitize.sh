#!/usr/bin/env bash
# Builds every test executable under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs them all; any report
# fails the run. Arguments go to ctest (for example -R test_editors).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_packages
export QT_QPA_PLATFORM=offscreen
run_sanitized "$@"
