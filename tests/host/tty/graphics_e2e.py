#!/usr/bin/env python3
"""A graphics mode in a real terminal: a detached 80 x 25 tmux session, which passes no pixel graphics.

The picture must show as colour symbols, each quarter in its VGA colour's nearest of 256; a key must end
it; then the program's text screen shows, the exit code is 0, the key has not reached the shell, and
the terminal's settings and cursor are as they were. The start-up questions change neither the pane's
title (tmux takes an APC string for one) nor tmux's paste buffers.

Usage: graphics_e2e.py DEMO. Exits 77 (skipped) when tmux is missing.
"""

import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import terminal_e2e as e2e  # noqa: E402  the tmux harness of the other end-to-end tests

# The quarters' colours, VGA 1 to 4 in mode 12h's default palette, as the terminal keeps them in 256.
QUARTERS = {name: ("256", e2e.nearest_256(rgb)) for name, rgb in
            (("blue", 0x0000AA), ("green", 0x00AA00), ("cyan", 0x00AAAA), ("red", 0xAA0000))}


def quarter_of(column, row):
    # Symbols on 80 x 25 with no cell size told: cells twice as tall as wide, so the 4:3 picture is
    # 67 columns from column 6 (0-based) on all 25 rows.
    left = 6 + 67 // 2
    if column < left:
        return "blue" if row < 12 else "cyan"
    return "green" if row < 12 else "red"


def picture_shown(cells):
    # Away from the edges where the quarters meet: every cell shows its quarter's colour.
    for row in list(range(1, 11)) + list(range(14, 24)):
        for column in list(range(8, 36)) + list(range(42, 71)):
            if column >= len(cells[row]):
                return False
            _, fg, bg, _ = cells[row][column]
            if QUARTERS[quarter_of(column, row)] not in (fg, bg):
                return False
    return True


def main():
    if shutil.which("tmux") is None:
        return e2e.SKIPPED
    demo = sys.argv[1]
    with tempfile.TemporaryDirectory() as workdir:
        tmux = e2e.Tmux(workdir, "graphics")
        command, files = e2e.pane_command(demo, workdir, e2e.environment_for("256"))
        try:
            tmux.start(command)
            last = []

            def shown():
                nonlocal last
                last = e2e.parse_capture(tmux.capture())
                return picture_shown(last)

            try:
                e2e.wait_for("the picture as symbols", shown)
            except AssertionError:
                raise AssertionError("the picture never showed:\n" + tmux.capture())
            tmux.keys("x")
            e2e.check_restored(tmux, files, 0)
            # A pane that ran nothing of ours shows the title that ours must still have.
            tmux.run("new-window", "-d", "-t", "e2e:9", "sleep 100000")
            untouched = tmux.run("display-message", "-p", "-t", "e2e:9", "#{pane_title}").stdout.strip()
            title = tmux.display("#{pane_title}")
            assert title == untouched, f"the pane's title became {title!r} (a fresh pane's is {untouched!r})"
            buffers = tmux.run("list-buffers").stdout
            assert buffers == "", f"tmux's paste buffers changed: {buffers!r}"
            text = tmux.run("capture-pane", "-p", "-t", "e2e").stdout.split("\n")
            assert text[1].rstrip() == "BACK IN TEXT", f"the text screen is not back: {text[:4]!r}"
            assert "x" not in "".join(text[2:]), f"the key reached the shell: {text[:4]!r}"
            for row, line in enumerate(e2e.parse_capture(tmux.capture())):
                for _, fg, bg, _ in line:
                    assert fg not in QUARTERS.values() and bg not in QUARTERS.values(), \
                        f"the picture is still on row {row + 1}"
        finally:
            tmux.stop()
    print("graphics e2e: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
