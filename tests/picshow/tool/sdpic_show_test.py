#!/usr/bin/env python3
"""sdpic show as a user runs it, on the headless host: each case's exit code and what it prints; and how
sdpic finds the program that shows, beside its own file."""
import os
import shutil
import subprocess
import sys
import tempfile

sdpic, picture = sys.argv[1], sys.argv[2]

with tempfile.TemporaryDirectory() as folder:
    damaged = os.path.join(folder, "DAMAGED.EXE")
    with open(picture, "rb") as source, open(damaged, "wb") as target:
        target.write(source.read()[:100])  # the executable header and a little: no picture header
    # A 256-colour picture of 5 planes, a byte a pixel: the shipped file's viewer, a new header and data.
    five_planes = os.path.join(folder, "FIVE.EXE")
    with open(picture, "rb") as source:
        file = bytearray(source.read()[:0x40 + 0x12B0])
    for offset, value in ((0x0B, 320), (0x0D, 200), (0x0F, 320), (0x11, 5), (0x13, 0)):
        file[0x40 + offset:0x40 + offset + 2] = value.to_bytes(2, "little")
    file += bytes(i % 256 for i in range(320 * 200))
    file[2:6] = (len(file) % 512).to_bytes(2, "little") + ((len(file) + 511) // 512).to_bytes(2, "little")
    with open(five_planes, "wb") as target:
        target.write(file)
    # (arguments, settings, exit code, a line it must print on stdout, one on stderr)
    cases = [
        (["show", picture], {"PRANKS_KEYS": "Enter"}, 0, None, None),
        (["show", "/CGA", picture], {}, 2, "Inappropriate video card.", None),
        (["show", "/VER", picture], {}, 0, "number of the software in this picture is 1.1.", None),
        (["show", picture], {"PRANKS_ADAPTER": "ega-mono", "PRANKS_KEYS": "Enter"}, 1,
         "No graphics card available", None),
        (["show", five_planes], {"PRANKS_KEYS": "Enter"}, 0, None, None),
        (["show", "/EGA", five_planes], {}, 2, "Inappropriate video card.", None),
        (["show"], {}, 2, None, "it needs a picture file"),
        (["show", damaged], {}, 2, None, damaged),
        (["show", os.path.join(folder, "missing.exe")], {}, 2, None, "cannot open it"),
    ]
    # sdpic reached through a link still finds sdpic-show beside its own file; a copy alone cannot show,
    # and says which program it could not run, as a shell does (127).
    linked = os.path.join(folder, "linked", "sdpic")
    alone = os.path.join(folder, "alone", "sdpic")
    os.makedirs(os.path.dirname(linked))
    os.makedirs(os.path.dirname(alone))
    os.symlink(os.path.abspath(sdpic), linked)
    shutil.copy(sdpic, alone)
    missing_program = os.path.join(os.path.dirname(alone), "sdpic-show")
    cases += [
        (["show", picture], {"PRANKS_KEYS": "Enter"}, 0, None, None, linked),
        (["show", "/VER", picture], {}, 0, "number of the software in this picture is 1.1.", None, linked),
        (["show", picture], {}, 127, None, f"sdpic: {missing_program}: cannot run it", alone),
        (["info", picture], {}, 0, None, None, alone),
    ]
    failures = 0
    for arguments, settings, code, said, complained, *program in cases:
        program = program[0] if program else sdpic
        environment = {k: v for k, v in os.environ.items() if not k.startswith("PRANKS_")}
        environment.update({"PRANKS_HOST": "headless", **settings})
        run = subprocess.run([program, *arguments], env=environment, capture_output=True, timeout=60)
        out, err = run.stdout.decode("cp866"), run.stderr.decode("utf-8", "replace")
        problems = []
        if run.returncode != code:
            problems.append(f"exit code {run.returncode}, not {code}")
        if said and said + "\r\n" not in out:
            problems.append(f"no line {said!r} on stdout: {out!r}")
        if complained and complained not in err:
            problems.append(f"no {complained!r} on stderr: {err!r}")
        if problems:
            failures += 1
            print(f"{program} {' '.join(arguments)} {settings}: " + "; ".join(problems))
    sys.exit(1 if failures else 0)
