#!/usr/bin/env bash
# Fails when a lower layer includes a higher one. Layers, lowest first:
#   bus/ -> core/ models/ catalogue/ -> app/project/ app/services/
#        -> app/shell/ app/dialogs/ -> tools/ editors/ panel-editors/ firmware/
# core/ does not include models/ either (the model classes register from
# start-up), and firmcrate/ includes nothing of Tarnwell. app/main.cpp is the
# program itself and may include any layer.
set -euo pipefail
cd "$(dirname "$0")/.."

upper_of_model='app/|tools/|editors/|panel-editors/|firmware/'
rules=(
  "bus|core/|models/|catalogue/|${upper_of_model}"
  "core|models/|${upper_of_model}"
  "models|${upper_of_model}"
  "catalogue|${upper_of_model}"
  "app/project|app/shell/|app/dialogs/|tools/|editors/|panel-editors/|firmware/"
  "app/services|app/shell/|app/dialogs/|tools/|editors/|panel-editors/|firmware/"
  "app/shell|tools/|editors/|panel-editors/|firmware/"
  "app/dialogs|tools/|editors/|panel-editors/|firmware/"
  "firmcrate|bus/|core/|models/|catalogue/|${upper_of_model}"
)

status=0
for rule in "${rules[@]}"; do
  folder=${rule%%|*}
  forbidden=${rule#*|}
  [[ -d $folder ]] || continue
  if found=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"(${forbidden})" "$folder" \
      --include='*.h' --include='*.cpp' --include='*.inc'); then
    echo "Layer violation: $folder/ includes a higher layer:"
    echo "$found"
    status=1
  fi
done
# Every source of app/ lives in a sub-folder by concern; only the program's
# main sits at the top.
if stray=$(find app -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \) ! -name main.cpp | grep .); then
  echo "Sources directly in app/ (put them in project/, services/, shell/ or dialogs/):"
  echo "$stray"
  status=1
fi
# The windows' files stay untangled: no two components of app/ include each
# other, directly or round a circle.
python3 scripts/check-include-cycles.py app || status=1
if ((status == 0)); then
  echo "Layers: no lower folder includes a higher one, no include cycle in app/"
fi
exit $status
