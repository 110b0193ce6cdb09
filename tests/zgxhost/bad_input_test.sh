#!/usr/bin/env bash
# Runs zgxhost on bad input: each case must exit with status 2 and a one-line error naming
# what was wrong, never crash, and leave every file as it was.
# Usage: bad_input_test.sh ZGXHOST [WRAPPER...]
# Environment: MODULE (the build's module), MODULE_WITHOUT_EXPORTS.
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

printf 'this is not a driver module\n' >"$work/not_a_module.dll"
mkfifo "$work/pipe.dll"
# Inputs that an output must never replace, each named again in another spelling or by a link.
printf 'o one\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$work/mesh.obj"
ln "$work/mesh.obj" "$work/mesh-link.obj"
cp "$MODULE" "$work/module.dll"
ln -s module.dll "$work/module-link.dll"
mkdir "$work/folder"
before=$(cd "$work" && sha256sum mesh.obj module.dll)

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
  "--module $work/pipe.dll|module '.*pipe\.dll' is not a regular file"
  "--module $work/folder|module '.*folder' is a directory"
  # An empty value is most likely a shell variable that was not set.
  "--module EMPTY|--module: the value is empty"
  "--trace EMPTY|--trace: the value is empty"
  "--svg EMPTY|--svg"
  "--mesh EMPTY|--mesh"
  "--camera 0 0 -5 1.2 0.5 50 1.5 0 0 1 0 1 EMPTY|--camera: the value is empty"
  # An output naming an input or the other output, refused before anything is written.
  "--mesh $work/mesh.obj --trace $work/../$(basename "$work")/mesh.obj|--trace '.*mesh\.obj' names the same file as --mesh"
  "--module $work/module.dll --trace $work/./module.dll|--trace '.*module\.dll' names the same file as --module"
  "--mesh $work/mesh.obj --svg $work/mesh-link.obj|--svg '.*mesh-link\.obj' names the same file as --mesh"
  "--module $work/module.dll --svg $work/module-link.dll|--svg '.*module-link\.dll' names the same file as --module"
  "--svg $work/new.out --trace $work/./new.out|--svg '.*new\.out' names the same file as --trace"
  "--mesh $work/mesh.obj --record $work/./mesh.obj|--record '.*mesh\.obj' names the same file as --mesh"
  "--record EMPTY|--record: the value is empty"
)

for case in "${cases[@]}"; do
  arguments=${case%%|*}
  expected=${case#*|}
  arguments=${arguments//MODULE_WITHOUT_EXPORTS/$MODULE_WITHOUT_EXPORTS}
  # shellcheck disable=SC2206
  words=($arguments)
  words=("${words[@]/#EMPTY/}")
  "$@" "${words[@]}" >/dev/null 2>"$work/error"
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

if [ "$(cd "$work" && sha256sum mesh.obj module.dll)" != "$before" ] || [ -e "$work/new.out" ]; then
  echo "FAIL: a refused run changed a file: $(cd "$work" && sha256sum mesh.obj module.dll; ls)"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "every bad input was refused cleanly" || exit 1
