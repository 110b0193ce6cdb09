#!/usr/bin/env bash
# Builds every flavour and runs every test, each stage announced with its time:
#   - the native i386 tests under AddressSanitizer (with leak detection) and UBSan;
#   - the same tests built without sanitizers, under valgrind's memcheck;
#   - a short fuzzing run of the teardown and block-data paths from the seed corpus;
#   - the Windows tests under Wine;
#   - the release: its package built, checked to carry the very tolm.dll that the Windows tests
#     ran, unpacked and run from an empty folder, and built again twice elsewhere to compare.
# Any sanitizer report, valgrind error or fuzzer finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

stop_wine() {
    for build in win32 release; do
        WINEPREFIX=$PWD/build/$build/wineprefix wineserver -k 2>/dev/null || true
    done
}
trap stop_wine EXIT

stage_started=$SECONDS
stage() {
    echo "== $*"
    stage_started=$SECONDS
}
stage_done() { echo "-- done in $((SECONDS - stage_started)) s"; }

for preset in linux32 linux32-valgrind linux32-fuzz win32; do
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

stage "fuzzing the teardown and block-data paths (build/linux32-fuzz)"
if ! ctest --preset linux32-fuzz; then
    echo "error: the fuzzer found an input that fails a check; it is saved as build/linux32-fuzz/fuzz/crash-*." >&2
    echo "       Rerun it alone with: build/linux32-fuzz/tolm_teardown_fuzzer build/linux32-fuzz/fuzz/crash-<id>" >&2
    exit 1
fi
stage_done

stage "Windows tests under Wine"
ctest --preset win32
stage_done

stage "release build, reproducibility and package (build/release)"
tools/package.sh
# Both presets configure the module alike, so the DLL that ships is the one just tested.
if ! cmp -s build/win32/tolm.dll build/release/tolm.dll; then
    echo "error: build/release/tolm.dll differs from build/win32/tolm.dll, which the Windows tests ran;" >&2
    echo "       the release preset must configure the module as the win32 preset does (CMakePresets.json)." >&2
    exit 1
fi
ctest --preset release
stage_done
echo "== all tests passed in $SECONDS s"
