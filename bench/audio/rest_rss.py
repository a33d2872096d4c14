#!/usr/bin/env python3
"""The memory of roaches at rest, with sound on and off, in a tmux pane of its own.

Usage: bench/audio/rest_rss.py [path/to/roaches] [seconds to settle] [NAME=VALUE ...]

Runs `roaches 999` (the cockroaches wait 999 seconds, so the speaker stays silent) once with
PRANKS_SOUND=off and once with PRANKS_SOUND=on, each in a new detached tmux session of 80 x 25; after
the settling time (3 s by default) reads VmRSS and VmHWM from /proc/PID/status and counts the shared
libraries mapped, and names the sound's libraries among them. NAME=VALUE pairs go into both runs'
environment (for example SDL_AUDIODRIVER=dummy, ALSA_CONFIG_PATH=..., PULSE_SERVER=...).
"""
import os
import re
import shlex
import subprocess
import sys
import time

SOUND_LIBRARIES = re.compile(r"lib(SDL2|asound|pulse|X11|wayland|xkbcommon|decor|dbus|systemd)")


def tmux(*args):
    return subprocess.run(["tmux", "-L", "rest_rss", *args], check=True, capture_output=True, text=True)


def measure(roaches, sound, settle_s, extra):
    environment = " ".join([f"PRANKS_SOUND={sound}", *[shlex.quote(e) for e in extra]])
    command = f"env {environment} {shlex.quote(roaches)} 999"
    tmux("new-session", "-d", "-s", "rest", "-x", "80", "-y", "25", command)
    try:
        pid = int(tmux("display-message", "-p", "-t", "rest", "#{pane_pid}").stdout.strip())
        time.sleep(settle_s)
        with open(f"/proc/{pid}/status") as f:
            status = dict(line.split(":", 1) for line in f if ":" in line)
        with open(f"/proc/{pid}/maps") as f:
            libraries = {line.split()[-1] for line in f if ".so" in line.split()[-1]}
        threads = len(os.listdir(f"/proc/{pid}/task"))
    finally:
        subprocess.run(["tmux", "-L", "rest_rss", "kill-server"], capture_output=True)
    sound_libraries = sorted(os.path.basename(p) for p in libraries if SOUND_LIBRARIES.search(p))
    return status["VmRSS"].strip(), status["VmHWM"].strip(), len(libraries), threads, sound_libraries


def main():
    roaches = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release/main/roaches")
    settle_s = float(sys.argv[2]) if len(sys.argv) > 2 else 3.0
    extra = sys.argv[3:]
    for sound in ("off", "on"):
        rss, hwm, count, threads, sound_libraries = measure(roaches, sound, settle_s, extra)
        print(f"PRANKS_SOUND={sound:3} VmRSS {rss:>9}  VmHWM {hwm:>9}  {count:2} libraries  {threads} threads")
        if sound_libraries:
            print("  " + " ".join(sound_libraries))


if __name__ == "__main__":
    main()
