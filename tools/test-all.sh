#!/usr/bin/env bash
# Builds every flavour and runs every test, a stage a build, each the workflow preset of its
# name (cmake --workflow --preset NAME: configure, build, test):
#   native    linux32           the native i386 tests under AddressSanitizer (with leak
#                               detection) and UBSan;
#   valgrind  linux32-valgrind  the same tests built without sanitizers, under valgrind's memcheck;
#   fuzz      linux32-fuzz      short fuzzing runs of the teardown and block-data paths, of the
#                               reader of recordings and of the split first pass against one
#                               reading, and the replay of its fuzzer's inputs;
#   wine      win32             the Windows tests under Wine;
#   release   release           the package built, checked to carry the very tolm.dll that the
#                               Windows tests ran, unpacked and run from an empty folder, and
#                               built again twice elsewhere to compare.
# The stages run side by side (their builds are apart), so that one stage's long test or link
# overlaps the others' builds; --serial runs them one after another.
#
# Usage: tools/test-all.sh [-j N] [--only STAGE[,STAGE...]] [--serial]
#   -j N      jobs for each stage's build and tests (default: every core)
#   --only    run these stages alone (the release stage's comparison with the wine stage's
#             tolm.dll needs both)
#
# Any sanitizer report, valgrind error or fuzzer finding fails the run. It prints a line as each
# stage starts and ends and, on a terminal, a line that says how far each stage has come;
# everything the builds and tests print goes to build/test-all/STAGE.log, gathered into
# build/test-all.log at the end, and on a failure the part of a stage's log that shows the
# failure is printed too. Each stage leaves build/<preset>/junit.xml.
set -euo pipefail
cd "$(dirname "$0")/.."

# The stages, in the order they are reported: label, preset, what it runs.
stages=(
  "native|linux32|native i386 tests under AddressSanitizer, LeakSanitizer and UBSan"
  "valgrind|linux32-valgrind|native i386 tests under valgrind memcheck"
  "fuzz|linux32-fuzz|fuzzing the teardown and block-data paths, the reader of recordings and the split first pass; the replay fuzzer's inputs"
  "wine|win32|Windows tests under Wine"
  "release|release|release build, reproducibility and package (build/release)"
)

usage() {
  sed -n 's/^# \{0,1\}//; /^Usage:/,/^$/p' "$0" | sed '/^$/d' >&2
  exit 2
}

job_count=$(nproc)
only=""
serial=false
while [ $# -gt 0 ]; do
  case $1 in
    -j) [ $# -ge 2 ] || usage; job_count=$2; shift 2 ;;
    -j*) job_count=${1#-j}; shift ;;
    --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
    --only=*) only=${1#--only=}; shift ;;
    --serial) serial=true; shift ;;
    -h | --help) usage ;;
    *) echo "test-all: unknown option '$1'" >&2; usage ;;
  esac
done
case $job_count in
  '' | *[!0-9]* | 0) echo "test-all: -j wants a number of jobs above 0, not '$job_count'" >&2; exit 2 ;;
esac

selected=()
for stage in "${stages[@]}"; do
  label=${stage%%|*}
  if [ -z "$only" ] || [[ ",$only," == *",$label,"* ]]; then selected+=("$stage"); fi
done
for wanted in ${only//,/ }; do
  if ! printf '%s\n' "${stages[@]}" | grep -q "^$wanted|"; then
    echo "test-all: there is no stage '$wanted'; the stages are native, valgrind, fuzz, wine and release" >&2
    exit 2
  fi
done

mkdir -p build/test-all
log=build/test-all.log
: >"$log"
echo "test-all: the full log is $log (build/test-all/STAGE.log while it runs)"

stop_wine() {
  for build in win32 release; do
    WINEPREFIX=$PWD/build/$build/wineprefix wineserver -k 2>/dev/null || true
  done
}
cleanup() {
  # A stage still running when the run is stopped goes with it.
  local pids
  pids=$(jobs -p)
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  stop_wine
}
trap cleanup EXIT

# What of a failed stage's log a person needs to see: the failed compile or link, else each
# failed test with its output and CTest's list of them, else the log's last lines.
show_failure() {
  local part=$1
  if grep -q '^FAILED: ' "$part"; then
    sed -n '/^FAILED: /,/^ninja: build stopped/p' "$part" | head -n 200
  elif grep -q '^The following tests FAILED:' "$part"; then
    awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { failed = !/ Passed / }
         /^ +Start +[0-9]+: / { failed = 0 }
         /^The following tests FAILED:/ { failed = 1 }
         failed' "$part" | head -n 400
  else
    tail -n 40 "$part"
  fi
}

# How far a stage has come, from its log: "build 120/202", "tests 7/16".
stage_progress() {
  local part=$1 line
  line=$(grep -aoE '^\[[0-9]+/[0-9]+\]|^ *[0-9]+/[0-9]+ Test ' "$part" 2>/dev/null | tail -n 1 || true)
  case $line in
    \[*) line=${line#[}; echo "build ${line%]}" ;;
    *Test*) line=${line%% Test*}; echo "tests ${line// /}" ;;
    *) echo "configuring" ;;
  esac
}

# Runs one stage's workflow into its log; its exit status says whether it passed.
run_stage() {
  local preset=$1 part=$2
  env CMAKE_BUILD_PARALLEL_LEVEL="$job_count" CTEST_PARALLEL_LEVEL="$job_count" \
    cmake --workflow --preset "$preset" >"$part" 2>&1
}

# On a fresh machine this installs packages: say so, and show apt's words if it fails.
if ! tools/install-deps.sh >build/test-all/install.log 2>&1; then
  echo "FAILED  installing the packages that the build needs (tools/install-deps.sh):"
  tail -n 40 build/test-all/install.log
  exit 1
fi
grep '^installing: ' build/test-all/install.log || true

declare -A pid started status
terminal=false
[ -t 1 ] && terminal=true

start_stage() {
  local label=$1 preset=$2 title=$3
  echo "== $label: $title (cmake --workflow --preset $preset, -j $job_count)"
  started[$label]=$SECONDS
  run_stage "$preset" "build/test-all/$label.log" &
  pid[$label]=$!
}

# Says how a stage that ended went, once.
finish_stage() {
  local label=$1 preset=$2 part="build/test-all/$1.log" tests
  if wait "${pid[$label]}"; then
    status[$label]=0
    tests=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$part" | tail -n 1)
    [ "$tests" = 1 ] && tests="1 test" || tests="${tests:-no} tests"
    echo "-- $label passed: $tests in $((SECONDS - started[$label])) s (build/$preset/junit.xml)"
  else
    status[$label]=1
    echo "-- $label FAILED after $((SECONDS - started[$label])) s; from $part:"
    show_failure "$part"
    echo "-- $label FAILED; its log is $part, the results build/$preset/junit.xml"
  fi
  unset "pid[$label]"
}

# Waits for the running stages, showing on a terminal how far each has come.
wait_for_stages() {
  local shown=0 line label preset
  while [ ${#pid[@]} -gt 0 ]; do
    for stage in "${selected[@]}"; do
      IFS='|' read -r label preset _ <<<"$stage"
      [ -n "${pid[$label]:-}" ] || continue
      if ! kill -0 "${pid[$label]}" 2>/dev/null; then
        $terminal && [ $shown -gt 0 ] && printf '\r%*s\r' "$shown" ''
        shown=0
        finish_stage "$label" "$preset"
      fi
    done
    [ ${#pid[@]} -gt 0 ] || break
    if $terminal; then
      line="test-all $((SECONDS / 60))m$((SECONDS % 60))s:"
      for stage in "${selected[@]}"; do
        IFS='|' read -r label preset _ <<<"$stage"
        [ -n "${pid[$label]:-}" ] && line+=" $label $(stage_progress "build/test-all/$label.log");"
      done
      line=${line%;}
      printf '\r%-*s' "$shown" "$line"
      shown=${#line}
    fi
    sleep 2
  done
}

for stage in "${selected[@]}"; do
  IFS='|' read -r label preset title <<<"$stage"
  start_stage "$label" "$preset" "$title"
  $serial && wait_for_stages
done
wait_for_stages

# One log, in the order of the stages.
cat build/test-all/install.log >>"$log"
for stage in "${selected[@]}"; do
  IFS='|' read -r label preset title <<<"$stage"
  { echo "== $label: $title (cmake --workflow --preset $preset)"; cat "build/test-all/$label.log"; } >>"$log"
done

failed=()
for stage in "${selected[@]}"; do
  label=${stage%%|*}
  [ "${status[$label]}" = 0 ] || failed+=("$label")
done
if [[ " ${failed[*]} " == *" fuzz "* ]]; then
  echo "error: a fuzzer found an input that fails a check; it is saved as build/linux32-fuzz/fuzz/crash-*" >&2
  echo "       (the teardown fuzzer), build/linux32-fuzz/fuzz/recording-crash-* (the recording reader's)," >&2
  echo "       build/linux32-fuzz/fuzz/first-pass-crash-* (the split first pass's)" >&2
  echo "       or build/linux32-fuzz/fuzz/replay-crash-* (the replay's). Rerun it alone with, for example:" >&2
  echo "       build/linux32-fuzz/tolm_recording_fuzzer build/linux32-fuzz/fuzz/recording-crash-<id>" >&2
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "== FAILED: ${failed[*]}; the whole log is $log"
  exit 1
fi
if [ -n "${status[wine]:-}" ] && [ -n "${status[release]:-}" ]; then
  # Both presets configure the module alike, so the DLL that ships is the one just tested.
  if ! cmp -s build/win32/tolm.dll build/release/tolm.dll; then
    echo "error: build/release/tolm.dll differs from build/win32/tolm.dll, which the Windows tests ran;" >&2
    echo "       the release preset must configure the module as the win32 preset does (CMakePresets.json)." >&2
    exit 1
  fi
fi
if [ -z "$only" ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
  echo "== all tests passed in $SECONDS s; the package: build/release/tolm-$version-win32.zip and SHA256SUMS"
else
  echo "== the stages $only passed in $SECONDS s"
fi
