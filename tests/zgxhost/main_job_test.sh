#!/usr/bin/env bash
# The main job as its README shows it: `tools/main-job.sh --json` gives one JSON document on
# the standard output (the build talks on the error stream), on the spider model unless
# --mesh is given.
# Usage: main_job_test.sh SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

spider=/usr/share/assimp/models/OBJ/spider.obj
if ! report=$(tools/main-job.sh --json 2>/dev/null | tr -d '\r' | jq -c .); then
  fail "tools/main-job.sh --json | jq . did not read one JSON document"
else
  name=$(jq -r '.mesh.name' <<<"$report")
  [ "$name" = "$spider" ] || fail "--json alone ran on '$name', not the spider model"
  jq -e '.counts.failed == 0 and .counts.notRun == 0' <<<"$report" >/dev/null || fail "checks failed: $(jq -c .counts <<<"$report")"
fi
box=/usr/share/assimp/models/OBJ/box.obj
name=$(tools/main-job.sh --json --mesh "$box" 2>/dev/null | tr -d '\r' | jq -r '.mesh.name')
[ "$name" = "$box" ] || fail "--mesh $box ran on '$name'"

[ "$failures" -eq 0 ] && echo "the main job's report reads as JSON, on the model asked for" || exit 1
