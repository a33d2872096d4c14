#!/usr/bin/env python3
"""fakeide on the terminal host in a real terminal: a detached 80 x 25 tmux session.

Each screen that tmux shows (capture-pane -e, its SGR colours parsed into cells) must equal, cell for
cell, the screen of the headless host after the same keys; and the terminal must be as it was after
the program ends, whether by its own Esc or by SIGTERM.

Usage: terminal_e2e.py FAKEIDE CASE, CASE one of:
  direct, 256, 16  the start-up screen, the IDE screen and the farewell at that colour depth
  sigterm          SIGTERM while the start-up screen shows
  menus            into every pull-down of the bar and two levels deeper, and out again
  compile          Compile, "Да !", " EXE-файл": the file it writes
  chime            the Moscow chimes, played through SDL's disk audio driver and measured in its file
  refused-stop     SIGTSTP where no shell could continue the job: the program goes on drawn, in raw mode
  xterm            xterm under TERM=xterm, asked for 24-bit colour, shows the VGA's own colours
  title            the start-up questions and the end leave the pane's title and tmux's paste buffers as they were
Exits 77 (skipped) when tmux is missing (for xterm: when xterm, Xvfb or xwd is).
"""

import array
import contextlib

import functools
import os
import shlex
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


def parse_capture(capture, height=ROWS):
    """capture-pane -e -N -p output as `height` rows of (character, foreground, background, blink)."""
    fg, bg, blink = ("default",), ("default",), False
    rows = []
    for line in capture.split("\n")[:height]:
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
    while len(rows) < height:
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

    def start(self, command, columns=COLUMNS, rows=ROWS):
        self.run("new-session", "-d", "-x", str(columns), "-y", str(rows), "-s", "e2e", "-c", self.workdir, command)

    def resize(self, columns, rows):
        self.run("resize-window", "-t", "e2e", "-x", str(columns), "-y", str(rows))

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


def wait_for(what, condition, patience_s=PATIENCE_S):
    deadline = time.monotonic() + patience_s
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(POLL_S)
    raise AssertionError(f"timed out waiting for {what}")


def wait_for_screen(tmux, expected, what, patience_s=PATIENCE_S):
    last = []

    def same():
        nonlocal last
        last = differences(expected, parse_capture(tmux.capture()))
        return not last

    try:
        wait_for(what, same, patience_s)
    except AssertionError:
        raise AssertionError(f"{what} never showed as the headless host shows it:\n" + "\n".join(last))


def read_file(path):
    with open(path) as f:
        return f.read().strip()


def pane_command(fakeide, workdir, environment, stderr_to_pane=False, titled=False):
    """The pane's shell: notes the settings before and after, the host's pid and exit code, then
    idles so that the pane stays as the program left it. Its stderr goes to a file, or to the pane
    as a user's does. Titled, it first sets the pane's title and waits for a line (see check_title_kept)."""
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    files = {n: os.path.join(workdir, n) for n in ("before", "after", "pid", "code", "stderr")}
    script = (f"{TITLE_GATE if titled else ''}stty -g > {q(files['before'])}; "
              f"sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh {q(files['pid'])} {q(fakeide)} "
              f"{'' if stderr_to_pane else '2> ' + q(files['stderr'])}; "
              f"echo $? > {q(files['code'])}; stty -g > {q(files['after'])}; exec sleep 100000")
    return f"env {environment} PRANKS_HOST=terminal sh -c {q(script)}", files


# A title of the test's own that the pane's shell sets (OSC 2) before the program starts, so that any
# title the program's output sets shows as a change: tmux takes OSC 0 and 2, and any APC string, for one.
PANE_TITLE = "pranks e2e pane"
TITLE_GATE = f"printf '\\033]2;{PANE_TITLE}\\033\\\\'; read go; "


def check_title_kept(tmux, start, end):
    """A titled pane (pane_command's) shows its own title; Enter lets its shell start the program;
    start() waits for the program's first screen, after its start-up questions, and end() ends it and
    waits for its exit. Then the title is the pane's own still, and tmux's paste buffers (which OSC 52
    would fill) are empty."""
    wait_for("the pane's own title", lambda: tmux.display("#{pane_title}") == PANE_TITLE)
    before = tmux.display("#{pane_title}")
    tmux.keys("Enter")
    start()
    end()
    after = tmux.display("#{pane_title}")
    assert after == before, f"the pane's title was {before!r} before the program and {after!r} after it"
    buffers = tmux.run("list-buffers").stdout
    assert buffers == "", f"tmux's paste buffers changed: {buffers!r}"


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


def wait_for_text(tmux, expected, what):
    """Waits until the pane's characters are those of the expected cells, whatever their colours."""
    want = ["".join(cell[0] for cell in row) for row in expected]
    wait_for(what, lambda: ["".join(cell[0] for cell in row[:COLUMNS]).ljust(COLUMNS)
                            for row in parse_capture(tmux.capture())] == want)


def run_title(fakeide, workdir):
    # No COLORTERM: fakeide asks the terminal (an RGB colour set and read back) besides its other questions.
    start_up = expected_cells(headless_screen(fakeide, "", workdir, "start"), "256")
    ide = expected_cells(headless_screen(fakeide, "x", workdir, "ide"), "256")
    tmux = Tmux(workdir, "title")
    try:
        command, files = pane_command(fakeide, workdir, "-u COLORTERM -u PRANKS_COLOURS TERM=tmux-256color",
                                      titled=True)
        tmux.start(command)

        def start():
            wait_for_text(tmux, start_up, "the start-up screen")
            tmux.keys("x")
            wait_for_text(tmux, ide, "the IDE screen")

        def end():
            tmux.keys("Escape")
            check_restored(tmux, files, 0)

        check_title_kept(tmux, start, end)
    finally:
        tmux.stop()


# Keys as the headless key script names them and as tmux sends them.
TMUX_KEY = {"Enter": "Enter", "Esc": "Escape", "Up": "Up", "Down": "Down", "Left": "Left",
            "Right": "Right", "Home": "Home", "End": "End"}

# Each bar item's pull-down by its hot letter, then as deep as its first entries go, then Esc back to
# the bar; Right moves an open pull-down to its neighbour.
MENU_WALK = (
    "f Enter Esc Esc "          # File, the dictionary entry
    "e Down Enter Enter Esc Esc Esc "  # Edit, the editors, the first answer
    "r Esc "                    # Run: its items are jokes
    "c Enter Esc Esc "          # Compile, the targets
    "o Enter Enter Esc Esc Esc "  # Options, Select Mode, the first answer
    "d Enter Enter Esc Esc Esc "  # Debug, the Russian complaints, the first answer
    "b Esc "                    # Break/watch: its items are jokes
    "f Right Right Left Esc"    # from one pull-down to the next
).split()


class Walk:
    """Sends keys one at a time; after each, the pane must show what the headless host shows after
    the same keys. A key whose screen equals the one before it would let the next key follow too
    soon (Esc and a letter at once are Alt and the letter), so the walk refuses it."""

    def __init__(self, fakeide, tmux, depth, workdir):
        self.fakeide, self.tmux, self.depth, self.workdir = fakeide, tmux, depth, workdir
        self.keys = []
        self.last = None

    def expect(self, what, patience_s=PATIENCE_S):
        screen = expected_cells(headless_screen(self.fakeide, " ".join(self.keys), self.workdir,
                                                f"step{len(self.keys)}"), self.depth)
        if screen == self.last:
            raise ValueError(f"after {' '.join(self.keys)!r} the screen stays as it was")
        wait_for_screen(self.tmux, screen, what, patience_s)
        self.last = screen

    def press(self, key, patience_s=PATIENCE_S):
        self.keys.append(key)
        self.tmux.keys(TMUX_KEY.get(key, key))
        self.expect(f"the screen after {' '.join(self.keys)!r}", patience_s)


@contextlib.contextmanager
def walk_in_pane(fakeide, workdir, name, environment=None, stderr_to_pane=False):
    """fakeide in a pane in 24-bit colour, at its start-up screen; yields the walk and the pane's files."""
    tmux = Tmux(workdir, name)
    try:
        command, files = pane_command(fakeide, workdir, environment or environment_for("direct"), stderr_to_pane)
        tmux.start(command)
        walk = Walk(fakeide, tmux, "direct", workdir)
        walk.expect("the start-up screen")
        yield walk, files
    finally:
        tmux.stop()


def run_menus(fakeide, workdir):
    with walk_in_pane(fakeide, workdir, "menus") as (walk, files):
        walk.press("x")
        for key in MENU_WALK:
            walk.press(key)
        walk.press("Esc")  # on the bar: the farewell
        check_restored(walk.tmux, files, 0)
        assert read_file(files["stderr"]) == "", "fakeide wrote on stderr"


def run_compile(fakeide, workdir):
    target = os.path.join(workdir, "__FILE.EXE")
    # A recording that fails only at the end (a full device) says so on stderr, the pane, once the
    # terminal is back: every screen before must be the headless one.
    unwritable = "/dev/full"
    environment = f"{environment_for('direct')} PRANKS_SOUND=off PRANKS_WAV={shlex.quote(unwritable)}"
    with walk_in_pane(fakeide, workdir, "compile", environment, stderr_to_pane=True) as (walk, files):
        for key in ("x", "c", "Enter", "Enter"):  # Compile, "Да !", " EXE-файл"
            walk.press(key)
        with open(target, "rb") as f:
            written = f.read()
        want = " Поздравляем с компиляцией !...".encode("cp866")
        assert written == want, f"__FILE.EXE holds {written!r}, want {want!r}"
        for key in ("x", "Esc", "Esc"):  # end the joke, close both boxes
            walk.press(key)
        walk.tmux.keys("Escape")  # leave: the farewell, and the line below it
        check_restored(walk.tmux, files, 0)
        shown = walk.tmux.run("capture-pane", "-p", "-J", "-t", "e2e").stdout
        said = [line for line in shown.split("\n") if unwritable in line]
        assert len(said) == 1 and unwritable in said[0], f"the pane after the run:\n{shown}"


# The Moscow chimes: (frequency in Hz, duration in ms) of each note.
CHIME_NOTES = [(878, 500), (1044, 500), (1315, 500), (1044, 500), (1172, 1000),
               (1044, 500), (985, 500), (1315, 1000), (1172, 1000), (878, 1000)]
CHIME_RATE_HZ = 48000
FACE_AND_CHIME_S = 10.5 + 7.0


def tones_in(samples, rate_hz):
    """The recording's tones as (frequency in Hz, start s, end s): rising zero crossings, found with
    hysteresis and placed between samples, grouped while the period stays within 2 %."""
    peak = max((abs(x) for x in samples), default=0.0)
    if peak == 0.0:
        return []
    crossings = []
    armed = False
    for i in range(1, len(samples)):
        x = samples[i]
        if x < -peak / 2:
            armed = True
        elif armed and samples[i - 1] < 0.0 <= x:
            crossings.append((i - 1 + -samples[i - 1] / (x - samples[i - 1])) / rate_hz)
            armed = False
    sound_end = max(i for i, x in enumerate(samples) if abs(x) > peak / 4) / rate_hz
    groups = [[crossings[0]]] if crossings else []
    for t in crossings[1:]:
        group = groups[-1]
        period = t - group[-1]
        if len(group) >= 2:
            mean = (group[-1] - group[0]) / (len(group) - 1)
            if abs(period - mean) > 0.02 * mean:
                groups.append([t])
                continue
        elif period > 0.1:  # a pause: a new tone
            groups.append([t])
            continue
        group.append(t)
    groups = [g for g in groups if len(g) >= 20]  # the odd period where one note turns into the next
    tones = []
    for k, g in enumerate(groups):
        end = groups[k + 1][0] if k + 1 < len(groups) else sound_end
        tones.append(((len(g) - 1) / (g[-1] - g[0]), g[0], end))
    return tones


def run_chime(fakeide, workdir):
    recording = os.path.join(workdir, "chime.raw")
    environment = (f"{environment_for('direct')} PRANKS_SOUND=on SDL_AUDIODRIVER=disk "
                   f"SDL_DISKAUDIOFILE={shlex.quote(recording)}")
    with walk_in_pane(fakeide, workdir, "chime", environment) as (walk, files):
        for key in ("x", "b", "End", "Up", "Up"):  # Break/watch, " Московские куранты"
            walk.press(key)
        # The face counts ten seconds and the chime plays seven on the real clock; then the menu is back.
        walk.press("Enter", patience_s=PATIENCE_S + FACE_AND_CHIME_S)
        for key in ("Esc", "Esc"):
            walk.press(key)
        check_restored(walk.tmux, files, 0)

    samples = array.array("f")
    with open(recording, "rb") as f:
        samples.frombytes(f.read())
    tones = tones_in(samples, CHIME_RATE_HZ)
    assert len(tones) == len(CHIME_NOTES), f"{len(tones)} tones in the recording, want {len(CHIME_NOTES)}"
    # SDL's disk driver sleeps a whole number of milliseconds per buffer and so runs a little slower or
    # faster than the real clock; the sound follows the real clock, so the file holds the chime at the
    # driver's pace. The notes' lengths are compared at that pace.
    pace = sum(end - start for _, start, end in tones) * 1000 / sum(ms for _, ms in CHIME_NOTES)
    print(f"  the driver plays {pace:.4f} frames of its file per frame of the real clock")
    for k, ((hz, start, end), (want_hz, want_ms)) in enumerate(zip(tones, CHIME_NOTES)):
        lasts_ms = 1000 * (end - start) / pace
        print(f"  note {k + 1}: {hz:8.2f} Hz (want {want_hz}), {lasts_ms:7.1f} ms (want {want_ms})")
    for k, ((hz, start, end), (want_hz, want_ms)) in enumerate(zip(tones, CHIME_NOTES)):
        lasts_ms = 1000 * (end - start) / pace
        assert abs(hz - want_hz) < 1.0, f"note {k + 1} sounds at {hz:.2f} Hz, want {want_hz}"
        # The driver's pace wanders by a per cent or so from one second to the next, and the sound follows
        # it with a lag (more so when the driver's thread is held up); the exact lengths are the WAV
        # recordings' to show, on the virtual clock.
        assert abs(lasts_ms - want_ms) < 30.0, f"note {k + 1} lasts {lasts_ms:.1f} ms, want {want_ms}"

def run_refused_stop(fakeide, workdir):
    # The pane's shell leads its session and has no job control: the kernel refuses to stop its group.
    with walk_in_pane(fakeide, workdir, "refused-stop") as (walk, files):
        wait_for("the pid", lambda: os.path.exists(files["pid"]) and read_file(files["pid"]))
        os.kill(int(read_file(files["pid"])), 20)  # SIGTSTP
        walk.press("x")  # a key, not an echo: raw mode is still on
        walk.press("Esc")
        check_restored(walk.tmux, files, 0)


class Screenshot:
    """An xwd(1) dump of one window of a 24-bit screen: its pixels as 0xRRGGBB, row by row."""

    def __init__(self, path):
        import struct
        with open(path, "rb") as f:
            data = f.read()
        header = struct.unpack(">25I", data[:100])
        header_size, self.width, self.height = header[0], header[4], header[5]
        byte_order, bits_per_pixel, bytes_per_line, colour_entries = header[7], header[11], header[12], header[19]
        if bits_per_pixel != 32 or header[14:17] != (0xFF0000, 0x00FF00, 0x0000FF):
            raise ValueError(f"xwd: {bits_per_pixel} bits a pixel, masks {header[14:17]}")
        self.path = path
        start = header_size + 12 * colour_entries
        self.pixels = array.array("I")
        for y in range(self.height):
            self.pixels.frombytes(data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * self.width])
        if (byte_order == 0) != (sys.byteorder == "little"):
            self.pixels.byteswap()
        if any(p >> 24 for p in self.pixels[::97]):
            self.pixels = array.array("I", (p & 0xFFFFFF for p in self.pixels))

    def rgb(self, x, y):
        p = self.pixels[y * self.width + x]
        return p >> 16, (p >> 8) & 0xFF, p & 0xFF

    def colours(self, step=1):
        """The pixels counted by (red, green, blue), of every step-th row and column."""
        import collections
        counts = collections.Counter()
        for y in range(0, self.height, step):
            counts.update(self.pixels[y * self.width:(y + 1) * self.width:step])
        return collections.Counter({(p >> 16, (p >> 8) & 0xFF, p & 0xFF): n for p, n in counts.items()})


XTERM_BORDER_PX = 2  # xterm's internal border, set with -b: the cells start this far into its window


def xterm_screens(command, workdir, what, enough, columns=COLUMNS, rows=ROWS, options=(), name="xterm"):
    """Runs `command` in a columns x rows xterm (Monospace 10 unless options say otherwise, and xterm's
    white default background) on a virtual X server, and screenshots its window until `enough(shot)`
    holds for a screen that two screenshots in a row show alike (xterm draws what it reads at once, so
    a screenshot may catch a frame half drawn); returns that screenshot, its cell size in `cell_width`
    and `cell_height`. The last screenshot goes to the folder that PRANKS_E2E_SHOTS names, if any, as
    NAME.xwd for a person to look at. Skips (77) where xterm, Xvfb or xwd is missing."""
    if not all(shutil.which(tool) for tool in ("xterm", "Xvfb", "xwd")):
        print("xterm, Xvfb or xwd is not installed: skipped")
        raise SystemExit(SKIPPED)
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    xterm = None
    try:
        with os.fdopen(read_end) as f:
            display = ":" + f.readline().strip()
        env = dict(os.environ, DISPLAY=display)
        env.pop("COLORTERM", None)
        # xterm tells the program its window in WINDOWID: the screenshots are of that window alone.
        window_file = os.path.join(workdir, "window")
        noted = ["sh", "-c", 'echo "$WINDOWID" > "$0"; exec "$@"', window_file, *command]
        xterm = subprocess.Popen(["xterm", "-geometry", f"{columns}x{rows}+0+0", "-b", str(XTERM_BORDER_PX),
                                  "-fa", "Monospace", "-fs", "10", *options, "-e", *noted],
                                 env=env, cwd=workdir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        path = os.path.join(workdir, "screen.xwd")
        shot = None

        def shown():
            nonlocal shot
            last = shot
            if not os.path.exists(window_file) or not read_file(window_file):
                return False
            with open(path, "wb") as f:
                taken = subprocess.run(["xwd", "-id", read_file(window_file), "-nobdrs", "-silent"], env=env,
                                       stdout=f, stderr=subprocess.DEVNULL)
            if taken.returncode != 0:  # the window is not mapped yet
                return False
            shot = Screenshot(path)
            cells_width, cells_height = shot.width - 2 * XTERM_BORDER_PX, shot.height - 2 * XTERM_BORDER_PX
            if cells_width % columns or cells_height % rows:
                raise ValueError(f"xterm's window of {shot.width} x {shot.height} is no grid of {columns} x {rows}")
            shot.cell_width, shot.cell_height = cells_width // columns, cells_height // rows
            return last is not None and shot.pixels == last.pixels and enough(shot)

        try:
            wait_for(what, shown)
        finally:
            if os.environ.get("PRANKS_E2E_SHOTS") and os.path.exists(path):
                shutil.copyfile(path, os.path.join(os.environ["PRANKS_E2E_SHOTS"], f"{name}.xwd"))
        return shot
    finally:
        for process in (xterm, xvfb):
            if process is not None:
                process.terminate()
                process.wait(timeout=PATIENCE_S)


def xterm_colours(command, workdir, what, enough):
    """The counts of the colours of every fourth pixel of an 80 x 25 xterm once `enough` holds for them."""
    return xterm_screens(command, workdir, what, lambda shot: enough(shot.colours(step=2))).colours(step=2)


def run_xterm(fakeide, workdir):
    """xterm 379 under its own TERM=xterm takes 24-bit colour though neither COLORTERM nor terminfo
    says so: asked, it keeps an RGB colour, and the screen shows the VGA blue (0, 0, 170) and light grey
    (170, 170, 170), not xterm's own palette's (0, 0, 238) and (229, 229, 229)."""
    vga_blue, vga_grey = (0, 0, 170), (170, 170, 170)
    command = ["env", "-u", "COLORTERM", "TERM=xterm", "PRANKS_HOST=terminal", "PRANKS_SOUND=off", fakeide]
    counts = xterm_colours(command, workdir, "the start-up screen in xterm",
                           lambda counts: counts[vga_blue] > 1000 or counts[(0, 0, 238)] > 1000)
    assert counts[(0, 0, 238)] == 0 and counts[(229, 229, 229)] == 0, \
        f"xterm's own palette shows: {counts.most_common(6)}"
    assert counts[vga_blue] > 1000 and counts[vga_grey] > 0, f"not the VGA colours: {counts.most_common(6)}"


def main():
    cases = {"sigterm": run_sigterm, "menus": run_menus, "compile": run_compile, "chime": run_chime,
             "refused-stop": run_refused_stop, "xterm": run_xterm, "title": run_title}
    cases.update({depth: functools.partial(run_screens, depth=depth) for depth in ("direct", "256", "16")})
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which("tmux") is None and sys.argv[2] != "xterm":
        print("tmux is not installed: skipped")
        return SKIPPED
    fakeide = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="pranks-e2e-") as workdir:
        try:
            cases[sys.argv[2]](fakeide, workdir=workdir)
        except (AssertionError, subprocess.SubprocessError, ValueError) as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
