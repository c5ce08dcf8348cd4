#!/usr/bin/env bash
# Builds the test executables under AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs them; any report fails
# the run. With no argument, every test executable; otherwise the ones named
# (for example: scripts/sanitize.sh test_editors test_app).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

ensure_packages
export QT_QPA_PLATFORM=offscreen
run_sanitized "$@"
