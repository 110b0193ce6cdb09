#!/usr/bin/env python3
"""Times whole runs of zgxhost and of the plain reader on the same mesh file, in turn (the
time that passed and, natively, the CPU time of the process and of the processes it waited
for: zgxhost's session process too; Wine hands its processes to its server, so there the
figure is not the run's), and measures the peak memory of each run in all: the largest resident size that each of its
processes reached (VmHWM), summed over the processes, polled every 20 ms: zgxhost's own and its
session process; under Wine, which hands its processes to init, every process that runs the
named .exe file (by its absolute path), wineserver apart.
Usage: mesh_timing.py ROUNDS TRIANGLES -- ANCHOR COMMAND... -- ZGXHOST COMMAND...
Prints one line a run and the medians, with the ratios of time and the bytes a triangle."""
import os
import resource
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def descendants(root):
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(pid))
        except OSError:
            continue
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def running(marker):
    """Processes whose command line names the file `marker`, as a Linux or a Wine path."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                words = cmdline.read().decode(errors="replace").replace("\\", "/")
        except OSError:
            continue
        if marker in words:
            found.append(int(pid))
    return found


def peak_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            if comm.read().strip() == "wineserver":
                return 0
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return 0


def run(command, env=None, timeout=None):
    """Runs `command` to its end, or past `timeout` seconds ends it (status None). Returns the
    seconds that passed, the CPU time (None under Wine), the peak in bytes summed over its
    processes, the exit status and what it wrote to the error stream."""
    exe = [word for word in command if word.endswith(".exe")]
    marker = os.path.abspath(exe[0]) if exe else None
    if marker:
        command = [os.path.abspath(word) if word == exe[0] else word for word in command]
    peaks = {}
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    with tempfile.TemporaryFile() as error:
        # Its own process group, so that a run past its time is ended with all it started.
        process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=error, env=env, start_new_session=True)
        status = None
        while (status := process.poll()) is None:
            if timeout is not None and time.monotonic() - start > timeout:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
                break
            for pid in set(descendants(process.pid) + (running(marker) if marker else [])):
                peaks[pid] = max(peaks.get(pid, 0), peak_of(pid))
            time.sleep(0.02)
        seconds = time.monotonic() - start
        error.seek(0)
        text = error.read().decode(errors="replace")
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    # Under Wine the processes that do the work are not ours to wait for: no CPU figure.
    cpu = None if marker else (after.ru_utime + after.ru_stime) - (before.ru_utime + before.ru_stime)
    return seconds, cpu, sum(peaks.values()), status, text


def measure(command):
    seconds, cpu, peak, status, error = run(command)
    if status != 0:
        sys.exit(f"mesh_timing: {' '.join(command)} ended with status {status}:\n{error}")
    return seconds, cpu, peak


def cpu_text(cpu):
    return "" if cpu is None else f" CPU {cpu:6.2f} s,"


def main():
    rounds, triangles = int(sys.argv[1]), int(sys.argv[2])
    rest = sys.argv[3:]
    split = [i for i, word in enumerate(rest) if word == "--"]
    anchor, zgxhost = rest[split[0] + 1:split[1]], rest[split[1] + 1:]
    runs = {"plain reader": [], "zgxhost": []}
    for round in range(rounds):
        for name, command in (("plain reader", anchor), ("zgxhost", zgxhost)):
            seconds, cpu, peak = measure(command)
            runs[name].append((seconds, cpu, peak))
            print(f"  round {round + 1}: {name:12} {seconds:6.2f} s,{cpu_text(cpu)} peak {peak / 2**20:7.0f} MB, "
                  f"{peak / triangles:5.1f} bytes a triangle", flush=True)
    for name, figures in runs.items():
        seconds = statistics.median(f[0] for f in figures)
        cpu = None if figures[0][1] is None else statistics.median(f[1] for f in figures)
        peak = statistics.median(f[2] for f in figures)
        print(f"{name:12} median {seconds:6.2f} s,{cpu_text(cpu)} peak {peak / 2**20:7.0f} MB "
              f"({peak / triangles:.1f} bytes a triangle; "
              f"{min(f[2] for f in figures) / triangles:.1f} to {max(f[2] for f in figures) / triangles:.1f})")
    for what, field in (("time", 0), ("CPU time", 1)):
        ratios = [z[field] / p[field] for p, z in zip(runs["plain reader"], runs["zgxhost"]) if p[field]]
        if ratios:
            print(f"zgxhost's {what} over the plain reader's: median {statistics.median(ratios):.2f} "
                  f"({min(ratios):.2f} to {max(ratios):.2f} over {len(ratios)} rounds)")


if __name__ == "__main__":
    main()
