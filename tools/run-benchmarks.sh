#!/usr/bin/env bash
# Builds the benchmarks in an optimized, unsanitized native i386 configuration (preset
# linux32-bench, in build/linux32-bench) and runs its steps in turn; --only runs some of them:
#   cases   every case beside its baselines, the medians over the repetitions; then SetCamera
#           in the Windows DLL under Wine (preset win32, tolm_camera_timing.exe) and a recorded
#           call of the tracing DLL beside the recorder that writes every record
#           (tolm_record_timing.exe)
#   mesh    two grids of 10 million triangles, flat and uneven, read by zgxhost and by a plain C
#           reader (bench/mesh_timing.py)
#   replay  an engine's loop of 5,000 and 20,000 frames and zgxhost's session on the flat grid,
#           recorded and replayed, beside the recorded runs (bench/replay_timing.py); with
#           --wine-large-grid N also a grid of N triangles under Wine (50000000 takes minutes)
# Natively and, unless --no-wine, under Wine. --mesh-triangles N changes the grids' size, 0
# skips them. Not part of the tests.
# Usage: tools/run-benchmarks.sh [--only STEP,...] [--repetitions N] [--no-wine] [--mesh-triangles N]
#                                [--wine-large-grid N] [benchmark option ...]
#   e.g. tools/run-benchmarks.sh --repetitions 3 --benchmark_filter=SetCamera
#        tools/run-benchmarks.sh --only replay --no-wine
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=5
wine=1
mesh_triangles=10000000
wine_large_grid=0
steps=cases,mesh,replay
passed=()
while [ $# -gt 0 ]; do
  case "$1" in
    --repetitions)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
        echo "error: --repetitions needs a whole number of 1 or more, not '${2-}'" >&2
        exit 2
      fi
      repetitions=$2
      shift 2
      ;;
    --no-wine) wine=0; shift ;;
    --mesh-triangles)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
        echo "error: --mesh-triangles needs a whole number, not '${2-}'" >&2
        exit 2
      fi
      mesh_triangles=$2
      shift 2
      ;;
    --wine-large-grid)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
        echo "error: --wine-large-grid needs a whole number of triangles, not '${2-}'" >&2
        exit 2
      fi
      wine_large_grid=$2
      shift 2
      ;;
    --only)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^(cases|mesh|replay)(,(cases|mesh|replay))*$ ]]; then
        echo "error: --only needs steps among cases, mesh and replay, separated by commas, not '${2-}'" >&2
        exit 2
      fi
      steps=$2
      shift 2
      ;;
    --benchmark_*) passed+=("$1"); shift ;;
    *)
      echo "error: unknown argument '$1'; give --only STEP,..., --repetitions N, --no-wine, --mesh-triangles N, --wine-large-grid N or options of Google Benchmark (--benchmark_...)" >&2
      exit 2
      ;;
  esac
done

tools/install-deps.sh
build=build/linux32-bench
rounds=$(( repetitions < 3 ? repetitions : 3 ))
runs() { [[ ",$steps," == *",$1,"* ]]; }
echo "== configuring (preset linux32-bench, $build)"
cmake --preset linux32-bench >/dev/null
echo "== building the benchmarks"
cmake --build --preset linux32-bench
cmake --build --preset linux32-bench --target zgxhost plain_obj_reader engine_loop
if [ "$wine" = 1 ]; then
  cmake --preset win32 >/dev/null
  trap 'WINEPREFIX=$PWD/build/win32/wineprefix wineserver -k 2>/dev/null || true' EXIT
fi

if runs cases; then
  echo "== running each case $repetitions times on $(nproc) cores (other work on the machine moves the figures; the ratios less)"
  "$build/tolm_benchmarks" --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/benchmarks.json" --benchmark_out_format=json "${passed[@]}"

  echo
  echo "== medians over $repetitions repetitions (all figures in $build/benchmarks.json)"
  jq -r '
    def fixed: (. * 100 | round) as $c | ($c / 100 | floor | tostring) + "." + ($c % 100 | tostring | if length < 2 then "0" + . else . end);
    def pad($n): . + (" " * ($n - length));
    def figure($v; $key):
      if $key | endswith("bytes_per_second") then ($v / 1073741824 | fixed) + " GiB/s"
      else ($v | fixed) + " ns" end;
    .benchmarks[] | select(.aggregate_name == "median" or (.run_type == "iteration" and .repetitions == 1)) | . as $run
    | ($run | to_entries) as $fields
    | ($fields | map(select(.key | test("^(bytes_per_second|ns_per_call)$"))) | first) as $own
    | [ ($run.run_name | sub("/manual_time$"; "") | pad(62)),
        (figure($own.value; $own.key) | pad(14)),
        ($fields | map(select(.key | test(".+_(bytes_per_second|ns_per_call)$"))
                       | (.key | sub("_(bytes_per_second|ns_per_call)$"; "")) + " " + figure(.value; .key))
                 | join(", ") | pad(44)),
        ($fields | map(select(.key | test("^((speed|cost)_vs_|share_of_limit$)")) | .key + " " + (.value | fixed)) | join(", "))
      ] | join("  ")
  ' "$build/benchmarks.json"

  if [ "$wine" = 1 ]; then
    echo
    echo "== SetCamera in tolm.dll through slot 25 under Wine (preset win32, build/win32/tolm_camera_timing.exe)"
    cmake --build --preset win32 --target tolm_camera_timing
    tools/wine-run.sh build/win32/tolm_camera_timing.exe
    echo
    echo "== a recorded slot 2 and SetCamera in tolm_trace.dll under Wine, beside the recorder that writes every record (build/win32/tolm_record_timing.exe)"
    cmake --build --preset win32 --target tolm_record_timing tolm_trace tolm_trace_by_writes
    tools/wine-run.sh build/win32/tolm_record_timing.exe
  fi
fi

if runs mesh && [ "$mesh_triangles" -gt 0 ]; then
  # Two grids of the same size side by side: flat quads, and quads whose corners' heights are
  # random up to half the grid's spacing, none flat (terrain). Each is made once and kept in
  # the build tree, never in the sources.
  if [ "$wine" = 1 ]; then cmake --build --preset win32 --target zgxhost plain_obj_reader; fi
  for heights in 0 0.5; do
    if [ "$heights" = 0 ]; then
      kind=flat described="a flat grid" target="at most 2 x the plain reader's time"
    else
      kind=uneven described="an uneven grid"
      target="natively at most 1.5 x the plain reader's CPU time; under Wine within its time"
    fi
    grid=$build/quad_grid_${kind}_$mesh_triangles.obj
    if [ ! -s "$grid" ] || [ ! -s "$grid.count" ]; then
      bench/quad_grid.py "$mesh_triangles" "$grid.part" "$heights" >"$grid.count"
      mv "$grid.part" "$grid"
    fi
    written=$(cat "$grid.count")
    echo
    echo "== $described of $written triangles (quads), read by the plain C reader and by zgxhost's whole run, $rounds rounds"
    echo "   (target: $target)"
    bench/mesh_timing.py "$rounds" "$written" -- "$build/plain_obj_reader" "$grid" \
      -- "$build/zgxhost" --quiet --mesh "$grid"
    if [ "$wine" = 1 ]; then
      echo
      echo "== the same under Wine (build/win32)"
      bench/mesh_timing.py "$rounds" "$written" -- tools/wine-run.sh build/win32/plain_obj_reader.exe "$grid" \
        -- tools/wine-run.sh build/win32/zgxhost.exe --quiet --mesh "$grid"
    fi
  done
fi

if runs replay; then
  echo
  echo "== replay beside the recorded run: an engine's loop and zgxhost's session on a flat grid, $rounds rounds"
  options=(--rounds "$rounds" --grid-triangles "$mesh_triangles" --json "$build/replay_timing.json")
  if [ "$wine" = 1 ]; then
    cmake --build --preset win32 --target zgxhost engine_loop tolm tolm_trace
    options+=(--wine-large-grid "$wine_large_grid")
  else
    options+=(--no-wine)
  fi
  bench/replay_timing.py "${options[@]}"
fi
