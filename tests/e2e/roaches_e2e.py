#!/usr/bin/env python3
"""roaches on the pty host in a real terminal: a detached tmux session (80 x 25 unless a case says otherwise),
the shell /bin/sh.

Usage: roaches_e2e.py ROACHES CASE, CASE one of:
  session      the banner's texts and colours, the shell's prompt below it, a typed word echoed, an RGB
               colour passed on exact, and `exit 3`: exit code 3 with the terminal as it was
  cockroaches  `roaches 0`: brown cockroaches of line-drawing and block characters within seconds
  clicks       the cockroaches' clicks reach the audio device (SDL's disk driver) while the shell runs,
               none with PRANKS_SOUND=off; without an audio device the run is silent and says nothing
  stop         SIGTSTP from outside gives the terminal back to a shell with job control; `fg` takes it
               again and draws the screen anew
  xterm        xterm under its own TERM=xterm, asked for 24-bit colour, shows the banner's green and the
               cockroaches' brown as the VGA's, not as its palette's
  size         in panes of 120 x 40 and 80 x 24 the shell's terminal has the pane's size, and a line of 110
               characters stays one line
  resize-120x40, resize-80x24
               `roaches 0` in a pane whose size changes while the cockroaches walk: the shell follows each
               size, and no cockroach shows outside the PC's top-left 80 x 25
  title        the start-up questions, the shell's run and `exit` leave the pane's title and tmux's paste
               buffers as they were
  xterm-pixels, xterm-pixels-sixel
               in xterm as a VT340 (asked, or by PRANKS_GRAPHICS=sixel) the cockroaches are sixel pictures
               of their patterns over a screen of text: no black around them, no seam between their rows
Exits 77 (skipped) when tmux is missing (for the xterm cases: when xterm, Xvfb or xwd is).
"""

import array
import functools
import os
import subprocess
import shlex
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_e2e import (SKIPPED, TITLE_GATE, VGA_RGB, XTERM_BORDER_PX, Tmux, check_restored,  # noqa: E402
                          check_title_kept, parse_capture, read_file, wait_for, xterm_colours, xterm_screens)

BANNER_NAME = " SHUSHERY "
BANNER_MESSAGE = "already lives in your computer! Wait for him... "
# i = 1 ... 10 with bit 3 set, blinking.
BANNER_NAME_COLOURS = [9, 10, 11, 12, 13, 14, 15, 8, 9, 10]
MESSAGE_COLOUR = 2  # attribute 02h
BROWN = ("rgb", VGA_RGB[6])
# The shell's own prompt, so that the screen tells it apart from the banner and the cockroaches.
PROMPT = "rp$ "
LONG_DELAY = "600"  # seconds: no cockroach walks while a case looks at the shell's text
# Whatever the sound may say goes to the stderr file; the shell is the same for every run.
SHELL_ENVIRONMENT = f"-u ENV SHELL=/bin/sh PS1={shlex.quote(PROMPT)} COLORTERM=truecolor TERM=tmux-256color"


def q(text):
    return shlex.quote(text)


def pane_command(roaches, arguments, workdir, environment, titled=False):
    """The pane's shell: notes the settings before and after, the host's pid and exit code, then idles
    so that the pane stays as roaches left it. Titled, it first sets the pane's title and waits for a
    line (see check_title_kept)."""
    files = {n: os.path.join(workdir, n) for n in ("before", "after", "pid", "code", "stderr")}
    script = (f"{TITLE_GATE if titled else ''}stty -g > {q(files['before'])}; "
              f"sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh {q(files['pid'])} {q(roaches)} {arguments} "
              f"2> {q(files['stderr'])}; "
              f"echo $? > {q(files['code'])}; stty -g > {q(files['after'])}; exec sleep 100000")
    return f"env {SHELL_ENVIRONMENT} {environment} sh -c {q(script)}", files


def rows_text(rows):
    return ["".join(cell[0] for cell in row).rstrip() for row in rows]


def screen(tmux, height=25):
    return parse_capture(tmux.capture(), height)


def wait_for_text(tmux, what, condition, height=25):
    last = []

    def holds():
        nonlocal last
        last = rows_text(screen(tmux, height))
        return condition(last)

    try:
        wait_for(what, holds)
    except AssertionError:
        raise AssertionError(f"timed out waiting for {what}; the pane:\n" + "\n".join(last))


def banner_and_prompt(text):
    """The banner on the first row and the shell's prompt below it, as roaches starts."""
    return text[0] == (BANNER_NAME + BANNER_MESSAGE).rstrip() and text[1] == PROMPT.rstrip()


def check_banner(rows):
    """Row 1 as the installer writes it: the name blinking in its ten colours, then the message in
    green on black, nothing after it."""
    black = ("rgb", VGA_RGB[0])
    want = [(c, ("rgb", VGA_RGB[colour]), black, True) for c, colour in zip(BANNER_NAME, BANNER_NAME_COLOURS)]
    want += [(c, ("rgb", VGA_RGB[MESSAGE_COLOUR]), black, False) for c in BANNER_MESSAGE]
    got = rows[0][:len(want)]
    for column, (w, g) in enumerate(zip(want, got)):
        assert w == g, f"banner cell {column + 1}: want {w!r}, got {g!r}"
    assert len(got) == len(want), f"the banner has {len(got)} cells, want {len(want)}"
    assert "".join(cell[0] for cell in rows[0][len(want):]).strip() == "", "something follows the banner"


def run_session(roaches, workdir):
    tmux = Tmux(workdir, "session")
    try:
        command, files = pane_command(roaches, LONG_DELAY, workdir, "PRANKS_SOUND=off")
        tmux.start(command)
        wait_for_text(tmux, "the banner and the prompt below it", banner_and_prompt)
        check_banner(screen(tmux))
        assert all(line == "" for line in rows_text(screen(tmux))[2:]), "the rows below the prompt are not empty"

        tmux.keys("-l", "echo roach' 'word")
        tmux.keys("Enter")
        wait_for_text(tmux, "the echoed word", lambda text: text[2] == "roach word" and text[3] == PROMPT.rstrip())

        # An exact colour that no palette of 256 holds, and a prompt after it in default colours.
        tmux.keys("-l", r"printf '\033[38;2;1;2;3mX\033[0m\n'")
        tmux.keys("Enter")
        wait_for_text(tmux, "the coloured X", lambda text: text[4] == "X")
        x = screen(tmux)[4][0]
        assert x[1] == ("rgb", 0x010203), f"the X arrived as {x!r}"

        tmux.keys("-l", "exit 3")
        tmux.keys("Enter")
        check_restored(tmux, files, 3)
        assert read_file(files["stderr"]) == "", "roaches wrote on stderr"
    finally:
        tmux.stop()


def is_cockroach_part(character):
    """The stand-ins: box drawing and block elements."""
    return 0x2500 <= ord(character) <= 0x259F


def cockroach_cells(rows):
    return [(column, row, cell[0]) for row, line in enumerate(rows) for column, cell in enumerate(line)
            if cell[1] == BROWN and cell[0] != " "]


def wait_for_cockroaches(tmux):
    found = []

    def walking():
        nonlocal found
        found = cockroach_cells(screen(tmux))
        return any(c == "█" for _, _, c in found)  # a body: a whole cockroach, not only its antennae

    wait_for("cockroaches on the screen", walking)
    return found


def run_cockroaches(roaches, workdir):
    tmux = Tmux(workdir, "cockroaches")
    try:
        command, files = pane_command(roaches, "0", workdir, "PRANKS_SOUND=off")
        tmux.start(command)
        found = wait_for_cockroaches(tmux)
        strange = [cell for cell in found if not is_cockroach_part(cell[2])]
        assert not strange, f"brown cells that are no cockroach part: {strange}"
        tmux.keys("-l", "exit")
        tmux.keys("Enter")
        check_restored(tmux, files, 0)
    finally:
        tmux.stop()


def recorded_peak(path):
    if not os.path.exists(path):
        return 0.0
    samples = array.array("f")
    with open(path, "rb") as f:
        data = f.read()
    samples.frombytes(data[:len(data) // 4 * 4])
    return max((abs(x) for x in samples), default=0.0)


def run_clicks(roaches, workdir):
    for sound, driver in (("on", "disk"), ("off", "disk"), ("on", "no-such-driver")):
        name = f"clicks-{sound}-{driver}"
        recording = os.path.join(workdir, f"{name}.raw")  # beside the run's files, not among them
        environment = (f"PRANKS_SOUND={sound} SDL_AUDIODRIVER={driver} SDL_DISKAUDIOFILE={q(recording)}")
        # Each run its own files: a code left by the run before would end the wait for this one at once.
        run_dir = os.path.join(workdir, name)
        os.mkdir(run_dir)
        tmux = Tmux(run_dir, name)
        try:
            command, files = pane_command(roaches, "0", run_dir, environment)
            tmux.start(command)
            wait_for_cockroaches(tmux)
            if sound == "on" and driver == "disk":
                # The program returned long ago: the clicks come from the routine under the shell.
                wait_for("clicks in the audio device's file", lambda: recorded_peak(recording) > 0.1)
            tmux.keys("-l", "exit")
            tmux.keys("Enter")
            check_restored(tmux, files, 0)
            if sound == "off":
                assert recorded_peak(recording) == 0.0, "the speaker sounded with PRANKS_SOUND=off"
            if driver != "disk":  # SDL's disk driver announces itself on stderr
                assert read_file(files["stderr"]) == "", f"{name}: roaches said {read_file(files['stderr'])!r}"
        finally:
            tmux.stop()


def run_stop(roaches, workdir):
    """An interactive bash with job control in the pane starts roaches; a SIGTSTP from outside stops it."""
    tmux = Tmux(workdir, "stop")
    files = {n: os.path.join(workdir, n) for n in ("before", "stopped", "after", "pid", "code")}
    outer = "outer$ "
    try:
        tmux.start(f"env {SHELL_ENVIRONMENT} PRANKS_SOUND=off PS1={q(outer)} bash --norc --noprofile -i")
        wait_for_text(tmux, "the outer prompt", lambda text: text[0] == outer.rstrip())
        tmux.keys("-l", f"clear; stty -g > {q(files['before'])}; PS1={q(PROMPT)} "
                        f"sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh {q(files['pid'])} {q(roaches)} {LONG_DELAY}")
        tmux.keys("Enter")
        wait_for_text(tmux, "the banner and the inner prompt", banner_and_prompt)
        wait_for("the pid", lambda: os.path.exists(files["pid"]) and read_file(files["pid"]))
        os.kill(int(read_file(files["pid"])), 20)  # SIGTSTP
        wait_for_text(tmux, "the outer shell's prompt after the stop",
                      lambda text: any("Stopped" in line for line in text) and outer.rstrip() in text)
        assert tmux.display("#{cursor_flag}") == "1", "the cursor is hidden while roaches is stopped"
        tmux.keys("-l", f"stty -g > {q(files['stopped'])}")
        tmux.keys("Enter")
        wait_for("the settings while stopped", lambda: os.path.exists(files["stopped"]) and read_file(files["stopped"]))
        assert read_file(files["before"]) == read_file(files["stopped"]), "stty settings differ while stopped"

        tmux.keys("-l", "fg")
        tmux.keys("Enter")
        # Drawn anew: the banner at the top again, and the outer shell's lines gone.
        wait_for_text(tmux, "the screen drawn again",
                      lambda text: text[0] == (BANNER_NAME + BANNER_MESSAGE).rstrip() and not any(
                          "Stopped" in line or outer.rstrip() in line for line in text))
        check_banner(screen(tmux))
        tmux.keys("-l", "echo back again")
        tmux.keys("Enter")
        wait_for_text(tmux, "the echo after fg", lambda text: "back again" in text)

        tmux.keys("-l", "exit 3")
        tmux.keys("Enter")
        wait_for_text(tmux, "the outer prompt after the end", lambda text: outer.rstrip() in text)
        tmux.keys("-l", f"echo $? > {q(files['code'])}; stty -g > {q(files['after'])}")
        tmux.keys("Enter")
        wait_for("the exit code", lambda: os.path.exists(files["after"]) and read_file(files["after"]))
        assert read_file(files["code"]) == "3", f"exit code {read_file(files['code'])}, want 3"
        assert read_file(files["before"]) == read_file(files["after"]), "stty settings differ after the run"
        assert tmux.display("#{cursor_flag}") == "1", "the cursor is not shown after the run"
    finally:
        tmux.stop()


def run_xterm(roaches, workdir):
    vga_green, vga_brown = (0, 170, 0), (170, 85, 0)
    palette_green, palette_yellow = (0, 205, 0), (205, 205, 0)
    command = ["env", "-u", "COLORTERM", "-u", "ENV", "TERM=xterm", "SHELL=/bin/sh", f"PS1={PROMPT}",
               "PRANKS_SOUND=off", roaches, "0"]
    counts = xterm_colours(command, workdir, "the banner and the cockroaches in xterm",
                           lambda counts: (counts[vga_green] > 10 or counts[palette_green] > 10) and (
                               counts[vga_brown] > 20 or counts[palette_yellow] > 20))
    assert counts[palette_green] == 0 and counts[palette_yellow] == 0, \
        f"xterm's own palette shows: {counts.most_common(6)}"


PC_COLUMNS, PC_ROWS = 80, 25  # the PC's text screen, the top-left of the shell's

# Sixel gives colours in whole per cent: the VGA's brown (170, 85, 0) comes back as (171, 84, 0).
BROWN_PIXELS = {(r << 16) | (g << 8) | b for r in range(168, 173) for g in range(83, 88) for b in range(0, 3)}
WHITE_PIXEL, BLACK_PIXEL = 0xFFFFFF, 0x000000


class Cells:
    """A screenshot of an xterm seen cell by cell, the PC's 80 x 25 at its top left: each cell's pixels as
    0xRRGGBB, row by row."""

    def __init__(self, shot):
        self.shot = shot
        self.width, self.height = shot.cell_width, shot.cell_height

    def pixels(self, column, row):
        left = XTERM_BORDER_PX + column * self.width
        top = XTERM_BORDER_PX + row * self.height
        return [self.shot.pixels[(top + y) * self.shot.width + left:(top + y) * self.shot.width + left + self.width]
                for y in range(self.height)]

    def brown_share(self, column, row):
        return sum(p in BROWN_PIXELS for line in self.pixels(column, row) for p in line) / (self.width * self.height)

    def cockroach_cells(self):
        return {(column, row) for row in range(PC_ROWS) for column in range(PC_COLUMNS)
                if any(p in BROWN_PIXELS for line in self.pixels(column, row) for p in line)}

    def heads_on_bodies(self):
        """The cells more than 30 % brown with another such cell right below. Of a cockroach's patterns
        only its head and its body are that brown (over 55 %), and they lie one above the other; the
        rows of antennae and legs keep any other cockroach's away. Head and body meet with scan lines
        set across: the head's last three and the body's first two facing up, the body's last and the
        head's first facing down."""
        heavy = {cell for cell in self.cockroach_cells() if self.brown_share(*cell) > 0.3}
        return [(column, row) for column, row in sorted(heavy) if (column, row + 1) in heavy]

    def text_cells(self):
        return sum(1 for row in range(PC_ROWS) for column in range(PC_COLUMNS)
                   if any(p == BLACK_PIXEL for line in self.pixels(column, row) for p in line))


def screen_of_text_file(workdir):
    """A file for the shell's ENV: the shell clears its screen (the banner too) and fills it with text
    in the terminal's default colours, black on xterm's white."""
    path = os.path.join(workdir, "text.sh")
    with open(path, "w") as f:
        f.write("clear\n")
        for row in range(1, 23):
            f.write(f"echo 'row {row:02}: the quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJ ++'\n")
    return path


def run_xterm_pixels(roaches, workdir, graphics):
    """`roaches 0` in xterm as a VT340, with its white default background, over a screen of text: the
    cockroaches come as sixel pictures of their font patterns. Each picture sets the brown pixels
    alone, so that every other pixel of its cell is the cell's own background, here white: a cell
    that holds brown holds no pure black (the glyph it covers is gone, and there is no black tile)
    and is otherwise all white. The text around is black, so the criterion is per cell, not per
    neighbourhood: a text glyph next to a cockroach touches its cell's edge at most. Each picture
    also covers the whole cell's height: where a head meets its body, both patterns' scan lines are
    set across the cell, so the upper cell's last pixel row and the lower cell's first are brown
    across; a seam (a picture a few rows shorter than the cell, as sixel's bands of 6 rows make it
    when the cell's height is no multiple of 6) leaves a background line there."""
    command = ["env", "-u", "COLORTERM", "-u", "PRANKS_GRAPHICS", f"ENV={screen_of_text_file(workdir)}", "TERM=xterm",
               "SHELL=/bin/sh", f"PS1={PROMPT}", "PRANKS_SOUND=off", *graphics, roaches, "0"]

    def text_and_a_whole_cockroach(shot):
        cells = Cells(shot)
        return cells.text_cells() > 1000 and cells.heads_on_bodies()

    # A sixel picture on the terminal's last row would scroll the screen, so there the cockroaches are
    # drawn in symbols: one row more than the PC's screen has them all in pixels.
    name = "roaches-xterm-" + ("sixel" if graphics else "asked")
    shot = xterm_screens(command, workdir, "text and a whole cockroach in xterm", text_and_a_whole_cockroach,
                         PC_COLUMNS, PC_ROWS + 1, ["-ti", "vt340"], name)
    cells = Cells(shot)
    cockroach = cells.cockroach_cells()
    pairs = cells.heads_on_bodies()
    print(f"  cells {cells.width} x {cells.height}; {len(cockroach)} cells hold brown; heads on bodies at {pairs}")
    faults = []
    for column, row in sorted(cockroach):
        pixels = [p for line in cells.pixels(column, row) for p in line if p not in BROWN_PIXELS]
        black = sum(p == BLACK_PIXEL for p in pixels)
        white = sum(p == WHITE_PIXEL for p in pixels)
        if black or white != len(pixels):
            faults.append(f"cell {column},{row} holds brown, {black} black pixels and {len(pixels) - black - white} "
                          f"others of {len(pixels)} not brown")
    for column, row in pairs:
        for where, line in (("last pixel row", cells.pixels(column, row)[-1]),
                            ("first pixel row of the cell below", cells.pixels(column, row + 1)[0])):
            brown = sum(p in BROWN_PIXELS for p in line)
            if brown != cells.width:
                faults.append(f"a seam: cell {column},{row}'s {where} has {brown} of {cells.width} pixels brown")
    assert not faults, "\n  ".join(["the cockroaches in pixels:"] + faults)


def run_size(roaches, workdir):
    """The shell's terminal is the pane's size, and a line longer than the PC's screen stays one line."""
    long_line = "0" * 110
    for columns, rows in ((120, 40), (80, 24)):
        run_dir = os.path.join(workdir, f"{columns}x{rows}")
        os.mkdir(run_dir)
        tmux = Tmux(run_dir, f"size-{columns}x{rows}")
        try:
            command, files = pane_command(roaches, LONG_DELAY, run_dir, "PRANKS_SOUND=off")
            tmux.start(command, columns, rows)
            wait_for_text(tmux, "the banner and the prompt below it", banner_and_prompt, rows)
            tmux.keys("-l", "stty size")
            tmux.keys("Enter")
            wait_for_text(tmux, f"the shell's size at {columns} x {rows}",
                          lambda text: text[2] == f"{rows} {columns}" and text[3] == PROMPT.rstrip(), rows)
            if columns > len(long_line):
                tmux.keys("-l", f"printf '%0{len(long_line)}d\\n' 0")
                tmux.keys("Enter")
                wait_for_text(tmux, "the long line on one row",
                              lambda text: text[4] == long_line and text[5] == PROMPT.rstrip(), rows)
            tmux.keys("-l", "exit")
            tmux.keys("Enter")
            check_restored(tmux, files, 0)
        finally:
            tmux.stop()


def cockroach_places(rows):
    """Where the pane shows a part of a cockroach: a brown character or a stand-in."""
    return {(column, row) for row, line in enumerate(rows) for column, cell in enumerate(line)
            if cell[0] != " " and (cell[1] == BROWN or is_cockroach_part(cell[0]))}


class ShellSize:
    """Asks the shell inside for its terminal's size (`stty size` into a file: on the screen the
    answer may lie under a cockroach), one question at a time."""

    def __init__(self, tmux, workdir):
        self.tmux, self.workdir = tmux, workdir
        self.asked = 0
        self.answer = None

    def wait_for(self, columns, rows):
        def follows():
            answer = os.path.join(self.workdir, f"size{self.asked}")
            if self.asked == 0 or os.path.exists(answer):
                self.answer = read_file(answer) if self.asked else None
                if self.answer == f"{rows} {columns}":
                    return True
                self.asked += 1
                answer = os.path.join(self.workdir, f"size{self.asked}")
                self.tmux.keys("-l", f"stty size > {q(answer)}.part && mv {q(answer)}.part {q(answer)}")
                self.tmux.keys("Enter")
            return False

        try:
            wait_for(f"the shell to take {columns} x {rows}", follows)
        except AssertionError:
            raise AssertionError(f"the shell's size stays {self.answer!r} in a {columns} x {rows} pane")


def watch_walk(tmux, columns, rows, moves=3):
    """Captures the pane until the cockroaches have moved `moves` times; in every capture they are
    within the PC's top-left 80 x 25."""
    seen = set()
    changes = 0

    def walked():
        nonlocal seen, changes
        shown = screen(tmux, rows)
        places = cockroach_places(shown)
        outside = sorted((column, row) for column, row in places if column >= PC_COLUMNS or row >= PC_ROWS)
        assert not outside, (f"cockroach parts outside the top-left {PC_COLUMNS} x {PC_ROWS} of a {columns} x {rows} "
                             f"pane, at (column, row) {outside[:8]}:\n" + "\n".join(rows_text(shown)))
        if places and places != seen:
            changes += 1
            seen = places
        return changes > moves

    wait_for(f"the cockroaches to walk in a {columns} x {rows} pane", walked)


# Pane sizes, from the first: the PC's screen wider and taller than the pane, and smaller (the pane
# then shows its top-left alone).
RESIZES = {"resize-120x40": [(120, 40), (90, 30), (120, 40)],
           "resize-80x24": [(80, 24), (100, 30), (60, 20), (80, 24)]}


def run_resize(roaches, workdir, sizes):
    """`roaches 0` in a pane that changes its size while the cockroaches walk: at each size the shell
    takes the pane's size, and the cockroaches stay within the PC's screen."""
    tmux = Tmux(workdir, "resize")
    try:
        command, files = pane_command(roaches, "0", workdir, "PRANKS_SOUND=off")
        tmux.start(command, *sizes[0])
        shell_size = ShellSize(tmux, workdir)
        for step, (columns, rows) in enumerate(sizes):
            if step > 0:
                tmux.resize(columns, rows)
            shell_size.wait_for(columns, rows)
            # In a pane narrower than the PC's screen no cockroach can show outside it.
            if columns >= PC_COLUMNS:
                watch_walk(tmux, columns, rows)
        tmux.keys("-l", "exit")
        tmux.keys("Enter")
        check_restored(tmux, files, 0)
    finally:
        tmux.stop()


def run_title(roaches, workdir):
    tmux = Tmux(workdir, "title")
    try:
        # A second env leaves out what the shell's environment sets: roaches asks the terminal all it can.
        command, files = pane_command(roaches, LONG_DELAY, workdir,
                                      "PRANKS_SOUND=off env -u COLORTERM -u PRANKS_GRAPHICS", titled=True)
        tmux.start(command)

        def start():
            wait_for_text(tmux, "the banner and the prompt below it", banner_and_prompt)

        def end():
            tmux.keys("-l", "exit")
            tmux.keys("Enter")
            check_restored(tmux, files, 0)

        check_title_kept(tmux, start, end)
    finally:
        tmux.stop()


def main():
    cases = {"session": run_session, "cockroaches": run_cockroaches, "clicks": run_clicks, "stop": run_stop,
             "xterm": run_xterm, "size": run_size, "title": run_title}
    cases.update({name: functools.partial(run_resize, sizes=sizes) for name, sizes in RESIZES.items()})
    cases.update({"xterm-pixels": functools.partial(run_xterm_pixels, graphics=[]),
                  "xterm-pixels-sixel": functools.partial(run_xterm_pixels, graphics=["PRANKS_GRAPHICS=sixel"])})
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        print(__doc__, file=sys.stderr)
        return 2
    if not sys.argv[2].startswith("xterm") and (shutil.which("tmux") is None or (sys.argv[2] == "stop" and shutil.which("bash") is None)):
        print("tmux (or bash) is not installed: skipped")
        return SKIPPED
    roaches = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="pranks-e2e-") as workdir:
        try:
            cases[sys.argv[2]](roaches, workdir=workdir)
        except (AssertionError, subprocess.SubprocessError) as failure:
            print(f"FAILED: {failure}", file=sys.stderr)
            return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
