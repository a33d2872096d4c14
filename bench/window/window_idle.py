#!/usr/bin/env python3
"""Processor time and memory of the window host while a still screen shows, on a virtual X server.

Usage: bench/window/window_idle.py BUILD_DIR [seconds]

Starts Xvfb (1280 x 1024, 24 bits) and, one after the other: window_static_screen (80 x 25 text, one
blinking cell and the cursor showing, so that the window draws every blink change and nothing else),
and fakeide at its start-up screen (nothing blinks: the window sleeps). Once each has settled, reads the
process's utime + stime from /proc/PID/stat, waits `seconds` (10 by default), reads them again, and
prints the share of one core used in between, and the resident memory (VmRSS, and its peak VmHWM).
Then the time from a key sent with xdotool to the changed frame in the window, as the median of 20
presses (each key changes one cell of the still screen; the window is read back with xwd until it
differs, so the figure includes xdotool's start and xwd's read-back, which are measured beside it).
Sound is off: this measures the window alone.
"""
import hashlib
import os
import statistics
import subprocess
import sys
import time

TICKS_PER_S = os.sysconf("SC_CLK_TCK")
SETTLE_S = 2.0


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime, fields 14 and 15 of the line


def memory_kib(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("VmRSS:", "VmHWM:")):
                values[line.split(":")[0]] = int(line.split()[1])
    return values


def start_display():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten",
                               "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        name = ":" + f.readline().strip()
    return server, dict(os.environ, DISPLAY=name, PRANKS_HOST="window", PRANKS_SOUND="off")


def window_of(title, env):
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=env, capture_output=True, text=True)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.05)
    raise SystemExit(f"no window titled {title}")


def shot_digest(window, env):
    return hashlib.sha1(subprocess.run(["xwd", "-id", window, "-silent"], env=env, capture_output=True).stdout).digest()


def measure(command, title, env, seconds):
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    try:
        window = window_of(title, env)
        time.sleep(SETTLE_S)
        before = cpu_ticks(process.pid)
        time.sleep(seconds)
        used = (cpu_ticks(process.pid) - before) / TICKS_PER_S
        memory = memory_kib(process.pid)
        print(f"{title}: {100 * used / seconds:.2f}% of a core over {seconds:g} s; "
              f"resident {memory['VmRSS'] / 1024:.1f} MiB (peak {memory['VmHWM'] / 1024:.1f} MiB)")
        return process, window
    except BaseException:
        process.kill()
        raise


def key_to_frame(window, env, presses=20):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
    times, overhead = [], []
    for i in range(presses):
        # What the measuring itself takes: a key the program ignores (Shift alone) and one read-back.
        start = time.monotonic()
        subprocess.run(["xdotool", "key", "shift"], env=env, check=True)
        shot_digest(window, env)
        overhead.append(time.monotonic() - start)
        before = shot_digest(window, env)
        start = time.monotonic()
        subprocess.run(["xdotool", "key", "x"], env=env, check=True)
        while shot_digest(window, env) == before:
            if time.monotonic() - start > 2:
                raise SystemExit("the key changed nothing in the window")
        times.append(time.monotonic() - start)
        time.sleep(0.05)
    print(f"key to changed frame: median {1000 * statistics.median(times):.1f} ms, "
          f"max {1000 * max(times):.1f} ms over {presses} presses; the measuring's own share (xdotool's start "
          f"and one xwd read-back): median {1000 * statistics.median(overhead):.1f} ms")


def main():
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    server, env = start_display()
    try:
        still, window = measure([os.path.join(build, "bench", "window", "window_static_screen")],
                                "window-static-screen", env, seconds)
        # The blinking cell and the cursor change the picture each blink; a key press changes a cell.
        try:
            key_to_frame(window, env)
        finally:
            still.kill()
            still.wait()
        fakeide, _ = measure([os.path.join(build, "main", "fakeide")], "fakeide", env, seconds)
        fakeide.kill()
        fakeide.wait()
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
