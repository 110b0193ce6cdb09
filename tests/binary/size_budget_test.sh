#!/usr/bin/env bash
# Holds the stripped DLL to its size budget, so that growth is a decision and not an accident.
# README.md ("The shipped DLL's size") says what the bytes buy.
# Usage: size_budget_test.sh DLL BUDGET_BYTES
set -euo pipefail
usage="usage: size_budget_test.sh DLL BUDGET_BYTES"
dll=${1:?$usage} budget=${2:?$usage}

size=$(stat -c %s "$dll")
if [ "$size" -gt "$budget" ]; then
  echo "error: $(basename "$dll") is $size bytes, over its budget of $budget by $((size - budget));" >&2
  echo "       make it smaller, or raise TOLM_DLL_SIZE_BUDGET in tests/binary/tests.cmake and say in README.md what the bytes buy" >&2
  exit 1
fi
echo "$(basename "$dll"): $size bytes of a budget of $budget"
