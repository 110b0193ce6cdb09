#!/usr/bin/env bash
# zgxhost.exe records its own session through the tracing build and replays it against
# tolm.dll under Wine: no difference; the dump names the calls by identity.
# Usage: replay_wine_test.sh ZGXHOST [WRAPPER...]   e.g. replay_wine_test.sh wine-run.sh zgxhost.exe
set -uo pipefail
failures=0
recording=zgxhost-replay-wine-test.tolmrec
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

rm -f "$recording"
run "$@" --record "$recording" --quiet || fail "zgxhost --record exited $?"
verdict=$(run "$@" replay "$recording") || fail "replay exited $?: $verdict"
grep -q '^14 calls replayed, no difference$' <<<"$verdict" || fail "replay against tolm.dll: $verdict"
dump=$(run "$@" dump "$recording") || fail "dump exited $?"
grep -q '^#9 driver slot 78 CreateObject() returns object 1$' <<<"$dump" || fail "the dump does not name object 1"
json=$(run "$@" replay "$recording" --json --module no-such-module.dll)
[ "$(jq -r .status <<<"$json")" = 2 ] || fail "a module that cannot be loaded: $json"
rm -f "$recording"
echo "failures: $failures"
[ "$failures" -eq 0 ]
