#!/usr/bin/env bash
# One recorded session and its replay under valgrind: the tracing build recording the
# every-slot session, then zgxhost and its replay process replaying it against tolm. Any
# valgrind error fails the step that it happened in.
# Usage: valgrind_replay_test.sh RECORDED_SESSION TRACED_MODULE ZGXHOST MODULE VALGRIND [OPTION...]
set -uo pipefail
session=$1 traced=$2 zgxhost=$3 module=$4
shift 4
recording=$(mktemp --suffix=.tolmrec)
trap 'rm -f "$recording"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

echo "the every-slot session recorded by the tracing build"
TOLM_RECORD=$recording "$@" "$session" "$traced" every-slot >/dev/null ||
  fail "recording the every-slot session exited $? (a valgrind error, or the session's own failure)"

echo "its replay against tolm, the replay process under valgrind too"
verdict=$("$@" --trace-children=yes "$zgxhost" replay "$recording" --module "$module")
status=$?
[ "$status" -eq 0 ] || fail "the replay exited $status: $(tail -3 <<<"$verdict")"
grep -qE 'calls replayed(, [0-9]+ of them made by the module itself inside another)?, no difference$' <<<"$verdict" || fail "the replay's verdict: $(tail -3 <<<"$verdict")"

[ "$failures" -eq 0 ] && echo "all passed"
exit $((failures != 0))
