#!/usr/bin/env python3
"""Time from starting fakeide in an 80 x 25 pseudo-terminal to its first frame on the screen.

Usage: bench/first_frame.py [path/to/fakeide] [runs]

The script plays the terminal: it answers the start-up questions as xterm would (device attributes,
window size) and stops the clock when the status line of the start-up screen has arrived. It prints the
minimum, median and maximum over the runs, in milliseconds. Its harness serves the other bench scripts.
"""
import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import termios
import time

ANSWERS = {
    b"\x1b[c": b"\x1b[?62;22c",      # primary device attributes
    b"\x1b[18t": b"\x1b[8;25;80t",   # text area size
}
FRAME_MARK = b"NONAME.PAS"  # on the status line, the start-up screen's last row
SOUND_OFF = {"PRANKS_SOUND": "off"}


def start(argv, environment=None):
    """Forks argv into a new 80 x 25 pseudo-terminal; returns the child's pid, the terminal's descriptor
    and the time of the fork."""
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update({"TERM": "xterm-256color", "PRANKS_HOST": "terminal"})
        os.environ.update(environment or {})
        os.execv(argv[0], argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd, time.monotonic()


def until_first_frame(fd, started, patience_s=10):
    """Answers the terminal's questions until the first frame has arrived; returns the milliseconds from
    `started` and every byte the program wrote until then."""
    seen = b""
    answered = set()
    while time.monotonic() - started < patience_s:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        seen += chunk
        for question, answer in ANSWERS.items():
            if question in seen and question not in answered:
                os.write(fd, answer)
                answered.add(question)
        if FRAME_MARK in seen:
            return (time.monotonic() - started) * 1000, seen
    raise SystemExit("no first frame within %d s" % patience_s)


def stop(pid, fd):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    os.close(fd)


def one_run(argv, environment=None):
    """Milliseconds from the fork to the first frame, and the bytes written until then."""
    pid, fd, started = start(argv, environment)
    try:
        return until_first_frame(fd, started)
    finally:
        stop(pid, fd)


def summary(times):
    return (f"min {min(times):.1f} ms, median {statistics.median(times):.1f} ms, "
            f"max {max(times):.1f} ms")


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/main/fakeide"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    times = [one_run([binary], SOUND_OFF)[0] for _ in range(runs)]
    print(f"first frame over {runs} runs: {summary(times)}")


if __name__ == "__main__":
    main()
