#!/usr/bin/env bash
# Runs zgxhost on bad input: each case must exit with status 2 and a one-line error naming
# what was wrong, never crash.
# Usage: bad_input_test.sh ZGXHOST [WRAPPER...]
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

printf 'this is not a driver module\n' >"$work/not_a_module.dll"

# arguments | expected text in the error (extended regular expression)
cases=(
  "--module $work/missing.dll|missing\.dll"
  "--module $work/not_a_module.dll|not_a_module\.dll"
  "--module MODULE_WITHOUT_EXPORTS|ZGX_CreateDriver"
  "--camera 1 2 3|--camera"
  "--camera 0 0 -5 1.2 0.5 50 1.5 0 0 1 0 1 up|--camera|up"
  # The camera's numbers are read as the mesh's coordinates are.
  "--camera 0 0 -5 1e39 0.5 50 1.5 0 0 1 0 1 0|--camera: value 4, '1e39' is too large for a 32-bit float"
  "--camera 0 0 -5 1.2 0.5 50 1.5 0x10 0 1 0 1 0|--camera: value 8, '0x10' is not a number"
  "--camera 0 0 -5 1.2 0.5 50 inf 0 0 1 0 1 0|--camera: value 7, 'inf' is not a finite number"
  "--no-such-option|no-such-option"
)

for case in "${cases[@]}"; do
  arguments=${case%%|*}
  expected=${case#*|}
  arguments=${arguments//MODULE_WITHOUT_EXPORTS/$MODULE_WITHOUT_EXPORTS}
  # shellcheck disable=SC2086
  "$@" $arguments >/dev/null 2>"$work/error"
  status=$?
  error=$(tr -d '\r' <"$work/error")
  if [ "$status" -ne 2 ]; then
    echo "FAIL: zgxhost $arguments: exit status $status, expected 2 ($error)"
    failures=$((failures + 1))
  elif [ "$(wc -l <<<"$error")" -ne 1 ]; then
    echo "FAIL: zgxhost $arguments: the error is not one line: $error"
    failures=$((failures + 1))
  elif ! grep -qE -- "$expected" <<<"$error"; then
    echo "FAIL: zgxhost $arguments: error '$error' does not match '$expected'"
    failures=$((failures + 1))
  else
    echo "ok: zgxhost $arguments -> $(head -n 1 <<<"$error")"
  fi
done

[ "$failures" -eq 0 ] && echo "every bad input was refused cleanly" || exit 1
