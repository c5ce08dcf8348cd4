# Shared by run.sh and test.sh.

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config python3
  qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-tools-dev qt6-tools-dev-tools
  qt6-l10n-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  socat xvfb xauth openssl fonts-dejavu-core clang libclang-rt-14-dev
  qtkeychain-qt6-dev
  libqt6opengl6-dev
  poppler-utils qt6-translations-l10n
  qt6-svg-dev breeze-icon-theme gtk-update-icon-cache libfontconfig-dev
  dbus-daemon
)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# ccache keys on absolute paths unless told the source folder: with the base
# directory set, a clone in another folder (CI's) reuses this one's cache.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# The compiler writes the dependency list anyway (Ninja asks for it); ccache's
# depend mode keys on that instead of running the preprocessor once more on
# every miss, which a cold build pays for each file.
export CCACHE_DEPEND=1

build_jobs() {
  nproc 2>/dev/null || echo 2
}

# configure_and_build <dir> [target...]
configure_and_build() {
  local dir=$1
  shift
  if [[ ! -f $dir/CMakeCache.txt ]]; then
    # Line tables (-g1) give backtraces with file and line; full debug
    # information costs a sixth more compile time on every file.
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  fi
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  # Let Qt's meta-object step look at every header again: a header added
  # since the last build is otherwise missed by an incremental build.
  find "$dir" -path '*_autogen*' -name timestamp -delete 2>/dev/null || true
  cmake --build "$dir" -j "$(build_jobs)" "${targets[@]}"
}

# fuzz_one <tree> <corpus folder>: one target, 10 s over a scratch copy of
# its corpus; prints the end of its log when it finds something.
fuzz_one() {
  local dir=$1 corpus=$2
  local name
  name=$(basename "$corpus")
  local scratch
  scratch=$(mktemp -d)
  cp -r "$corpus". "$scratch"/
  # libFuzzer guesses its input limit from the corpus it starts with; a
  # target whose hostile seeds are big gets a fixed limit that reaches them.
  local options=()
  case $name in
    project) options=(-max_len=600000) ;;
    manuals) options=(-max_len=700000) ;;
  esac
  local status=0
  "./$dir/tests/fuzz/fuzz_$name" -max_total_time=10 -print_final_stats=0 "${options[@]}" -artifact_prefix="$scratch.crash-" "$scratch" \
    >"$scratch.log" 2>&1 || { status=1; echo "fuzz_$name found a fault:"; tail -n 40 "$scratch.log"; }
  rm -rf "$scratch" "$scratch.log" "$scratch".crash-*
  [[ $status -eq 0 ]] && echo "fuzz_$name: 10 s over its corpus, nothing found"
  return $status
}

run_fuzzers() {
  local dir=build-fuzz
  if [[ ! -f $dir/CMakeCache.txt ]]; then
    # Line tables are all a crash report needs; full debug information would
    # double the time of this build. -O1, as libFuzzer advises, compiles a
    # third faster than -O2 under the sanitizers.
    CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_FUZZ=ON \
      "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG"
  fi
  cmake --build "$dir" -j "$(build_jobs)" || return 1
  # The targets run side by side, as many at a time as there are cores.
  local status=0 running=0
  for corpus in tests/fuzz/corpus/*/; do
    if ((running >= $(build_jobs))); then
      wait -n || status=1
      running=$((running - 1))
    fi
    fuzz_one "$dir" "$corpus" &
    running=$((running + 1))
  done
  while ((running > 0)); do
    wait -n || status=1
    running=$((running - 1))
  done
  return $status
}

# run_sanitized [test executable...]: the test executables (all of them when
# none is named) once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (GCC, -O1, line tables), in a tree of their own (build-asan/), run as ctest
# shards. Any report fails the run. Qt, fontconfig and the graphics stack keep
# allocations for the process's life; those are not leaks of ours and are
# suppressed (scripts/lsan-suppressions.txt).
run_sanitized() {
  local dir=build-asan
  if [[ ! -f $dir/CMakeCache.txt ]]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWELL_ASAN=ON -DTARNWELL_BUILD_BENCH=OFF \
      "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  fi
  find "$dir" -path '*_autogen*' -name timestamp -delete 2>/dev/null || true
  local targets=() select=()
  if (($#)); then
    for t in "$@"; do targets+=(--target "$t"); done
    select=(-R "^($(IFS='|'; echo "$*"))(/|\$)")
  fi
  cmake --build "$dir" -j "$(build_jobs)" "${targets[@]}" || return 1
  ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0" \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$dir" --output-on-failure -j "$((2 * $(build_jobs)))" --timeout 1200 "${select[@]}"
}
