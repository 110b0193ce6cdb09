#!/usr/bin/env bash
# Two release builds of the same sources, in two folders of different names and depths, must
# give the same package byte for byte, and so the same tolm.dll.
# Usage: reproducible_test.sh SOURCE_DIR ARCHIVE_NAME
set -euo pipefail
usage="usage: reproducible_test.sh SOURCE_DIR ARCHIVE_NAME"
source_dir=${1:?$usage} archive_name=${2:?$usage}
python=/usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$work/a/tolm
second=$work/second-copy/of-the-sources/tolm

# The sources as a commit would hold them: tracked files and new ones not ignored, as they are
# in the working tree; without git, everything but the build folder.
copy_sources() {
  mkdir -p "$1"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
      while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
      tar --null -T - -cf -) | tar -xf - -C "$1"
  else
    tar -C "$source_dir" --exclude=./build -cf - . | tar -xf - -C "$1"
  fi
}

for copy in "$first" "$second"; do
  copy_sources "$copy"
  echo "== release build in $copy"
  (cd "$copy" && cmake --preset release >/dev/null && cmake --build --preset release >/dev/null) ||
    { echo "error: the release build in $copy failed" >&2; exit 1; }
done

first_archive=$first/build/release/$archive_name
second_archive=$second/build/release/$archive_name
if cmp -s "$first_archive" "$second_archive"; then
  echo "two release builds in different folders gave the same $archive_name ($(stat -c %s "$first_archive") bytes)"
  exit 0
fi
echo "error: two release builds of the same sources gave different packages:" >&2
echo "  $first_archive" >&2
echo "  $second_archive" >&2
"$python" - "$first_archive" "$second_archive" >&2 <<'PY'
import sys, zipfile
first, second = (zipfile.ZipFile(path) for path in sys.argv[1:3])
for name in sorted(set(first.namelist()) | set(second.namelist())):
    a = first.read(name) if name in first.namelist() else None
    b = second.read(name) if name in second.namelist() else None
    if a != b:
        print(f"  {name} differs (" + ("missing in one" if a is None or b is None else f"{len(a)} and {len(b)} bytes") + ")")
PY
echo "  Look for a time stamp or a build path in the differing files (cmp -l, strings)." >&2
exit 1
