#!/usr/bin/env bash
# zgxhost end to end, beyond the models: the session process and what reaches the parent
# (non-finite numbers, arguments as given, crashes), the exit statuses, the JSON report's
# fields against the files themselves, --version, and the text report's layout.
# Usage: process_test.sh ZGXHOST [WRAPPER...]
# Environment: MODULE (the build's module), CRASH_ON_CREATE, CRASH_IN_SLOT, NO_DRIVER,
# WRONG_COUNT, MISBEHAVING, NO_MEMORY and, on
# Windows, NEEDS_ABSENT (the failing test modules), NM (the flavour's nm), SOURCE_DIR (the
# source tree).
set -uo pipefail
work=$(mktemp -d)
trap 'umount "$work/small-disk" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
command=("$@")
windows=false
[[ $1 == *wine-run.sh ]] && windows=true

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# Runs zgxhost; leaves its standard output in $out, its error stream in $err, the status in $status.
# With --json, whatever the exit, the output must be one document valid under the schema.
zgx() {
  "${command[@]}" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
  if [[ " $* " == *" --json "* ]] && ! problems=$(/usr/bin/python3 "$schema_check" <"$work/out"); then
    fail "$*: the JSON output (exit $status): $problems"
  fi
}

expect_status() {
  local name=$1 expected=$2
  if [ "$status" -ne "$expected" ]; then
    fail "$name: exit status $status, expected $expected (stderr: $err)"
    return 1
  fi
}

# One line on the error stream, matching the extended regular expression.
expect_error_line() {
  local name=$1 pattern=$2
  if [ "$(wc -l <<<"$err")" -ne 1 ]; then
    fail "$name: the error is not one line: $err"
  elif ! grep -qE -- "$pattern" <<<"$err"; then
    fail "$name: error '$err' does not match '$pattern'"
  else
    ok "$name -> $err"
  fi
}

schema_check=$SOURCE_DIR/tests/zgxhost/report_schema.py
version=$(sed -nE 's/^project\(tolm VERSION ([0-9.]+).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")

echo "== cameras whose view-projection is not finite, in JSON and text"
# camera values | what the matrix must hold, as a jq condition
cameras=(
  "0 0 -5 0 0.5 50 1.5 0 0 1 0 1 0|[.view.viewProjection[][0,1]] | any(. == \"inf\" or . == \"-inf\")"
  "0 0 -5 1 0.5 0.5 1.5 0 0 1 0 1 0|[.view.viewProjection[0:3][][2]] | all(. == \"nan\")"
  "0 0 -5 1 0.5 50 0 0 0 1 0 1 0|[.view.viewProjection[][0]] | any(. == \"inf\" or . == \"-inf\")"
)
for case in "${cameras[@]}"; do
  values=${case%%|*}
  condition=${case#*|}
  # shellcheck disable=SC2086
  zgx --json --camera $values
  expect_status "--camera $values --json" 0 || continue
  if ! jq -e . <<<"$out" >/dev/null 2>&1; then
    fail "--camera $values: the JSON report does not parse"
    continue
  fi
  jq -e "$condition" <<<"$out" >/dev/null || fail "--camera $values: the matrix does not hold ($condition)"
  # Every element and every corner coordinate is a number or one of the three strings, none lost.
  jq -e '[.view.viewProjection[][], .view.corners[].ndc[]] | length == 40 and
         all(type == "number" or . == "nan" or . == "inf" or . == "-inf")' <<<"$out" >/dev/null ||
    fail "--camera $values: a matrix element or a corner is neither a number nor nan/inf/-inf"
  # shellcheck disable=SC2086
  zgx --camera $values
  expect_status "--camera $values (text)" 0 || continue
  matrix=$(sed -n '/^view-projection/,/^bounding-box/p' <<<"$out")
  if ! grep -qwE 'nan|inf' <<<"$matrix" || grep -qE 'null|-nan|#' <<<"$matrix"; then
    fail "--camera $values: the text matrix does not show nan/inf plainly: $matrix"
  else
    ok "--camera $values in JSON and text"
  fi
done

echo "== the JSON report's fields, against the module file"
zgx --json --module "$MODULE"
if expect_status "--json" 0; then
  size=$(stat -c %s "$MODULE")
  sha256=$(sha256sum "$MODULE" | cut -d ' ' -f 1)
  jq -e --arg version "$version" --arg path "$MODULE" --argjson size "$size" --arg sha256 "$sha256" '
    .schemaVersion == 1 and .tool == {name: "zgxhost", version: $version} and
    .module.path == $path and .module.size == $size and .module.sha256 == $sha256 and
    (.checks | length > 0 and all(has("id") and has("name") and .result == "held")) and
    .counts == {held: (.checks | length), failed: 0, notRun: 0}' <<<"$out" >/dev/null &&
    ok "schema, tool version $version, module size $size and SHA-256, check ids and counts" ||
    fail "the JSON report's fields: $(jq -c '{schemaVersion, tool, module, counts}' <<<"$out")"
fi

echo "== a module that gives no driver: one failed check, the rest listed as not run"
zgx --json --module "$NO_DRIVER"
if expect_status "no driver" 1; then
  jq -e '[.checks[].id] == ["driver-created", "object-created", "block-count", "block-filled",
           "block-vertices", "release-host-calls", "release-heap", "driver-deleted"] and
         .checks[0].result == "failed" and ([.checks[1:][].result] | all(. == "not run")) and
         .counts == {held: 0, failed: 1, notRun: 7}' <<<"$out" >/dev/null ||
    fail "no driver: checks $(jq -c '[.checks[] | [.id, .result]], .counts' <<<"$out")"
  grep -q 'check failed \[driver-created\]: ZGX_CreateDriver gives a driver' <<<"$err" &&
    ok "no driver: exit 1, seven checks not run, the failure on stderr with its id" ||
    fail "no driver: the failed check is not on stderr with its id: $err"
fi

echo "== a module that claims more triangles than a buffer's size can count"
# Its objects release nothing of what the host hung on them: that leak is the module's.
ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 zgx --json --module "$WRONG_COUNT"
if expect_status "wrong count" 1; then
  jq -e '(.checks[] | select(.id == "block-count") | .result == "failed" and (.detail | startswith("1431655766 reported"))) and
         ([.checks[] | select(.id == "block-filled" or .id == "block-vertices") | .result] == ["not run", "not run"])' \
    <<<"$out" >/dev/null && ok "wrong count: exit 1, the count failed, no buffer filled by it" ||
    fail "wrong count: checks $(jq -c '[.checks[] | [.id, .result, .detail]]' <<<"$out")"
  # Its release calls nothing: the failed checks say what they expected and what they got.
  jq -e '[.checks[] | select(.id == "release-host-calls" or .id == "release-heap") | .detail] as [$calls, $heap] |
         ($calls | test("^expected 3 calls, got 0; call 1: expected COM_SPO_RemoveItem\\(0x[0-9a-f]{8}, 0x[0-9a-f]{8}\\), got no call$")) and
         ($heap | test("^expected 0 blocks left on the process heap, got [1-9][0-9]*$"))' <<<"$out" >/dev/null &&
    ok "wrong count: the release's failed checks give expected against got" ||
    fail "wrong count: the release's details $(jq -c '[.checks[] | select(.id | startswith("release")) | .detail]' <<<"$out")"
fi

echo "== modules that crash the session: exit 3, the place as module+offset, the step"
objdump=${NM%nm}objdump
# module | the step's words in the message
crashes=(
  "$CRASH_ON_CREATE|while creating the driver \(ZGX_CreateDriver\)"
  "$CRASH_IN_SLOT|while asking the driver for its start-up answers"
)
for case in "${crashes[@]}"; do
  module=${case%%|*}
  step=${case#*|}
  name=$(basename "$module")
  zgx --module "$module"
  expect_status "$name" 3 || continue
  expect_error_line "$name" "the module crashed the session $step: .*writing 0x00000000 .* at $name\+0x[0-9a-f]{8}$"
  # The offset lies in the function that stores through null, as the module's symbols place it.
  offset=$((16#$(sed -nE 's/.*\+0x([0-9a-f]{8})$/\1/p' <<<"$err")))
  function=$((16#$("$NM" "$module" | sed -nE 's/^([0-9a-f]+) T _?CrashingStore$/\1/p')))
  if $windows; then
    function=$((function - 16#$("$objdump" -p "$module" | sed -nE 's/^ImageBase\s+([0-9a-f]+)$/\1/p')))
  fi
  if [ "$offset" -lt "$function" ] || [ "$offset" -ge $((function + 32)) ]; then
    fail "$name: offset $(printf 0x%x "$offset") is not in CrashingStore at $(printf 0x%x "$function")"
  fi
  message=$err
  zgx --json --module "$module"
  expect_status "$name --json" 3 &&
    jq -e --arg name "$name" --arg message "${message#zgxhost: error: }" --arg path "$module" --arg offset "$(sed -nE 's/.*\+(0x[0-9a-f]{8})$/\1/p' <<<"$message")" '
      .failure == {status: 3, fault: "module", message: $message, step: .failure.step, "module": $path,
                   place: {library: $name, offset: $offset}} and (.failure.step | IN("create", "startup"))' \
      <<<"$out" >/dev/null && ok "$name --json: one failure document with the step and the place" ||
    fail "$name --json: $out"
done

echo "== modules that hang, stop, end or crash the session: exit 3 naming the step, and never a wait without end"
# TOLM_MISBEHAVE | where (both, native, windows) | the message
misbehaviours=(
  "hang-load|both|the module hung the session while loading the module: the step did not end within 2 s \(--timeout\)"
  "hang-create|both|the module hung the session while creating the driver \(ZGX_CreateDriver\): the step did not end within 2 s"
  "hang-slot|both|the module hung the session while asking the driver for its start-up answers: the step did not end within 2 s"
  "stop|native|the module hung the session while creating the driver \(ZGX_CreateDriver\): the step did not end within 2 s"
  "exit-create|both|the module ended the session process \(exit code 4\) while creating the driver \(ZGX_CreateDriver\)"
  "crash-load|both|the module crashed the session while loading the module: .* at $(basename "$MISBEHAVING")\+0x[0-9a-f]{8}$"
  # A host without a debugger sees the breakpoint as the crash that it is.
  "breakpoint|both|the module crashed the session while creating the driver \(ZGX_CreateDriver\): breakpoint .* at $(basename "$MISBEHAVING")\+0x[0-9a-f]{8}$"
)
for case in "${misbehaviours[@]}"; do
  IFS='|' read -r mode where pattern <<<"$case"
  flavour=native
  $windows && flavour=windows
  [ "$where" = both ] || [ "$where" = "$flavour" ] || continue
  # The outer limit only keeps a broken zgxhost from hanging the tests.
  TOLM_MISBEHAVE=$mode ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 timeout 60 \
    "${command[@]}" --timeout 2 --json --module "$MISBEHAVING" >"$work/out" 2>"$work/err"
  status=$?
  err=$(tr -d '\r' <"$work/err")
  expect_status "$mode" 3 && expect_error_line "$mode" "$pattern"
done

if ! $windows; then
  # Its child keeps the channel to the session process open for 20 s; the session ends with its process.
  TOLM_MISBEHAVE=fork ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 timeout 15 \
    "${command[@]}" --module "$MISBEHAVING" >"$work/out" 2>"$work/err"
  status=$?
  err=$(tr -d '\r' <"$work/err")
  expect_status "a module's child that keeps the channel open" 1 &&
    ok "a module's child that keeps the channel open: the session ended with its process"
fi

if ! $windows; then
  # SIGKILL from outside, while the module hangs in a slot: not the module's doing.
  TOLM_MISBEHAVE=hang-slot ASAN_OPTIONS=${ASAN_OPTIONS:-}:detect_leaks=0 timeout 60 \
    "${command[@]}" --timeout 50 --json --module "$MISBEHAVING" >"$work/out" 2>"$work/err" &
  host=$!
  session=
  for _ in $(seq 100); do
    # timeout's child is zgxhost, and zgxhost's child the session process.
    zgxhost=$(pgrep -P "$host" | head -1)
    [ -n "$zgxhost" ] && session=$(pgrep -P "$zgxhost" | head -1)
    [ -n "$session" ] && break
    sleep 0.1
  done
  sleep 0.5
  [ -n "$session" ] && kill -KILL "$session"
  wait "$host"
  status=$?
  err=$(tr -d '\r' <"$work/err")
  expect_status "the session process killed from outside" 4 &&
    expect_error_line "the session process killed from outside" \
      "the session process was killed from outside zgxhost \(signal 9 \(Killed\)\) while .*: run zgxhost again" &&
    { jq -e '.failure | .status == 4 and .fault == "zgxhost"' <"$work/out" >/dev/null ||
      fail "the session process killed from outside --json: $(cat "$work/out")"; }
fi

echo "== what the module writes stays apart from the report"
TOLM_MISBEHAVE=stdout zgx --json --module "$MISBEHAVING"
if expect_status "a module that prints" 1; then
  jq -se 'length == 1 and (.[0].checks | length) == 8' <<<"$out" >/dev/null &&
    grep -qx "the module's own words on standard output" <<<"$err" &&
    ok "a module that prints: --json is one document, the module's words on the error stream" ||
    fail "a module that prints: stdout $(head -c 200 <<<"$out"), stderr $err"
fi
if $windows; then
  TOLM_MISBEHAVE=flood zgx --json --module "$MISBEHAVING" --trace "$work/flood.trace"
  expect_status "a module that floods the debugger output" 1 &&
    { jq -e '(.debuggerOutput | length) == 1001 and
             .debuggerOutput[0] == "the module\u0027s debugger output while loading\n" and
             .debuggerOutput[2] == "the module\u0027s debugger output, line 1\n" and
             .debuggerOutput[999] == "the module\u0027s debugger output, line 998\n" and
             .debuggerOutput[-1] == "zgxhost: 502 more debugger output texts not kept (the first 1000 are above)\n"' \
        <<<"$out" >/dev/null &&
      [ "$(sed -n 2p "$work/flood.trace" | od -An -tx1 | tr -d ' \n')" = "$(printf "caf\xe9, in the module's own code page\n" | od -An -tx1 | tr -d ' \n')" ] &&
      ok "1,502 debugger output texts in order, their bytes unchanged: 1,000 kept, 502 counted" ||
        fail "a module that floods the debugger output: $(jq -c '.debuggerOutput | length, .[-1]' <<<"$out")"; }
fi

echo "== zgxhost itself cannot go on: exit 4, naming why"
for step in mesh block; do
  zgx --test-out-of-memory-in "$step"
  expect_status "out of memory in $step" 4 && expect_error_line "out of memory in $step" "ran out of memory while"
  zgx --json --test-out-of-memory-in "$step"
  expect_status "out of memory in $step --json" 4 &&
    { jq -e --arg step "$step" '.failure | .status == 4 and .fault == "zgxhost" and .step == $step and
        (.message | contains("ran out of memory while"))' <<<"$out" >/dev/null ||
      fail "out of memory in $step --json: $out"; }
done
# A module that finds no memory for the block makes none: zgxhost, short of it too, says so
# with the bytes needed, never a failed check. 180,000 triangles: a block of 6.5 MB.
python3 "$SOURCE_DIR/bench/quad_grid.py" 180000 "$work/grid.obj" >/dev/null
ASAN_OPTIONS=${ASAN_OPTIONS:-}:allocator_may_return_null=1 zgx --mesh "$work/grid.obj" --module "$NO_MEMORY"
expect_status "no memory for the block" 4 &&
  expect_error_line "no memory for the block" \
    "out of memory: the module could not make its vertex block of 6480000 bytes \(36 a triangle, 180000 triangles\) beside the [0-9]+ bytes"
# The picture is drawn in the session process too, after the module's checks.
zgx --svg "$work/short-of-memory.svg" --test-out-of-memory-in picture
expect_status "out of memory drawing the picture" 4 &&
  expect_error_line "out of memory drawing the picture" "ran out of memory while drawing the picture"
"${command[@]}" --json >/dev/full 2>"$work/err"
status=$?
err=$(tr -d '\r' <"$work/err")
expect_status "stdout on a full disk" 4 && expect_error_line "stdout on a full disk" "cannot write the report"
if ! $windows; then
  TMPDIR=$work/no-such-folder zgx
  expect_status "no folder for temporary files" 4 &&
    expect_error_line "no folder for temporary files" "cannot make a temporary file in '.*/no-such-folder'"
fi

echo "== an output that fails part way: the old file kept, no partial file left, the system's reason"
mkdir -p "$work/small-disk"
if mount -t tmpfs -o size=64k tmpfs "$work/small-disk" 2>/dev/null; then
  # A grid of 3,200 triangles, whose picture is far bigger than the disk.
  awk 'BEGIN { n = 41; for (y = 0; y < n; y++) for (x = 0; x < n; x++) print "v", x, y, 0;
               for (y = 0; y < n - 1; y++) for (x = 1; x < n; x++) print "f", y * n + x, y * n + x + 1, (y + 1) * n + x + 1, (y + 1) * n + x }' \
    >"$work/grid.obj"
  printf 'the old picture\n' >"$work/small-disk/picture.svg"
  zgx --mesh "$work/grid.obj" --svg "$work/small-disk/picture.svg"
  if expect_status "a picture on a full disk" 4; then
    grep -qiE "cannot write the picture '.*picture\.svg': .*(no space left|disk)" <<<"$err" &&
      ok "a picture on a full disk: $(grep 'cannot write' <<<"$err")" || fail "a picture on a full disk: the reason: $err"
  fi
  [ "$(cat "$work/small-disk/picture.svg")" = "the old picture" ] && [ "$(ls -A "$work/small-disk")" = picture.svg ] ||
    fail "a picture on a full disk: the folder holds $(ls -lA "$work/small-disk")"
  umount "$work/small-disk"
else
  echo "skip: a full disk needs a small tmpfs, which only root can mount"
fi

echo "== arguments reach the session process as given"
# Each path must come back in the error exactly, whatever its backslashes and quotes.
for path in 'Z:\no such folder\' 'C:\a\\"b\\' "$work/ünïcödé ✓/missing.dll"; do
  zgx --module "$path" --json
  expect_status "--module $path" 2 && expect_error_line "--module $path" "module '$(sed 's/[][\\.*^$+?(){}|]/\\&/g' <<<"$path")'"
done
unicode="$work/mödülé ✓"
mkdir -p "$unicode"
cp "$MODULE" "$unicode/"
zgx --json --module "$unicode/$(basename "$MODULE")"
expect_status "a module in $unicode" 0 &&
  { jq -e --arg path "$unicode/$(basename "$MODULE")" '.module.path == $path' <<<"$out" >/dev/null &&
      ok "a module in $unicode loads, its path kept" || fail "the path of the module in $unicode: $(jq .module <<<"$out")"; }

if ! $windows; then
  # dlopen would search the library path for a name without a slash.
  mkdir -p "$work/here"
  cp "$MODULE" "$work/here/mytolm.so"
  pushd "$work/here" >/dev/null
  zgx --json --module mytolm.so
  popd >/dev/null
  expect_status "--module mytolm.so in the current folder" 0 &&
    { jq -e --arg path "$work/here/mytolm.so" '.module.loadedFrom | endswith("/here/mytolm.so")' <<<"$out" >/dev/null &&
        ok "--module mytolm.so loads the file in the current folder" ||
        fail "--module mytolm.so loaded $(jq .module <<<"$out")"; }
fi

echo "== --version"
zgx --version
expect_status "--version" 0 && { grep -qx "zgxhost of tolm $version" <<<"$out" &&
  ok "--version: $(head -n 1 <<<"$out")" || fail "--version printed: $out"; }
zgx --version --json --module "$MODULE"
expect_status "--version --json" 0 &&
  { jq -e --arg version "$version" --arg path "$MODULE" '.tool.version == $version and .module.path == $path' \
      <<<"$out" >/dev/null && ok "--version --json" || fail "--version --json printed: $out"; }

echo "== bad input with --json: one failure document, also when the command line does not parse"
# arguments | the step, as jq gives it
bad_inputs=(
  "--mesh $work/missing.obj|\"mesh\""
  "--module $work/missing.so|\"load\""
  "--camera 1 2|null"
  "--no-such-option|null"
)
for case in "${bad_inputs[@]}"; do
  arguments=${case%%|*}
  # shellcheck disable=SC2086
  zgx --json $arguments
  expect_status "--json $arguments" 2 &&
    { jq -e --arg err "${err#zgxhost: error: }" --argjson step "${case#*|}" \
        '.failure | .status == 2 and .fault == "input" and .message == $err and .step == $step and .place == null' \
        <<<"$out" >/dev/null && ok "--json $arguments: the error line's message, step ${case#*|}" ||
      fail "--json $arguments: $out (stderr: $err)"; }
done

echo "== numbers exact: the camera's floats as given, the same digits in JSON and text"
camera_values=(0 0 -5 1.2 0.5 50 1.5 0 0 1 0 1 0)
zgx --json --camera "${camera_values[@]}"
json_matrix=$(jq -r '[.view.viewProjection[][]] | join(" ")' <<<"$out")
grep -qF '"fieldOfView": 1.2,' <<<"$out" && grep -qF '"aspect": 1.5,' <<<"$out" ||
  fail "the camera's 1.2 and 1.5 are not given as typed: $(jq -c .view.camera <<<"$out")"
zgx --camera "${camera_values[@]}"
text_matrix=$(sed -n '/^view-projection/,/^bounding-box/p' <<<"$out" | sed '1d;$d' | xargs)
grep -q 'field of view 1.2, near 0.5, far 50, aspect 1.5$' <<<"$out" &&
  [ "$text_matrix" = "$json_matrix" ] && ok "the matrix reads $text_matrix in both" ||
  fail "the text and JSON numbers differ: text '$text_matrix', JSON '$json_matrix'"

echo "== the text report: aligned columns, no trailing spaces, singular counts"
printf 'o one\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' >"$work/one.obj"
zgx --mesh "$work/one.obj"
if expect_status "one triangle" 0; then
  grep -n ' $' <<<"$out" | head -n 3 | sed 's/^/  trailing space: /'
  ! grep -q ' $' <<<"$out" || fail "the text report has trailing spaces"
  grep -q ': 1 group, 1 face, 3 corners,' <<<"$out" && grep -q 'the faces give 1 triangle and' <<<"$out" &&
    grep -q '^block data  1 triangle read back' <<<"$out" && ok "1 group, 1 face, 1 triangle" ||
    fail "no '1 group, 1 face', '1 triangle' in: $(grep -A2 '^mesh' <<<"$out")"
  # The check lines' sentences start in one column.
  [ "$(sed -n '/^checks$/,/held,/p' <<<"$out" | grep '^  ' |
    awk 'match($0, /^  (held|FAILED|not run) +[a-z-]+ +/) { print RLENGTH }' | sort -u | wc -l)" -eq 1 ] ||
    fail "the check sentences do not start in one column"
fi

if $windows; then
  echo "== WINEDEBUG=+debugstr: the debugger lines that Wine prints are the module's own"
  WINEDEBUG=-all,+debugstr zgx --quiet
  debugstr=$(grep ':debugstr:' <<<"$err")
  expect_status "+debugstr" 0 && grep -q 'Tolm.dll: Leaks check' <<<"$debugstr" &&
    ! grep -v '"Tolm.dll: ' <<<"$debugstr" && ok "+debugstr: only the module's lines" ||
    fail "+debugstr: lines that are not the module's: $debugstr"

  echo "== zgxhost.exe alone in a folder with a module"
  program=$2
  alone="$work/alone here"
  mkdir -p "$alone"
  cp "$program" "$MODULE" "$alone/"
  export WINEPREFIX=${WINEPREFIX:-$(dirname "$program")/wineprefix}
  command=("$1" "$alone/$(basename "$program")")
  zgx
  expect_status "alone" 4 && expect_error_line "alone" "cannot load mirv\.dll beside .*zgxhost\.exe"
  cp "$(dirname "$program")/mirv.dll" "$alone/"
  zgx --quiet
  expect_status "with mirv.dll beside it" 0 && ok "with mirv.dll beside it, every check held"

  echo "== a module that needs a library that is nowhere"
  zgx --module "$NEEDS_ABSENT"
  expect_status "needs an absent library" 2 &&
    expect_error_line "needs an absent library" "it needs zgxhost_absent_library\.dll, which is neither beside the program nor on PATH"
fi

[ "$failures" -eq 0 ] && echo "every process case held" || exit 1
