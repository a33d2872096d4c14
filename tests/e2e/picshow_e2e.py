#!/usr/bin/env python3
"""picshow in a real terminal: a detached 80 x 25 tmux session, which passes no pixel graphics.

shown: the shipped picture shows as colour symbols over most of the pane; a key ends it with exit code
0, the terminal's settings and cursor as they were, and the key does not reach the shell.
cga:   picshow /CGA prints "Inappropriate video card." and returns 2; what the pane showed before stays.
title: asking the terminal, showing the picture and ending leave the pane's title and paste buffers alone.
xterm: in a 120 x 45 xterm as a VT340 (which passes sixel) the picture shows in pixels, all its colours,
       within the largest sixel image.

Usage: picshow_e2e.py PICSHOW CASE. Exits 77 (skipped) when tmux is missing (for xterm: when xterm, Xvfb
or xwd is).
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


def run_title(picshow, workdir):
    tmux = e2e.Tmux(workdir, "picshow-title")
    # Nothing forces the graphics: picshow asks the terminal which it takes.
    command, files = e2e.pane_command(picshow, workdir, "-u COLORTERM -u PRANKS_GRAPHICS TERM=tmux-256color",
                                      titled=True)
    try:
        tmux.start(command)

        def start():
            e2e.wait_for("the picture as symbols", lambda: coloured_cells(e2e.parse_capture(tmux.capture())) > 1200)

        def end():
            tmux.keys("x")
            e2e.check_restored(tmux, files, 0)

        e2e.check_title_kept(tmux, start, end)
    finally:
        tmux.stop()


# The picture's palette: the 16 standard colours, with (170, 170, 0) for dark yellow.
PICTURE_PALETTE = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 170, 0),
                   (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
                   (255, 85, 255), (255, 255, 85), (255, 255, 255)]
CYAN = 3  # the desktop behind the broken windows
SIXEL_LIMIT_PX = 1000  # xterm's largest sixel image unless its maxGraphicSize says otherwise


def palette_index(rgb):
    """The palette entry that a shown colour is, allowing for sixel's colours in whole per cent (a
    level of 170 comes back as 171)."""
    for index, colour in enumerate(PICTURE_PALETTE):
        if all(abs(a - b) <= 2 for a, b in zip(rgb, colour)):
            return index
    return None


def run_xterm(picshow, workdir):
    """xterm 379 as a VT340 names sixel in its device attributes: picshow, asked, shows the picture as
    pixels, all its colours, within the largest sixel image and as wide as that lets it be."""
    columns, rows = 120, 45
    command = ["env", "-u", "COLORTERM", "-u", "PRANKS_GRAPHICS", "TERM=xterm", "PRANKS_SOUND=off", picshow]
    area = {}

    def cyan_over_a_sixth(shot):
        counts = shot.colours(step=2)
        area["cyan"] = sum(n for rgb, n in counts.items() if palette_index(rgb) == CYAN) * 4
        return area["cyan"] > shot.width * shot.height // 6

    shot = e2e.xterm_screens(command, workdir, "the picture in xterm", cyan_over_a_sixth, columns, rows,
                             ["-ti", "vt340", "-fs", "11"], "picshow-xterm")
    width, height, cell_width, cell_height = shot.width, shot.height, shot.cell_width, shot.cell_height
    index_of = {p: palette_index((p >> 16, (p >> 8) & 0xFF, p & 0xFF)) for p in set(shot.pixels)}
    indices = [index_of[p] for p in shot.pixels]
    # The desktop's cyan spans the picture from edge to edge: its bounds are the picture's.
    cyan = [(i % width, i // width) for i, index in enumerate(indices) if index == CYAN]
    left, right = min(x for x, _ in cyan), max(x for x, _ in cyan) + 1
    top, bottom = min(y for _, y in cyan), max(y for _, y in cyan) + 1
    print(f"  window {width} x {height}, cells {cell_width} x {cell_height}, the picture {right - left} x "
          f"{bottom - top} at {left},{top}; cyan over {area['cyan']} pixels")
    assert right - left <= SIXEL_LIMIT_PX and bottom - top <= SIXEL_LIMIT_PX, "the picture exceeds the sixel limit"
    assert right - left >= width * 3 // 4, "the picture does not take the window's width"
    # One character cell shows at most two colours, its foreground and background: a cell of three or
    # more of the picture's colours is drawn in pixels.
    many = 0
    cells = 0
    for row in range(rows):
        for column in range(columns):
            x0, y0 = e2e.XTERM_BORDER_PX + column * cell_width, e2e.XTERM_BORDER_PX + row * cell_height
            if not (left <= x0 and x0 + cell_width <= right and top <= y0 and y0 + cell_height <= bottom):
                continue
            cells += 1
            shown = {indices[y * width + x] for y in range(y0, y0 + cell_height) for x in range(x0, x0 + cell_width)}
            many += len(shown - {None}) >= 3
    present = {index for index in indices if index is not None}
    print(f"  {many} of the picture's {cells} cells hold three colours or more; palette entries shown: "
          f"{sorted(present)}")
    assert many > cells // 20, "the picture is not drawn in pixels"
    assert len(present) == len(PICTURE_PALETTE), f"palette entries missing: {set(range(16)) - present}"


def main():
    picshow, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    if shutil.which("tmux") is None and case != "xterm":
        return e2e.SKIPPED
    with tempfile.TemporaryDirectory() as workdir:
        {"shown": run_shown, "cga": run_cga, "title": run_title, "xterm": run_xterm}[case](picshow, workdir)
    print(f"picshow e2e {case}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
