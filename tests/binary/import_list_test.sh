#!/usr/bin/env bash
# Compares every function a DLL imports, library by library, with the reviewed list: a thread,
# exception-handling or other run-time function that comes in with a change fails the test.
# Usage: import_list_test.sh OBJDUMP DLL LIST
set -euo pipefail
objdump=${1:?usage: import_list_test.sh OBJDUMP DLL LIST}
dll=${2:?usage: import_list_test.sh OBJDUMP DLL LIST}
list=${3:?usage: import_list_test.sh OBJDUMP DLL LIST}
export LC_ALL=C

# objdump -p prints each imported library as "DLL Name: X" followed by one line a function
# (address, hint or ordinal, name) up to a blank line.
imported=$("$objdump" -p "$dll" | awk '
  /^\tDLL Name: / { library = $3; next }
  /^$/ { library = "" }
  library != "" && /^\t[0-9a-f]+\t/ { print library, $NF }' | sort -u)
if [ -z "$imported" ]; then
  echo "error: $objdump -p found no import table in $dll; is it a PE DLL?" >&2
  exit 1
fi
reviewed=$(grep -v '^\s*\(#\|$\)' "$list" | sed 's/\s\+/ /g; s/ $//' | sort -u)

added=$(comm -23 <(echo "$imported") <(echo "$reviewed"))
removed=$(comm -13 <(echo "$imported") <(echo "$reviewed"))
status=0
if [ -n "$added" ]; then
  echo "error: $(basename "$dll") imports functions that are not on the reviewed list $list:" >&2
  sed 's/^/  /' <<<"$added" >&2
  echo "  Find what pulls each one in (link with -Wl,-Map=FILE,--cref and look it up) and remove it;" >&2
  echo "  only if the module really needs it, review it and add its line to the list." >&2
  status=1
fi
if [ -n "$removed" ]; then
  echo "error: $(basename "$dll") no longer imports these functions of the list $list:" >&2
  sed 's/^/  /' <<<"$removed" >&2
  echo "  Delete their lines from the list, so that it stays the DLL's full import list." >&2
  status=1
fi
[ $status -ne 0 ] || echo "$(basename "$dll"): $(wc -l <<<"$imported") imports, all on the reviewed list"
exit $status
