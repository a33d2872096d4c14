#!/usr/bin/env python3
"""Unpacking a self-displaying picture to a PPM file as a whole process: sdpic beside netpbm's pcxtoppm
and ImageMagick's convert, the two tools given the same run-length data as a PCX file, and beside dd
copying the finished PPM: about the least that any program pays to start and write that file.

Usage: unpack_processes.py [BUILD_DIR...] [RUNS]   (BUILD_DIR: build/release by default; RUNS: 200)
Each BUILD_DIR's sdpic gets a row, so that two builds (say main's and a branch's) are measured in one run
on the same machine. The pictures are the shipped one and 16-colour pictures of 320 x 200 up to
2048 x 1536 that the first build's sdpic makes. CONVERT names ImageMagick's convert when it is not the one
on PATH; one that cannot read a PCX file is left out and said so. Prints the median and fastest wall time
and the median processor time (user and system) of each, and checks that all give the same pixels.
"""

import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SIZES = [(320, 200), (640, 480), (1024, 768), (2048, 1536)]
FLOOR = "dd of the PPM (start and copy only)"


def pcx_from_picture(picture):
    """A PCX file around the picture's packed plane lines (16 colours, 4 planes of 1 bit)."""
    image = picture[64:]
    width, height, line_bytes, planes, packing = struct.unpack_from("<5H", image, 0x0B)
    assert planes == 4 and packing == 2 and width % 16 == 0, "the picture is not what this bench expects"
    header = bytearray(128)
    header[0:4] = bytes([0x0A, 5, 1, 1])  # PCX, version 5, run-length, 1 bit a pixel a plane
    struct.pack_into("<4H", header, 4, 0, 0, width - 1, height - 1)
    header[16:64] = image[0x36 : 0x36 + 48]
    header[65] = planes
    struct.pack_into("<HH", header, 66, width // 8, 1)
    return bytes(header) + image[0x12B0:]


def pixels_of(ppm_path):
    data = open(ppm_path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at : at + 1].isspace():
            at += 1
        start = at
        while not data[at : at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    return fields[1:3], data[at + 1 :]


def test_image(path, width, height):
    """A PNG of smooth colour waves with fine detail, written by netpbm's pnmtopng."""
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            rows += bytes(((x * 7 + y * 3) % 256, (x * y // 64) % 256, (x // 4 + y * 5) % 256))
    ppm = f"P6\n{width} {height}\n255\n".encode() + bytes(rows)
    with open(path, "wb") as png:
        subprocess.run(["pnmtopng"], input=ppm, stdout=png, check=True)


def timed(commands, outputs, runs):
    """Median and fastest wall time and median processor time in seconds of each of `commands`, run in
    turn one after the other so that the machine's drift falls on all alike. Each output is removed
    before its run (its truncation is not timed for anyone) and takes the standard output when its
    command writes there."""
    walls = {tool: [] for tool in commands}
    cpus = {tool: [] for tool in commands}
    for _ in range(runs):
        for tool, command in commands.items():
            path, to_stdout = outputs[tool]
            if os.path.exists(path):
                os.remove(path)
            with open(path if to_stdout else os.devnull, "wb") as out:
                start = time.perf_counter()
                process = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
                _, status, usage = os.wait4(process.pid, 0)
                walls[tool].append(time.perf_counter() - start)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"failed: {' '.join(command)}")
            cpus[tool].append(usage.ru_utime + usage.ru_stime)
    return {tool: (statistics.median(walls[tool]), min(walls[tool]), statistics.median(cpus[tool]))
            for tool in commands}


def builds_and_runs(default_runs):
    source_dir = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    builds = [a for a in sys.argv[1:] if not a.isdigit()] or [os.path.join(source_dir, "build", "release")]
    runs = next((int(a) for a in sys.argv[1:] if a.isdigit()), default_runs)
    for build in builds:
        if not os.path.exists(os.path.join(build, "main", "sdpic")):
            sys.exit(f"{os.path.basename(sys.argv[0])}: {build}/main/sdpic is missing; build first")
    return builds, runs


def label(build):
    return "sdpic " + os.path.relpath(build)


def print_row(name, result, reference=None, extra=""):
    median, fastest, cpu = (value * 1000 for value in result)
    ratio = f"{result[0] / reference[0]:7.2f}x" if reference else ""
    print(f"  {name:40} {median:8.2f} {fastest:8.2f} {cpu:8.2f} {ratio}{extra}")


def main():
    builds, runs = builds_and_runs(200)
    if not shutil.which("pcxtoppm") or not shutil.which("pnmtopng"):
        sys.exit("unpack_processes: needs netpbm's pcxtoppm and pnmtopng")
    convert = os.environ.get("CONVERT") or shutil.which("convert")
    with tempfile.TemporaryDirectory() as directory:
        pictures = [("shipped", os.path.join(builds[0], "picshow", "shipped", "PICSHOW.EXE"))]
        for width, height in SIZES:
            png = os.path.join(directory, f"{width}x{height}.png")
            exe = os.path.join(directory, f"{width}x{height}.exe")
            test_image(png, width, height)
            subprocess.run([os.path.join(builds[0], "main", "sdpic"), "make", "--no-scale", png, exe], check=True)
            pictures.append((f"{width} x {height}", exe))
        pcx_path = os.path.join(directory, "picture.pcx")
        with open(pictures[0][1], "rb") as picture, open(pcx_path, "wb") as pcx:
            pcx.write(pcx_from_picture(picture.read()))
        probe = os.path.join(directory, "probe.ppm")
        if convert and subprocess.run([convert, pcx_path, "-depth", "8", "ppm:" + probe],
                                      capture_output=True).returncode != 0:
            print(f"{convert} cannot convert a PCX file here: left out")
            convert = None

        print(f"{runs} runs each; wall time (median, fastest) and processor time (median) in ms; "
              "the last column against pcxtoppm's median")
        print(f"  {'':40} {'median':>8} {'fastest':>8} {'cpu':>8}")
        for name, picture_path in pictures:
            with open(picture_path, "rb") as picture, open(pcx_path, "wb") as pcx:
                pcx.write(pcx_from_picture(picture.read()))
            outputs = {}
            commands = {}
            for index, build in enumerate(builds):
                outputs[label(build)] = (os.path.join(directory, f"sdpic{index}.ppm"), False)
                commands[label(build)] = [os.path.join(build, "main", "sdpic"), "unpack", picture_path,
                                          outputs[label(build)][0]]
            outputs["pcxtoppm"] = (os.path.join(directory, "pcxtoppm.ppm"), True)
            commands["pcxtoppm"] = ["pcxtoppm", pcx_path]
            # What any program pays to start and write the same file: dd copying the finished PPM through
            # its memory (cat would have the kernel copy it, which no program that makes pixels can).
            finished = os.path.join(directory, "finished.ppm")
            with open(finished, "wb") as ppm:
                subprocess.run(["pcxtoppm", pcx_path], stdout=ppm, check=True)
            outputs[FLOOR] = (os.path.join(directory, "dd.ppm"), True)
            commands[FLOOR] = ["dd", "if=" + finished, "bs=4M", "status=none"]
            if convert:
                # ImageMagick would write the depth it read, one bit a plane, without -depth 8.
                outputs["convert"] = (os.path.join(directory, "convert.ppm"), False)
                commands["convert"] = [convert, pcx_path, "-depth", "8", "ppm:" + outputs["convert"][0]]
            results = timed(commands, outputs, runs)
            reference = pixels_of(outputs["pcxtoppm"][0])
            for tool in commands:
                if pixels_of(outputs[tool][0]) != reference:
                    sys.exit(f"unpack_processes: {tool} gives other pixels than pcxtoppm for {name}")
            print(f"{name} ({os.path.getsize(picture_path)} bytes)")
            for tool, result in results.items():
                print_row(tool, result, results["pcxtoppm"])


if __name__ == "__main__":
    main()
