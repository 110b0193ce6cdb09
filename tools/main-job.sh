#!/usr/bin/env bash
# The main job: builds tolm.dll and the host session program, then runs a host session
# against the DLL under Wine and prints its report.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
echo "== building the Windows flavour (build/win32)"
cmake --preset win32 >/dev/null
cmake --build --preset win32
echo "== host session under Wine"
status=0
tools/wine-run.sh build/win32/zgxhost.exe "$@" || status=$?
WINEPREFIX=$PWD/build/win32/wineprefix wineserver -k 2>/dev/null || true
exit $status
