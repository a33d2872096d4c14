#!/usr/bin/env python3
"""picshow in a real terminal: a detached 80 x 25 tmux session, which passes no pixel graphics.

shown: the shipped picture shows as colour symbols over most of the pane; a key ends it with exit code
0, the terminal's settings and cursor as they were, and the key does not reach the shell.
cga:   picshow /CGA prints "Inappropriate video card." and returns 2; what the pane showed before stays.

Usage: picshow_e2e.py PICSHOW CASE. Exits 77 (skipped) when tmux is missing.
"""

import os
import shutil
import sys
import tempfile

import terminal_e2e as e2e


def coloured_cells(cells):
    plain = ("default",)
    return sum(1 for line in cells for _, fg, bg, _ in line if fg != plain or bg != plain)


def run_shown(picshow, workdir):
    tmux = e2e.Tmux(workdir, "picshow")
    command, files = e2e.pane_command(picshow, workdir, e2e.environment_for("256"))
    try:
        tmux.start(command)
        # The 4:3 picture fills 67 of 80 columns on all 25 rows: most cells carry a colour.
        e2e.wait_for("the picture as symbols",
                     lambda: coloured_cells(e2e.parse_capture(tmux.capture())) > 1200)
        tmux.keys("x")
        e2e.check_restored(tmux, files, 0)
        text = tmux.run("capture-pane", "-p", "-t", "e2e").stdout
        assert "x" not in text, f"the key reached the shell:\n{text}"
    finally:
        tmux.stop()


def run_cga(picshow, workdir):
    tmux = e2e.Tmux(workdir, "picshow-cga")
    code = os.path.join(workdir, "code")
    q = lambda s: "'" + s.replace("'", "'\\''") + "'"
    script = (f"echo BEFORE PICSHOW; {q(picshow)} /CGA; echo $? > {q(code)}; exec sleep 100000")
    try:
        tmux.start(f"env {e2e.environment_for('256')} PRANKS_HOST=terminal sh -c {q(script)}")
        e2e.wait_for("picshow to end", lambda: os.path.exists(code) and e2e.read_file(code))
        assert e2e.read_file(code) == "2", f"exit code {e2e.read_file(code)}, want 2"
        lines = tmux.run("capture-pane", "-p", "-t", "e2e").stdout.split("\n")
        assert lines[0] == "BEFORE PICSHOW", f"the screen before was not left alone: {lines[:3]!r}"
        assert lines[1] == "Inappropriate video card.", f"no message below it: {lines[:3]!r}"
    finally:
        tmux.stop()


def main():
    if shutil.which("tmux") is None:
        return e2e.SKIPPED
    picshow, case = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as workdir:
        {"shown": run_shown, "cga": run_cga}[case](picshow, workdir)
    print(f"picshow e2e {case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
