#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, as root, idempotently.
# Usage: tools/install-deps.sh [extra-package ...]
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-i686 g++-multilib
  wine wine32:i386
  libgtest-dev:i386 googletest libbenchmark-dev:i386
  # the triangulation benchmark's anchor, the GLU sweep tessellator
  libglu1-mesa-dev:i386
  libcli11-dev libtinyobjloader-dev nlohmann-json3-dev assimp-testmodels jq
  # zgxhost's picture test renders the SVG and reads the pixels back
  librsvg2-bin python3-png
  # the tests check every JSON document zgxhost writes against its schema
  python3-jsonschema
  # the end-to-end mesh tests and their polygon generator
  python3
  # valgrind needs the i386 C library's symbols; libFuzzer comes with clang
  valgrind libc6-dbg:i386 clang-14 libclang-rt-14-dev
  # the camera oracle's high-precision tan and atan; reading the DLL's export and import
  # tables; the package's zip archive, with fixed times and order
  python3 python3-mpmath python3-pefile
  # the replay's JSON verdict checked against its schema
  python3-jsonschema
  "$@"
)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "error: missing packages: ${missing[*]}; run this as root (or install them) and try again" >&2
  exit 1
fi

echo "installing: ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -q
fi
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
