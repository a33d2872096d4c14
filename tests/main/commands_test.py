#!/usr/bin/env python3
"""The programs as Linux commands: --help, --version, a bad setting and the texts that need no terminal.

Each program runs with standard input from /dev/null and its output on pipes, in a session of its own
whose controlling terminal is a pseudo-terminal that this test holds: whatever the program sent to
/dev/tty would arrive there, and nothing may. picshow's texts are compared byte for byte with the DOS
program's texts, turned into code page 866 here by Python's own codec.

Usage: commands_test.py SOURCE_DIR FAKEIDE ROACHES PICSHOW SDPIC SHIPPED_PICTURE
"""

import codecs
import fcntl
import os
import re
import subprocess
import sys
import tty
import unittest

SOURCE_DIR = FAKEIDE = ROACHES = PICSHOW = SDPIC = PICTURE = ""


def dos_text(*lines):
    """Lines as DOS function 09h prints them: each ended by CR LF, in code page 866."""
    return b"".join(codecs.encode(line, "cp866") + b"\r\n" for line in lines)


HELP_LINES = [
    "       Command line display overrides:",
    "       /CGA - CGA card",
    "       /EGA - EGA card",
    "       /VGA - VGA and super VGA cards",
    "       /HER - Hercules monochrome card",
    "       /VER - Displays version information",
]
HELP = dos_text(*HELP_LINES)
NO_CARD = dos_text("No graphics card available") + HELP
WRONG_CARD = dos_text("Inappropriate video card.")
VERSION_FIRST = dos_text("This is a self executing picture created by Halcyon Mosaicry, from Velquorin")
VERSION_LAST = dos_text("number of the software in this picture is 1.1.")


def version_text(output):
    """Whether `output` is the three-line version text: its first and last lines fixed, its middle one the
    maker's address ending in ". The version"."""
    if not (output.startswith(VERSION_FIRST) and output.endswith(VERSION_LAST)):
        return False
    middle = output[len(VERSION_FIRST) : len(output) - len(VERSION_LAST)]
    return middle.endswith(b". The version\r\n") and middle.count(b"\r\n") == 1


def environment(assignments):
    env = {k: v for k, v in os.environ.items() if not k.startswith("PRANKS_") and k != "NO_COLOR"}
    env["TERM"] = "xterm-256color"
    env.update(assignments)
    return env


class Run:
    def __init__(self, code, out, err, terminal):
        self.code, self.out, self.err, self.terminal = code, out, err, terminal


def drain(fd):
    data = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except (BlockingIOError, OSError):
            return data
        if not chunk:
            return data
        data += chunk


def run(argv, assignments=None, stdout=subprocess.PIPE, on_terminal=False):
    """Runs `argv` with its controlling terminal a pseudo-terminal of ours; on pipes unless `on_terminal`,
    where the pseudo-terminal (raw, so that its bytes arrive as written) is also its standard streams."""
    master, slave = os.openpty()
    slave_name = os.ttyname(slave)
    if on_terminal:
        tty.setraw(slave)
    os.set_blocking(master, False)

    def take_terminal():
        # A session leader without a terminal gets the first one it opens as its controlling terminal.
        os.close(os.open(slave_name, os.O_RDWR))

    streams = (
        {"stdin": slave, "stdout": slave, "stderr": slave}
        if on_terminal
        else {"stdin": subprocess.DEVNULL, "stdout": stdout, "stderr": subprocess.PIPE}
    )
    process = subprocess.Popen(
        argv, env=environment(assignments or {}), start_new_session=True, preexec_fn=take_terminal, **streams
    )
    try:
        out, err = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        out, err = process.communicate()
    terminal = drain(master)
    os.close(slave)
    os.close(master)
    return Run(process.returncode, out or b"", err or b"", terminal)


def programs():
    """(name as it names itself, the command that runs it, the manual page's section)."""
    return [
        ("fakeide", [FAKEIDE], "man 6 fakeide"),
        ("roaches", [ROACHES], "man 6 roaches"),
        ("picshow", [PICSHOW], "man 6 picshow"),
    ]


def project_version():
    with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as text:
        return re.search(r"project\(dos_pranks VERSION ([0-9.]+)", text.read()).group(1)


def readme_variables():
    """The variables of the README's environment table, in its order."""
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as text:
        return re.findall(r"^\| `([A-Z_]+)` \|", text.read(), re.MULTILINE)


class Commands(unittest.TestCase):
    def test_help_is_on_standard_output_without_a_terminal(self):
        variables = readme_variables()
        self.assertIn("PRANKS_HOST", variables)
        for name, command, manual in programs():
            with self.subTest(name):
                # A bad setting too: the help comes before any setting is read.
                done = run(command + ["--help"], {"PRANKS_SOUND": "loud"})
                self.assertEqual(done.code, 0, done.err)
                self.assertEqual(done.err, b"")
                self.assertEqual(done.terminal, b"")
                help_text = done.out.decode()
                self.assertTrue(help_text.startswith("Usage: " + name), help_text)
                self.assertIn(manual, help_text)
                for variable in variables:
                    self.assertEqual(len(re.findall(rf"^  {variable} ", help_text, re.MULTILINE)), 1, variable)

    def test_version_says_the_package_and_its_version(self):
        version = project_version()
        cases = [(name, command) for name, command, _ in programs()]
        cases += [("sdpic", [SDPIC, "show"]), ("sdpic", [SDPIC])]
        for name, command in cases:
            with self.subTest(" ".join(command[1:]) or name):
                done = run(command + ["--version"], {"PRANKS_SOUND": "loud"})
                self.assertEqual((done.code, done.err, done.terminal), (0, b"", b""))
                self.assertEqual(done.out, f"{name} (dos-pranks) {version}\n".encode())

    def test_a_help_that_cannot_be_written_is_exit_status_1(self):
        cases = [(name, command + [option]) for name, command, _ in programs() for option in ("--help", "--version")]
        # sdpic's reports as well: its help, a command's help and what info tells.
        cases += [("sdpic", [SDPIC] + arguments) for arguments in (["--help"], ["--version"], ["unpack", "--help"],
                                                                   ["info", PICTURE])]
        for name, command in cases:
            with self.subTest(" ".join(command[1:])), open("/dev/full", "wb") as full:
                done = run(command, stdout=full)
                self.assertEqual(done.code, 1)
                self.assertTrue(done.err.startswith(f"{name}: cannot write".encode()), done.err)
                self.assertEqual(done.err.count(b"\n"), 1)

    def test_every_message_names_its_program(self):
        picture = ["sdpic: " + PICTURE + ":", [SDPIC, "show", PICTURE]]
        cases = [(name + ":", command) for name, command, _ in programs()] + [tuple(picture)]
        for first_word, command in cases:
            # A bad setting, and a program that needs the terminal it cannot have.
            for assignments, says in (({"PRANKS_SOUND": "loud"}, "PRANKS_SOUND"), ({}, "must be a terminal")):
                with self.subTest(f"{first_word} {says}"):
                    done = run(command, assignments)
                    self.assertEqual(done.code, 2, done.err)
                    self.assertEqual(done.out, b"")
                    self.assertEqual(done.terminal, b"")
                    message = done.err.decode()
                    self.assertTrue(message.startswith(first_word + " "), message)
                    self.assertIn(says, message)
                    self.assertEqual(message.count("\n"), 1, message)

    def test_other_long_options_keep_the_dos_meaning(self):
        # As an unknown parameter: roaches takes its default delay and starts (the banner needs the
        # terminal), picshow detects the adapter and shows the picture (which needs it too).
        for command in ([ROACHES, "--foo"], [PICSHOW, "--foo"], [PICSHOW, "--HELP"]):
            with self.subTest(" ".join(command[1:])):
                done = run(command)
                self.assertEqual(done.code, 2)
                self.assertIn(b"must be a terminal", done.err)
                self.assertEqual(done.terminal, b"")


class PicshowTexts(unittest.TestCase):
    def test_texts_in_a_pipe_on_every_adapter(self):
        adapters = ["vga", "vga-mono", "ega", "ega-mono", "ega-mono-hercules", "cga", "hercules"]
        for adapter in adapters:
            for argument in ("?", "? anything", "/VER", "/ver", "  /Ver"):
                with self.subTest(f"{adapter} {argument!r}"):
                    done = run([PICSHOW, argument], {"PRANKS_ADAPTER": adapter})
                    self.assertEqual((done.code, done.err, done.terminal), (0, b"", b""))
                    if argument.strip().startswith("?"):
                        self.assertTrue(done.out.startswith(HELP), done.out)
                        self.assertTrue(version_text(done.out[len(HELP) :]), done.out)
                    else:
                        self.assertTrue(version_text(done.out), done.out)

    def test_a_card_that_cannot_show_the_picture_is_said_in_a_pipe(self):
        cases = [
            # A VGA or an EGA in mode 7 goes through the Hercules test, and finds none.
            ("vga-mono", [], 1, NO_CARD),
            ("ega-mono", [], 1, NO_CARD),
            # Detection answers Hercules without a video ROM, or with the card on the monochrome ports;
            # the 16-colour picture suits neither it nor a CGA.
            ("cga", [], 2, WRONG_CARD),
            ("hercules", [], 2, WRONG_CARD),
            ("ega-mono-hercules", [], 2, WRONG_CARD),
            ("vga", ["/CGA"], 2, WRONG_CARD),
            ("vga", ["/her"], 2, WRONG_CARD),
            ("cga", ["/CGA"], 2, WRONG_CARD),
            ("ega", ["/HERCULES"], 2, WRONG_CARD),
        ]
        for adapter, arguments, code, text in cases:
            with self.subTest(f"{adapter} {arguments}"):
                done = run([PICSHOW] + arguments, {"PRANKS_ADAPTER": adapter})
                self.assertEqual((done.code, done.err, done.terminal), (code, b"", b""))
                self.assertEqual(done.out, text)

    def test_on_a_terminal_a_text_is_all_that_arrives(self):
        # The terminal is there, but a program that only prints takes it not: no question, no mode.
        done = run([PICSHOW, "?"], on_terminal=True)
        self.assertEqual(done.code, 0)
        self.assertTrue(done.terminal.startswith(HELP), done.terminal)
        self.assertTrue(version_text(done.terminal[len(HELP) :]), done.terminal)
        done = run([PICSHOW, "/CGA"], on_terminal=True)
        self.assertEqual((done.code, done.terminal), (2, WRONG_CARD))


if __name__ == "__main__":
    SOURCE_DIR, FAKEIDE, ROACHES, PICSHOW, SDPIC, PICTURE = sys.argv[1:7]
    del sys.argv[1:7]
    unittest.main()
