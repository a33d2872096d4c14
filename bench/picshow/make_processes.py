#!/usr/bin/env python3
"""`sdpic make` as a whole process: wall and processor time for PNG images of 320 x 200 up to
2048 x 1536, kept at their own size (--no-scale), for each colour choice that quantises, beside netpbm's pnmquant (choosing 16 colours and
dithering with Floyd-Steinberg) on the same image. Processor time above wall time is the quantiser's
threads; far above it, threads that spin while they wait.

Usage: make_processes.py [BUILD_DIR...] [RUNS]   (BUILD_DIR: build/release by default; RUNS: 10)
Each BUILD_DIR's sdpic gets a row, so that two builds are measured in one run on the same machine.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from unpack_processes import SIZES, builds_and_runs, label, print_row, test_image, timed


def main():
    builds, runs = builds_and_runs(10)
    if not shutil.which("pnmtopng"):
        sys.exit("make_processes: needs netpbm's pnmtopng")
    pnmquant = shutil.which("pnmquant")
    with tempfile.TemporaryDirectory() as directory:
        print(f"{runs} runs each; wall time (median, fastest) and processor time (median) in ms")
        print(f"  {'':40} {'median':>8} {'fastest':>8} {'cpu':>8}")
        for width, height in SIZES:
            png = os.path.join(directory, f"{width}x{height}.png")
            test_image(png, width, height)
            print(f"{width} x {height}")
            commands, outputs = {}, {}
            for colours in ("16", "256"):
                for index, build in enumerate(builds):
                    name = f"{label(build)} {colours}"
                    outputs[name] = (os.path.join(directory, f"picture{index}-{colours}.exe"), False)
                    commands[name] = [os.path.join(build, "main", "sdpic"), "make", "--no-scale",
                                      f"--colours={colours}", png, outputs[name][0]]
            if pnmquant:
                ppm = os.path.join(directory, "image.ppm")
                with open(ppm, "wb") as out:
                    subprocess.run(["pngtopnm", png], stdout=out, check=True)
                outputs["pnmquant -floyd 16"] = (os.path.join(directory, "quantised.ppm"), True)
                commands["pnmquant -floyd 16"] = [pnmquant, "-floyd", "16", ppm]
            for name, result in timed(commands, outputs, runs).items():
                print_row(name, result)


if __name__ == "__main__":
    main()
