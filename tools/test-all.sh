#!/usr/bin/env bash
# Builds both flavours and runs every test: the native i386 tests under the sanitizers and
# the Windows tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh

stop_wine() { WINEPREFIX=$PWD/build/win32/wineprefix wineserver -k 2>/dev/null || true; }
trap stop_wine EXIT

for flavour in linux32 win32; do
  echo "== building $flavour (build/$flavour)"
  cmake --preset "$flavour" >/dev/null
  cmake --build --preset "$flavour"
done

echo "== native i386 tests (AddressSanitizer, UBSan)"
ctest --preset linux32 -j "$(nproc)"
echo "== Windows tests under Wine"
ctest --preset win32
echo "== all tests passed"
