#!/usr/bin/env bash
# The main job: builds tolm.dll and the host session program, then runs a host session
# against the DLL under Wine on a real model and prints its report. Arguments go to zgxhost
# (see tools/main-job.sh --help); the session uses Debian's spider model unless they give
# --mesh. Everything but the report goes to the error stream, so that
# `tools/main-job.sh --json | jq .` reads the report alone.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh >&2
echo "== building the Windows flavour (build/win32)" >&2
cmake --preset win32 >/dev/null
cmake --build --preset win32 >&2
echo "== host session under Wine" >&2
mesh_given=false
for argument in "$@"; do
  [[ $argument == --mesh || $argument == --mesh=* ]] && mesh_given=true
done
$mesh_given || set -- "$@" --mesh /usr/share/assimp/models/OBJ/spider.obj
status=0
tools/wine-run.sh build/win32/zgxhost.exe "$@" || status=$?
WINEPREFIX=$PWD/build/win32/wineprefix wineserver -k 2>/dev/null || true
exit $status
