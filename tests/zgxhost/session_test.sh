#!/usr/bin/env bash
# Runs zgxhost on real OBJ models and checks the figures of its JSON report: the triangle
# count read back equals the model's, every check held, and the heap balance is zero.
# Usage: session_test.sh ZGXHOST [WRAPPER...]   e.g. session_test.sh wine-run.sh zgxhost.exe
set -uo pipefail
models=/usr/share/assimp/models/OBJ
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Triangles that an OBJ file's faces give, counted from its face lines alone: n - 2 for an n-gon.
model_triangles() { awk '$1 == "f" { t += NF - 3 } END { print t + 0 }' "$1"; }

check_report() {
  local name=$1 expected=$2 report=$3
  local triangles balance failed
  triangles=$(jq -r '.block.triangles' <<<"$report")
  balance=$(jq -r '.teardown.heapBalance' <<<"$report")
  failed=$(jq -r '[.checks[] | select(.result != "held") | .id + ": " + .result] | join("; ")' <<<"$report")
  [ "$triangles" = "$expected" ] || fail "$name: $triangles triangles read back, the model has $expected"
  [ "$(jq -r '.mesh.triangles' <<<"$report")" = "$expected" ] || fail "$name: the report counts other faces than the file's"
  [ "$balance" = 0 ] || fail "$name: heap balance $balance after the release"
  [ -z "$failed" ] || fail "$name: checks failed: $failed"
  jq -e '.debuggerOutput | join("") | contains("Tolm.dll: Leaks check\n")' <<<"$report" >/dev/null ||
    fail "$name: the unload line did not reach the debugger output"
}

schema_check=$(dirname "$0")/report_schema.py

# Runs zgxhost and prints its report, which must be valid under the schema.
run() {
  local report status
  report=$("$@" | tr -d '\r')
  status=${PIPESTATUS[0]}
  problems=$(/usr/bin/python3 "$schema_check" <<<"$report") || fail "${*:2}: the report: $problems"
  printf '%s\n' "$report"
  return "$status"
}

echo "built-in cube"
report=$(run "$@" --json) || fail "built-in cube: exit status $?"
check_report "built-in cube" 12 "$report"

# concave_polygon.obj is one 66-gon with a hole bridged to its outline: 64 triangles.
for model in box.obj cube_usemtl.obj testmixed.obj spider.obj WusonOBJ.obj regr01.obj concave_polygon.obj; do
  echo "$model"
  report=$(run "$@" --json --mesh "$models/$model") || { fail "$model: exit status $?"; continue; }
  check_report "$model" "$(model_triangles "$models/$model")" "$report"
done

echo "a camera given on the command line"
report=$(run "$@" --json --camera 0 0 -5 1.2 0.5 50 1.5 0 0 1 0 1 0) || fail "--camera: exit status $?"
jq -e '.view.corners | all(.inView)' <<<"$report" >/dev/null || fail "--camera: the cube is not in view"

[ "$failures" -eq 0 ] && echo "all sessions held" || exit 1
