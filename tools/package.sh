#!/usr/bin/env bash
# Builds the release (preset release: tolm.dll optimised and stripped, its debug information in
# tolm.dll.debug, the tracing build, and zgxhost with its mirv.dll) and writes
# build/release/tolm-<version>-win32.zip, the installed layout as one archive, with SHA256SUMS
# beside it. Two runs on the same sources give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
archive=build/release/tolm-$version-win32.zip
echo "$archive ($(stat -c %s "$archive") bytes; tolm.dll $(stat -c %s build/release/tolm.dll) bytes), checked by build/release/SHA256SUMS"
