#!/usr/bin/env python3
"""fakeide on the terminal host in a real terminal: a detached 80 x 25 tmux session.

Each screen that tmux shows (capture-pane -e, its SGR colours parsed into cells) must equal, cell for
cell, the screen of the headless host after the same keys; and the terminal must be as it was after
the program ends, whether by its own Esc or by SIGTERM.

Usage: terminal_e2e.py FAKEIDE CASE, CASE one of: direct, 256, 16 (the colour depth the terminal
offers), sigterm. Exits 77 (skipped) when tmux is missing.
"""

import functools
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
PATIENCE_S = 20.0  # a bound against hangs; every wait polls
POLL_S = 0.05
COLUMNS, ROWS = 80, 25

# The VGA's default text palette.
VGA_RGB = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]


def xterm_rgb(index):
    """xterm's 256-colour palette from 16 on: the 6 x 6 x 6 cube, then 24 greys."""
    if index >= 232:
        grey = 8 + 10 * (index - 232)
        return grey, grey, grey
    c = index - 16
    level = lambda k: 0 if k == 0 else 55 + 40 * k
    return level(c // 36), level(c // 6 % 6), level(c % 6)


@functools.cache
def nearest_256(rgb):
    r, g, b = (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF
    return min(range(16, 256),
               key=lambda i: sum((x - y) ** 2 for x, y in zip((r, g, b), xterm_rgb(i))))


def shown_colour(vga, depth):
    """How the terminal holds a VGA colour that the host set at this depth."""
    if depth == "direct":
        return ("rgb", VGA_RGB[vga])
    if depth == "256":
        return ("256", nearest_256(VGA_RGB[vga]))
    return ("16", (vga & 0b1010) | ((vga & 1) << 2) | ((vga >> 2) & 1))  # ANSI swaps red and blue


def expected_cells(screen_file, depth):
    """The headless screen: 25 lines of text, then 25 lines of attribute bytes in hexadecimal."""
    with open(screen_file, encoding="utf-8") as f:
        lines = f.read().split("\n")
    text, grid = lines[:ROWS], lines[ROWS:2 * ROWS]
    cells = []
    for row in range(ROWS):
        if len(text[row]) != COLUMNS or len(grid[row]) != 2 * COLUMNS:
            raise ValueError(f"{screen_file}: row {row} is not {COLUMNS} cells")
        line = []
        for column in range(COLUMNS):
            attribute = int(grid[row][2 * column:2 * column + 2], 16)
            line.append((text[row][column], shown_colour(attribute & 0x0F, depth),
                         shown_colour((attribute >> 4) & 0x07, depth), bool(attribute & 0x80)))
        cells.append(line)
    return cells


def parse_capture(capture):
    """capture-pane -e -N -p output as rows of (character, foreground, background, blink)."""
    fg, bg, blink = ("default",), ("default",), False
    rows = []
    for line in capture.split("\n")[:ROWS]:
        cells = []
        i = 0
        while i < len(line):
            if line[i] == "\x1b" and i + 1 < len(line) and line[i + 1] == "[":
                j = i + 2
                while j < len(line) and (line[j].isdigit() or line[j] in ";:"):
                    j += 1
                if j < len(line) and line[j] == "m":
                    fg, bg, blink = apply_sgr(line[i + 2:j], fg, bg, blink)
                i = j + 1
                continue
            if line[i] == "\x1b":  # another escape, say OSC 8: not part of the cells
                i += 2
                continue
            cells.append((line[i], fg, bg, blink))
            i += 1
        rows.append(cells)
    while len(rows) < ROWS:
        rows.append([])
    return rows


def apply_sgr(text, fg, bg, blink):
    p = [int(x) if x else 0 for x in text.replace(":", ";").split(";")] if text else [0]
    k = 0
    while k < len(p):
        v = p[k]
        if v == 0:
            fg, bg, blink = ("default",), ("default",), False
        elif v == 5:
            blink = True
        elif v == 25:
            blink = False
        elif v in (38, 48) and k + 1 < len(p):
            if p[k + 1] == 2 and k + 4 < len(p):
                colour = ("rgb", (p[k + 2] << 16) | (p[k + 3] << 8) | p[k + 4])
                k += 4
            elif p[k + 1] == 5 and k + 2 < len(p):
                colour = ("256", p[k + 2]) if p[k + 2] >= 16 else ("16", p[k + 2])
                k += 2
            else:
                colour = ("default",)
            if v == 38:
                fg = colour
            else:
                bg = colour
        elif v == 39:
            fg = ("default",)
        elif v == 49:
            bg = ("default",)
        elif 30 <= v <= 37:
            fg = ("16", v - 30)
        elif 90 <= v <= 97:
            fg = ("16", v - 90 + 8)
        elif 40 <= v <= 47:
            bg = ("16", v - 40)
        elif 100 <= v <= 107:
            bg = ("16", v - 100 + 8)
        k += 1
    return fg, bg, blink


def differences(expected, shown, limit=8):
    out = []
    for row in range(ROWS):
        for column in range(COLUMNS):
            want = expected[row][column]
            got = shown[row][column] if column < len(shown[row]) else None
            if want != got:
                out.append(f"  cell {column + 1},{row + 1}: want {want!r}, got {got!r}")
                if len(out) >= limit:
                    return out
    return out


class Tmux:
    def __init__(self, workdir, name):
        self.socket = f"pranks-e2e-{os.getpid()}-{name}"
        self.workdir = workdir
        self.config = os.path.join(workdir, "tmux.conf")
        with open(self.config, "w") as f:
            # No status line: the pane is the whole 80 x 25. Esc goes on at once.
            f.write("set -s escape-time 0\nset -g status off\nset -g default-terminal tmux-256color\n")

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-L", self.socket, "-f", self.config, *args], check=check,
                              capture_output=True, text=True, encoding="utf-8", errors="replace")

    def start(self, command):
        self.run("new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS), "-s", "e2e", "-c", self.workdir, command)

    def capture(self):
        return self.run("capture-pane", "-e", "-N", "-p", "-t", "e2e").stdout

    def display(self, fmt):
        return self.run("display-message", "-p", "-t", "e2e", fmt).stdout.strip()

    def keys(self, *keys):
        self.run("send-keys", "-t", "e2e", *keys)

    def stop(self):
        self.run("kill-server", check=False)


def headless_screen(fakeide, keys, workdir, name):
    path = os.path.join(workdir, f"{name}.screen")
    env = dict(os.environ, PRANKS_HOST="headless", PRANKS_KEYS=keys, PRANKS_SCREEN_OUT=path)
    subprocess.run([fakeide], env=env, cwd=workdir, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, timeout=PATIENCE_S)
    return path


def wait_for(what, condition):
    deadline = time.monotonic() + PATIENCE_S
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(POLL_S)
    raise AssertionError(f"timed out waiting for {what}")


def wait_for_screen(tmux, expected, what):
    last = []

    def same():
        nonlocal last
        last = differences(expected, parse_capture(tmux.capture()))
        return not last

    try:
        wait_for(what, same)
    except AssertionError:
        raise AssertionError(f"{what} never showed as the headless host shows it:\n" + "\n".join(last))


def read_file(path):
    with open(path) as f:
        return f.read().strip()


def pane_command(fakeide, workdir, environment):
    """The pane's shell: notes the settings before and after, the host's pid and exit code, then
    idles so that the pane stays as the program left it."""
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    files = {n: os.path.join(workdir, n) for n in ("before", "after", "pid", "code", "stderr")}
    script = (f"stty -g > {q(files['before'])}; "
              f"sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh {q(files['pid'])} {q(fakeide)} "
              f"2> {q(files['stderr'])}; "
              f"echo $? > {q(files['code'])}; stty -g > {q(files['after'])}; exec sleep 100000")
    return f"env {environment} PRANKS_HOST=terminal sh -c {q(script)}", files


def environment_for(depth):
    if depth == "direct":
        return "COLORTERM=truecolor TERM=tmux-256color"
    if depth == "256":
        return "-u COLORTERM TERM=tmux-256color"
    return "-u COLORTERM TERM=screen"  # 8 colours in terminfo: the 16 ANSI colours


def check_restored(tmux, files, code):
    wait_for("the program to end", lambda: os.path.exists(files["code"]) and read_file(files["code"]))
    got = read_file(files["code"])
    stderr = read_file(files["stderr"]) if os.path.exists(files["stderr"]) else ""
    assert got == str(code), f"exit code {got}, want {code}; stderr: {stderr}"
    wait_for("the shell to note the settings", lambda: os.path.exists(files["after"]))
    wait_for("the settings", lambda: read_file(files["after"]) != "")
    assert read_file(files["before"]) == read_file(files["after"]), "stty settings differ after the run"
    assert tmux.display("#{cursor_flag}") == "1", "the cursor is not shown after the run"
    assert tmux.display("#{alternate_on}") == "0", "the alternate screen is on"
    assert tmux.display("#{cursor_x}") == "0", "the cursor is not on column 1 after the run"


def run_screens(fakeide, depth, workdir):
    start_up = expected_cells(headless_screen(fakeide, "", workdir, "start"), depth)
    ide = expected_cells(headless_screen(fakeide, "x", workdir, "ide"), depth)
    farewell = expected_cells(headless_screen(fakeide, "x Esc", workdir, "farewell"), depth)
    tmux = Tmux(workdir, depth)
    try:
        command, files = pane_command(fakeide, workdir, environment_for(depth))
        tmux.start(command)
        wait_for_screen(tmux, start_up, "the start-up screen")
        assert tmux.display("#{cursor_flag}") == "0", "the cursor shows though fakeide hides it"
        tmux.keys("x")
        wait_for_screen(tmux, ide, "the IDE screen")
        tmux.keys("Escape")
        check_restored(tmux, files, 0)
        # What the program left stays on the screen; the cursor went to the row below its own.
        wait_for_screen(tmux, farewell, "the farewell")
    finally:
        tmux.stop()


def run_sigterm(fakeide, workdir):
    start_up = expected_cells(headless_screen(fakeide, "", workdir, "start"), "direct")
    tmux = Tmux(workdir, "sigterm")
    try:
        command, files = pane_command(fakeide, workdir, environment_for("direct"))
        tmux.start(command)
        wait_for_screen(tmux, start_up, "the start-up screen")
        wait_for("the pid", lambda: os.path.exists(files["pid"]) and read_file(files["pid"]))
        os.kill(int(read_file(files["pid"])), 15)
        check_restored(tmux, files, 128 + 15)
    finally:
        tmux.stop()


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("direct", "256", "16", "sigterm"):
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped")
        return SKIPPED
    fakeide = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="pranks-e2e-") as workdir:
        try:
            if sys.argv[2] == "sigterm":
                run_sigterm(fakeide, workdir)
            else:
                run_screens(fakeide, sys.argv[2], workdir)
        except (AssertionError, subprocess.SubprocessError, ValueError) as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
