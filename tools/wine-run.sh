#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in a prefix of its own inside the build tree.
# Usage: wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
program=${1:?usage: wine-run.sh PROGRAM.exe [ARGS...]}
build_dir=$(cd "$(dirname "$program")" && pwd)
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko install prompts, no desktop window for a console program.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export DISPLAY=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # Several tests may start at once; one of them makes the prefix, the others wait for it.
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "creating Wine prefix $WINEPREFIX (once per build tree)..." >&2
      wineboot --init >/dev/null 2>&1 || { echo "error: wineboot could not create $WINEPREFIX" >&2; exit 1; }
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
