#!/usr/bin/env bash
# The package as a user gets it: SHA256SUMS beside it checks it; unpacked into an empty folder,
# it holds the module at its top, the tracing build, the host tool and the JSON schemas in folders
# of their own, the module's debug file is the one it links to, and, by README.txt's words under
# Wine, the packaged zgxhost runs a whole session against the packaged module with no option,
# every check held and its report valid under the packaged schema, and traces one with the
# packaged tracing build.
# Usage: package_test.sh ARCHIVE OBJDUMP WINE_RUN
set -euo pipefail
usage="usage: package_test.sh ARCHIVE OBJDUMP WINE_RUN"
archive=${1:?$usage} objdump=${2:?$usage} wine_run=${3:?$usage}
python=/usr/bin/python3

if [ ! -f "$archive" ]; then
  echo "error: no package $archive; build it with tools/package.sh" >&2
  exit 1
fi
if ! (cd "$(dirname "$archive")" && sha256sum --check --quiet SHA256SUMS); then
  echo "error: SHA256SUMS beside $archive does not check it; rebuild the package with tools/package.sh" >&2
  exit 1
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder" "$folder.stderr"' EXIT

# What a host folder may receive is tolm.dll alone: a mirv.dll at the top would replace the host's.
expected="CHANGELOG.md
LICENSE
README.txt
schemas/dump-line.schema.json
schemas/recording-diff.schema.json
schemas/recording-info.schema.json
schemas/replay-report.schema.json
schemas/session-report.schema.json
tolm.dll
tolm.dll.debug
trace/tolm.dll
zgxhost/mirv.dll
zgxhost/zgxhost.exe"
members=$("$python" -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$archive")
if [ "$members" != "$expected" ]; then
  echo "error: $archive holds other files than the package's layout:" >&2
  diff <(echo "$expected") <(echo "$members") | sed -n 's/^</  missing:/p; s/^>/  unexpected:/p' >&2
  exit 1
fi
"$python" -m zipfile -e "$archive" "$folder"

# A DWARF reader that follows the module's debug link (name and checksum) finds its functions.
dwarf=$("$objdump" --dwarf=follow-links --dwarf=info "$folder/tolm.dll" 2>/dev/null)
if ! grep -q 'DW_AT_name.*: ZGX_CreateDriver$' <<<"$dwarf"; then
  echo "error: the packaged tolm.dll.debug is not the debug information that the packaged tolm.dll links to" >&2
  exit 1
fi

# README.txt's commands for Linux, from the package's folder. The first run makes the Wine prefix,
# which prints Wine's own messages once.
cd "$folder"
"$wine_run" 'zgxhost\zgxhost.exe' --version >/dev/null 2>&1 || true
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# Runs README.txt's command line with --json added, into $report; fails with its output otherwise.
session() {
  local what=$1
  shift
  if ! report=$(WINEDEBUG=-all wine zgxhost/zgxhost.exe "$@" --json 2>"$folder.stderr" | tr -d '\r'); then
    fail "$what did not hold every check:"
    cat "$folder.stderr" >&2
    return 1
  fi
}
digest_of() { sha256sum "$1" | cut -d' ' -f1; }
module_is() {
  local what=$1 file=$2
  jq -e --arg sha "$(digest_of "$file")" '.module.sha256 == $sha' <<<"$report" >/dev/null ||
    fail "$what loaded $(jq -r .module.loadedFrom <<<"$report"), not the package's $file"
}

if session "zgxhost/zgxhost.exe with no option"; then
  module_is "zgxhost/zgxhost.exe with no option" tolm.dll
  # The package's own schema takes the package's report.
  "$python" -c 'import json, sys, jsonschema; jsonschema.validate(json.load(sys.stdin), json.load(open(sys.argv[1])))' \
    schemas/session-report.schema.json <<<"$report" || fail "the report is not valid under schemas/session-report.schema.json"
  jq -e '.module.loadedFrom | test("[\\\\/]zgxhost[\\\\/]") | not' <<<"$report" >/dev/null ||
    fail "with no option, the module was loaded from $(jq -r .module.loadedFrom <<<"$report")"
fi

if session "a session traced with trace/tolm.dll" --module trace/tolm.dll --trace trace.txt; then
  module_is "--module trace/tolm.dll" trace/tolm.dll
  grep -q '^Tolm.dll: #1 ' trace.txt || fail "trace.txt has no trace line: $(head -c 300 trace.txt)"
  grep -q '^Tolm.dll: all given back' trace.txt || fail "trace.txt has no unload summary"
fi

# What README.txt says of an engine under Wine: the trace on the terminal, and nothing of Wine's.
WINEDEBUG=-all,+debugstr wine zgxhost/zgxhost.exe --module trace/tolm.dll --quiet >/dev/null 2>"$folder.stderr" ||
  fail "the traced session under WINEDEBUG=-all,+debugstr failed: $(cat "$folder.stderr")"
grep -q 'OutputDebugStringA "Tolm.dll: #1 ' "$folder.stderr" ||
  fail "WINEDEBUG=-all,+debugstr showed no trace line: $(head -c 300 "$folder.stderr")"
if grep -v 'debugstr' "$folder.stderr" | grep -q .; then
  fail "WINEDEBUG=-all,+debugstr showed more than the trace: $(grep -v debugstr "$folder.stderr" | head -3)"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the package unpacked into an empty folder: by README.txt's words, its zgxhost held every check against its tolm.dll and traced a session with trace/tolm.dll"
