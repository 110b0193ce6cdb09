#!/usr/bin/env bash
# Recording and replay under Wine: zgxhost.exe records its own session through the tracing
# build and replays it against tolm.dll and the tracing build with no difference; a session in
# which the module's allocations were refused replays with no difference, the same allocations
# failing again; objects whose words the host sets itself replay with no difference against both
# builds; modules that free two blocks in the other order, write one more debugger line in one
# slot, allocate once more or free once less, or swap two triangles in a build get exactly that
# named, what follows grouped under it; one that imports none of the functions watched gets a
# note; a recording with one field corrupted is exit 2 at that field; a host ended by
# TerminateProcess replays every call that had ended. The dump names the calls
# by identity. A module that crashes, breaks, hangs or exits in a replayed call is exit 3 naming
# the call, with one document on stdout and no crash dump on either stream. diff, info,
# dump --json and help VERB on the same recordings.
# Usage: replay_wine_test.sh RECORDED_SESSION WRAPPER... ZGXHOST
#   e.g. replay_wine_test.sh recorded_session.exe wine-run.sh zgxhost.exe
# The altered modules come in the environment: FREE_ORDER, EXTRA_DEBUGGER_TEXT, EXTRA_ALLOCATION,
# SWAPPED_TRIANGLES, MISSING_FREE, MISBEHAVING.
set -uo pipefail
session=$1
shift
wrapper=("${@:1:$#-1}")
failures=0
recording=zgxhost-replay-wine-test.tolmrec
refused=zgxhost-replay-wine-refused.tolmrec
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# The verdict's one difference, as "call|slot|field|recorded|got", or what else it holds.
only_difference() {
  jq -r 'if (.differences | length) == 1 and (.notes | length) == 0
         then .differences[0] | "\(.call)|\(.slot)|\(.field)|\(.recorded)|\(.got)"
         else "status \(.status), differences \(.differences), notes \(.notes)" end'
}

rm -f "$recording" "$refused"
run "$@" --record "$recording" --quiet || fail "zgxhost --record exited $?"
run "$@" --record "$refused" --module tolm.dll --quiet >/dev/null
status=$?
[ "$status" = 2 ] && [ ! -e "$refused" ] || fail "--record with tolm.dll, which cannot record: exit $status"
for module in tolm.dll tolm_trace.dll; do
  verdict=$(run "$@" replay "$recording" --module "$module" --json)
  [ "$(jq -c '[.status, .callsReplayed, .differences, .notes]' <<<"$verdict")" = '[0,15,[],[]]' ] ||
    fail "replay against $module: $verdict"
done
# The recording by its absolute Unix path, as --mesh and --module take theirs.
verdict=$(run "$@" replay "$PWD/$recording") || fail "replay exited $?: $verdict"
grep -q '^15 calls replayed, 1 of them made by the module itself inside another, no difference$' <<<"$verdict" ||
  fail "the text verdict against tolm.dll: $verdict"
# Dump lines end as they do natively, so that two dumps compare across platforms.
"$@" dump "$PWD/$recording" >dump.txt || fail "dump exited $?"
! grep -q $'\r' dump.txt || fail "the dump's lines end in CR LF"
dump=$(<dump.txt)
grep -q '^#9 driver slot 78 CreateObject() returns object 1$' <<<"$dump" || fail "the dump does not name object 1"
rm -f dump.txt
# zgxhost's own words never reach Wine's debugger lines: those are the module's.
debugstr=$(WINEDEBUG=-all,+debugstr "$@" replay "$recording" 2>&1 >/dev/null | grep ':debugstr:')
grep -q 'Tolm.dll: Leaks check' <<<"$debugstr" && ! grep -v '"Tolm.dll: ' <<<"$debugstr" ||
  fail "+debugstr in a replay: lines that are not the module's: $debugstr"

TOLM_RECORD=$refused run "${wrapper[@]}" "$session" tolm_trace.dll failed-allocation ||
  fail "the session with refused allocations exited $?"
[ "$(run "$@" dump "$refused" | grep -c ': failed$')" = 2 ] || fail "the recording holds no two failed allocations"
verdict=$(run "$@" replay "$refused" --json)
[ "$(jq -c '[.status, .callsReplayed, .differences, .notes]' <<<"$verdict")" = '[0,8,[],[]]' ] ||
  fail "the refused allocations replayed against tolm.dll: $verdict"

# A host ended by TerminateProcess after many calls, the large builds among them: every call
# that ended replays from the records before the room that the recorder had reserved.
killed=zgxhost-replay-wine-killed.tolmrec
rm -f "$killed"
said=$(TOLM_RECORD=$killed run "${wrapper[@]}" "$session" tolm_trace.dll crash 1000)
status=$?
verdict=$(run "$@" replay "$killed" --json)
# Counted as the recording counts its calls: the module's own inside another too.
inner=$(run "$@" dump "$killed" | grep -c 'made by the module inside the next call')
[ "$status" = 9 ] && [[ "$said" =~ ^[0-9]+\ calls$ ]] &&
  [ "$(jq -c --argjson made "$((${said%% *} + inner))" --argjson size "$(stat -c %s "$killed")" \
    '[.status, .callsReplayed == $made, .recordingComplete, .differences, .recordingCutAt < $size]' \
    <<<"$verdict")" = '[0,true,false,[],true]' ] ||
  fail "the killed host: exit $status, said '$said', the file $(stat -c %s "$killed") bytes: $verdict"
rm -f "$killed"

# Large builds keep their block data as page digests: they replay with no difference, and two
# swapped triangles are still named, the first that differs with both sides' bytes.
large=zgxhost-replay-wine-large.tolmrec
rm -f "$large"
TOLM_RECORD=$large run "${wrapper[@]}" "$session" tolm_trace.dll large-build >/dev/null ||
  fail "the large-build session exited $?"
verdict=$(run "$@" replay "$large" --json)
[ "$(jq -c '[.status, .differences]' <<<"$verdict")" = '[0,[]]' ] || fail "the large builds replayed: $verdict"
got=$(run "$@" replay "$large" --json --module "$SWAPPED_TRIANGLES" |
  jq -r '[(.differences | length), .differences[0].field, (.differences[0].recorded | test("^[0-9a-f]{72}$")),
          (.differences[0].got | test("^[0-9a-f]{72}$"))] | map(tostring) | join("|")')
[ "$got" = '1|gave back block data 1, triangle 0 (bytes at +0)|true|true' ] ||
  fail "two triangles swapped in a digested build: $got"
rm -f "$large"

# Objects whose words the host sets itself, one recording a row of the session's table.
rows=$(run "${wrapper[@]}" "$session" tolm_trace.dll host-words)
[ -n "$rows" ] || fail "the session lists no host-words rows"
for row in $rows; do
  words=zgxhost-replay-wine-$row.tolmrec
  rm -f "$words"
  TOLM_RECORD=$words run "${wrapper[@]}" "$session" tolm_trace.dll host-words "$row" >/dev/null ||
    fail "the host-words session $row exited $?"
  for module in tolm.dll tolm_trace.dll; do
    verdict=$(run "$@" replay "$words" --module "$module" --json)
    [ "$(jq -c '[.status, .differences, .notes]' <<<"$verdict")" = '[0,[],[]]' ] ||
      fail "host-words $row against $module: $verdict"
  done
  rm -f "$words"
done

got=$(run "$@" replay "$recording" --json --module "$FREE_ORDER" | only_difference)
[ "$got" = '14|object slot 11 DoCommand|free 1|block data 1|block 1' ] || fail "frees in the other order: $got"
got=$(run "$@" replay "$recording" --json --module "$EXTRA_ALLOCATION" | only_difference)
[ "$got" = '10|driver slot 79 BuildVertexBlock|allocation 1|none|16 bytes of the process heap, a block that the recording has no identity for' ] ||
  fail "one allocation more in a build: $got"
got=$(run "$@" replay "$recording" --json --module "$MISSING_FREE" | only_difference)
[ "$got" = '14|object slot 11 DoCommand|free 1|block data 1|none' ] || fail "one free missing: $got"
# The block data that the host copies out later follows from the build's.
got=$(run "$@" replay "$recording" --json --module "$SWAPPED_TRIANGLES" |
  jq -r '[(.differences | length), .differences[0].call, .differences[0].field,
          ([.differences[0].following[] | "\(.call) \(.slot)"] | join(";"))] | join("|")')
[ "$got" = '1|10|gave back block data 1, word at +20 (and 3 more bytes after it)|12 object slot 11 DoCommand' ] ||
  fail "two triangles swapped in a build: $got"
got=$(run "$@" replay "$recording" --json --module "$EXTRA_DEBUGGER_TEXT" | only_difference)
[ "$got" = '5|driver slot 15 Slot15|debugger output 1|none|"Tolm.dll: slot 15 says more than tolm does"' ] ||
  fail "one more debugger line: $got"

# A module that imports neither HeapFree nor the debugger functions: said so, not compared.
# It makes no driver, so every later call, those on the objects that the driver would have
# made included, follows from that one difference.
no_driver=$(run "$@" replay "$recording" --json --module zgxhost_no_driver.dll)
notes=$(jq -r '.notes[]' <<<"$no_driver")
[ "$(jq -r '[(.differences | length), .differences[0].call,
             ([.differences[0].following[] | select(.slot | startswith("object"))] | length > 0)] | join(" ")' \
  <<<"$no_driver")" = "1 1 true" ] ||
  fail "a module that makes no driver: one difference, every later call under it: $no_driver"
grep -q 'zgxhost_no_driver.dll: the module does not import HeapFree: its process-heap frees were not compared' \
  <<<"$notes" && grep -q 'imports neither OutputDebugStringA nor OutputDebugStringW' <<<"$notes" ||
  fail "a module without the heap and debugger imports: notes $notes"

# A few single-field corruptions of a recording (the native test has them all): exit 2 at the
# field's item, never the module blamed.
corrupted=zgxhost-replay-wine-corrupted.tolmrec
cp "$(dirname "$0")/../fuzz/recording_corpus/zgxhost-session-with-block-sizes" "$corrupted"
python3 "$(dirname "$0")/replay_corruption_test.py" "$corrupted" \
  --rows read_at_a_number,driver_slot_on_a_host_block,block_size_of_2_gb,build_index_far_away "$@" ||
  fail "single-field corruptions under Wine"
rm -f "$corrupted"

# TOLM_MISBEHAVE | call | slot | how (a jq regular expression)
misbehaviours=(
  "crash-create|1|ZGX_CreateDriver|^crashed: access violation writing 0x00000000 .*at $MISBEHAVING\\+0x[0-9a-f]{8}$"
  "crash-load|0|loading the module|^crashed: access violation writing 0x00000000 .*at $MISBEHAVING\\+0x[0-9a-f]{8}$"
  "breakpoint|1|ZGX_CreateDriver|^crashed: breakpoint .*at $MISBEHAVING\\+0x[0-9a-f]{8}$"
  "exit-create|1|ZGX_CreateDriver|^ended the replay process \\(exit code 4\\)$"
  "hang-create|1|ZGX_CreateDriver|^hung: the call did not end within 2 s \\(--timeout\\)$"
  "hang-slot|2|^driver slot [0-9]+ |^hung: the call did not end within 2 s \\(--timeout\\)$"
)
for case in "${misbehaviours[@]}"; do
  IFS='|' read -r mode call slot how <<<"$case"
  TOLM_MISBEHAVE=$mode timeout 120 "$@" replay "$recording" --json --timeout 2 --module "$MISBEHAVING" \
    >misbehaving.out 2>misbehaving.err
  status=$?
  out=$(tr -d '\r' <misbehaving.out)
  if [ "$status" != 3 ]; then
    fail "$mode: exit status $status: $out $(tail -c 300 misbehaving.err)"
  elif [ "$(jq -s length <<<"$out")" != 1 ] ||
    ! jq -e --arg call "$call" --arg slot "$slot" --arg how "$how" \
      '.status == 3 and .crash.call == ($call | tonumber) and (.crash.slot | test($slot)) and (.crash.how | test($how))' \
      <<<"$out" >/dev/null; then
    fail "$mode: stdout is not the one verdict naming call $call: $out"
  elif grep -qiE 'unhandled exception|backtrace|winedbg' misbehaving.out misbehaving.err; then
    fail "$mode: a debugger's crash dump reached a stream: $(head -c 300 misbehaving.err)"
  fi
done
TOLM_MISBEHAVE=stdout run "$@" replay "$recording" --json --module "$MISBEHAVING" >misbehaving.out 2>misbehaving.err
[ "$(jq -s length misbehaving.out)" = 1 ] && grep -q "the module's own words on standard output" misbehaving.err ||
  fail "a module that prints: stdout $(head -c 300 misbehaving.out)"
rm -f misbehaving.out misbehaving.err

json=$(run "$@" replay "$recording" --json --module no-such-module.dll)
[ "$(jq -r .status <<<"$json")" = 2 ] || fail "a module that cannot be loaded: $json"
# The recording's verbs under Windows: a second recording of the session is the same after
# identities (another process, other addresses), one answer changed is that one difference;
# info says the session gave everything back; dump --json's lines each parse.
second=zgxhost-replay-wine-second.tolmrec
changed=zgxhost-replay-wine-changed.tolmrec
rm -f "$second"
run "$@" --record "$second" --quiet >/dev/null || fail "the second --record exited $?"
verdict=$(run "$@" diff "$recording" "$second" --json)
[ "$(jq -c '[.status, .differences]' <<<"$verdict")" = '[0,[]]' ] || fail "diff of two recordings of one session: $verdict"
grep -q '^[0-9]* calls compared, no difference$' <<<"$(run "$@" diff "$recording" "$second")" ||
  fail "diff's text verdict of two recordings of one session"
# Slot 15's answer, 640, as 641: its result item (format 2.0: kind 4, 3 bytes long, a number's
# tag, 640 in LEB128) is the only answer 640 of the recording.
python3 - "$recording" "$changed" <<'PYTHON'
import sys
data = open(sys.argv[1], "rb").read()
answer = bytes([4, 3, 0, 0x80, 0x05])
assert data.count(answer) == 1
open(sys.argv[2], "wb").write(data.replace(answer, answer[:3] + bytes([0x81, 0x05])))
PYTHON
got=$(run "$@" diff "$recording" "$changed" --json |
  jq -r '[.status, (.differences | length), .differences[0].slot, .differences[0].field, .differences[0].first,
          .differences[0].second] | join("|")')
[ "$got" = '1|1|driver slot 15 Slot15|answer|640|641' ] || fail "diff of a recording with one answer changed: $got"
info=$(run "$@" info "$recording" --json)
[ "$(jq -c '[.status, .complete, .liveAtEnd, [.madeAndReleased[].released]]' <<<"$info")" = '[0,true,[],[1,1,1]]' ] ||
  fail "info of zgxhost's session: $info"
lines=$(run "$@" dump "$recording" --json --slot SetCamera)
[ "$(jq -s -c '[.[].line]' <<<"$lines")" = '["header","call","end"]' ] || fail "dump --json --slot SetCamera: $lines"
run "$@" help diff | grep -q '^  1  differences' || fail "help diff does not give diff's exit statuses"
rm -f "$second" "$changed"

rm -f "$recording" "$refused"
echo "failures: $failures"
[ "$failures" -eq 0 ]
