#!/usr/bin/env bash
# The package as a user gets it: unpacked into an empty folder, it holds the module at its top and
# the host tool in a folder of its own, the module's debug file is the one it links to, and the
# packaged zgxhost runs a whole session against the packaged module under Wine, every check held.
# Usage: package_test.sh ARCHIVE OBJDUMP WINE_RUN
set -euo pipefail
usage="usage: package_test.sh ARCHIVE OBJDUMP WINE_RUN"
archive=${1:?$usage} objdump=${2:?$usage} wine_run=${3:?$usage}
python=/usr/bin/python3

if [ ! -f "$archive" ]; then
  echo "error: no package $archive; build it with tools/package.sh" >&2
  exit 1
fi
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# What a host folder may receive is tolm.dll alone: a mirv.dll at the top would replace the host's.
expected="CHANGELOG.md
LICENSE
README.txt
tolm.dll
tolm.dll.debug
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

# The check that the package's README.txt gives, from the package's folder.
cd "$folder"
if ! report=$("$wine_run" 'zgxhost\zgxhost.exe' --module '.\tolm.dll' 2>&1); then
  echo "error: the packaged zgxhost.exe did not hold every check against the packaged tolm.dll:" >&2
  echo "$report" >&2
  exit 1
fi
echo "the package unpacked into an empty folder: its zgxhost held every check against its tolm.dll"
