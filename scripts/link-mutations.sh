#!/usr/bin/env bash
# The field links under mutation: does some test fail when one link is gone?
#
# A save merges a new encoding with the image as read field by field, and the
# encoders make the fields (TModuleMemory::LinkField, LinkFieldPair,
# LinkWideField, LinkBitField and the links inside the helpers that write
# several bytes). A link no test misses
# is a link the next change may drop unnoticed. For every link site in core/
# and models/ (found by grep each run), this script neutralises that one call
# in a scratch copy of the tree (its arguments still evaluated, the link
# made empty), rebuilds test_models (and test_core for a site in core/) with
# -j 3, runs them and says whether some test failed ("caught") or every test
# passed ("SURVIVED"). The working tree is never changed.
#
# A tree whose tests already fail (work in progress) is judged against a run
# without mutation: a site is caught when a test fails that passed there, or
# a failing test fails otherwise.
#
#   scripts/link-mutations.sh            every site
#   scripts/link-mutations.sh PATTERN    the sites whose "file:line function" matches PATTERN (grep -E)
#   scripts/link-mutations.sh --list     the sites, nothing built
#
# Not part of .ci/run: it builds once per site and takes a while.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

list_only=false
pattern=
case "${1:-}" in
--list) list_only=true ;;
-h | --help)
  sed -n '2,22p' "$0"
  exit 0
  ;;
*) pattern=${1:-} ;;
esac

# The sites: "file:line:column:function", one a line. A call to LinkField,
# LinkFieldPair, LinkWideField or LinkBitField in code (not a comment, not
# their own definitions).
find_sites() {
  python3 - "$@" <<'EOF'
import pathlib, re, sys
call = re.compile(r'\bLink(Field(Pair)?|WideField|BitField)\s*\(')
# A definition starts at the line's first column; its parameters may go on.
definition = re.compile(r'^[A-Za-z][\w:<>,*& ]*?\b([A-Za-z_][\w:~]*)\s*\((?!.*;\s*$)')
for path in sorted(list(pathlib.Path('core').glob('*.cpp')) + list(pathlib.Path('core').glob('*.h'))
                   + list(pathlib.Path('models').glob('*.cpp')) + list(pathlib.Path('models').glob('*.h'))):
    function = '?'
    for number, line in enumerate(path.read_text(encoding='utf-8').splitlines(), 1):
        code = line.split('//', 1)[0]
        if (header := definition.match(line)):
            function = header.group(1)
        for match in call.finditer(code):
            before = code[:match.start()]
            # Declarations and definitions of the calls themselves.
            if re.search(r'\bvoid\s+(TModuleMemory::)?$', before.rstrip() + ' ') or 'TModuleMemory::Link' in code:
                continue
            if re.match(r'^\s*void\s', code):
                continue
            print(f'{path}:{number}:{match.start() + 1}:{function}')
EOF
}

# Rewrites the call at FILE:LINE:COLUMN so that it links nothing: its
# arguments are still evaluated (no variable goes unused), then an empty
# range (LinkField) or a byte with itself (LinkFieldPair) is passed; a wide
# field keeps its name and loses its spans, a bit link its bits.
neutralise() {
  python3 - "$1" "$2" "$3" <<'EOF'
import sys
path, line, column = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
text = open(path, encoding='utf-8').read()
lines = text.split('\n')
at = sum(len(l) + 1 for l in lines[:line - 1]) + column - 1
open_paren = text.index('(', at)
name = text[at:open_paren].strip()
depth, args, start, i = 0, [], open_paren + 1, open_paren
while True:
    c = text[i]
    if c in '([{':
        depth += 1
    elif c in ')]}':
        depth -= 1
        if depth == 0:
            args.append(text[start:i])
            break
    elif c == ',' and depth == 1:
        args.append(text[start:i])
        start = i + 1
    i += 1
if len(args) != (3 if name == 'LinkBitField' else 2):
    sys.exit(f'{path}:{line}: {name} with {len(args)} arguments')
if name == 'LinkBitField':
    new = f'({args[0].strip()}, ((void)({args[1].strip()}), 0), {args[2].strip()})'
elif name == 'LinkWideField':
    new = f'({args[0].strip()}, {{}})'
else:
    empty = ('0', '-1') if name == 'LinkField' else ('0', '0')
    new = f'(((void)({args[0].strip()}), {empty[0]}), ((void)({args[1].strip()}), {empty[1]}))'
open(path, 'w', encoding='utf-8').write(text[:open_paren] + new + text[i + 1:])
EOF
}

mapfile -t sites < <(find_sites | { if [[ -n $pattern ]]; then grep -E -- "$pattern" || true; else cat; fi; })
if $list_only; then
  printf '%s\n' "${sites[@]}"
  exit 0
fi
if ((${#sites[@]} == 0)); then
  echo "No link site matches."
  exit 1
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/link-mutations.XXXXXX")
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT
trap 'echo "Interrupted."; exit 130' INT TERM

echo "Copying the tree to $scratch ..."
tar -C "$root" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . | tar -C "$scratch" -xf -
tree=$scratch
cd "$tree"
# shellcheck source=common.sh
source scripts/common.sh
build_jobs() { echo 3; }

build() {
  find build -path '*_autogen*' -name timestamp -delete 2>/dev/null || true
  cmake --build build -j "$(build_jobs)" --target "$@" >"$scratch/build.log" 2>&1
}

# The tests that check fields and layouts run first: most sites fail them
# at once, and a site that passes them runs every test.
quick_filter='ImageProperty.*:MemoryLayout.*'
fail_fast=

# Runs the test executables named (with the gtest filter FILTER, "" for all);
# writes, per failing test, its failure text without timings to OUT; answers
# whether every test passed.
run_tests() {
  local out=$1 filter=$2
  shift 2
  local status=0
  : >"$out"
  for exe in "$@"; do
    if ! QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 TZ=UTC "./build/tests/$exe" ${filter:+"--gtest_filter=$filter"} \
      $fail_fast >"$scratch/run.log" 2>&1; then
      status=1
    fi
    awk -v exe="$exe" '
      /^\[ RUN      \]/ { name = $4; text = ""; next }
      /^\[       OK \]/ { name = ""; next }
      /^\[  FAILED  \] .*\(/ { if (name != "") print exe " " name "\n" text; name = ""; next }
      name != "" { gsub(/\([0-9]+ ms\)/, ""); text = text $0 "\n" }
    ' "$scratch/run.log" >>"$out"
    # A run that ends without its summary crashed.
    grep -q '^\[==========\] .* ran\.' "$scratch/run.log" || echo "$exe crashed" >>"$out"
  done
  return $status
}

# Whether the tests of the executables named, with FILTER, fail otherwise
# than they did without mutation (in BASELINE-FILTER-EXE files).
differs() {
  local filter=$1
  shift
  local exe
  for exe in "$@"; do
    run_tests "$scratch/mutant" "$filter" "$exe" || true
    cmp -s "$scratch/baseline-${filter:-all}-$exe" "$scratch/mutant" || return 0
  done
  return 1
}

echo "Configuring and building without mutation ..."
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    >"$scratch/configure.log" 2>&1
fi
if ! build test_models test_core; then
  tail -30 "$scratch/build.log"
  echo "The tree does not build."
  exit 1
fi
green=true
for exe in test_models test_core; do
  for filter in "$quick_filter" ""; do
    run_tests "$scratch/baseline-${filter:-all}-$exe" "$filter" "$exe" || green=false
  done
done
if $green; then
  echo "Every test passes without mutation."
  # A site is caught by its first failing test.
  fail_fast=--gtest_fail_fast
else
  echo "Without mutation these tests fail already (a site is judged against them):"
  cat "$scratch"/baseline-all-* | grep -E '^test_[a-z]+ [A-Za-z0-9_./]+$|crashed$' | sed 's/^/  /'
fi

caught=0
survived=0
failed=0
survivors=()
for site in "${sites[@]}"; do
  IFS=: read -r file line column function <<<"$site"
  cp "$file" "$scratch/original"
  neutralise "$file" "$line" "$column"
  targets=(test_models)
  [[ $file == core/* ]] && targets+=(test_core)
  label="$file:$line ($function)"
  if ! build "${targets[@]}"; then
    echo "BUILD FAILED  $label"
    failed=$((failed + 1))
  else
    if differs "$quick_filter" "${targets[@]}" || differs "" "${targets[@]}"; then
      echo "caught        $label"
      caught=$((caught + 1))
    else
      echo "SURVIVED      $label"
      survived=$((survived + 1))
      survivors+=("$label")
    fi
  fi
  cp "$scratch/original" "$file"
done
echo
echo "Summary: ${#sites[@]} link site(s): $caught caught, $survived survived, $failed did not build."
for s in "${survivors[@]}"; do
  echo "  survived: $s"
done
((survived == 0 && failed == 0))
