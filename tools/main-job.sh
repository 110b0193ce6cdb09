#!/usr/bin/env bash
# The main job: builds tolm.dll and the host session program, then runs a host session
# against the DLL under Wine on a real model and prints its report.
# Usage: tools/main-job.sh [-j N] [zgxhost options...]
# It runs from any folder: paths in the options (--mesh, --svg, --trace, --module) are taken
# from the caller's folder. -j N builds with N jobs (default: every core). Other arguments go
# to zgxhost (tools/main-job.sh --help shows them); the session uses Debian's spider model
# unless they give --mesh. Everything but the report goes to the error stream, so that
# `tools/main-job.sh --json | jq .` reads the report alone, and the build's own lines go to a
# log file, shown only when the build fails.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build/win32
build_log=$build_dir/main-job-build.log

jobs=$(nproc)
zgxhost_arguments=()
while [ $# -gt 0 ]; do
  case $1 in
    -j | --jobs)
      [ $# -ge 2 ] || { echo "main-job.sh: error: $1 needs a number of build jobs, as in -j 4" >&2; exit 2; }
      jobs=$2
      shift 2
      ;;
    -j* | --jobs=*)
      jobs=${1#-j}
      jobs=${jobs#--jobs=}
      shift
      ;;
    *)
      zgxhost_arguments+=("$1")
      shift
      ;;
  esac
done
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "main-job.sh: error: '$jobs' is not a number of build jobs; give a whole number of 1 or more, as in -j 4" >&2
  exit 2
fi

"$source_dir/tools/install-deps.sh" >&2
echo "== building tolm.dll and zgxhost (build/win32, $jobs jobs; log in $build_log)" >&2
mkdir -p "$build_dir"
# Only what the session needs: the module, the program and its recording mirv.dll.
if ! (cd "$source_dir" && cmake --preset win32 && cmake --build --preset main-job -j "$jobs") >"$build_log" 2>&1; then
  cat "$build_log" >&2
  echo "error: the build failed (above; kept in $build_log)" >&2
  exit 1
fi

echo "== host session under Wine" >&2
mesh_given=false
for argument in ${zgxhost_arguments[@]+"${zgxhost_arguments[@]}"}; do
  [[ $argument == --mesh || $argument == --mesh=* ]] && mesh_given=true
done
$mesh_given || zgxhost_arguments+=(--mesh /usr/share/assimp/models/OBJ/spider.obj)
status=0
"$source_dir/tools/wine-run.sh" "$build_dir/zgxhost.exe" "${zgxhost_arguments[@]}" || status=$?
WINEPREFIX=$build_dir/wineprefix wineserver -k 2>/dev/null || true
exit $status
