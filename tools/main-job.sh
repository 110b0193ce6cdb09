#!/usr/bin/env bash
# The main job: builds tolm.dll and the host session program, then runs a host session
# against the DLL under Wine on a real model and prints its report. Arguments go to zgxhost
# (see tools/main-job.sh --help); without any, the session uses Debian's spider model.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
echo "== building the Windows flavour (build/win32)"
cmake --preset win32 >/dev/null
cmake --build --preset win32
echo "== host session under Wine"
[ $# -gt 0 ] || set -- --mesh /usr/share/assimp/models/OBJ/spider.obj
status=0
tools/wine-run.sh build/win32/zgxhost.exe "$@" || status=$?
WINEPREFIX=$PWD/build/win32/wineprefix wineserver -k 2>/dev/null || true
exit $status
