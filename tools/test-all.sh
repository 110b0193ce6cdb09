#!/usr/bin/env bash
# Builds every flavour and runs every test, a stage a build, each the workflow preset of its
# name (cmake --workflow --preset NAME: configure, build, test):
#   native    linux32           the native i386 tests under AddressSanitizer (with leak
#                               detection) and UBSan;
#   valgrind  linux32-valgrind  the same tests built without sanitizers, under valgrind's memcheck;
#   fuzz      linux32-fuzz      short fuzzing runs of the teardown and block-data paths and of the
#                               reader of recordings;
#   wine      win32             the Windows tests under Wine;
#   release   release           the package built, checked to carry the very tolm.dll that the
#                               Windows tests ran, unpacked and run from an empty folder, and
#                               built again twice elsewhere to compare.
# Any sanitizer report, valgrind error or fuzzer finding fails the run. It prints two lines a
# stage; everything the builds and tests print goes to build/test-all.log, and on a failure the part
# of it that shows the failure is printed too. Each stage leaves build/<preset>/junit.xml.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
log=build/test-all.log
: >"$log"
echo "test-all: the full log is $log"

stop_wine() {
  for build in win32 release; do
    WINEPREFIX=$PWD/build/$build/wineprefix wineserver -k 2>/dev/null || true
  done
}
trap stop_wine EXIT

# The lines of the log from line $1 on.
log_from() { sed -n "$1,\$p" "$log"; }

# What of a failed stage's log (from line $1) a person needs to see: the failed compile or link,
# else each failed test with its output and CTest's list of them, else the log's last lines.
show_failure() {
  local part
  part=$(log_from "$1")
  if grep -q '^FAILED: ' <<<"$part"; then
    sed -n '/^FAILED: /,/^ninja: build stopped/p' <<<"$part" | head -n 200
  elif grep -q '^The following tests FAILED:' <<<"$part"; then
    awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { failed = !/ Passed / }
         /^ +Start +[0-9]+: / { failed = 0 }
         /^The following tests FAILED:/ { failed = 1 }
         failed' <<<"$part" | head -n 400
  else
    tail -n 40 <<<"$part"
  fi
}

# Runs one stage: its label, the workflow preset, a sentence, then an optional command prefix.
run_stage() {
  local label=$1 preset=$2 title=$3
  shift 3
  local first_line started=$SECONDS tests
  first_line=$(($(wc -l <"$log") + 1))
  echo "== $label: $title (cmake --workflow --preset $preset)" | tee -a "$log"
  if ! "$@" cmake --workflow --preset "$preset" >>"$log" 2>&1; then
    echo "-- FAILED after $((SECONDS - started)) s; from $log:"
    show_failure "$first_line"
    echo "-- $label FAILED; the whole log is $log, the results build/$preset/junit.xml"
    return 1
  fi
  tests=$(log_from "$first_line" | sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' | tail -n 1)
  [ "$tests" = 1 ] && tests="1 test" || tests="${tests:-no} tests"
  echo "-- passed: $tests in $((SECONDS - started)) s (build/$preset/junit.xml)"
}

# On a fresh machine this installs packages: say so, and show apt's words if it fails.
first_line=$(($(wc -l <"$log") + 1))
if ! tools/install-deps.sh >>"$log" 2>&1; then
  echo "FAILED  installing the packages that the build needs (tools/install-deps.sh):"
  log_from "$first_line" | tail -n 40
  exit 1
fi
log_from "$first_line" | grep '^installing: ' || true

parallel=(env CTEST_PARALLEL_LEVEL="$(nproc)")
run_stage native linux32 "native i386 tests under AddressSanitizer, LeakSanitizer and UBSan" "${parallel[@]}"
run_stage valgrind linux32-valgrind "native i386 tests under valgrind memcheck" "${parallel[@]}"
if ! run_stage fuzz linux32-fuzz "fuzzing the teardown and block-data paths and the reader of recordings" "${parallel[@]}"; then
  echo "error: a fuzzer found an input that fails a check; it is saved as build/linux32-fuzz/fuzz/crash-*" >&2
  echo "       (the teardown fuzzer) or build/linux32-fuzz/fuzz/recording-crash-* (the recording reader's)." >&2
  echo "       Rerun it alone with: build/linux32-fuzz/tolm_teardown_fuzzer build/linux32-fuzz/fuzz/crash-<id>" >&2
  echo "       or build/linux32-fuzz/tolm_recording_fuzzer build/linux32-fuzz/fuzz/recording-crash-<id>" >&2
  exit 1
fi
run_stage wine win32 "Windows tests under Wine"
run_stage release release "release build, reproducibility and package (build/release)"
# Both presets configure the module alike, so the DLL that ships is the one just tested.
if ! cmp -s build/win32/tolm.dll build/release/tolm.dll; then
  echo "error: build/release/tolm.dll differs from build/win32/tolm.dll, which the Windows tests ran;" >&2
  echo "       the release preset must configure the module as the win32 preset does (CMakePresets.json)." >&2
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
echo "== all tests passed in $SECONDS s; the package: build/release/tolm-$version-win32.zip and SHA256SUMS"
