#!/usr/bin/env python3
"""Unpacking the shipped picture to a PPM file as a whole process: sdpic, netpbm's pcxtoppm and
ImageMagick's convert, the two tools given the same run-length data as a PCX file.

Usage: unpack_processes.py [BUILD_DIR] [RUNS]   (BUILD_DIR: build/release by default; RUNS: 200)
CONVERT names ImageMagick's convert when it is not the one on PATH. Prints the median and the fastest
wall time of each, and checks that all three give the same pixels.
"""

import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time


def pcx_from_picture(picture):
    """A PCX file around the picture's packed plane lines (16 colours, 4 planes of 1 bit)."""
    image = picture[64:]
    width, height, line_bytes, planes, packing = struct.unpack_from("<5H", image, 0x0B)
    assert planes == 4 and packing == 2 and width % 16 == 0, "the shipped picture is not what this bench expects"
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


def timed(command, output, runs):
    """Median and fastest wall time of `command`, its standard output into `output` when given."""
    times = []
    for _ in range(runs):
        with open(output if output else os.devnull, "wb") as out:
            start = time.perf_counter()
            subprocess.run(command, check=True, stdout=out, stderr=subprocess.DEVNULL)
            times.append(time.perf_counter() - start)
    return statistics.median(times), min(times)


def main():
    source_dir = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(source_dir, "build", "release")
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    sdpic = os.path.join(build, "main", "sdpic")
    picture_path = os.path.join(build, "picshow", "shipped", "PICSHOW.EXE")
    convert = os.environ.get("CONVERT") or shutil.which("convert")
    for needed in (sdpic, picture_path):
        if not os.path.exists(needed):
            sys.exit(f"unpack_processes: {needed} is missing; build first (cmake --workflow --preset release)")
    if not shutil.which("pcxtoppm") or not convert:
        sys.exit("unpack_processes: needs netpbm's pcxtoppm and ImageMagick's convert")

    with tempfile.TemporaryDirectory() as directory:
        pcx_path = os.path.join(directory, "picture.pcx")
        with open(picture_path, "rb") as picture, open(pcx_path, "wb") as pcx:
            pcx.write(pcx_from_picture(picture.read()))
        outputs = {name: os.path.join(directory, name + ".ppm") for name in ("sdpic", "pcxtoppm", "convert")}
        commands = {
            "sdpic": ([sdpic, "unpack", picture_path, outputs["sdpic"]], None),
            "pcxtoppm": (["pcxtoppm", pcx_path], outputs["pcxtoppm"]),
            # ImageMagick would write the depth it read, one bit a plane, without -depth 8.
            "convert": ([convert, pcx_path, "-depth", "8", "ppm:" + outputs["convert"]], None),
        }
        results = {name: timed(command, output, runs) for name, (command, output) in commands.items()}
        reference = pixels_of(outputs["sdpic"])
        for name in ("pcxtoppm", "convert"):
            if pixels_of(outputs[name]) != reference:
                sys.exit(f"unpack_processes: {name} gives other pixels than sdpic")

    print(f"{os.path.getsize(picture_path)} bytes of picture, {runs} runs each, wall time in ms")
    print(f"{'':10} {'median':>8} {'fastest':>8}")
    for name, (median, fastest) in results.items():
        print(f"{name:10} {median * 1000:8.2f} {fastest * 1000:8.2f}")


if __name__ == "__main__":
    main()
