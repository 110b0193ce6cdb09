#!/usr/bin/env bash
# Reads a DLL's version resource back, as the file's properties show it, and checks each field
# against the release it was built for.
# Usage: version_resource_test.sh WINDRES DLL VERSION FILE_NAME PRODUCT
set -euo pipefail
usage="usage: version_resource_test.sh WINDRES DLL VERSION FILE_NAME PRODUCT"
windres=${1:?$usage} dll=${2:?$usage} version=${3:?$usage} file_name=${4:?$usage} product=${5:?$usage}

if ! resource=$("$windres" -J coff -O rc -i "$dll" 2>&1); then
  echo "error: $windres could not read the resources of $dll: $resource" >&2
  exit 1
fi
numbers="${version//./, }, 0"
failed=0
expect() {  # description, the line the resource must hold
  if ! grep -qxF -- "$2" <<<"$(sed 's/^ *//' <<<"$resource")"; then
    echo "error: $(basename "$dll")'s version resource lacks $1: no line '$2'" >&2
    failed=1
  fi
}
expect "the file version" "FILEVERSION $numbers"
expect "the product version" "PRODUCTVERSION $numbers"
expect "the file version text" "VALUE \"FileVersion\", \"$version\""
expect "the product version text" "VALUE \"ProductVersion\", \"$version\""
expect "the product name" "VALUE \"ProductName\", \"$product\""
expect "the original file name" "VALUE \"OriginalFilename\", \"$file_name\""
if ! grep -qE '^ *VALUE "FileDescription", "[^"]+"$' <<<"$resource"; then
  echo "error: $(basename "$dll")'s version resource has no file description" >&2
  failed=1
fi
if [ $failed -ne 0 ]; then
  echo "The resource as read back:" >&2
  echo "$resource" >&2
  exit 1
fi
echo "$(basename "$dll"): version resource of $product $version, $file_name"
