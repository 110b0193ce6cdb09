#!/usr/bin/env python3
"""Replay beside the recorded run, in time, peak memory and size, natively and under Wine:

- the engine's loop (bench/engine_loop.cpp): FRAMES frames of a camera and sixteen constant
  slots, run on the tracing build with TOLM_RECORD set; then `zgxhost replay` of the
  recording against tolm, against the tracing build, and `--against` the tracing build (both
  replays of one run). Targets: the replay against tolm takes no longer than the recorded run;
  its peak at the most frames is within 1.25 x (+16 MB) of that at the fewest; `--against` no
  longer than the slower of the two replays alone. The same loop without its cameras is
  recorded once more, for the bytes of a constant slot's call: at most 40.
- a grid of quads (bench/quad_grid.py): `zgxhost --record` of zgxhost's own session on it, then
  the replay against tolm. Targets: the replay takes no longer than the session and peaks at
  most 1.25 x its peak; at most 24 bytes a triangle.

Times are of whole processes; peaks are VmHWM summed over a run's processes (bench/mesh_timing.py).
A replay that fails (out of memory, exit 4) is a figure too: the run goes on. Prints a table of
the medians over the rounds with their targets and keeps every figure in a JSON document
(bench/replay-timing.schema.json). The recordings are made in a folder of the native build and
deleted at the end; grids are kept there, as the mesh step keeps them.
Usage: replay_timing.py [--native-build DIR] [--win32-build DIR] [--no-wine] [--rounds N]
                        [--frames N,N...] [--grid-triangles N] [--wine-large-grid N] [--json FILE]"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys

# The mesh timing's way of running and measuring a process, with no compiled copy left in bench/.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mesh_timing  # noqa: E402

MB = 2**20
# Past this a run is taken to hang and ended; the slowest run measured here is a few minutes.
RUN_TIMEOUT = 3600
# The targets' limits, one place for the table and the document.
CALL_BYTES_LIMIT = 40
TRIANGLE_BYTES_LIMIT = 24
PEAK_GROWTH_FACTOR, PEAK_GROWTH_ALLOWANCE = 1.25, 16 * MB
GRID_PEAK_FACTOR = 1.25


class Platform:
    """Where the programs of one flavour are and how they are started."""

    def __init__(self, name, build, prefix, exe, module, trace):
        self.name, self.build = name, build
        self.zgxhost = prefix + [os.path.join(build, "zgxhost" + exe)]
        self.engine_loop = prefix + [os.path.join(build, "engine_loop" + exe)]
        self.module = os.path.join(build, module)
        self.trace = os.path.join(build, trace)


def measured(command, env=None):
    seconds, _, peak, status, error = mesh_timing.run(command, env=env, timeout=RUN_TIMEOUT)
    lines = [line for line in error.splitlines() if line.strip()]
    why = None if status == 0 else (lines[-1] if lines else "")
    return {"seconds": seconds, "peakBytes": peak, "status": status, "error": why}


def step(name, rounds, command, env=None):
    """A step's rounds and medians; the medians only of the rounds that ended with status 0."""
    runs = []
    for _ in range(rounds):
        runs.append(measured(command, env))
        if runs[-1]["status"] != 0:
            break  # a failure is its own figure; another round would fail the same way
    good = [run for run in runs if run["status"] == 0]
    return {
        "step": name,
        "command": command,
        "ok": len(good) == len(runs),
        "seconds": statistics.median(run["seconds"] for run in good) if good else None,
        "peakBytes": statistics.median(run["peakBytes"] for run in good) if good else None,
        "rounds": runs,
    }


def recording_facts(native, recording):
    """The calls a recording holds (zgxhost info, natively: the format is the same) and its size."""
    info = subprocess.run(native.zgxhost + ["info", "--json", recording], capture_output=True, text=True,
                          timeout=RUN_TIMEOUT)
    try:
        calls = json.loads(info.stdout).get("calls")
    except json.JSONDecodeError:
        calls = None
    return calls, os.path.getsize(recording) if os.path.exists(recording) else None


def remove(recording):
    if os.path.exists(recording):
        os.remove(recording)


def loop_session(platform, native, folder, frames, rounds):
    recording = os.path.join(folder, f"engine_loop_{platform.name}_{frames}.tolmrec")
    env = dict(os.environ, TOLM_RECORD=recording)
    steps = [step("record", rounds, platform.engine_loop + [platform.trace, str(frames)], env)]
    calls, size = recording_facts(native, recording)
    replay = platform.zgxhost + ["replay", recording]
    if steps[0]["ok"]:
        steps += [step("replay", rounds, replay + ["--module", platform.module]),
                  step("replay on the tracing build", rounds, replay + ["--module", platform.trace]),
                  step("replay --against", rounds, replay + ["--module", platform.module, "--against", platform.trace])]
    remove(recording)
    return {"session": "loop", "platform": platform.name, "size": frames, "unit": "frames", "calls": calls,
            "recordingBytes": size, "steps": steps}


def warm_up(platform, folder):
    """One short loop recorded and replayed, untimed: the first run of a flavour pays for what
    the later ones find ready (under Wine, its server and the prefix's libraries)."""
    recording = os.path.join(folder, f"warm_up_{platform.name}.tolmrec")
    env = dict(os.environ, TOLM_RECORD=recording)
    for command in (platform.engine_loop + [platform.trace, "1"], platform.zgxhost + ["replay", recording]):
        subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=RUN_TIMEOUT)
    remove(recording)


def constant_calls(platform, native, folder, frames):
    """The loop's frames without their cameras, recorded once: a constant slot's call alone."""
    recording = os.path.join(folder, f"constant_calls_{platform.name}_{frames}.tolmrec")
    env = dict(os.environ, TOLM_RECORD=recording)
    record = step("record", 1, platform.engine_loop + [platform.trace, str(frames), "constant-only"], env)
    calls, size = recording_facts(native, recording)
    remove(recording)
    return {"session": "constant", "platform": platform.name, "size": frames, "unit": "frames", "calls": calls,
            "recordingBytes": size, "steps": [record]}


def grid_file(native, triangles):
    """The flat grid of the mesh step, made once in the native build."""
    grid = os.path.join(native.build, f"quad_grid_flat_{triangles}.obj")
    if not (os.path.exists(grid) and os.path.getsize(grid) and os.path.exists(grid + ".count")):
        with open(grid + ".count", "w") as count:
            subprocess.run([os.path.join(os.path.dirname(__file__), "quad_grid.py"), str(triangles), grid + ".part", "0"],
                           stdout=count, check=True)
        os.replace(grid + ".part", grid)
    with open(grid + ".count") as count:
        return grid, int(count.read())


def grid_session(platform, native, folder, triangles, rounds):
    grid, written = grid_file(native, triangles)
    recording = os.path.join(folder, f"grid_{platform.name}_{triangles}.tolmrec")
    session = platform.zgxhost + ["--quiet", "--mesh", grid, "--record", recording]
    steps = [step("record", rounds, session)]
    calls, size = recording_facts(native, recording)
    if steps[0]["ok"]:
        steps.append(step("replay", rounds, platform.zgxhost + ["replay", recording, "--module", platform.module]))
    remove(recording)
    return {"session": "grid", "platform": platform.name, "size": written, "unit": "triangles", "calls": calls,
            "recordingBytes": size, "steps": steps}


def by_step(run):
    return {s["step"]: s for s in run["steps"]}


def step_seconds(s):
    return s["seconds"] if s else None


def step_peak(s):
    return s["peakBytes"] if s else None


# How each kind of figure is printed.
FIGURE_TEXT = {
    "seconds": lambda v: f"{v:.2f} s",
    "peak bytes": lambda v: f"{v / MB:.0f} MB",
    "bytes a call": lambda v: f"{v:.1f} B",
    "bytes a triangle": lambda v: f"{v:.1f} B",
}


def target(targets, run, measure, value, limit, text):
    met = None if value is None or limit is None else value <= limit
    targets.append({"platform": run["platform"], "session": run["session"], "size": run["size"], "unit": run["unit"],
                    "measure": measure, "value": value, "limit": limit, "met": met, "text": text})


def targets_of(runs):
    targets = []
    for run in runs:
        steps = by_step(run)
        record, replay = steps["record"], steps.get("replay")
        if run["session"] == "loop":
            target(targets, run, "seconds", step_seconds(replay), step_seconds(record),
                   "replay no longer than the recorded run")
            alone = [step_seconds(steps.get(name)) for name in ("replay", "replay on the tracing build")]
            target(targets, run, "seconds", step_seconds(steps.get("replay --against")),
                   None if None in alone else max(alone), "--against no longer than the slower replay alone")
        elif run["session"] == "constant":
            target(targets, run, "bytes a call",
                   run["recordingBytes"] / run["calls"] if run["calls"] and run["recordingBytes"] else None,
                   CALL_BYTES_LIMIT, f"at most {CALL_BYTES_LIMIT} bytes a constant slot's call")
        else:
            target(targets, run, "seconds", step_seconds(replay), step_seconds(record),
                   "replay no longer than the recorded session")
            target(targets, run, "peak bytes", step_peak(replay),
                   None if step_peak(record) is None else GRID_PEAK_FACTOR * step_peak(record),
                   f"replay's peak at most {GRID_PEAK_FACTOR} x the session's")
            target(targets, run, "bytes a triangle",
                   None if run["recordingBytes"] is None else run["recordingBytes"] / run["size"],
                   TRIANGLE_BYTES_LIMIT, f"at most {TRIANGLE_BYTES_LIMIT} bytes a triangle")
    for platform in sorted({run["platform"] for run in runs}):
        loops = sorted((run for run in runs if run["session"] == "loop" and run["platform"] == platform),
                       key=lambda run: run["size"])
        if len(loops) >= 2:
            base = step_peak(by_step(loops[0]).get("replay"))
            target(targets, loops[-1], "peak bytes", step_peak(by_step(loops[-1]).get("replay")),
                   None if base is None else PEAK_GROWTH_FACTOR * base + PEAK_GROWTH_ALLOWANCE,
                   f"replay's peak within {PEAK_GROWTH_FACTOR} x (+{PEAK_GROWTH_ALLOWANCE // MB} MB) of that at "
                   f"{loops[0]['size']:,} frames")
    order = {"constant": 0, "loop": 1, "grid": 2}
    return sorted(targets, key=lambda t: (t["platform"] != "native", order[t["session"]], t["size"]))


def described(run):
    session = "loop without cameras," if run["session"] == "constant" else run["session"]
    return f"{session} {run['size']:,} {run['unit']}"


def failure_text(s):
    last = s["rounds"][-1]
    return f"ended after {RUN_TIMEOUT} s" if last["status"] is None else f"exit {last['status']}"


def print_table(runs, targets):
    rows = [("platform", "session", "step", "time", "peak", "")]
    for run in runs:
        size = ""
        if run["recordingBytes"] is not None:
            per = run["size"] if run["session"] == "grid" else run["calls"]
            unit = "triangle" if run["session"] == "grid" else "call"
            calls = "" if run["calls"] is None else f"{run['calls']:,} calls, "
            size = f"recording {run['recordingBytes'] / MB:.0f} MB, {calls}" + (
                f"{run['recordingBytes'] / per:.1f} B a {unit}" if per else "")
        for i, s in enumerate(run["steps"]):
            # A failed step's figures are those of the round that failed, with what it said.
            last = s["rounds"][-1]
            seconds, peak = (s["seconds"], s["peakBytes"]) if s["ok"] else (last["seconds"], last["peakBytes"])
            time = f"{seconds:.2f} s" if s["ok"] else f"{failure_text(s)} after {seconds:.2f} s"
            note = size if i == 0 else ""
            if not s["ok"]:
                note = (note + "; " if note else "") + (last["error"] or "")
            rows.append((run["platform"], described(run), s["step"], time, f"{peak / MB:.0f} MB", note))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for row in rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    print()
    print("targets:")
    for t in targets:
        text = FIGURE_TEXT[t["measure"]]
        if t["value"] is None:
            verdict = "no figure (a step failed): not met"
        elif t["limit"] is None:
            verdict = f"{text(t['value'])}, no limit (a step failed)"
        else:
            verdict = (f"{text(t['value'])}, {'met' if t['met'] else 'not met'} "
                       f"(limit {text(t['limit'])}, {t['value'] / t['limit']:.2f} x the limit)")
        print(f"  {t['platform']:6} {described(t)}: {t['text']}: {verdict}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--native-build", default="build/linux32-bench")
    parser.add_argument("--win32-build", default="build/win32")
    parser.add_argument("--no-wine", action="store_true", help="natively only")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--frames", default="5000,20000", help="the engine loop's lengths, comma-separated")
    parser.add_argument("--grid-triangles", type=int, default=10_000_000, help="0 skips the grid")
    parser.add_argument("--wine-large-grid", type=int, default=0,
                        help="also a grid of this many triangles under Wine (50000000 takes minutes)")
    parser.add_argument("--json", help="where the figures go (default: replay_timing.json in the native build)")
    args = parser.parse_args()
    try:
        frames = [int(f) for f in args.frames.split(",")]
    except ValueError:
        parser.error(f"--frames needs whole numbers separated by commas, not '{args.frames}'")
    if args.rounds < 1 or min(frames) < 1 or args.grid_triangles < 0 or args.wine_large_grid < 0:
        parser.error("--rounds and --frames need numbers of 1 or more, the grids 0 or more")

    native = Platform("native", os.path.abspath(args.native_build), [], "", "libtolm.so", "libtolm_trace.so")
    platforms = [native]
    if not args.no_wine:
        wine_run = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "wine-run.sh")
        platforms.append(Platform("wine", os.path.abspath(args.win32_build), [os.path.normpath(wine_run)], ".exe", "tolm.dll",
                                  "tolm_trace.dll"))
    for platform in platforms:
        for program in (platform.zgxhost[-1], platform.engine_loop[-1], platform.module, platform.trace):
            if not os.path.exists(program):
                sys.exit(f"replay_timing: {program} is missing; build {platform.build} first "
                         f"(targets zgxhost engine_loop tolm tolm_trace)")

    folder = os.path.join(native.build, "replay_timing")
    os.makedirs(folder, exist_ok=True)
    runs = []
    wine_server = None
    try:
        for platform in platforms:
            if platform.name == "wine":
                # Kept running between the runs, so that none of them pays for starting it.
                wine_server = dict(os.environ, WINEPREFIX=os.path.join(platform.build, "wineprefix"))
                subprocess.run(["wineserver", "-p"], env=wine_server, check=False)
            warm_up(platform, folder)
            for count in frames:
                print(f"== {platform.name}: the engine's loop, {count:,} frames, {args.rounds} rounds", flush=True)
                runs.append(loop_session(platform, native, folder, count, args.rounds))
            runs.append(constant_calls(platform, native, folder, min(frames)))
            grids = [args.grid_triangles] + ([args.wine_large_grid] if platform.name == "wine" else [])
            for triangles in (t for t in grids if t > 0):
                print(f"== {platform.name}: a grid of {triangles:,} triangles recorded and replayed, "
                      f"{args.rounds} rounds", flush=True)
                runs.append(grid_session(platform, native, folder, triangles, args.rounds))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        if wine_server:
            subprocess.run(["wineserver", "-k"], env=wine_server, check=False)

    targets = targets_of(runs)
    print()
    print_table(runs, targets)
    out = args.json or os.path.join(native.build, "replay_timing.json")
    with open(out, "w") as document:
        json.dump({"schemaVersion": 1, "rounds": args.rounds, "runs": runs, "targets": targets}, document, indent=1)
    print(f"\nall figures in {out}")


if __name__ == "__main__":
    main()
