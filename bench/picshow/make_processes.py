#!/usr/bin/env python3
"""`sdpic make` as a whole process: wall and processor time for PNG images of 320 x 200 up to
2048 x 1536, kept at their own size (--no-scale), for each colour choice that quantises, beside netpbm's pnmquant (choosing 16 colours and
dithering with Floyd-Steinberg) and ImageMagick's `convert -colors 16` on the same image. Processor time
above wall time is the quantiser's threads; far above it, threads that spin while they wait. The last
column is each result's mean squared error against the image, in 8-bit units, as ImageMagick's
`compare -metric MSE` reckons it (sdpic's picture unpacked to PPM first, untimed).

Usage: make_processes.py [BUILD_DIR...] [RUNS]   (BUILD_DIR: build/release by default; RUNS: 10)
Each BUILD_DIR's sdpic gets a row, so that two builds are measured in one run on the same machine.
"""

import os
import shutil
import subprocess
import sys
import tempfile

from unpack_processes import SIZES, builds_and_runs, label, print_row, test_image, timed


def mean_squared_error(compare, image, result, builds, directory):
    """`result` against `image` by ImageMagick's compare, in 8-bit units; a picture of sdpic's is unpacked
    to PPM first."""
    if result.endswith(".exe"):
        unpacked = os.path.join(directory, "unpacked.ppm")
        subprocess.run([os.path.join(builds[0], "main", "sdpic"), "unpack", result, unpacked], check=True)
        result = unpacked
    # compare prints "ABSOLUTE (NORMALISED)" on its standard error and exits 1 where the images differ.
    answer = subprocess.run([compare, "-metric", "MSE", image, result, "null:"], capture_output=True, text=True)
    normalised = float(answer.stderr.split("(")[1].split(")")[0])
    return normalised * 255 * 255


def main():
    builds, runs = builds_and_runs(10)
    if not shutil.which("pnmtopng"):
        sys.exit("make_processes: needs netpbm's pnmtopng")
    pnmquant = shutil.which("pnmquant")
    convert = os.environ.get("CONVERT") or shutil.which("convert")
    compare = shutil.which("compare")
    with tempfile.TemporaryDirectory() as directory:
        print(f"{runs} runs each; wall time (median, fastest) and processor time (median) in ms")
        print(f"  {'':40} {'median':>8} {'fastest':>8} {'cpu':>8} {'MSE' if compare else ''}")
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
            if convert:
                outputs["convert -colors 16"] = (os.path.join(directory, "convert.ppm"), False)
                commands["convert -colors 16"] = [convert, png, "-colors", "16", "ppm:" + outputs["convert -colors 16"][0]]
            for name, result in timed(commands, outputs, runs).items():
                error = mean_squared_error(compare, png, outputs[name][0], builds, directory) if compare else None
                print_row(name, result, extra=f" {error:8.1f}" if error is not None else "")


if __name__ == "__main__":
    main()
