#!/usr/bin/env python3
"""Processor time of fakeide while nothing happens, with sound off and with an audio device.

Usage: bench/idle_cpu.py [path/to/fakeide] [seconds]

Starts two fakeide side by side, each in an 80 x 25 pseudo-terminal played by first_frame.py's harness:
one with PRANKS_SOUND=off, one with sound on through SDL's dummy audio driver (a device that opens
anywhere, and asks for its buffers on the real clock as a sound card would). Once each has drawn its first
frame and settled for a few seconds, the script reads the process's utime + stime from /proc/PID/stat
(every thread's, in clock ticks), waits `seconds` (30 by default) while touching nothing, and reads them
again. Prints the share of one core each used in between (and, finer than clock ticks, the same from the
nanoseconds on the processor that /proc/PID/task/TID/schedstat counts for each thread), the start-up's
processor time before it, and how often each thread woke (its context switches) in the window.
"""
import os
import select
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_frame  # noqa: E402

SETTLE_S = 3.0  # past the start-up and the audio device's rest after half a second of silence
TICKS_PER_S = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime, fields 14 and 15 of the line


def on_cpu_ns(pid):
    """Nanoseconds on the processor of each live thread, by thread id."""
    times = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                times[tid] = int(f.read().split()[0])
        except FileNotFoundError:
            continue
    return times


def wakeups(pid):
    """Context switches of each thread, by thread id: (name, count)."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = sum(int(line.split()[1]) for line in f
                               if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")))
        except FileNotFoundError:
            continue
        threads[tid] = (name, switches)
    return threads


def drain(fds, seconds):
    """Reads whatever the programs write for `seconds`, so that none of them waits on a full terminal."""
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        ready, _, _ = select.select(fds, [], [], left)
        for fd in ready:
            try:
                os.read(fd, 65536)
            except OSError:
                pass


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/main/fakeide"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
    configurations = {
        "sound off": first_frame.SOUND_OFF,
        "sound on, SDL_AUDIODRIVER=dummy": {"PRANKS_SOUND": "on", "SDL_AUDIODRIVER": "dummy"},
    }
    running = {}
    try:
        for name, environment in configurations.items():
            pid, fd, started = first_frame.start([binary], environment)
            running[name] = (pid, fd)
            first_frame.until_first_frame(fd, started)
        fds = [fd for _, fd in running.values()]
        drain(fds, SETTLE_S)
        before = {name: (cpu_ticks(pid), wakeups(pid), on_cpu_ns(pid)) for name, (pid, _) in running.items()}
        drain(fds, seconds)
        after = {name: (cpu_ticks(pid), wakeups(pid), on_cpu_ns(pid)) for name, (pid, _) in running.items()}
    finally:
        for pid, fd in running.values():
            first_frame.stop(pid, fd)

    print(f"{binary}: {seconds:.0f} s idle after {SETTLE_S:.0f} s of settling")
    for name in configurations:
        (ticks_before, threads_before, ns_before), (ticks_after, threads_after, ns_after) = before[name], after[name]
        share = (ticks_after - ticks_before) / TICKS_PER_S / seconds * 100
        # A thread that began in the window counts from 0, one that ended in it is lost.
        ns = sum(t - ns_before.get(tid, 0) for tid, t in ns_after.items())
        print(f"  {name:32} {share:.3f} % of a core by utime + stime, {ns / 1e9 / seconds * 100:.4f} % by schedstat"
              f"  (start-up and settling: {ticks_before * 1000 // TICKS_PER_S} ms of processor time)")
        for tid, (thread, switches) in sorted(threads_after.items()):
            woke = switches - threads_before.get(tid, (thread, 0))[1]
            print(f"    thread {thread:16} woke {woke / seconds:8.1f} times a second")


if __name__ == "__main__":
    main()
