#!/usr/bin/env python3
"""Time from starting fakeide in an 80 x 25 pseudo-terminal to its first frame on the screen.

Usage: bench/first_frame.py [path/to/fakeide] [runs]

The script plays the terminal: it answers the start-up questions as xterm would (device attributes,
window size) and stops the clock when the status line of the start-up screen has arrived. It prints the
minimum, median and maximum over the runs, in milliseconds.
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


def one_run(binary):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update({"TERM": "xterm-256color", "PRANKS_SOUND": "off", "PRANKS_HOST": "terminal"})
        os.execv(binary, [binary])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    start = time.monotonic()
    seen = b""
    answered = set()
    try:
        while time.monotonic() - start < 10:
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
            if b"NONAME.PAS" in seen:
                return (time.monotonic() - start) * 1000
        raise SystemExit("no first frame within 10 s")
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        os.close(fd)


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else "build/release/main/fakeide"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    times = [one_run(binary) for _ in range(runs)]
    print(f"first frame over {runs} runs: min {min(times):.1f} ms, median {statistics.median(times):.1f} ms, "
          f"max {max(times):.1f} ms")


if __name__ == "__main__":
    main()
