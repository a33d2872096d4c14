#!/usr/bin/env python3
"""Processor time, memory and key-to-frame time of the window host while a still screen shows, beside
DOSBox showing the same picture, on one virtual X server.

Usage: bench/window/window_idle.py BUILD_DIR [seconds]

Starts Xvfb (1280 x 1024, 24 bits) and runs, one after the other (our window is a 4:3 monitor, 720 x 540
at this desktop whatever the mode; DOSBox's surface output shows the mode's own pixels, 640 x 400 in text
and 640 x 480 for the picture; the table gives each window's size):

  DOS prompt    window_static_screen prompt ("C:\\>" and the blinking cursor on a blank 80 x 25 screen,
                720 x 400) against DOSBox at its own C:\\> prompt (its banner above, the cursor blinking,
                640 x 400: its VGA draws 8-dot cells); a key is echoed at the cursor in both.
  picture       picshow showing the shipped picture (VGA 640 x 480, 16 colours; nothing blinks) against
                DOSBox running build/release/picshow/shipped/PICSHOW.EXE, the same picture as a real DOS
                program, from drive C. A key ends both, so no key time is taken here.
  blinking cell window_static_screen (80 x 25 cells of text, one of them blinking, and the cursor: the
                window draws every blink change and nothing else); ours only.
  fakeide       fakeide at its start-up screen (nothing blinks: the window sleeps); ours only.

DOSBox (0.74) gets a dosbox.conf written to a temporary directory, which is also its HOME, so nothing of
the user's settings is read: no sound, output=surface, scaler none, frameskip 0, svga_s3 with its default
16 MB, core normal and cycles fixed at 3000 (what its automatic setting gives a real-mode program).

Once a window shows (and, for a picture, its pixels have kept still for a second), reads the process's
utime + stime from /proc/PID/stat, waits `seconds` (10 by default), reads them again, and gives the share
of one core used in between (all threads), and the resident memory then (VmRSS, and its peak VmHWM).
Where a key changes the screen, the time from a key sent with xdotool to the changed frame: the window
is read back with xwd until it differs, median and maximum of 20 presses, and the median number of
read-backs that took (1: the frame had changed by the first one), so the figure includes
xdotool's start and xwd's read-back, which are measured beside it (a key the program ignores, Shift
alone, and one read-back) as the measuring's floor. Sound is off on both sides.
"""
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

TICKS_PER_S = os.sysconf("SC_CLK_TCK")
SETTLE_S = 2.0
PRESSES = 20
DOSBOX_CONF = """\
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cycles=fixed 3000
[mixer]
nosound=true
[speaker]
pcspeaker=false
"""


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


def window_of(title_pattern, env):
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--name", title_pattern], env=env, capture_output=True,
                               text=True)
        if found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.05)
    raise SystemExit(f"no window titled {title_pattern}")


def window_size(window, env):
    info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
    size = {line.split(":")[0].strip(): line.split(":")[1].strip() for line in info.splitlines() if ":" in line}
    return f"{size['Width']} x {size['Height']}"


def shot_digest(window, env):
    return hashlib.sha1(subprocess.run(["xwd", "-id", window, "-silent"], env=env, capture_output=True).stdout).digest()


def wait_until_still(window, env, quiet_s=1.0, limit_s=60.0):
    start = time.monotonic()
    last, still_since = shot_digest(window, env), time.monotonic()
    while time.monotonic() - still_since < quiet_s:
        if time.monotonic() - start > limit_s:
            raise SystemExit("the picture did not keep still")
        time.sleep(0.1)
        digest = shot_digest(window, env)
        if digest != last:
            last, still_since = digest, time.monotonic()


def key_to_frame(window, env):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
    times, reads, floor = [], [], []
    for _ in range(PRESSES):
        start = time.monotonic()
        subprocess.run(["xdotool", "key", "shift"], env=env, check=True)
        shot_digest(window, env)
        floor.append(time.monotonic() - start)
        before = shot_digest(window, env)
        start = time.monotonic()
        subprocess.run(["xdotool", "key", "x"], env=env, check=True)
        count = 1
        while shot_digest(window, env) == before:
            if time.monotonic() - start > 2:
                raise SystemExit("the key changed nothing in the window")
            count += 1
        times.append(time.monotonic() - start)
        reads.append(count)
        time.sleep(0.05)
    return statistics.median(times), max(times), statistics.median(reads), statistics.median(floor)


def measure(case, shown_by, command, title_pattern, env, seconds, picture=False, key=False, cwd=None):
    process = subprocess.Popen(command, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = window_of(title_pattern, env)
        time.sleep(SETTLE_S)
        if picture:
            wait_until_still(window, env)
        before = cpu_ticks(process.pid)
        time.sleep(seconds)
        used = (cpu_ticks(process.pid) - before) / TICKS_PER_S
        memory = memory_kib(process.pid)
        row = {"case": case, "shown by": shown_by, "window": window_size(window, env),
               "% of a core": f"{100 * used / seconds:.2f}", "VmRSS MiB": f"{memory['VmRSS'] / 1024:.1f}",
               "VmHWM MiB": f"{memory['VmHWM'] / 1024:.1f}", "key to frame ms (median / max)": "-",
               "reads": "-", "floor ms": "-"}
        if key:
            median, longest, reads, floor = key_to_frame(window, env)
            row["key to frame ms (median / max)"] = f"{1000 * median:.1f} / {1000 * longest:.1f}"
            row["reads"] = f"{reads:g}"
            row["floor ms"] = f"{1000 * floor:.1f}"
        return row
    finally:
        process.kill()
        process.wait()


def dosbox_command(directory, *commands):
    arguments = ["dosbox", "-conf", os.path.join(directory, "dosbox.conf"), "-c", f"mount c {directory}", "-c", "c:"]
    for command in commands:
        arguments += ["-c", command]
    return arguments


def print_table(rows):
    columns = list(rows[0])
    widths = [max(len(column), *(len(row[column]) for row in rows)) for column in columns]
    print(" | ".join(column.ljust(width) for column, width in zip(columns, widths)))
    print("-+-".join("-" * width for width in widths))
    for row in rows:
        print(" | ".join(row[column].ljust(width) for column, width in zip(columns, widths)))


def main():
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    static_screen = os.path.join(build, "bench", "window", "window_static_screen")
    shipped = os.path.join(build, "picshow", "shipped", "PICSHOW.EXE")
    dosbox_version = subprocess.run(["dosbox", "-version"], capture_output=True, text=True,
                                    env=dict(os.environ, SDL_VIDEODRIVER="dummy")).stdout.strip().split("\n")[0]
    server, env = start_display()
    rows = []
    try:
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(directory, "dosbox.conf"), "w") as f:
                f.write(DOSBOX_CONF)
            shutil.copy(shipped, os.path.join(directory, "PICSHOW.EXE"))
            dosbox_env = dict(env, HOME=directory, SDL_AUDIODRIVER="dummy")
            rows.append(measure("DOS prompt", "ours", [static_screen, "prompt"], "^window-static-screen$", env,
                                seconds, key=True))
            rows.append(measure("DOS prompt", "DOSBox", dosbox_command(directory), "^DOSBox ", dosbox_env, seconds,
                                key=True, cwd=directory))
            rows.append(measure("picture", "ours", [os.path.join(build, "main", "picshow")], "^picshow$", env,
                                seconds, picture=True))
            rows.append(measure("picture", "DOSBox", dosbox_command(directory, "PICSHOW"), "^DOSBox ", dosbox_env,
                                seconds, picture=True, cwd=directory))
        rows.append(measure("blinking cell", "ours", [static_screen], "^window-static-screen$", env, seconds,
                            key=True))
        rows.append(measure("fakeide start", "ours", [os.path.join(build, "main", "fakeide")], "^fakeide$", env,
                            seconds))
    finally:
        server.terminate()
        server.wait()
    print(f"{seconds:g} s each after settling; DOSBox: {dosbox_version or 'dosbox'}")
    print_table(rows)


if __name__ == "__main__":
    main()
