#!/usr/bin/env bash
# Builds every flavour and runs every test, each stage announced with its time:
#   - the native i386 tests under AddressSanitizer (with leak detection) and UBSan;
#   - the same tests built without sanitizers, under valgrind's memcheck;
#   - the Windows tests under Wine.
# Any sanitizer report or valgrind error fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

stop_wine() { WINEPREFIX=$PWD/build/win32/wineprefix wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

stage_started=$SECONDS
stage() {
    echo "== $*"
    stage_started=$SECONDS
}
stage_done() { echo "-- done in $((SECONDS - stage_started)) s"; }

for preset in linux32 linux32-valgrind win32; do
    stage "building $preset (build/$preset)"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset"
    stage_done
done

stage "native i386 tests under AddressSanitizer, LeakSanitizer and UBSan"
ctest --preset linux32 -j "$(nproc)"
stage_done

stage "native i386 tests under valgrind memcheck"
ctest --preset linux32-valgrind -j "$(nproc)"
stage_done

stage "Windows tests under Wine"
ctest --preset win32
stage_done
echo "== all tests passed in $SECONDS s"
