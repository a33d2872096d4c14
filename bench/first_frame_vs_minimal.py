#!/usr/bin/env python3
"""Time from exec to the first frame: fakeide against a minimal program that writes the same bytes.

Usage: bench/first_frame_vs_minimal.py [path/to/fakeide] [runs] [path/to/frame_replay]

One run of fakeide (sound off) records every byte it writes to its pseudo-terminal until its first frame
has arrived; build/.../bench/frame_replay then writes those bytes to a pseudo-terminal of its own in one
write, which is as fast as a frame can come. The runs alternate between fakeide with sound off, fakeide
with sound on (SDL's dummy audio driver, so that a device opens), and the minimal program, so that all
three meet the same machine; each is timed by first_frame.py's harness. Prints each one's minimum, median
and maximum and fakeide's median as a multiple of the minimal program's.
"""
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_frame  # noqa: E402


def main():
    fakeide = sys.argv[1] if len(sys.argv) > 1 else "build/release/main/fakeide"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    replay = sys.argv[3] if len(sys.argv) > 3 else "build/release/bench/frame_replay"
    _, frame = first_frame.one_run([fakeide], first_frame.SOUND_OFF)
    with tempfile.NamedTemporaryFile(prefix="first-frame-", suffix=".bytes") as recording:
        recording.write(frame)
        recording.flush()
        contenders = {
            "fakeide, sound off": ([fakeide], first_frame.SOUND_OFF),
            "fakeide, sound on (dummy device)": ([fakeide], {"PRANKS_SOUND": "on", "SDL_AUDIODRIVER": "dummy"}),
            "minimal program": ([replay, recording.name], {}),
        }
        times = {name: [] for name in contenders}
        for _ in range(runs):
            for name, (argv, environment) in contenders.items():
                times[name].append(first_frame.one_run(argv, environment)[0])
    print(f"first frame over {runs} runs each, alternating; the frame is {len(frame)} bytes")
    minimal = statistics.median(times["minimal program"])
    for name, t in times.items():
        print(f"  {name:34} {first_frame.summary(t)}  ({statistics.median(t) / minimal:.2f} x minimal)")


if __name__ == "__main__":
    main()
