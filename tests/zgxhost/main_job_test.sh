#!/usr/bin/env bash
# The main job as its README shows it: `tools/main-job.sh --json` gives one JSON document on
# the standard output (the build talks on the error stream, its own lines only when it
# fails), on the spider model unless --mesh is given; from any folder, with the paths it is
# given taken from there.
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

# From another folder, with paths relative to it: the mesh read and the picture written there.
elsewhere=$(mktemp -d)
trap 'rm -rf "$elsewhere"' EXIT
cp "$box" "$elsewhere/mybox.obj"
main_job="$PWD/tools/main-job.sh"
if ! report=$(cd "$elsewhere" && "$main_job" -j 2 --json --mesh mybox.obj --svg pic.svg 2>"$elsewhere/stderr" | tr -d '\r'); then
  fail "from another folder, --mesh mybox.obj --svg pic.svg failed: $(cat "$elsewhere/stderr")"
else
  jq -e '.mesh.name == "mybox.obj" and .counts.failed == 0' <<<"$report" >/dev/null ||
    fail "from another folder, the report is not of mybox.obj with every check held: $(jq -c '[.mesh.name, .counts]' <<<"$report")"
  [ -s "$elsewhere/pic.svg" ] || fail "--svg pic.svg wrote no picture in the caller's folder"
  [ ! -e pic.svg ] || fail "--svg pic.svg wrote into the source folder"
  if grep -q '^\[[0-9]*/[0-9]*\]' "$elsewhere/stderr"; then
    fail "a build that worked still printed its lines: $(grep -m 3 '^\[' "$elsewhere/stderr")"
  fi
fi

# -j takes a number of build jobs, and nothing else.
for jobs in 0 x; do
  status=0
  message=$(tools/main-job.sh -j "$jobs" --json 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 2 ] && grep -q "'$jobs' is not a number of build jobs" <<<"$message" ||
    fail "-j $jobs gave status $status and '$message', not status 2 naming it"
done

[ "$failures" -eq 0 ] && echo "the main job's report reads as JSON, on the model asked for" || exit 1
