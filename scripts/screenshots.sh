#!/usr/bin/env bash
# Makes the pictures of the documentation (docs/*.png) again: brindo-sim runs
# a small simulated installation on 127.0.0.1, and the program, started under
# xvfb-run by tarnwell-screenshots (tests/screenshots/), connects to it, scans,
# reads and writes the modules, and saves the main window, a module's editor,
# the packet monitor and the firmware upgrade wizard (over the tests'
# synthetic image library). Builds what it needs into build/.
#
#   scripts/screenshots.sh            # pictures into docs/
#   JOBS=4 scripts/screenshots.sh     # at most four compile jobs
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

if [[ -n ${JOBS:-} ]]; then
  build_jobs() { echo "$JOBS"; }
fi
ensure_packages
configure_and_build build tarnwell-screenshots brindo-sim

tool=build/tests/screenshots/tarnwell-screenshots
sim=build/tests/support/brindo-sim
out=$PWD/docs
mkdir -p "$out"

scratch=$(mktemp -d)
sim_pid=
cleanup() {
  [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Settings, backups and packet logs of this run stay in the scratch folder;
# the welcome notices are marked as seen.
export XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data HOME=$scratch
mkdir -p "$XDG_CONFIG_HOME/Ostrane"
cat >"$XDG_CONFIG_HOME/Ostrane/Tarnwell.conf" <<'EOF'
[General]
HasShownIntroScreen=true
HasShownMemoryMapDifferencesPopup=true
EOF

# The installation, on a free port chosen by the system.
"$tool" installation "$scratch/installation.json"
"$sim" "$scratch/installation.json" --tcp 0 >"$scratch/sim.log" 2>&1 &
sim_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/^tcp 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$scratch/sim.log")
  [[ -n $port ]] && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$scratch/sim.log"; exit 1; }
  sleep 0.1
done
[[ -n $port ]] || { echo "brindo-sim did not start"; exit 1; }

export LC_ALL=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=xcb
# A window nobody expected would keep the run waiting: five minutes at most.
timeout 300 xvfb-run -a -s "-screen 0 1280x800x24" "$tool" shoot "$port" "$out"
