#!/usr/bin/env bash
# Installs what is missing, builds Tarnwell and starts it. Arguments pass
# through (for example a project file to open).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

ensure_packages
configure_and_build build tarnwell
exec ./build/app/tarnwell "$@"
