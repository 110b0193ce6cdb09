#!/usr/bin/env python3
"""Times whole runs of zgxhost and of the plain reader on the same mesh file, in turn (the
time that passed and, natively, the CPU time of the process and of the processes it waited
for: zgxhost's session process too; Wine hands its processes to its server, so there the
figure is not the run's), and measures the peak memory of each run in all: the largest resident size that each of its
processes reached (VmHWM), summed over the processes, polled every 5 ms beside the wait: zgxhost's own and its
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
import threading
import time


def children_of(pid):
    """The processes that `pid`'s threads started, as the kernel lists them."""
    found = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as children:
                found.extend(int(child) for child in children.read().split())
    except OSError:
        pass
    return found


def descendants(root):
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children_of(pid))
    return found


class Runners:
    """Processes whose command line names the file `marker`, as a Linux or a Wine path, among
    those started since `first`: each new process's command line is read once, so that a poll
    costs the measured run little."""

    def __init__(self, marker, first):
        self.marker, self.first = marker, first
        self.found, self.seen = set(), set()

    def poll(self):
        for name in os.listdir("/proc"):
            if not name.isdigit() or int(name) < self.first or int(name) in self.seen:
                continue
            pid = int(name)
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                    words = cmdline.read().decode(errors="replace").replace("\\", "/")
            except OSError:
                continue
            # A process between its fork and its exec still shows its parent's words.
            if words:
                self.seen.add(pid)
            if self.marker in words:
                self.found.add(pid)
        return list(self.found)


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
        ended = threading.Event()
        runners = Runners(marker, process.pid) if marker else None

        # The peaks are polled beside the wait, so that the time is the run's to the
        # millisecond, not rounded up to the next poll.
        def poll_peaks():
            while not ended.is_set():
                for pid in set(descendants(process.pid) + (runners.poll() if runners else [])):
                    peaks[pid] = max(peaks.get(pid, 0), peak_of(pid))
                ended.wait(0.005)

        poller = threading.Thread(target=poll_peaks)
        poller.start()
        # A blocking wait ends as the process does; one with a time limit polls in up to 50 ms
        # steps. The limit is a timer's, which ends the run's process group.
        over_time = threading.Event()

        def end_run():
            over_time.set()
            os.killpg(process.pid, signal.SIGKILL)

        limit = threading.Timer(timeout, end_run) if timeout is not None else None
        if limit:
            limit.start()
        status = process.wait()
        seconds = time.monotonic() - start
        if limit:
            limit.cancel()
        if over_time.is_set():
            status = None
        ended.set()
        poller.join()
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
