#!/usr/bin/env bash
# Runs zgxhost against the tracing build with --trace FILE: the report's debugger output holds
# a line for every call and the unload summary, the file holds exactly that output, and a
# trace file that cannot be written is bad input.
# Usage: trace_test.sh TRACED_MODULE ZGXHOST [WRAPPER...]   e.g. trace_test.sh tolm_trace.dll wine-run.sh zgxhost.exe
set -uo pipefail
module=$1
shift
failures=0
trace=zgxhost-trace-test.txt

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run() { "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

echo "a session against the tracing build, traced to $trace"
rm -f "$trace"
report=$(run "$@" --json --module "$module" --trace "$trace") || fail "exit status $? against $module"
problems=$(/usr/bin/python3 "$(dirname "$0")/report_schema.py" <<<"$report") || fail "the report against the schema: $problems"
output=$(jq -r '.debuggerOutput | join("")' <<<"$report")
grep -q '^Tolm.dll: #1 ZGX_CreateDriver() returns 0x[0-9a-f]\{8\}$' <<<"$output" ||
  fail "the first call is not the driver's creation: $(head -1 <<<"$output")"
grep -q '^Tolm.dll: #[0-9]* driver slot 25 SetCamera(0x[0-9a-f]\{8\} {position (' <<<"$output" ||
  fail "no SetCamera line with the camera summarised"
grep -q '^Tolm.dll: Leaks check$' <<<"$output" || fail "the unload line is missing"
grep -q '^Tolm.dll: all given back: no driver, scene object or vertex block is still live$' <<<"$output" ||
  fail "the session gave everything back, the summary does not say so"
if [ -f "$trace" ]; then
  [ "$(cat "$trace")" = "$output" ] || fail "$trace differs from the report's debugger output"
else
  fail "--trace wrote no $trace"
fi

echo "the text report shows the lines in its debugger-output section"
text=$(run "$@" --module "$module") || fail "exit status $? for the text report"
sed -n '/^debugger output$/,/^checks$/p' <<<"$text" | grep -q 'Tolm.dll: #1 ZGX_CreateDriver()' ||
  fail "the debugger-output section has no trace lines"

echo "a trace file in a folder that does not exist"
error=$(run "$@" --module "$module" --trace no-such-folder/trace.txt 2>&1)
status=$?
[ "$status" = 2 ] || fail "exit status $status, expected 2"
grep -q "no-such-folder/trace.txt" <<<"$error" || fail "the error does not name the path: $error"

rm -f "$trace"
[ "$failures" -eq 0 ] && echo "the trace held" || exit 1
