#!/usr/bin/env python3
"""roaches on the pty host in a real terminal: a detached 80 x 25 tmux session, the shell /bin/sh.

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
Exits 77 (skipped) when tmux is missing (for xterm: when xterm, Xvfb or xwd is).
"""

import array
import os
import subprocess
import shlex
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal_e2e import (SKIPPED, VGA_RGB, Tmux, check_restored, parse_capture,  # noqa: E402
                          read_file, wait_for, xterm_colours)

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


def pane_command(roaches, arguments, workdir, environment):
    """The pane's shell: notes the settings before and after, the host's pid and exit code, then idles
    so that the pane stays as roaches left it."""
    files = {n: os.path.join(workdir, n) for n in ("before", "after", "pid", "code", "stderr")}
    script = (f"stty -g > {q(files['before'])}; "
              f"sh -c 'echo $$ > \"$1\"; shift; exec \"$@\"' sh {q(files['pid'])} {q(roaches)} {arguments} "
              f"2> {q(files['stderr'])}; "
              f"echo $? > {q(files['code'])}; stty -g > {q(files['after'])}; exec sleep 100000")
    return f"env {SHELL_ENVIRONMENT} {environment} sh -c {q(script)}", files


def rows_text(rows):
    return ["".join(cell[0] for cell in row).rstrip() for row in rows]


def screen(tmux):
    return parse_capture(tmux.capture())


def wait_for_text(tmux, what, condition):
    last = []

    def holds():
        nonlocal last
        last = rows_text(screen(tmux))
        return condition(last)

    try:
        wait_for(what, holds)
    except AssertionError:
        raise AssertionError(f"timed out waiting for {what}; the pane:\n" + "\n".join(last))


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
        wait_for_text(tmux, "the banner and the prompt below it",
                      lambda text: text[0] == (BANNER_NAME + BANNER_MESSAGE).rstrip() and text[1] == PROMPT.rstrip())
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
        wait_for_text(tmux, "the banner and the inner prompt",
                      lambda text: text[0] == (BANNER_NAME + BANNER_MESSAGE).rstrip() and text[1] == PROMPT.rstrip())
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


def main():
    cases = {"session": run_session, "cockroaches": run_cockroaches, "clicks": run_clicks, "stop": run_stop,
             "xterm": run_xterm}
    if len(sys.argv) != 3 or sys.argv[2] not in cases:
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[2] != "xterm" and (shutil.which("tmux") is None or (sys.argv[2] == "stop" and shutil.which("bash") is None)):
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
