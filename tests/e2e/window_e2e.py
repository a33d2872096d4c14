#!/usr/bin/env python3
"""The programs in the window host on a virtual X server, against the headless host's PNG of the same moment.

Each case starts Xvfb, runs the program with PRANKS_HOST=window, screenshots its window with xwd and
compares every pixel with the headless host's PNG scaled the way a window shows it: the picture at a
4:3 aspect, centred, each window pixel the picture pixel that its centre falls in, black around.

fakeide-start: the start-up screen.          fakeide-menu: after x, the File pull-down open (f).
fakeide-resized: that, in a window resized to 1000 x 600.
picshow-vga:   the shipped picture, mode 12h. picshow-ega:  /EGA, mode 10h, its top 350 rows.
sdpic-cga:     a one-plane picture through sdpic-show /CGA, mode 6.
close-keys:    x, then Esc on the menu bar: fakeide's own end, exit code 0.
display-gone:  the X server ends under a running fakeide: it ends as a closed window does, 129.
sigterm:       SIGTERM to a fakeide in the window: 128 + 15, through the host's way out.
no-display:    without DISPLAY and WAYLAND_DISPLAY, or with a DISPLAY that is not there: one line naming
               what is missing, exit code 2.
roaches-shell: roaches with SHELL=/bin/sh: `echo hi$((1+1))` typed with xdotool shows hi2 in the
               window, drawn from the console font's glyphs (read here from the PSF file itself);
               `exit 3` ends roaches with 3.

Usage: window_e2e.py BUILD_DIR CASE. Exits 77 (skipped) when Xvfb, xwd, xdotool or pngtopnm is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_e2e as e2e  # noqa: E402

ASPECT = 4 / 3


def read_ppm(data):
    """A binary PPM's width, height and bytes (netpbm's own writer: one space or newline after each field)."""
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", f"not an 8-bit PPM: {fields}"
    return int(fields[1]), int(fields[2]), data[at + 1:]


def read_png(path):
    return read_ppm(subprocess.run(["pngtopnm", path], check=True, capture_output=True).stdout)


def expected_window(picture, width, height):
    """The window's pixels (0xRRGGBB) for a picture in a window of width x height, as the brief for the
    window host says: 4:3, centred, nearest pixel by centre, black bars."""
    pw, ph, rgb = picture
    shown_h = round(pw / ASPECT)
    if width * shown_h <= height * pw:
        place_w, place_h = width, width * shown_h // pw
    else:
        place_w, place_h = height * pw // shown_h, height
    x0, y0 = (width - place_w) // 2, (height - place_h) // 2
    out = [0] * (width * height)
    for y in range(place_h):
        sy = int((y + 0.5) * ph / place_h)
        row = sy * pw * 3
        for x in range(place_w):
            sx = int((x + 0.5) * pw / place_w)
            i = row + 3 * sx
            out[(y0 + y) * width + x0 + x] = rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]
    return out


def differences(expected, shot, limit=6):
    found = []
    for i, (want, got) in enumerate(zip(expected, shot.pixels)):
        if want != got:
            found.append(f"({i % shot.width}, {i // shot.width}): window {got:06X}, headless {want:06X}")
            if len(found) == limit:
                break
    return found


class Display:
    """A virtual X server of 1280 x 1024 at 24 bits, on a display number it picks itself."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                        "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.name = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            self.env.pop(name, None)

    def stop(self):
        if self.server.poll() is None:
            self.server.terminate()
            self.server.wait(timeout=e2e.PATIENCE_S)


# SDL's D-Bus and X libraries keep allocations of their own to the end: not the program's leaks.
LSAN_OPTIONS = ("print_suppressions=0:suppressions="
                + os.path.join(os.path.dirname(os.path.abspath(__file__)), "window_lsan.supp"))


def window_environment(display, workdir):
    return dict(display.env, PRANKS_HOST="window", PRANKS_SOUND="off", LSAN_OPTIONS=LSAN_OPTIONS)


class Window:
    """A program in the window host on `display`."""

    def __init__(self, display, command, workdir, title=None):
        self.display, self.workdir = display, workdir
        self.process = subprocess.Popen(command, env=window_environment(display, workdir), cwd=workdir,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.title = title or os.path.basename(command[0])
        self.id = None
        e2e.wait_for(f"the window of {self.title}", self.find)

    def find(self):
        found = subprocess.run(["xdotool", "search", "--name", f"^{self.title}$"], env=self.display.env,
                               capture_output=True, text=True)
        ids = found.stdout.split()
        if ids:
            self.id = ids[0]
        return bool(ids)

    def keys(self, *names):
        for name in names:
            subprocess.run(["xdotool", "key", "--window", self.id, name], env=self.display.env, check=True)

    def shot(self):
        path = os.path.join(self.workdir, "window.xwd")
        with open(path, "wb") as f:
            taken = subprocess.run(["xwd", "-id", self.id, "-silent"], env=self.display.env, stdout=f,
                                   stderr=subprocess.DEVNULL)
        return e2e.Screenshot(path) if taken.returncode == 0 else None

    def end(self):
        out, err = self.process.communicate(timeout=e2e.PATIENCE_S)
        return self.process.returncode, out.decode(), err.decode()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def headless_png(command, workdir, keys="", name="headless"):
    path = os.path.join(workdir, f"{name}.png")
    env = dict(os.environ, PRANKS_HOST="headless", PRANKS_KEYS=keys, PRANKS_SCREEN_OUT=path, PRANKS_SOUND="off")
    subprocess.run(command, env=env, cwd=workdir, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   timeout=e2e.PATIENCE_S)
    return read_png(path)


def check_shows(window, picture, what):
    """Waits until the window shows `picture` as the window host must show it, pixel for pixel."""
    last = []

    def same():
        nonlocal last
        shot = window.shot()
        if shot is None:
            return False
        # The first window of a 1280 x 1024 desktop: the 4:3 picture at the largest whole scale that fits.
        last = differences(expected_window(picture, shot.width, shot.height), shot)
        if os.environ.get("PRANKS_E2E_SHOTS"):
            shutil.copyfile(shot.path, os.path.join(os.environ["PRANKS_E2E_SHOTS"], f"{what}.xwd"))
        return not last

    try:
        e2e.wait_for(what, same)
    except AssertionError:
        raise AssertionError(f"{what}: the window never showed the headless picture:\n" + "\n".join(last))


def run_compared(build, workdir, command, keys, what, size=None, title=None, resize=None):
    """The window after `keys` against the headless PNG after the same keys, at its first size and
    then, if `resize` asks for another, at that."""
    picture = headless_png(command, workdir, " ".join(keys))
    display = Display()
    window = None
    try:
        window = Window(display, command, workdir, title)
        window.keys(*keys)
        check_shows(window, picture, "the first size")
        if resize is not None:
            subprocess.run(["xdotool", "windowsize", window.id, str(resize[0]), str(resize[1])], env=display.env,
                           check=True)
        check_shows(window, picture, what)
        if size is not None:
            shot = window.shot()
            assert (shot.width, shot.height) == size, f"a window of {shot.width} x {shot.height}, want {size}"
    finally:
        if window is not None:
            window.stop()
        display.stop()


def one_plane_picture(build, workdir):
    """A 640 x 200 black and white picture through sdpic make: a one-plane picture, the kind CGA shows."""
    ppm = os.path.join(workdir, "stripes.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 640 200 255\n")
        for y in range(200):
            f.write(b"".join(b"\xff\xff\xff" if (x // 8 + y // 10) % 2 else b"\0\0\0" for x in range(640)))
    png = os.path.join(workdir, "stripes.png")
    with open(png, "wb") as f:
        subprocess.run(["pnmtopng", ppm], check=True, stdout=f)
    picture = os.path.join(workdir, "STRIPES.EXE")
    subprocess.run([os.path.join(build, "main", "sdpic"), "make", "--colours=2", png, picture], check=True,
                   stdout=subprocess.DEVNULL)
    return picture


def run_close_keys(build, workdir):
    display = Display()
    window = None
    try:
        window = Window(display, [os.path.join(build, "main", "fakeide")], workdir)
        window.keys("x", "Escape")
        code, _, err = window.end()
        assert code == 0, f"exit code {code} after Esc, want 0; stderr {err!r}"
    finally:
        if window is not None:
            window.stop()
        display.stop()


def run_display_gone(build, workdir):
    fakeide = [os.path.join(build, "main", "fakeide")]
    picture = headless_png(fakeide, workdir)
    display = Display()
    window = None
    try:
        window = Window(display, fakeide, workdir)
        check_shows(window, picture, "fakeide-start")
        display.stop()
        code, _, err = window.end()
        assert code == 129, f"exit code {code} when the display went, want 129; stderr:\n{err}"
    finally:
        if window is not None:
            window.stop()
        display.stop()


def run_sigterm(build, workdir):
    fakeide = [os.path.join(build, "main", "fakeide")]
    picture = headless_png(fakeide, workdir)
    display = Display()
    window = None
    try:
        window = Window(display, fakeide, workdir)
        check_shows(window, picture, "fakeide-start")
        window.process.terminate()
        code, _, err = window.end()
        assert code == 128 + 15, f"exit code {code} after SIGTERM, want 143; stderr:\n{err}"
    finally:
        if window is not None:
            window.stop()
        display.stop()


def psf_glyphs(path):
    """The 8 x 16 glyphs of a console font (PSF 1 or 2, gzip compressed or not) by Unicode character."""
    import gzip
    import struct
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    glyphs = {}
    if data[:2] == b"\x36\x04":
        count, size, start = (512 if data[2] & 1 else 256), data[3], 4
        table = data[start + count * size:]
        index, entries = 0, struct.unpack(f"<{len(table) // 2}H", table[:len(table) // 2 * 2])
        sequence = False
        for u in entries:
            if u == 0xFFFF:
                index, sequence = index + 1, False
            elif u == 0xFFFE:
                sequence = True
            elif not sequence:
                glyphs.setdefault(chr(u), data[start + index * size:start + index * size + 16])
        return glyphs
    start, _, count, size = struct.unpack("<4I", data[8:24])
    table, index = data[start + count * size:], 0
    for entry in table.split(b"\xff"):
        if index >= count:
            break
        for character in entry.split(b"\xfe")[0].decode("utf-8", "replace"):
            glyphs.setdefault(character, data[start + index * size:start + index * size + 16])
        index += 1
    return glyphs


LIGHT_GREY = 0xAAAAAA  # the shell's default foreground on the PC's screen, over black


def text_row_shows(shot, glyphs, text):
    """Whether some cell row of the 80 x 25 screen in the window starts with `text` in light grey on
    black: each window pixel is the picture pixel its centre falls in (as expected_window maps them)."""
    pw, ph = 720, 400
    shown_h = round(pw / ASPECT)
    if shot.width * shown_h <= shot.height * pw:
        place_w, place_h = shot.width, shot.width * shown_h // pw
    else:
        place_w, place_h = shot.height * pw // shown_h, shot.height
    x0, y0 = (shot.width - place_w) // 2, (shot.height - place_h) // 2
    for row in range(25):
        same = True
        for y in range(place_h):
            sy = int((y + 0.5) * ph / place_h)
            if sy // 16 != row:
                continue
            for x in range(place_w):
                sx = int((x + 0.5) * pw / place_w)
                column, dot = sx // 9, sx % 9
                if column >= len(text):
                    break
                lit = dot < 8 and glyphs[text[column]][sy % 16] >> (7 - dot) & 1
                if shot.pixels[(y0 + y) * shot.width + x0 + x] != (LIGHT_GREY if lit else 0):
                    same = False
                    break
            if not same:
                break
        if same:
            return True
    return False


def run_roaches_shell(build, workdir):
    glyphs = psf_glyphs(os.environ.get("PRANKS_FONT") or "/usr/share/consolefonts/FullCyrSlav-VGA16.psf.gz")
    display = Display()
    display.env = dict(display.env, SHELL="/bin/sh", ENV="", PS1="$ ")
    window = None
    try:
        # The default delay: no cockroach walks before the test is done.
        window = Window(display, [os.path.join(build, "main", "roaches")], workdir)
        subprocess.run(["xdotool", "type", "--window", window.id, "echo hi$((1+1))"], env=display.env, check=True)
        window.keys("Return")
        e2e.wait_for("hi2 in the window", lambda: (shot := window.shot()) is not None
                     and text_row_shows(shot, glyphs, "hi2"))
        subprocess.run(["xdotool", "type", "--window", window.id, "exit 3"], env=display.env, check=True)
        # The window may be gone before the key's release reaches it.
        subprocess.run(["xdotool", "key", "--window", window.id, "Return"], env=display.env,
                       stderr=subprocess.DEVNULL)
        code, _, err = window.end()
        assert code == 3, f"exit code {code} after exit 3, want 3; stderr {err!r}"
    finally:
        if window is not None:
            window.stop()
        display.stop()


def run_refused(command, env, want):
    done = subprocess.run(command, env=dict(env, LSAN_OPTIONS=LSAN_OPTIONS), stdin=subprocess.DEVNULL,
                          capture_output=True, text=True,
                          timeout=e2e.PATIENCE_S)
    assert done.returncode == 2, f"exit code {done.returncode}, want 2"
    assert done.stdout == "", f"something happened before the refusal: {done.stdout!r}"
    lines = done.stderr.splitlines()
    assert len(lines) == 1 and lines[0].startswith(want), f"stderr {done.stderr!r}, want one line {want}..."


def main():
    build, case = sys.argv[1], sys.argv[2]
    tools = ("Xvfb", "xwd", "xdotool", "pngtopnm", "pnmtopng")
    if case != "no-display" and not all(shutil.which(tool) for tool in tools):
        print("Xvfb, xwd, xdotool or netpbm is not installed: skipped")
        return e2e.SKIPPED
    fakeide = [os.path.join(build, "main", "fakeide")]
    picshow = [os.path.join(build, "main", "picshow")]
    with tempfile.TemporaryDirectory() as workdir:
        if case == "fakeide-start":
            run_compared(build, workdir, fakeide, [], "fakeide-start", size=(720, 540))
        elif case == "fakeide-menu":
            run_compared(build, workdir, fakeide, ["x", "f"], "fakeide-menu")
        elif case == "fakeide-resized":
            # Wider than 4:3: black bars left and right; the picture stretched to the new height.
            run_compared(build, workdir, fakeide, ["x", "f"], "fakeide-resized", size=(1000, 600), resize=(1000, 600))
        elif case == "picshow-vga":
            # The window keeps the size it opened at for the text screen; the 4:3 picture fills it.
            run_compared(build, workdir, picshow, [], "picshow-vga", size=(720, 540))
        elif case == "picshow-ega":
            run_compared(build, workdir, picshow + ["/EGA"], [], "picshow-ega")
        elif case == "sdpic-cga":
            picture = one_plane_picture(build, workdir)
            show = [os.path.join(build, "main", "sdpic-show"), "/CGA", picture]
            # The window names the program and the file it shows, as its messages do.
            run_compared(build, workdir, show, [], "sdpic-cga", title=re.escape(f"sdpic: {picture}"))
        elif case == "close-keys":
            run_close_keys(build, workdir)
        elif case == "display-gone":
            run_display_gone(build, workdir)
        elif case == "sigterm":
            run_sigterm(build, workdir)
        elif case == "no-display":
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
            run_refused(fakeide, dict(env, PRANKS_HOST="window"), "fakeide: no display: ")
            # A display named that is not there: SDL cannot open it.
            run_refused(fakeide, dict(env, PRANKS_HOST="window", DISPLAY=":9999"), "fakeide: no display: SDL cannot")
        elif case == "roaches-shell":
            run_roaches_shell(build, workdir)
        else:
            raise SystemExit(f"unknown case {case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
