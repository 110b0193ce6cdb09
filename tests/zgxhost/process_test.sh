#!/usr/bin/env bash
# zgxhost end to end, beyond the models: the session process and what reaches the parent
# (non-finite numbers, arguments as given, crashes), the exit statuses, the JSON report's
# fields against the files themselves, --version, and the text report's layout.
# Usage: process_test.sh ZGXHOST [WRAPPER...]
# Environment: MODULE (the build's module), CRASH_ON_CREATE, CRASH_IN_SLOT, NO_DRIVER,
# WRONG_COUNT and, on
# Windows, NEEDS_ABSENT (the failing test modules), NM (the flavour's nm), SOURCE_DIR (the
# source tree).
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
command=("$@")
windows=false
[[ $1 == *wine-run.sh ]] && windows=true

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

# Runs zgxhost; leaves its standard output in $out, its error stream in $err, the status in $status.
zgx() {
  "${command[@]}" "$@" >"$work/out" 2>"$work/err"
  status=$?
  out=$(tr -d '\r' <"$work/out")
  err=$(tr -d '\r' <"$work/err")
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
done

echo "== zgxhost itself cannot go on: exit 4, naming why"
for step in mesh block; do
  zgx --test-out-of-memory-in "$step"
  expect_status "out of memory in $step" 4 && expect_error_line "out of memory in $step" "ran out of memory while"
done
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

echo "== --version"
zgx --version
expect_status "--version" 0 && { grep -qx "zgxhost of tolm $version" <<<"$out" &&
  ok "--version: $(head -n 1 <<<"$out")" || fail "--version printed: $out"; }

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
